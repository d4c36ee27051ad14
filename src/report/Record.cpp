// The printed record of the last fit: where the data came from and when,
// the family and its formula, the coefficients, the whole comparison table
// without paging, and the chi-square with the confidence level. It prints
// the values FinishFit left; it computes nothing of its own.
// Every line goes to the printer with a CR LF line end.

#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Format.h"
#include "platform/Services.h"
#include "data/Scale.h"
#include "report/Report.h"

namespace {

void PrintLine(const std::string& text = {}) {
  PrinterWrite(text);
  PrinterWrite("\r\n");
}

// A clock number right-aligned in a field of 2, filled with blanks.
std::string Clock2(int v) { return FormatInteger(v, 2); }

// The year in the same field of 2, as its last two digits: 1991 is "91",
// 2000 is "00", 2026 is "26".
std::string Year2(int year) {
  const int v = (year % 100 + 100) % 100;
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

void PrintRecord() {
  const ClockTime now = ClockNow();
  PrintLine("      Data file: " + DataFileName + "  fitted at " + Clock2(now.hour) + ":" +
            Clock2(now.minute) + "  on " + Clock2(now.month) + "/" + Clock2(now.day) + "/" +
            Year2(now.year));
  PrintLine("                       function " + FitSetup.SpeciesName);
  PrintLine();

  std::string formula = "a[i] for " + FitSetup.FormulaText;
  if (FitSetup.Species == Gaussian)
    formula += " center (a1) = " + FormatFixed(FitResult.a[1], 7, 3);
  else
    formula += " len =" + FormatFixed(FitSetup.len, 7, 3);
  PrintLine(formula);
  PrintLine();

  for (int i = 0; i <= FitSetup.maxterm; ++i)
    PrintLine("          a" + FormatInteger(i) + " = " + FormatScientific(FitResult.a[i], 13) +
              "   +/- " + FormatScientific(FitResult.da[i], 10) + "  (" +
              FormatFixed(FitResult.relerr[i], 5, 1) + " % )");
  PrintLine();

  PrintLine("                 COMPARISON OF DATA WITH CALCULATED VALUES ");
  PrintLine("  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    ");
  const int rows = ComparisonRows();
  for (int r = 1; r <= rows; ++r) PrintLine(ComparisonRow(r, rows));
  PrintLine("                                   points marked \"*\" are fudged");
  PrintLine();

  PrintLine("Chisq = " + FormatFixed(FitResult.Chisq, 7, 3) + " for " + FormatInteger(FitResult.dof) +
            " degrees of freedom. " + "     Confidence level = " +
            FormatFixed(FitResult.conflevel, 6, 4));
}
