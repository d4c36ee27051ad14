// The model values at raw abscissas and the chi-square of the points.

#include <gtest/gtest.h>

#include <cmath>

#include "data/Data.h"
#include "fit/Fit.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

void UseModel(Species species, std::initializer_list<double> a, double xmin, double len, double xequivmin) {
  ResetAll();
  FitSetup.Species = species;
  PlotScale.xmin = xmin;
  FitSetup.len = len;
  FitSetup.xequivmin = xequivmin;
  int i = 0;
  for (double c : a) FitResult.a[i++] = c;
  FitSetup.nterms = i;
  FitSetup.maxterm = i - 1;
}

TEST(ModelValue, MatchesTheFamiliesFormulasAtTheMappedArgument) {
  // Given xmin = 1, len = 2, xequivmin = -0.5: x = 2 maps to x' = 0.
  struct Case {
    Species species;
    std::initializer_list<double> a;
    double x, expected;
  } cases[] = {
      {Species::Powerseries, {1, 2, 3}, 3, 1 + 2 * 0.5 + 3 * 0.25},
      {Species::Tchebychev, {1.5, -2}, 2.6, 1.5 - 2 * 0.3},
      {Species::Legendre, {1.5, -2}, 2.6, 1.5 - 2 * 0.3},
      {Species::Tchebychev, {1, 1, 1, 1}, 2.6, 1 + 0.3 + (2 * 0.09 - 1) + (4 * 0.027 - 3 * 0.3)},
      {Species::Legendre, {0, 0, 0, 2}, 2.6, 5 * 0.027 - 3 * 0.3},
      {Species::Fourier, {1, 2, 3}, 4, 1 + 2 * std::sin(1.0) + 3 * std::cos(1.0)},
      {Species::Sines, {0.5, 1, -1}, 4, 0.5 + std::sin(1.0) - std::sin(2.0)},
      {Species::Cosines, {0.5, 1, -1}, 4, 0.5 + std::cos(1.0) - std::cos(2.0)},
      {Species::Oddsines, {1, 1}, 4, std::sin(1.0) + std::sin(3.0)},
      {Species::Bessels, {1, 2, 3}, 6, std::cyl_bessel_j(0.0, 2.0) + 2 * std::cyl_bessel_j(1.0, 2.0) + 3 * std::cyl_bessel_j(2.0, 2.0)},
      {Species::Gaussian, {1, -1, 0.5}, 6, 1 - 2 + 0.5 * 4},
  };
  for (const Case& c : cases) {
    UseModel(c.species, c.a, 1, 2, -0.5);
    const double tolerance = c.species == Species::Bessels ? 1e-12 : 1e-14;  // the recurrence's accuracy at x' = 2
    EXPECT_NEAR(ModelValue(c.x), c.expected, tolerance) << "species " << int(c.species) << " x " << c.x;
  }
}

TEST(ModelValue, IsExactlyTheSumOfTheTermsInIncreasingIndex) {
  // The sum held in a double after every addition, each term
  // BasisValue(x, i) * a[i] evaluated in extended precision.
  const double a[kMaxTerms] = {1.25, -0.7, 3.1, 0.05, -2.2, 0.9, 1e-3, -4, 0.33, 2.5, -0.125, 0.6};
  for (Species species : kAllSpecies) {
    for (int nterms : {2, 7, 12}) {
      ResetAll();
      FitSetup.Species = species;
      PlotScale.xmin = -2;
      FitSetup.len = 3;
      FitSetup.xequivmin = -0.8;
      FitSetup.nterms = nterms;
      FitSetup.maxterm = nterms - 1;
      std::copy(a, a + kMaxTerms, FitResult.a);
      for (double x = -5; x <= 9; x += 0.45) {
        double sum = 0;
        for (int i = 0; i < nterms; ++i)
          sum = static_cast<double>(static_cast<long double>(BasisValue(x, static_cast<uint16_t>(i))) * a[i] + sum);
        ASSERT_EQ(ModelValue(x), sum) << "species " << int(species) << " terms " << nterms << " x " << x;
      }
    }
  }
}

TEST(ModelValue, BesselsAtTinyAndNegativeArgumentsSumTheFunctionsThemselves) {
  // Given x' = (x - 1)/2 + 0.001: x = 1 maps to 0.001, x = 0 and x = -7
  // below 0, where J_n(x') = (-1)^n J_n(|x'|) (a cut-off at 0.001 gave J0
  // alone: 2.5 at each)
  for (double x : {1.0, 0.0, -7.0}) {
    UseModel(Species::Bessels, {2.5, 7, -3, 4}, 1, 2, 0.001);
    const double xp = (x - 1) / 2 + 0.001, t = std::fabs(xp), sign = xp < 0 ? -1 : 1;
    const double expected = 2.5 * std::cyl_bessel_j(0.0, t) + sign * 7 * std::cyl_bessel_j(1.0, t) -
                            3 * std::cyl_bessel_j(2.0, t) + sign * 4 * std::cyl_bessel_j(3.0, t);
    EXPECT_NEAR(ModelValue(x), expected, 1e-14) << "x " << x;
  }
}

TEST(ModelValue, AgreesWithTheSolvedRowsOfTheBasisTable) {
  // Given a 12-term Chebyshev fit, ycalc agrees with a . row k up to rounding.
  ResetAll();
  DataSet.npts = 30;
  for (int k = 1; k <= 30; ++k) {
    DataSet.x[k] = k;
    DataSet.y[k] = std::log(k + 1.0);
    DataSet.variance[k] = 0.01;
  }
  FitSetup.Species = Species::Tchebychev;
  PlotScale.xmin = 1;
  FitSetup.len = 14.5;
  FitSetup.xequivmin = -1;
  FitSetup.nterms = 12;
  FitSetup.maxterm = 11;
  PrecalculateBasis();
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  ComputeChisq();
  for (int k = 1; k <= 30; ++k) {
    long double sum = 0;
    for (int i = 0; i < 12; ++i) sum += FitResult.a[i] * FitWorkspace.BasisTable[k][i];
    EXPECT_NEAR(DataSet.ycalc[k], double(sum), 1e-12) << k;
  }
}

TEST(ComputeChisq, DataOnTheModelGiveZero) {
  UseModel(Species::Powerseries, {1, 2}, 0, 1, 0);
  DataSet.npts = 4;
  for (int k = 1; k <= 4; ++k) {
    DataSet.x[k] = k * 0.5;
    DataSet.y[k] = 1 + 2 * (k * 0.5);
    DataSet.variance[k] = 0.01 * k;
  }
  ComputeChisq();
  EXPECT_EQ(FitResult.Chisq, 0.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(DataSet.ycalc[k], DataSet.y[k]) << k;
}

TEST(ComputeChisq, SumsSquaredResidualsOverVariancesOfEveryPoint) {
  // Given the model y = 3 and points off it by one error, by two errors, and
  // a fudged point on it: chisq = 1 + 4 + 0.
  UseModel(Species::Powerseries, {3, 0}, 0, 1, 0);
  DataSet.npts = 3;
  const double y[] = {0, 3.5, 1, 3}, err[] = {0, 0.5, 1, 0.25};
  for (int k = 1; k <= 3; ++k) {
    DataSet.x[k] = k;
    DataSet.y[k] = y[k];
    DataSet.err[k] = err[k];
    DataSet.variance[k] = err[k] * err[k];
  }
  DataSet.fudged[2] = true;
  ComputeChisq();
  EXPECT_EQ(FitResult.Chisq, 5.0);
  EXPECT_EQ(DataSet.ycalc[1], 3.0);
  EXPECT_EQ(DataSet.ycalc[3], 3.0);

  // A single point off by exactly its error adds 1.
  DataSet.npts = 1;
  ComputeChisq();
  EXPECT_EQ(FitResult.Chisq, 1.0);
}

}  // namespace
