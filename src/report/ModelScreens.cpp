// The results screen and the printed record of a fit of the user's own
// model: its parameters by name, with their errors and percent errors, in
// the place and the number forms of the families' coefficients; the
// comparison table and the chi-square line as for every fit.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/UserModel.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "report/Report.h"

namespace {

double Percent(double a, double da) {
  return static_cast<double>(100.0L * da / std::fabs(static_cast<long double>(a) + 0.0001L * da));
}

// The parameter lines: one a line as the coefficients are, two a line
// (without the percent) beyond ten.
std::vector<std::string> ParameterLines() {
  const Formula& f = *UserModel.formula;
  const ModelOutcome& o = UserModel.outcome;
  const int np = o.nparams;
  size_t width = 2;
  for (const std::string& n : f.names) width = std::max(width, std::min<size_t>(n.size(), 8));
  auto name = [&](int i) {
    const std::string s = f.names[i].substr(0, 8);
    std::string padded(width > s.size() ? width - s.size() : 0, ' ');
    return padded.append(s);
  };
  // A parameter fixed or held at a bound has no error (the fit leaves 0).
  auto no_error = [&](int i) {
    return o.fixed[i] ? "fixed: no error" : o.at_bound[i] ? "at its bound: no error" : nullptr;
  };
  std::vector<std::string> lines;
  if (np <= 10) {
    for (int i = 0; i < np; ++i)
      lines.push_back("          " + name(i) + " = " + FormatScientific(o.p[i], 13) +
                      (no_error(i) ? std::string("   (") + no_error(i) + ")"
                                   : "   +/- " + FormatScientific(o.dp[i], 10) + "  (" +
                                         FormatFixed(Percent(o.p[i], o.dp[i]), 5, 1) + " % )"));
    return lines;
  }
  for (int i = 0; i < np; i += 2) {
    std::string line;
    for (int j = i; j < i + 2 && j < np; ++j) {
      line.append(" ").append(name(j)).append(" =").append(FormatScientific(o.p[j], 11));
      // as wide as " +/-" and the error
      line.append(no_error(j) ? " (no error)  " : " +/-" + FormatScientific(o.dp[j], 9)).append(" ");
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Header() {
  std::string h = "Parameters of" + FitSetup.FormulaText;
  if (h.size() > 79) h.resize(79);
  return h;
}

}  // namespace

void ShowModelResults() {
  ConClear();
  ConColor(kColorLightGray);
  ConWriteLn(Header());
  ConWriteLn();
  for (const std::string& line : ParameterLines()) ConWriteLn(line);
  ShowComparison();
  ConGoto(1, 22);
  std::string line = "Chisq = " + FormatFixed(FitResult.Chisq, 7, 3) + " for " + FormatInteger(FitResult.dof) +
                     " degrees of freedom. ";
  line.resize(41, ' ');
  ConWrite(line + "     Confidence level = ");
  ConWriteFixed(FitResult.conflevel, 6, 4);
  ConClearEol();
  ConWriteLn();
  ConClearEol();
}

std::vector<std::string> ModelRecordLines() {
  std::vector<std::string> lines = {Header(), ""};
  for (const std::string& line : ParameterLines()) lines.push_back(line);
  return lines;
}
