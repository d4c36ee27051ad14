// Whole runs that reach the results screen and stop at the end menu:
// the screen of a fit checked row by row, the paging of a long table, the
// Gaussian centre and a fudged point's mark.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::string kHeads =
    "  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc";
const std::string kPrompt = ". . . . hit <CR> for more . . . .";
const std::string kMenu = "new Data  new function Species  new Range in x   Fudge data  Quit program";
const std::string kPowerFormula = "a[i] for  y = a0 + a1*x/len + a2*(x/len)^2 + . . .  len = 1.0000";

// A Powerseries fit with both x equivalents kept and 2 terms, accepted;
// a snapshot at the end menu; then Quit without a record.
const std::string kLineFitKeys = "P{Enter}{Enter}2{Enter}Y{Snap}QN";

}  // namespace

TEST(ResultsScreen, ShowsAThreePointLineFitRowByRow) {
  // Given three points on a line with errors 0.1
  const RunResult run = RunChifit({"THREE.DAT"}, kLineFitKeys,
                                  {{"THREE.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n"}});
  ASSERT_EQ(run.status, 0) << run.err;
  // When the fit is accepted, then the end menu shows below its results:
  // a0 = 0.1 +/- 0.1528 (152.7 %), a1 = 1.95 +/- 0.0707 (3.6 %), chi-square 1.5
  const std::vector<std::string> rows = run.Rows(1);
  EXPECT_EQ(rows[0], kPowerFormula);
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "          a0 =  1.0000E-0001   +/-  1.5E-0001  (152.7 % )");
  EXPECT_EQ(rows[3], "          a1 =  1.9500E+0000   +/-  7.1E-0002  (  3.6 % )");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "   THREE.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_EQ(rows[6], kHeads);
  EXPECT_EQ(rows[7], " 1.000   2.100   2.050     2.000   3.900   4.000     3.000   6.000   5.950");
  for (int r = 8; r < 21; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
  // (1 degree of freedom: the exact upper tail, where the approximation gives 0.2827)
  EXPECT_EQ(rows[21], "Chisq =   1.500 for 1 degrees of freedom.     Confidence level = 0.2207");
  EXPECT_EQ(rows[21].find("Confidence level"), 46u);
  EXPECT_EQ(rows[22], kMenu);
  EXPECT_EQ(rows[23], "your choice:");
}

TEST(ResultsScreen, ShowsAFourPointTableWithoutThirdGroups) {
  // Given four points: two table rows, points 1 and 3, then 2 and 4
  const RunResult run =
      RunChifit({"FOUR.DAT"}, kLineFitKeys,
                {{"FOUR.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n4 8.2 0.1\n"}});
  ASSERT_EQ(run.status, 0) << run.err;
  // When the fit is accepted: a0 = -0.05 +/- 0.1225, a1 = 2.04 +/- 0.0447, chi-square 4.2
  const std::vector<std::string> rows = run.Rows(1);
  EXPECT_EQ(rows[0], kPowerFormula);
  EXPECT_EQ(rows[2], "          a0 = -5.0000E-0002   +/-  1.2E-0001  (245.0 % )");
  EXPECT_EQ(rows[3], "          a1 =  2.0400E+0000   +/-  4.5E-0002  (  2.2 % )");
  EXPECT_EQ(rows[5], "   FOUR.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_EQ(rows[7], " 1.000   2.100   1.990     3.000   6.000   6.070");
  EXPECT_EQ(rows[8], " 2.000   3.900   4.030     4.000   8.200   8.110");
  EXPECT_EQ(rows[9], "");
  // (2 degrees of freedom: the exact upper tail e^-2.1, where the approximation gives 0.1287)
  EXPECT_EQ(rows[21], "Chisq =   4.200 for 2 degrees of freedom.     Confidence level = 0.1225");
  EXPECT_EQ(rows[22], kMenu);
}

TEST(ResultsScreen, PagesATwelveTermTableAfterRowsFourAndEight) {
  // Given 30 points at x = 0..29 (plot limits 0..30) and a 12-term Legendre fit
  std::string data;
  for (int x = 0; x < 30; ++x) data += std::to_string(x) + " " + std::to_string(10 + x % 5) + " 1\n";
  // When the fit is accepted, snapshots are taken at both prompts and at the end menu
  const RunResult run = RunChifit(
      {"LEG.DAT"}, "L-1{Enter}1{Enter}12{Enter}Y{Snap}{Enter}{Snap}{Enter}{Snap}QN",
      {{"LEG.DAT", data}});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.SnapCount(), 3);
  // Row r of the table holds the points r, 10 + r and 20 + r (x one less), 2 decimals
  auto x_text = [](int x) { return std::string(x < 10 ? "  " : " ") + std::to_string(x) + ".00"; };
  auto expect_table_row = [&](const std::string& row, int r) {
    ASSERT_GE(row.size(), 58u) << row;
    EXPECT_EQ(row.substr(0, 6), x_text(r - 1)) << row;
    EXPECT_EQ(row.substr(26, 6), x_text(9 + r)) << row;
    EXPECT_EQ(row.substr(52, 6), x_text(19 + r)) << row;
  };
  // Then the first page: 12 coefficient lines, the heads on row 17, rows 1..4, the prompt
  const std::vector<std::string> first = run.Rows(1);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(first[2 + i].rfind("          a" + std::to_string(i) + " = ", 0), 0u) << first[2 + i];
  EXPECT_EQ(first[15], "   LEG.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_EQ(first[16], kHeads);
  for (int r = 1; r <= 4; ++r) expect_table_row(first[16 + r], r);
  EXPECT_EQ(first[21], kPrompt);
  // And after Enter rows 5..8 and the prompt again
  const std::vector<std::string> second = run.Rows(2);
  for (int r = 5; r <= 8; ++r) expect_table_row(second[12 + r], r);
  EXPECT_EQ(second[21], kPrompt);
  // And after the second Enter the last rows, the chi-square line and the end menu
  const std::vector<std::string> last = run.Rows(3);
  for (int r = 7; r <= 10; ++r) expect_table_row(last[10 + r], r);
  EXPECT_EQ(last[21].rfind("Chisq = ", 0), 0u) << last[21];
  // With a two-digit dof the line's full stop stands in column 42 and is overwritten.
  EXPECT_NE(last[21].find(" for 18 degrees of freedom     Confidence"), std::string::npos) << last[21];
  EXPECT_EQ(last[21].find("Confidence level = "), 46u) << last[21];
  EXPECT_EQ(last[22], kMenu);
  EXPECT_EQ(last[23], "your choice:");
}

TEST(ResultsScreen, ShowsTheGaussianCentreOnTheFormulaLine) {
  // Given 9 points of y = 10 exp(-(x-5)^2 / (2 * 2^2)) with 10 % errors
  std::string data;
  for (int x = 1; x <= 9; ++x) {
    const double y = 10 * std::exp(-(x - 5.0) * (x - 5.0) / 8);
    char line[80];
    std::snprintf(line, sizeof line, "%d %.12g %.12g\n", x, y, 0.1 * y);
    data += line;
  }
  // When the Gaussian is chosen and its plot passed with any key
  const RunResult run = RunChifit({"GAUSS.DAT"}, "Gx{Snap}QN", {{"GAUSS.DAT", data}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the formula line shows the centre, the coefficients are the height,
  // centre and width, and the table and chi-square are in y units
  const std::vector<std::string> rows = run.Rows(1);
  EXPECT_EQ(rows[0], "a[i] for  y = a0*exp[-(x-a1)^2/2*a2^2]   center (a1) =   5.000");
  EXPECT_EQ(rows[2].rfind("          a0 =  1.0000E+0001   +/- ", 0), 0u) << rows[2];
  EXPECT_EQ(rows[3].rfind("          a1 =  5.0000E+0000   +/- ", 0), 0u) << rows[3];
  EXPECT_EQ(rows[4].rfind("          a2 =  2.0000E+0000   +/- ", 0), 0u) << rows[4];
  EXPECT_EQ(rows[6], "   GAUSS.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_EQ(rows[8], " 1.000    1.35    1.35     4.000    8.82    8.82     7.000    6.07    6.07");
  EXPECT_EQ(rows[21], "Chisq =   0.000 for 6 degrees of freedom.     Confidence level = 1.0000");
  EXPECT_EQ(rows[22], kMenu);
}
