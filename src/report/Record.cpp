// The printed record of the last fit: where the data came from and when,
// the family and its formula, the coefficients, the whole comparison table
// without paging, and the chi-square with the confidence level. It prints
// the values FinishFit left; it computes nothing of its own.
// Every line goes to the printer with a CR LF line end.
//
// Text from outside (the data file's name, as the directory or the command
// line gave it) is written as printable text only, so that reading the
// record back (cat LPT1.TXT) can neither move the terminal nor start a new
// line of the record: a control byte shows as the picture the terminal
// screen shows for it (ESC as U+241B, a line feed as U+240A), and a byte
// that is not part of a printable UTF-8 character (a C1 control, a line or
// paragraph separator, a bidirectional override, a stray high byte) as '?'.

#include <string>
#include <string_view>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Format.h"
#include "platform/Services.h"
#include "data/Scale.h"
#include "report/Report.h"

namespace {

void PrintLine(const std::string& text = {}) {
  PrinterWrite(text);
  PrinterWrite("\r\n");
}

// Decodes the UTF-8 character at text[i]; its length, or 0 when the bytes
// there are not a well-formed character.
size_t Utf8Length(std::string_view text, size_t i, char32_t& ch) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2, ch = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, ch = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, ch = lead & 0x07, min = 0x10000;
  else return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (c & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  return n;
}

bool Printable(char32_t ch) {
  if (ch < 0xA0) return false;                     // C1 controls
  if (ch == 0x2028 || ch == 0x2029) return false;  // line and paragraph separators
  if ((ch >= 0x200E && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
      (ch >= 0x2066 && ch <= 0x2069))
    return false;  // marks that reorder the text around them
  return true;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
      ++i;
    } else if (c < 32 || c == 127) {
      // The control pictures U+2400..U+241F and U+2421 in UTF-8.
      const char32_t pic = c == 127 ? 0x2421 : 0x2400 + c;
      out += static_cast<char>(0xE0 | (pic >> 12));
      out += static_cast<char>(0x80 | ((pic >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (pic & 0x3F));
      ++i;
    } else {
      char32_t ch = 0;
      const size_t n = Utf8Length(text, i, ch);
      if (n > 0 && Printable(ch)) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        out += '?';
        ++i;
      }
    }
  }
  return out;
}

namespace {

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
  PrintLine("      Data file: " + PrintableText(DataFile.DataFileName) + "  fitted at " + Clock2(now.hour) + ":" +
            Clock2(now.minute) + "  on " + Clock2(now.month) + "/" + Clock2(now.day) + "/" +
            Year2(now.year));
  std::string function = "                       function " + (UserModel.shown ? FitSetup.SpeciesName : FitSpeciesLabel());
  if (std::string(RefinementMark()) == "log-linear")
    function += std::string(", log-linear: refinement failed, ") + RefineStatusText(Refinement.outcome.status);
  PrintLine(function);
  PrintLine();

  if (UserModel.shown) {  // the user's own model: its parameters by name
    for (const std::string& line : ModelRecordLines()) PrintLine(line);
  } else {
    std::string formula = "a[i] for " + FitSetup.FormulaText;
    if (FitSetup.Species == Species::Gaussian)
      formula += " center (a1) = " + FormatFixed(FitResult.a[1], 7, 3);
    else
      formula += " len =" + FormatFixed(FitSetup.len, 7, 3);
    PrintLine(formula);
    PrintLine();
    for (int i = 0; i <= FitSetup.maxterm; ++i)
      PrintLine("          a" + FormatInteger(i) + " = " + FormatScientific(FitResult.a[i], 13) +
                "   +/- " + FormatScientific(FitResult.da[i], 10) + "  (" +
                FormatFixed(FitResult.relerr[i], 5, 1) + " % )");
  }
  PrintLine();

  PrintLine("                 COMPARISON OF DATA WITH CALCULATED VALUES ");
  PrintLine("  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    ");
  const int rows = ComparisonRows();
  for (int r = 1; r <= rows; ++r) PrintLine(ComparisonRow(r, rows));
  PrintLine("                                   points marked \"*\" are fudged");
  if (AnyPointExcluded()) PrintLine("                                   points marked \"x\" are not fitted");
  PrintLine();

  PrintLine("Chisq = " + FormatFixed(FitResult.Chisq, 7, 3) + " for " + FormatInteger(FitResult.dof) +
            " degrees of freedom. " + "     Confidence level = " +
            FormatFixed(FitResult.conflevel, 6, 4));
  if (!FitResult.warning.empty()) PrintLine(FitResult.warning);
}
