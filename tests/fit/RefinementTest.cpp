// The refinement as the driver runs it on the shared records: the start
// from the log-linear fit, the refined curve while the data set is in log
// form, the finished fit, and what stays when the refinement fails.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "plot/PlotPixels.h"
#include "support/TestPlatform.h"

namespace {

using plot_test::TextShown;

// A data file of the source tree loaded, and the Gaussian set up as the
// catalog and the dialogues leave it (x' = x - xmin).
void LoadGaussian(const char* path, bool refine, bool background) {
  ResetAll();
  UseKeys("");
  DataFile.DataFileName = std::string(CHIFIT_SOURCE_DIR) + "/" + path;
  ReadDataFile();
  ASSERT_TRUE(DataFile.FileFound) << path;
  PlotScale.plotheight = 429;
  FitSetup.refine = refine;
  FitSetup.background = background;
  FitSetup.Species = Species::Gaussian;
  FitSetup.SpeciesName = "Gaussian";
  FitSetup.logfit = !BackgroundFitChosen();
  FitSetup.xequivmin = 0;
  FitSetup.len = 1;
  FitSetup.nterms = background ? 4 : 3;
  FitSetup.maxterm = FitSetup.nterms - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - FitSetup.nterms);
}

// The log-linear road of the driver: log form, solve, chi-square, the
// refinement when chosen, the plot's curve, linear form, finish.
void LogLinearFit() {
  ToLogForm();
  PrecalculateBasis();
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  ComputeChisq();
  RefineLogLinearFit();
}

TEST(RefineLogLinearFit, TheCurveAndTheFinishedFitAreTheRefinedModel) {
  // Given the old spectrum line fitted log-linearly as a Gaussian with --refine
  LoadGaussian("tests/fixtures/OLDPEAK.DAT", true, false);
  LogLinearFit();
  // Then the refinement converged, and while the data set is in log form
  // the model is ln of the refined Gaussian
  ASSERT_TRUE(Refinement.shown) << RefineStatusText(Refinement.outcome.status);
  const double* p = Refinement.outcome.p;
  const double at = 480;
  EXPECT_NEAR(ModelValue(at), std::log(p[0] * std::exp(-(at - p[1]) * (at - p[1]) / (2 * p[2] * p[2]))), 1e-13);
  // the plot calls it refined
  DrawPlotFrame();
  DrawFittedCurve();
  EXPECT_TRUE(TextShown(250, 455, kJustLeft, kJustTop, false, "Gaussian refined, 3 terms", 10));
  // the finished fit holds the refined parameters, errors and chi-square,
  // and the ln y coefficients as solved
  const double c2 = FitResult.a[2];
  FromLogForm();
  FinishFit();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FitResult.a[i], p[i]) << i;
    EXPECT_EQ(FitResult.da[i], Refinement.outcome.dp[i]) << i;
  }
  EXPECT_EQ(FitResult.lna[2], c2);
  EXPECT_NEAR(FitResult.Chisq, 76.35814394, 1e-6);  // curve_fit's, as in RefineTest
  EXPECT_NEAR(DataSet.ycalc[22], p[0] * std::exp(-(505 - p[1]) * (505 - p[1]) / (2 * p[2] * p[2])), 1e-12);
  EXPECT_EQ(FitResult.conflevel, ConfidenceLevel(FitResult.Chisq, FitResult.dof));
  EXPECT_STREQ(RefinementMark(), "refined");
}

TEST(RefineLogLinearFit, AFailureLeavesTheLogLinearFitAsWithoutIt) {
  // Given decay counts fitted as a Gaussian without and with --refine
  LoadGaussian("examples/DECAY.DAT", false, false);
  LogLinearFit();
  DrawPlotFrame();
  DrawFittedCurve();
  FromLogForm();
  FinishFit();
  const FitResultRecord plain = FitResult;
  const DataSetRecord plain_data = DataSet;
  LoadGaussian("examples/DECAY.DAT", true, false);
  LogLinearFit();
  // Then the refinement was made and failed
  EXPECT_TRUE(Refinement.tried);
  EXPECT_FALSE(Refinement.shown);
  EXPECT_EQ(Refinement.outcome.status, RefineStatus::IterationCap);
  // the plot's label is the family's alone
  DrawPlotFrame();
  DrawFittedCurve();
  EXPECT_TRUE(TextShown(250, 455, kJustLeft, kJustTop, false, "Gaussian, 3 terms", 10));
  EXPECT_FALSE(TextShown(250, 455, kJustLeft, kJustTop, false, "Gaussian refined", 10));
  // and the finished fit is the log-linear one, to the last bit
  FromLogForm();
  FinishFit();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FitResult.a[i], plain.a[i]) << i;
    EXPECT_EQ(FitResult.da[i], plain.da[i]) << i;
  }
  EXPECT_EQ(FitResult.Chisq, plain.Chisq);
  for (int k = 1; k <= DataSet.npts; ++k) EXPECT_EQ(DataSet.ycalc[k], plain_data.ycalc[k]) << k;
  EXPECT_STREQ(RefinementMark(), "log-linear");
}

TEST(FitWithBackground, FitsTheDataSetInYUnitsAndFinishesWithTheBackgroundAsTheLastTerm) {
  // Given the peak on a background, with an empty channel, and --refine --background
  LoadGaussian("examples/PEAKBG.DAT", true, true);
  ASSERT_FALSE(FitSetup.logfit);
  // When it is fitted
  ASSERT_TRUE(FitWithBackground());
  ASSERT_EQ(Refinement.outcome.status, RefineStatus::Converged);
  // Then ycalc and the chi-square are those of the curve in y units, before the finish too
  const double* p = Refinement.outcome.p;
  EXPECT_NEAR(DataSet.ycalc[18], p[3] + p[0] * std::exp(-(435 - p[1]) * (435 - p[1]) / (2 * p[2] * p[2])), 1e-12);
  EXPECT_NEAR(FitResult.Chisq, 76.80596838, 1e-6);
  FinishFit();
  const double want[] = {249.3805156, 504.8038984, 17.52005503, 4.496533537};
  const double want_err[] = {6.774097621, 0.3991990507, 0.3189869808, 0.346026657};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(FitResult.a[i], want[i], 1e-6 * want[i]) << i;
    EXPECT_NEAR(FitResult.da[i], want_err[i], 1e-6 * want_err[i]) << i;
  }
  EXPECT_EQ(FitResult.dof, 57);
  EXPECT_NEAR(FitResult.Chisq, 76.80596838, 1e-6);
}

TEST(FitWithBackground, AFailedRefinementKeepsTheLogLinearStartWithItsErrors) {
  // Given decay counts fitted as a Gaussian on a background
  LoadGaussian("examples/DECAY.DAT", true, true);
  ASSERT_TRUE(FitWithBackground());
  // Then the refinement failed, and the curve is the start's
  ASSERT_NE(Refinement.outcome.status, RefineStatus::Converged);
  double start[kMaxRefineParams], start_err[kMaxRefineParams];
  ASSERT_TRUE(BackgroundStart(Refinement.problem, start, start_err));
  EXPECT_EQ(start[3], 13) << "the smallest count";
  FinishFit();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(FitResult.a[i], start[i]) << i;
    EXPECT_EQ(FitResult.da[i], start_err[i]) << i;
  }
  EXPECT_EQ(FitResult.da[3], 0) << "the background start is not fitted";
  EXPECT_EQ(FitSpeciesLabel(), "Gaussian");
  EXPECT_STREQ(RefinementMark(), "log-linear");
}

}  // namespace
