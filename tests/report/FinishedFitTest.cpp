// A fit finished once: the results screen and the printed record only
// format what FinishFit left, so either can come first, or twice.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Services.h"
#include "report/Report.h"
#include "ReportFixture.h"
#include "TempDir.h"

using report_test::ReadAll;
using report_test::Row;
using report_test::TempDir;

namespace {

// Six points of y = 2 e^(x/3) at x = 0..5 with 5 % errors, fitted as the
// driver fits an Exponential: log form, solve, chi-square, linear form, finish.
void FinishedExponentialFit() {
  ResetAll();
  UseKeys("");
  DataFile.DataFileName = "EXP.DAT";
  DataSet.npts = 6;
  for (int p = 1; p <= 6; ++p) {
    DataSet.x[p] = p - 1;
    DataSet.y[p] = 2 * std::exp((p - 1) / 3.0);
    DataSet.err[p] = 0.05 * DataSet.y[p];
    DataSet.variance[p] = DataSet.err[p] * DataSet.err[p];
  }
  ComputePlotLimits();
  FitSetup.Species = Species::Exponential;
  FitSetup.SpeciesName = "Exponential";
  FitSetup.FormulaText = "y = a0*exp(x/a1)";
  FitSetup.logfit = true;
  FitSetup.xequivmin = PlotScale.xmin;  // x' = x
  FitSetup.xequivmax = PlotScale.xmax;
  FitSetup.len = 1;
  FitSetup.nterms = 2;
  FitSetup.maxterm = 1;
  FitResult.dof = 4;
  ToLogForm();
  PrecalculateBasis();
  SolveFit();
  ComputeChisq();
  FromLogForm();
  FinishFit();
}

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(Row(r));
  return rows;
}

std::string Record(const TempDir& dir, const std::string& name) {
  PrinterConfigure({dir / name, {}});
  PrinterOpen();
  PrintRecord();
  PrinterFinish();
  return ReadAll(dir / name);
}

}  // namespace

TEST(FinishFit, LeavesTheExponentialParametersInYUnits) {
  // Given y = 2 e^(x/3) fitted and finished
  FinishedExponentialFit();
  // Then a0 and a1 are the amplitude and length, the values and chi-square in y units
  ASSERT_FALSE(FitResult.MatrixFailed);
  EXPECT_NEAR(FitResult.a[0], 2, 1e-12);
  EXPECT_NEAR(FitResult.a[1], 3, 1e-12);
  EXPECT_NEAR(FitResult.lna[0], std::log(2.0), 1e-13);
  EXPECT_NEAR(FitResult.lna[1], 1 / 3.0, 1e-13);
  for (int p = 1; p <= 6; ++p) EXPECT_NEAR(DataSet.ycalc[p], DataSet.y[p], 1e-12) << p;
  EXPECT_LT(FitResult.Chisq, 1e-20);
  EXPECT_EQ(FitResult.conflevel, ConfidenceLevel(FitResult.Chisq, 4));
  // And the errors follow from the inverse matrix through the parameter forms
  EXPECT_NEAR(FitResult.da[0], 2 * std::sqrt(FitResult.InverseMatrix[0][0]), 1e-13);
  EXPECT_NEAR(FitResult.da[1], 9 * std::sqrt(FitResult.InverseMatrix[1][1]), 1e-12);
  EXPECT_NEAR(FitResult.relerr[1], 100 * FitResult.da[1] / (3 + 0.0001 * FitResult.da[1]), 1e-12);
}

TEST(ShowResults, ShownTwiceShowsTheSameScreenAndChangesNoRecord) {
  // Given a finished Exponential fit
  FinishedExponentialFit();
  const FitResultRecord finished = FitResult;
  const DataSetRecord data = DataSet;
  // When the results screen is shown twice
  ShowResults();
  const std::vector<std::string> first = ScreenRows();
  ShowResults();
  // Then the second screen is the first, and the records are as the fit left them
  EXPECT_EQ(ScreenRows(), first);
  EXPECT_EQ(Row(3), "          a0 =  2.0000E+0000   +/- " + FormatScientific(finished.da[0], 10) + "  (" +
                        FormatFixed(finished.relerr[0], 5, 1) + " % )");
  EXPECT_EQ(Row(4).substr(0, 28), "          a1 =  3.0000E+0000");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(FitResult.a[i], finished.a[i]) << i;
    EXPECT_EQ(FitResult.da[i], finished.da[i]) << i;
    EXPECT_EQ(FitResult.relerr[i], finished.relerr[i]) << i;
  }
  EXPECT_EQ(FitResult.Chisq, finished.Chisq);
  EXPECT_EQ(FitResult.conflevel, finished.conflevel);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(DataSet.ycalc[p], data.ycalc[p]) << p;
    EXPECT_EQ(DataSet.y[p], data.y[p]) << p;
  }
}

TEST(PrintRecord, PrintedBeforeTheResultsScreenIsTheRecordPrintedAfterIt) {
  // Given a finished Exponential fit at a fixed time
  FinishedExponentialFit();
  ClockSetStart({1991, 3, 7, 9, 5, 0});
  TempDir dir;
  // When the record is printed before the results screen, and again after it
  const std::string before = Record(dir, "before.txt");
  ShowResults();
  const std::string after = Record(dir, "after.txt");
  // Then both records are the same and show the parameters, not the ln y coefficients
  EXPECT_EQ(before, after);
  EXPECT_NE(before.find("\r\n          a0 =  2.0000E+0000   +/- "), std::string::npos);
  EXPECT_NE(before.find("\r\n          a1 =  3.0000E+0000   +/- "), std::string::npos);
  EXPECT_NE(before.find("Chisq =   0.000 for 4 degrees of freedom."), std::string::npos);
}
