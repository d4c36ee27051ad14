// The log form of the data set and the parameters of the Exponential and
// the Gaussian.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/GaussianErrors.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

// Points take x = 1, 2, ... in the order given, stored from index 1; element 0 is not filled. It
// begins with ResetAll, so a test sets its plot limits and fit settings after this call.
void UsePoints(std::initializer_list<std::pair<double, double>> yerr) {
  ResetAll();
  int k = 0;
  for (auto [y, err] : yerr) {
    ++k;
    DataSet.x[k] = k;
    DataSet.y[k] = y;
    DataSet.err[k] = err;
    DataSet.variance[k] = err * err;
  }
  DataSet.npts = static_cast<uint16_t>(k);
}

TEST(ToLogForm, TakesLogarithmsAndRelativeErrors) {
  UsePoints({{std::numbers::e, 0.5}, {20, 2}, {0.25, 0.01}});
  PlotScale.ymax = 25;
  // Zero has no logarithm, so the lower limit of the log plot has to come from ydatamin.
  PlotScale.ymin = 0;
  PlotScale.ydatamin = 0.25;
  ToLogForm();
  EXPECT_NEAR(DataSet.y[1], 1.0, 1e-16);
  EXPECT_NEAR(DataSet.y[2], std::log(20.0), 1e-15);
  // An error in ln y is err / y: 2 / 20 = 0.1, with variance 0.1^2 = 0.01. The third point gives
  // 0.01 / 0.25 = 0.04.
  EXPECT_NEAR(DataSet.err[2], 0.1, 1e-17);
  EXPECT_NEAR(DataSet.variance[2], 0.01, 1e-17);
  EXPECT_EQ(DataSet.err[3], 0.04);
  EXPECT_EQ(DataSet.ysave[2], 20.0);
  EXPECT_NEAR(PlotScale.ymax, std::log(25.0), 1e-15);
  EXPECT_NEAR(PlotScale.ymin, std::log(0.25), 1e-15) << "the smallest data value, not the lower limit";
}

// Only y is compared exactly. err is divided by y and multiplied back, which can cost a rounding
// each way, and squaring it for the variance doubles the relative error.
TEST(FromLogForm, GivesBackYExactlyAndErrAndTheLimitsUpToRounding) {
  UsePoints({{3.7, 0.31}, {20, 2}, {0.0123, 0.0007}, {1e5, 17}});
  PlotScale.ymax = 2e5;
  PlotScale.ymin = 0;
  PlotScale.ydatamin = 0.0123;
  // Both conversions work on the global record in place, so the reference has to be copied before
  // the first one.
  const DataSetRecord before = DataSet;
  ToLogForm();
  FromLogForm();
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(DataSet.y[k], before.y[k]) << k;
    EXPECT_NEAR(DataSet.err[k], before.err[k], 4e-16 * before.err[k]) << k;
    EXPECT_NEAR(DataSet.variance[k], before.variance[k], 1e-15 * before.variance[k]) << k;
  }
  // The limits pass through log and exp. An absolute rounding error in ln y becomes a relative one
  // in y, and it grows with the size of the logarithm: about 12.2 for 2e5 but 4.4 for 0.0123,
  // hence the wider tolerance here.
  EXPECT_NEAR(PlotScale.ymax, 2e5, 2e5 * 4e-15);
  EXPECT_NEAR(PlotScale.ymin, 0.0123, 0.0123 * 2e-15) << "ymin comes back as ydatamin";
}

TEST(ToLogForm, PointWithoutALogarithmIsRefusedByTheSolveAndRestoredExactly) {
  // Given points edited to y = 0 and y = -2 after the data set was loaded.
  UsePoints({{1, 0.1}, {0, 0.2}, {-2, 0.3}, {4, 0.4}});
  PlotScale.ydatamin = 1;
  ToLogForm();
  EXPECT_TRUE(std::isnan(DataSet.variance[2]));
  EXPECT_TRUE(std::isnan(DataSet.variance[3]));
  EXPECT_EQ(DataSet.err[2], 0.2) << "kept, so the linear form can give it back";
  EXPECT_FALSE(std::isfinite(DataSet.y[2]));
  FitSetup.Species = Species::Exponential;
  // Two terms make the straight line in ln y; maxterm is the highest index, nterms - 1. The basis
  // table must be filled before the solve.
  FitSetup.nterms = 2;
  FitSetup.maxterm = 1;
  PrecalculateBasis();
  SolveFit();
  // Two unusable points fail the whole solve; they are not dropped to fit a line through the other
  // two.
  EXPECT_TRUE(FitResult.MatrixFailed);
  FromLogForm();
  // The leading zeros are fillers, so that k counts from 1 here as in DataSet.
  const double y[] = {0, 1, 0, -2, 4}, err[] = {0, 0.1, 0.2, 0.3, 0.4};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(DataSet.y[k], y[k]) << k;
    EXPECT_NEAR(DataSet.err[k], err[k], 1e-16) << k;
    EXPECT_NEAR(DataSet.variance[k], err[k] * err[k], 1e-16) << k;
  }
}

TEST(ExponentialParameters, TurnTheLineInLnYIntoAmplitudeAndLength) {
  struct Case {
    // ln y = c0 + c1 x is y = a0 exp(x / a1), with a0 = exp(c0) and a1 = 1 / c1, so a falling
    // curve has a negative length. The errors are da0 = a0 dc0 and da1 = dc1 / c1^2: in the first
    // case 0.05 / 0.25 = 0.2, in the second 0.01 / 0.0625 = 0.16.
    double c0, c1, dc0, dc1;
    double a0, a1, da0, da1;
  } cases[] = {
      {0, -0.5, 0.1, 0.05, 1, -2, 0.1, 0.2},
      {std::log(3.0), 0.25, 0.02, 0.01, 3, 4, 0.06, 0.16},
  };
  for (const Case& c : cases) {
    ResetAll();
    FitResult.a[0] = c.c0, FitResult.a[1] = c.c1;
    FitResult.da[0] = c.dc0, FitResult.da[1] = c.dc1;
    ExponentialParameters();
    EXPECT_NEAR(FitResult.a[0], c.a0, 1e-15);
    EXPECT_NEAR(FitResult.a[1], c.a1, 1e-15);
    EXPECT_NEAR(FitResult.da[0], c.da0, 1e-15);
    EXPECT_NEAR(FitResult.da[1], c.da1, 1e-15);
  }
}

TEST(GaussianParameters, TurnTheParabolaInLnYIntoHeightCentreAndWidth) {
  // Given xmin = 2, c = (ln 10, 0.4, -0.02) with uncorrelated errors
  // (0.1, 0.01, 0.001): the peak at x' = 10, height 10 e^2, width 5.
  ResetAll();
  PlotScale.xmin = 2;
  const double c[] = {std::log(10.0), 0.4, -0.02};
  for (int i = 0; i < 3; ++i) FitResult.a[i] = c[i];
  // The diagonal holds the squares of the errors set in da below, so the two descriptions of the
  // errors agree.
  FitResult.InverseMatrix[0][0] = 0.01, FitResult.InverseMatrix[1][1] = 1e-4, FitResult.InverseMatrix[2][2] = 1e-6;
  FitResult.da[0] = 0.1, FitResult.da[1] = 0.01, FitResult.da[2] = 0.001;
  GaussianParameters();
  // ln height = c0 - c1^2 / (4 c2) has the derivatives 1, 10 and 100 by c0, c1 and c2. The
  // variance is 0.01 + 100 * 1e-4 + 10000 * 1e-6 = 0.03.
  const double sigmaL = std::sqrt(0.03);
  EXPECT_NEAR(FitResult.a[0], 10 * std::exp(2.0), 1e-12);
  EXPECT_NEAR(FitResult.da[0], 10 * std::exp(2.0) * sigmaL, 1e-12);
  EXPECT_NEAR(FitResult.a[0], 73.891, 5e-4);
  EXPECT_NEAR(FitResult.da[0], 12.798, 5e-4);
  // The peak lies at x' = -c1 / (2 c2) = 10, and adding xmin = 2 gives 12.
  EXPECT_NEAR(FitResult.a[1], 12, 1e-13);
  // The derivatives of -c1 / (2 c2) are 25 by c1 and 500 by c2, so the variance is 625 * 1e-4 +
  // 250000 * 1e-6 = 0.3125.
  EXPECT_NEAR(FitResult.da[1], std::sqrt(0.3125), 1e-15);
  EXPECT_NEAR(FitResult.a[2], 5, 1e-14);
  // d a2 / d c2 = (-2 c2)^(-3/2) = 0.04^(-3/2) = 125 (the factor 1/(4 w^1.5)
  // used before gave 0.08839, short by sqrt 2)
  EXPECT_NEAR(FitResult.da[2], 0.125, 1e-15);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FitResult.lna[i], c[i]) << i;
}

TEST(GaussianParameters, PropagateTheWholeCovariance) {
  // Given c's strongly correlated, as those of a peak far from the x origin
  ResetAll();
  PlotScale.xmin = 0;
  const double c[] = {-47.0, 2.0, -0.02};  // peak at 50, width 5
  const double cov[3][3] = {{2.5e-1, -1e-2, 9.6e-5}, {-1e-2, 4.1e-4, -4e-6}, {9.6e-5, -4e-6, 4e-8}};
  // GaussianParameters overwrites a, so the coefficients are kept here, widened without loss, for
  // the direct call to GaussianErrors.
  long double cl[3], covl[3][3];
  for (int i = 0; i < 3; ++i) {
    FitResult.a[i] = cl[i] = c[i];
    FitResult.da[i] = std::sqrt(cov[i][i]);
    for (int j = 0; j < 3; ++j) FitResult.InverseMatrix[i][j] = covl[i][j] = cov[i][j];
  }
  GaussianParameters();
  const GaussianParameterErrors e = GaussianErrors(cl, covl);
  // Exact equality depends on the order of rounding: ln_height goes to double first, the product
  // is formed in long double, and only then is it rounded to double.
  EXPECT_EQ(FitResult.da[0], double(static_cast<long double>(FitResult.a[0]) * double(e.ln_height)));
  EXPECT_EQ(FitResult.da[1], double(e.center));
  EXPECT_EQ(FitResult.da[2], double(e.width));
  EXPECT_NEAR(FitResult.a[1], 50, 1e-12);
}

TEST(GaussianParameters, SavedPolynomialRedrawsTheSameCurve) {
  // Given a solved Gaussian: the curve from the kept ln y coefficients after the results is
  // the curve before them.
  ResetAll();
  FitSetup.Species = Species::Gaussian;
  FitSetup.nterms = 3;
  FitSetup.maxterm = 2;
  PlotScale.xmin = 1;
  FitResult.a[0] = 2, FitResult.a[1] = 0.3, FitResult.a[2] = -0.05;
  double before[5];
  // Sampled before GaussianParameters, which replaces the polynomial coefficients in a that
  // ModelValue sums.
  for (int i = 0; i < 5; ++i) before[i] = ModelValue(1 + 2.5 * i);
  GaussianParameters();
  for (int i = 0; i < 3; ++i) FitResult.a[i] = FitResult.lna[i];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ModelValue(1 + 2.5 * i), before[i]) << i;
}

TEST(LogLinearParameters, WithoutAPeakOrALengthGiveNonFiniteValuesQuietly) {
  // An Exponential with c1 = 0 has no length.
  ResetAll();
  FitResult.a[0] = 1, FitResult.a[1] = 0;
  FitResult.da[0] = 0.1, FitResult.da[1] = 0.1;
  ExponentialParameters();
  EXPECT_NEAR(FitResult.a[0], std::numbers::e, 1e-15);
  // The length 1 / c1 and its error dc1 / c1^2 both divide by zero.
  EXPECT_TRUE(std::isinf(FitResult.a[1]));
  EXPECT_TRUE(std::isinf(FitResult.da[1]));

  // A Gaussian opening upward (c2 > 0) has no peak: no real width.
  ResetAll();
  FitResult.a[0] = 1, FitResult.a[1] = 0.2, FitResult.a[2] = 0.01;
  FitResult.da[0] = FitResult.da[1] = FitResult.da[2] = 0.01;
  GaussianParameters();
  // The width is 1 / sqrt(-2 c2), here the root of -0.02, while the stationary point -0.2 / 0.02 =
  // -10 needs no root.
  EXPECT_TRUE(std::isnan(FitResult.a[2]));
  EXPECT_TRUE(std::isnan(FitResult.da[2]));
  EXPECT_NEAR(FitResult.a[1], -10, 1e-13) << "the stationary point is still found";

  // A flat ln y (c2 = 0): nothing is finite but nothing stops.
  ResetAll();
  FitResult.a[0] = 1, FitResult.a[1] = 0.2, FitResult.a[2] = 0;
  GaussianParameters();
  EXPECT_FALSE(std::isfinite(FitResult.a[1]));
  EXPECT_FALSE(std::isfinite(FitResult.a[2]));
}

}  // namespace
