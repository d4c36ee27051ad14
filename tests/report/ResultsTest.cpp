// The results screen and the comparison table, from fits set by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fit/Scan.h"
#include "platform/Format.h"
#include "report/Report.h"
#include "ReportFixture.h"

using report_test::Row;
using report_test::SetCountingPoints;
using report_test::SetPlainFit;
using report_test::SetThreePointFit;

namespace {

const std::string kHeads =
    "  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc";
const std::string kPrompt = ". . . . hit <CR> for more . . . .";

// The row of the counting points (x = y = ycalc = p, no decimals).
std::string CountingGroup(int p) {
  const std::string n6 = FormatInteger(p, 6), n8 = FormatInteger(p, 8);
  return n6 + n8 + n8;
}

}  // namespace

TEST(ShowResults, WritesThePowerseriesScreenRowByRow) {
  // Given a three-point Powerseries fit
  ResetAll();
  UseKeys("");
  SetThreePointFit();
  // When the results are shown
  FinishFit();
  ShowResults();
  // Then the screen holds the formula, the coefficients, the table and the chi-square line
  EXPECT_EQ(Row(1), "a[i] for y = SUM a[i] * x^i len = 2.5000");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "          a0 =  2.5000E-0001   +/-  1.0E-0001  ( 40.0 % )");
  EXPECT_EQ(Row(4), "          a1 =  1.5000E+0000   +/-  2.0E-0002  (  1.3 % )");
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Row(6), "   TEST.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_EQ(Row(7), kHeads);
  EXPECT_EQ(Row(8), "   1.0    2.00    2.05       2.0    4.10    4.00       3.0    5.90    5.95");
  for (int r = 9; r <= 21; ++r) EXPECT_EQ(Row(r), "") << "row " << r;
  // The wait message is overwritten from column 42 on; "Confidence" stands in column 47.
  // (the exact tail: the approximation gives 1.0000 below dof/12)
  EXPECT_EQ(Row(22), "Chisq =   0.050 for 1 degrees of freedom.     Confidence level = 0.8231");
  EXPECT_EQ(Row(22).find("Confidence"), 46u);
  EXPECT_EQ(Row(23), "");
  // And the errors, percent errors and confidence level are kept for the record
  EXPECT_DOUBLE_EQ(FitResult.da[0], 0.1);
  EXPECT_DOUBLE_EQ(FitResult.da[1], 0.02);
  EXPECT_NEAR(FitResult.relerr[0], 100 * 0.1 / 0.25001, 1e-12);
  EXPECT_NEAR(FitResult.relerr[1], 100 * 0.02 / 1.500002, 1e-12);
  EXPECT_EQ(FitResult.conflevel, ChisqUpperTail(0.05, 1));
  // And the window is the whole screen, colour 7, the cursor at the start of row 23
  EXPECT_EQ(gTextScreen.win_top, 0);
  EXPECT_EQ(gTextScreen.win_bottom, kTextRows - 1);
  EXPECT_EQ(gTextScreen.fg, 7);
  EXPECT_EQ(ConWhereX(), 1);
  EXPECT_EQ(ConWhereY(), 23);
}

TEST(ShowComparison, ReadsThePointsDownTheColumns) {
  struct Case {
    int npts;
    std::vector<std::string> rows;  // each row as its point numbers' groups, "" for none
  };
  // 7 points: 1, 4, 7 / 2, 5 / 3, 6.  4 points: 1, 3 / 2, 4 and no third group.
  const auto g = CountingGroup;
  const Case cases[] = {
      {3, {g(1) + "    " + g(2) + "    " + g(3)}},
      {4, {g(1) + "    " + g(3), g(2) + "    " + g(4)}},
      {7, {g(1) + "    " + g(4) + "    " + g(7), g(2) + "    " + g(5), g(3) + "    " + g(6)}},
  };
  for (const Case& c : cases) {
    // Given a plain fit of npts points, with flags set beyond the data
    ResetAll();
    UseKeys("");
    SetPlainFit(2);
    SetCountingPoints(c.npts);
    for (int p = c.npts + 1; p <= c.npts + 3; ++p) DataSet.fudged[p] = true;
    // When the results are shown
    FinishFit();
    ShowResults();
    // Then the rows start at row 8 and no "*" stands beside a point that does not exist
    for (size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(Row(8 + static_cast<int>(r)), c.rows[r]) << c.npts << " points, row " << r + 1;
    EXPECT_EQ(Row(8 + static_cast<int>(c.rows.size())), "") << c.npts << " points";
  }
}

TEST(ShowComparison, MarksFudgedPointsInEveryGroup) {
  // Given 7 points of which 4 (second group) and 7 (third group) are fudged
  ResetAll();
  UseKeys("");
  SetPlainFit(2);
  SetCountingPoints(7);
  DataSet.fudged[4] = DataSet.fudged[7] = DataSet.fudged[3] = true;
  // When the results are shown
  FinishFit();
  ShowResults();
  // Then a "*" follows each fudged point's ycalc; in the third group a single "*" ends the row
  EXPECT_EQ(Row(8), CountingGroup(1) + "    " + CountingGroup(4) + "*   " + CountingGroup(7) + "*");
  EXPECT_EQ(Row(9), CountingGroup(2) + "    " + CountingGroup(5));
  EXPECT_EQ(Row(10), CountingGroup(3) + "*   " + CountingGroup(6));
}

TEST(ShowComparison, PromptsForEnterAfterEveryPage) {
  // A page holds 16 - nterms rows; the prompt also follows a last row that ends a page.
  struct Case {
    int nterms, npts, prompts;
  };
  const Case cases[] = {
      {2, 39, 0},  {2, 40, 1},  {2, 42, 1},  {2, 84, 2},  {2, 85, 2},
      {7, 27, 1},  {7, 26, 1},  {7, 24, 0},  {12, 9, 0},  {12, 11, 1},
      {12, 12, 1}, {12, 30, 2}, {12, 36, 3},
  };
  for (const Case& c : cases) {
    const std::string enters = [&] {
      std::string s;
      for (int i = 0; i < c.prompts; ++i) s += "{Enter}";
      return s;
    }();
    // Given a fit of nterms terms to npts points
    auto set_up = [&](const std::string& keys) {
      ResetAll();
      UseKeys(keys);
      SetPlainFit(c.nterms);
      SetCountingPoints(c.npts);
      FinishFit();
    };
    // When one Enter fewer than the pages need is given, the screen keeps waiting
    if (c.prompts > 0) {
      set_up(enters.substr(0, enters.size() - 7));
      EXPECT_THROW(ShowResults(), KeysExhausted) << c.nterms << " terms, " << c.npts << " points";
    }
    // And with one Enter per page it runs to the chi-square line
    set_up(enters);
    EXPECT_NO_THROW(ShowResults()) << c.nterms << " terms, " << c.npts << " points";
    EXPECT_EQ(Row(22).rfind("Chisq = ", 0), 0u) << c.nterms << " terms, " << c.npts << " points";
  }
}

TEST(ShowComparison, PagesAfterRowsFourAndEightWithTwelveTerms) {
  // Given a 12-term fit of 30 points: 10 table rows in a window of rows 18..22
  auto set_up = [](const std::string& keys) {
    ResetAll();
    UseKeys(keys);
    SetPlainFit(12);
    SetCountingPoints(30);
    FinishFit();
  };
  auto table_row = [](int r) {
    return CountingGroup(r) + "    " + CountingGroup(10 + r) + "    " + CountingGroup(20 + r);
  };
  // When the first page is shown, the prompt waits below rows 1..4
  set_up("");
  EXPECT_THROW(ShowResults(), KeysExhausted);
  EXPECT_EQ(Row(17), kHeads);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(Row(17 + r), table_row(r));
  EXPECT_EQ(Row(22), kPrompt);
  // When a line is typed and Enter pressed, rows 5..8 follow and the prompt comes again;
  // the typed text is ignored and the next row is written over the old prompt
  set_up("xyz{Enter}");
  EXPECT_THROW(ShowResults(), KeysExhausted);
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(Row(13 + r), table_row(r));
  EXPECT_EQ(Row(22), kPrompt);
  // When Enter is pressed again, the last rows end the table and the chi-square line follows
  set_up("{Enter}{Enter}");
  FinishFit();
  ShowResults();
  for (int r = 7; r <= 10; ++r) EXPECT_EQ(Row(11 + r), table_row(r));
  EXPECT_EQ(Row(22).rfind("Chisq =   1.000 for 5 degrees of freedom.", 0), 0u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row).find(kPrompt), std::string::npos);
}

TEST(ShowComparison, PagesBeforeRowsWiderThanTheScreenScrollOutOfSight) {
  // Given a 2-term fit of 60 points at x = 1e9, 1e9 + 10, ...: x takes 10
  // characters, so each of the 20 rows is 86 characters and takes two lines
  // of the 15-line window (rows 8..22)
  auto set_up = [](const std::string& keys) {
    ResetAll();
    UseKeys(keys);
    SetPlainFit(2);
    SetCountingPoints(60);
    for (int p = 1; p <= 60; ++p) DataSet.x[p] = 1e9 + 10.0 * (p - 1);
    FinishFit();
  };
  auto first_group_row = [](int r) {
    return FormatInteger(1000000000 + 10 * (r - 1)) + FormatInteger(r, 8) + FormatInteger(r, 8);
  };
  auto shows = [](const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (Row(row).rfind(text, 0) == 0) return true;
    return false;
  };
  // When the table is shown and paged with one Enter after another, then
  // every row has stood on the screen at some prompt, or at the end
  bool seen[21] = {};
  int prompts = 0;
  for (;; ++prompts) {
    std::string enters;
    for (int i = 0; i < prompts; ++i) enters += "{Enter}";
    set_up(enters);
    bool waiting = false;
    try {
      ShowResults();
    } catch (const KeysExhausted&) {
      waiting = true;
    }
    for (int r = 1; r <= 20; ++r) seen[r] = seen[r] || shows(first_group_row(r));
    if (!waiting) break;
    EXPECT_EQ(Row(22), kPrompt) << "prompt " << prompts + 1;
    ASSERT_LT(prompts, 20);
  }
  for (int r = 1; r <= 20; ++r) EXPECT_TRUE(seen[r]) << "table row " << r;
  // And the first page holds the seven rows that fit, the prompt below them
  set_up("");
  EXPECT_THROW(ShowResults(), KeysExhausted);
  EXPECT_EQ(Row(8).rfind(first_group_row(1), 0), 0u);
  EXPECT_EQ(Row(20).rfind(first_group_row(7), 0), 0u);
  EXPECT_EQ(Row(22), kPrompt);
  EXPECT_EQ(prompts, 2);  // after rows 7 and 14; rows 15..20 fit below the second
}

TEST(ShowComparison, LeavesThePromptOnRow21WhenTheLastRowEndsAPage) {
  // Given a 12-term fit of 12 points: 4 rows, exactly one page
  ResetAll();
  UseKeys("{Enter}");
  SetPlainFit(12);
  SetCountingPoints(12);
  // When the results are shown
  FinishFit();
  ShowResults();
  // Then the prompt stays visible on row 21 above the chi-square line
  EXPECT_EQ(Row(20), CountingGroup(4) + "    " + CountingGroup(8) + "    " + CountingGroup(12));
  EXPECT_EQ(Row(21), kPrompt);
  EXPECT_EQ(Row(22).rfind("Chisq = ", 0), 0u);
  EXPECT_EQ(ConWhereY(), 23);
}

TEST(ShowResults, ShowsTheGaussianCentreAndParameters) {
  // Given a Gaussian fit of exactly 3 points (dof = 0): ln y = ln 10 + 0.4 x' - 0.02 x'^2
  // with x' = x - 2, errors 0.1, 0.01 and 0.001: the peak is at x = 12
  ResetAll();
  UseKeys("");
  DataFile.DataFileName = "GAUSS.DAT";
  FitSetup.Species = Species::Gaussian;
  FitSetup.SpeciesName = "Gaussian";
  FitSetup.FormulaText = "y = a0*exp(-(x-a1)^2/(2*a2^2))";
  FitSetup.logfit = true;
  FitSetup.len = 1;
  FitSetup.nterms = 3;
  FitSetup.maxterm = 2;
  PlotScale.xmin = 2;
  PlotScale.xmax = 22;
  FitResult.a[0] = std::log(10.0);
  FitResult.a[1] = 0.4;
  FitResult.a[2] = -0.02;
  FitResult.InverseMatrix[0][0] = 0.01;
  FitResult.InverseMatrix[1][1] = 0.0001;
  FitResult.InverseMatrix[2][2] = 0.000001;
  FitResult.dof = 0;
  DataSet.npts = 3;
  const double x[] = {2, 12, 22}, y[] = {10, 70, 12};
  for (int p = 1; p <= 3; ++p) {
    DataSet.x[p] = x[p - 1];
    DataSet.y[p] = y[p - 1];
    const double xp = x[p - 1] - 2;
    DataSet.ycalc[p] = std::log(10.0) + 0.4 * xp - 0.02 * xp * xp;  // ln y as the fit left it
    DataSet.variance[p] = 4;
  }
  PlotScale.ymin = 10;
  PlotScale.ymax = 70;
  // When the results are shown
  FinishFit();
  ShowResults();
  // Then the formula line shows the centre with 3 decimals instead of len
  EXPECT_EQ(Row(1), "a[i] for y = a0*exp(-(x-a1)^2/(2*a2^2)) center (a1) =  12.000");
  EXPECT_EQ(Row(4), "          a1 =  1.2000E+0001   +/-  5.6E-0001  (  4.7 % )");
  EXPECT_NEAR(FitResult.a[0], 73.891, 5e-4);
  EXPECT_NEAR(FitResult.da[0], 12.798, 5e-4);
  EXPECT_NEAR(FitResult.a[2], 5, 1e-12);
  EXPECT_NEAR(FitResult.da[2], 0.125, 1e-15);  // (-2 c2)^(-3/2) dc2
  // And with dof = 0 the chi-square line is written as usual, with the engine's value
  EXPECT_EQ(Row(22).rfind("Chisq = ", 0), 0u);
  EXPECT_NE(Row(22).find(" for 0 degrees of freedom."), std::string::npos);
  EXPECT_EQ(Row(22).substr(41), "     Confidence level = " +
                                    FormatFixed(ConfidenceLevel(FitResult.Chisq, 0), 6, 4));
}

TEST(ShowComparison, BringsALogLinearFitBackToYUnits) {
  // Given an Exponential fit ln y = 0 - 0.5 x (a0 = 1, a1 = -2) to three points with
  // err 0.1, ycalc still in ln y, and the limits back in y units
  ResetAll();
  UseKeys("");
  DataFile.DataFileName = "EXP.DAT";
  FitSetup.Species = Species::Exponential;
  FitSetup.SpeciesName = "Exponential";
  FitSetup.FormulaText = "y = a0*exp(x/a1)";
  FitSetup.logfit = true;
  FitSetup.len = 1;
  FitSetup.nterms = 2;
  FitSetup.maxterm = 1;
  FitResult.a[0] = 0;
  FitResult.a[1] = -0.5;
  FitResult.InverseMatrix[0][0] = 0.01;
  FitResult.InverseMatrix[1][1] = 0.0025;
  FitResult.Chisq = 99;  // the chi-square of the fit in ln y
  FitResult.dof = 1;
  const double x[] = {0, 1, 2}, y[] = {1.1, 0.6, 0.35};
  DataSet.npts = 3;
  for (int p = 1; p <= 3; ++p) {
    DataSet.x[p] = x[p - 1];
    DataSet.y[p] = y[p - 1];
    DataSet.err[p] = 0.1;
    DataSet.variance[p] = 0.01;
    DataSet.ycalc[p] = -0.5 * x[p - 1];
  }
  PlotScale.xmin = 0;
  PlotScale.xmax = 2;
  PlotScale.ymin = 0.35;
  PlotScale.ymax = 1.1;
  PlotScale.xdecimals = 0;
  PlotScale.ydecimals = 0;
  // When the results are shown
  FinishFit();
  ShowResults();
  // Then ycalc is in y units, the chi-square is recomputed from them and the
  // table decimals follow the limits in y units (3 for x up to 10, 3 for y up to 100)
  const double yc[] = {1.0, std::exp(-0.5), std::exp(-1.0)};
  double chisq = 0;
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(DataSet.ycalc[p], yc[p - 1], 1e-15);
    chisq += (y[p - 1] - yc[p - 1]) * (y[p - 1] - yc[p - 1]) / 0.01;
  }
  EXPECT_NEAR(FitResult.Chisq, chisq, 1e-12);
  EXPECT_EQ(PlotScale.xdecimals, 3);
  EXPECT_EQ(PlotScale.ydecimals, 3);
  EXPECT_EQ(Row(1), "a[i] for y = a0*exp(x/a1) len = 1.0000");
  EXPECT_EQ(Row(3), "          a0 =  1.0000E+0000   +/-  1.0E-0001  ( 10.0 % )");
  EXPECT_EQ(Row(4), "          a1 = -2.0000E+0000   +/-  2.0E-0001  ( 10.0 % )");
  EXPECT_EQ(Row(8), " 0.000   1.100   1.000     1.000   0.600   0.607     2.000   0.350   0.368");
  EXPECT_EQ(Row(22).rfind("Chisq =   1.036 for 1 degrees of freedom.", 0), 0u);
  // And the confidence level is that of the chi-square in y units
  EXPECT_EQ(FitResult.conflevel, ShownConfidenceLevel(FitResult.Chisq, 1));
}

TEST(ShowResults, ShowsNaNForErrorsWithoutAValue) {
  struct Case {
    const char* what;
    double a0, diagonal;
    const char* line;
    bool relerr_nan;
  };
  const Case cases[] = {
      {"negative diagonal element", 0.25, -0.01,
       "          a0 =  2.5000E-0001   +/-        NaN  (  NaN % )", true},
      {"coefficient and error 0", 0, 0,
       "          a0 =  0.0000E+0000   +/-  0.0E+0000  (  NaN % )", true},
      {"coefficient 0, error 0.1", 0, 0.01,
       "          a0 =  0.0000E+0000   +/-  1.0E-0001  (1000000.0 % )", false},
  };
  for (const Case& c : cases) {
    // Given a fit whose first coefficient or its variance has no meaningful percent error
    ResetAll();
    UseKeys("");
    SetThreePointFit();
    FitResult.a[0] = c.a0;
    FitResult.InverseMatrix[0][0] = c.diagonal;
    // When the results are shown, the program goes on to the chi-square line
    FinishFit();
    ShowResults();
    // Then the fields show NaN through the shared formatter (or one million for a0 = 0)
    EXPECT_EQ(Row(3), c.line) << c.what;
    EXPECT_EQ(std::isnan(FitResult.relerr[0]), c.relerr_nan) << c.what;
    EXPECT_EQ(Row(4), "          a1 =  1.5000E+0000   +/-  2.0E-0002  (  1.3 % )") << c.what;
    EXPECT_EQ(Row(22).rfind("Chisq = ", 0), 0u) << c.what;
  }
}

TEST(ShowResults, WritesTheConfidenceLevelFromColumn42OfRow22) {
  struct Case {
    double chisq;
    int16_t dof;
  };
  // A chi-square so long that the line wraps still leaves the level on row 22
  // and row 23 clear for the end menu.
  // Chi-squares of 100 and more digits (errors far below the scatter of the
  // points) would run on over the end menu's rows and scroll the screen.
  const Case cases[] = {{0.05, 1}, {0.05, 10}, {123456789.0, 1}, {1e60, 1}, {1e137, 11}, {1e300, 1}};
  for (const Case& c : cases) {
    // Given a fit with this chi-square
    ResetAll();
    UseKeys("");
    SetThreePointFit();
    FitResult.Chisq = c.chisq;
    FitResult.dof = c.dof;
    // When the results are shown
    FinishFit();
    ShowResults();
    // Then "     Confidence level = " starts in column 42 of row 22
    const std::string row = Row(22);
    ASSERT_GE(row.size(), 71u) << c.chisq;
    EXPECT_EQ(row.substr(41, 24), "     Confidence level = ") << c.chisq;
    EXPECT_EQ(row.substr(65, 6), FormatFixed(FitResult.conflevel, 6, 4)) << c.chisq;
    // And nothing of the chi-square text stands after the level or below the line
    EXPECT_EQ(row.size(), 71u) << c.chisq;
    EXPECT_EQ(row.rfind("Chisq = ", 0), 0u) << c.chisq;
    EXPECT_EQ(Row(1), "a[i] for y = SUM a[i] * x^i len = 2.5000") << c.chisq;
    for (int r = 24; r <= 25; ++r) EXPECT_EQ(Row(r), "") << c.chisq << " row " << r;
    EXPECT_EQ(Row(23), "") << c.chisq;
    EXPECT_EQ(ConWhereY(), 23) << c.chisq;
    EXPECT_EQ(ConWhereX(), 1) << c.chisq;
  }
}
