// The results screen: the coefficients with their errors and percent errors,
// the comparison of data and fit read down three columns and paged in a text
// window, then the chi-square line with the confidence level on row 22.
// It formats what FinishFit left: the errors, percent errors, parameters,
// values in y units and the confidence level, which the printed record
// repeats.

#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "data/Scale.h"
#include "report/Report.h"

namespace {

constexpr int kChisqRow = 22;       // the chi-square line, below the table window
constexpr int kConfColumn = 42;     // where "     Confidence level = " begins
constexpr size_t kPromptInputMax = 40;  // keeps what is typed at the prompt on its line
constexpr size_t kScreenWidth = 80;

// The window lines a text takes when written from the first column and
// ended: a text that fills the last column has moved the cursor on already.
int LinesTaken(const std::string& text) { return static_cast<int>(text.size() / kScreenWidth) + 1; }

// One group of the table: x, the measured y and the calculated y.
std::string Group(int p) {
  return FormatFixed(DataSet.x[p], 6, PlotScale.xdecimals) +
         FormatFixed(DataSet.y[p], 8, PlotScale.ydecimals) +
         FormatFixed(DataSet.ycalc[p], 8, PlotScale.ydecimals);
}

}  // namespace

int ComparisonRows() {
  const int n = DataSet.npts;
  return n / 3 + (n % 3 > 0 ? 1 : 0);
}

bool AnyPointExcluded() {
  for (int p = 1; p <= DataSet.npts; ++p)
    if (DataSet.excluded[p]) return true;
  return false;
}

std::string ComparisonRow(int r, int rows) {
  const int n = DataSet.npts;
  std::string row;
  const int points[3] = {r, rows + r, 2 * rows + r};
  for (int g = 0; g < 3; ++g) {
    const int p = points[g];
    if (p > n) break;  // only the third group can be missing when npts >= 3
    row += Group(p);
    // "*" a corrected point, "x" beside it one left out of the fit
    std::string mark = DataSet.fudged[p] ? "*" : " ";
    if (DataSet.excluded[p]) mark += "x";
    if (g < 2)
      row += mark + std::string(4 - mark.size(), ' ');
    else if (DataSet.fudged[p] || DataSet.excluded[p])
      row += mark;
  }
  return row;
}

void ShowComparison() {
  const int nterms = FitSetup.nterms;

  ConWriteLn();
  // (with points left out, a legend short enough for an 8.3 name on one line)
  ConWriteLn("   " + DataFile.DataFileName + ": COMPARISON OF DATA WITH CALCULATED VALUES  " +
             (AnyPointExcluded() ? "(* fudged, x out) " : "(* = fudged) "));
  ConWriteLn("  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    ");

  const int rows = ComparisonRows();
  const int page = 16 - nterms;  // rows per page; the prompt takes the window's last line
  ConWindow(1, nterms + 6, 80, kChisqRow);
  ConGoto(1, 1);
  // A row wider than the screen (numbers that need more room than their
  // fields) takes more than one line; the prompt then also comes before the
  // next row would scroll rows of this page out of the window unread.
  int lines = 0;  // the window lines this page's rows take
  std::string row = rows >= 1 ? ComparisonRow(1, rows) : std::string();
  for (int r = 1; r <= rows; ++r) {
    ConWriteLn(row);
    lines += LinesTaken(row);
    if (r < rows) row = ComparisonRow(r + 1, rows);
    const bool full = page > 0 && (r % page == 0 || (r < rows && lines + LinesTaken(row) > page));
    if (full) {
      lines = 0;
      ConWrite(". . . . hit <CR> for more . . . . ");
      ConReadLine(kPromptInputMax);  // what is typed before Enter is ignored
      ConGoto(1, ConWhereY() - 1);   // the next row overwrites the prompt
    }
  }
  ConWindow(1, 1, 80, 25);
}

void ShowResults() {
  if (UserModel.shown) return ShowModelResults();  // its parameters by name
  ConClear();
  ConColor(kColorLightGray);

  const int maxterm = FitSetup.maxterm;
  ConWrite("a[i] for " + FitSetup.FormulaText);
  if (FitSetup.Species == Species::Gaussian) {
    ConWrite(" center (a1) = ");
    ConWriteFixed(FitResult.a[1], 7, 3);
  } else {
    ConWrite(" len =");
    ConWriteFixed(FitSetup.len, 7, 4);
  }
  // After a refinement, which fit this is, where the line has room for it.
  const std::string mark = RefinementMark();
  if (!mark.empty() && ConWhereX() + mark.size() <= kScreenWidth - 2) ConWrite("  " + mark);
  ConWriteLn();
  ConWriteLn();

  for (int i = 0; i <= maxterm; ++i) {
    ConWrite("          a");
    ConWriteInt(i);
    ConWrite(" = ");
    ConWriteSci(FitResult.a[i], 13);
    ConWrite("   +/- ");
    ConWriteSci(FitResult.da[i], 10);
    ConWrite("  (");
    ConWriteFixed(FitResult.relerr[i], 5, 1);
    ConWriteLn(" % )");
  }

  ShowComparison();

  // A chi-square of many digits would run on over the end menu's rows and
  // scroll the screen: the line is kept to row 22, and what the level does
  // not overwrite of it is cleared.
  ConGoto(1, kChisqRow);
  std::string line = "Chisq = " + FormatFixed(FitResult.Chisq, 7, 3) + " for " + FormatInteger(FitResult.dof) +
                     " degrees of freedom. " + "Calculating CL, wait . . .";
  if (line.size() > kScreenWidth - 1) line.resize(kScreenWidth - 1);
  ConWrite(line);

  ConGoto(kConfColumn, kChisqRow);
  ConWrite("     Confidence level = ");
  ConWriteFixed(FitResult.conflevel, 6, 4);
  ConClearEol();
  ConWriteLn();
  ConClearEol();
}
