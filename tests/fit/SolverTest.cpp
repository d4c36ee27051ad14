// The least-squares solve: exact data, closed-form weighted regression,
// the inverse as a true inverse, the singular case and the refusals, the
// reuse of the basis rows and the progress lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

using Point = TestPoint;

// Given a fresh session with these points, this species and mapping.
void UseData(const std::vector<Point>& points, Species species, double xmin = 0, double len = 1, double xequivmin = 0) {
  ResetAll();
  UsePoints(points);
  FitSetup.Species = species;
  PlotScale.xmin = xmin;
  FitSetup.len = len;
  FitSetup.xequivmin = xequivmin;
}

void UseTerms(int nterms) {
  FitSetup.nterms = nterms;
  FitSetup.maxterm = nterms - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - nterms);
}

std::vector<std::string> ConsoleLines() {
  std::vector<std::string> lines;
  for (int row = 1; row <= kTextRows; ++row)
    if (!ConRowText(row).empty()) lines.push_back(ConRowText(row));
  return lines;
}

TEST(SolveFit, ExactStraightLineGivesItsCoefficients) {
  // Given points on y = 1 + 2x' with assorted errors, 2 power terms.
  UseData({{0, 1, 0.5}, {1, 3, 1}, {2.5, 6, 2}, {4, 9, 0.1}, {7, 15, 3}}, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(2);
  SolveFit();
  EXPECT_FALSE(FitResult.MatrixFailed);
  // Up to rounding: a = InverseMatrix . b adds terms of some 1e3 that cancel.
  EXPECT_NEAR(FitResult.a[0], 1.0, 1e-12);
  EXPECT_NEAR(FitResult.a[1], 2.0, 1e-12);
}

TEST(SolveFit, StraightLineMatchesTheClosedFormWeightedRegression) {
  // Given scattered points: the weighted regression has closed forms
  // (S = sum w, Sx, Sy, Sxx, Sxy; D = S Sxx - Sx^2) for a, and for the
  // covariance: Var a0 = Sxx/D, Var a1 = S/D, Cov = -Sx/D.
  const std::vector<Point> points = {{0, 1.2, 0.5}, {1, 2.7, 1}, {2, 5.3, 0.7}, {3, 6.8, 0.4}, {5, 11.9, 2}, {6, 12.2, 1}};
  long double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (const Point& p : points) {
    const long double w = 1.0L / (static_cast<long double>(p.err) * p.err);
    S += w, Sx += w * p.x, Sy += w * p.y, Sxx += w * p.x * p.x, Sxy += w * p.x * p.y;
  }
  const long double D = S * Sxx - Sx * Sx;
  UseData(points, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(2);
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  EXPECT_NEAR(FitResult.a[0], double((Sxx * Sy - Sx * Sxy) / D), 1e-13);
  EXPECT_NEAR(FitResult.a[1], double((S * Sxy - Sx * Sy) / D), 1e-13);
  EXPECT_NEAR(FitResult.InverseMatrix[0][0], double(Sxx / D), 1e-14);
  EXPECT_NEAR(FitResult.InverseMatrix[1][1], double(S / D), 1e-14);
  EXPECT_NEAR(FitResult.InverseMatrix[0][1], double(-Sx / D), 1e-14);
  EXPECT_NEAR(FitResult.InverseMatrix[1][0], double(-Sx / D), 1e-14);
}

TEST(SolveFit, RecoversKnownCoefficientsOfEveryLinearFamily) {
  // Given 40 points generated from independent closed forms with known
  // coefficients, the fit with as many terms gives them back.
  struct Case {
    Species species;
    int nterms;
    double xmin, len, xequivmin;  // x runs over 0..10
    std::function<double(int, double)> phi;
    double tolerance;
  } cases[] = {
      {Species::Powerseries, 5, 0, 5, -1, [](int j, double t) { return std::pow(t, j); }, 1e-10},
      {Species::Sines, 7, 0, 10 / (2 * std::numbers::pi), 0, [](int j, double t) { return j == 0 ? 1 : std::sin(j * t); }, 1e-11},
      {Species::Cosines, 6, 0, 10 / (2 * std::numbers::pi), 0, [](int j, double t) { return std::cos(j * t); }, 1e-11},
      {Species::Fourier, 9, 0, 10 / (2 * std::numbers::pi), 0,
       [](int j, double t) { return j % 2 ? std::sin((j + 1) / 2 * t) : std::cos(j / 2 * t); }, 1e-11},
      {Species::Oddsines, 4, 0, 10 / std::numbers::pi, 0, [](int j, double t) { return std::sin((2 * j + 1) * t); }, 1e-11},
      {Species::Tchebychev, 12, 0, 5, -1, [](int j, double t) { return std::cos(j * std::acos(t)); }, 1e-9},
      {Species::Legendre, 10, 0, 5, -1, [](int j, double t) { return std::legendre(j, t); }, 1e-9},
      {Species::Bessels, 8, 0, 0.5, 0.5, [](int j, double t) { return std::cyl_bessel_j(double(j), t); }, 1e-6},
  };
  const double coefficients[kMaxTerms] = {1.5, -2, 0.75, 3, -1.25, 0.5, 2, -0.5, 1, -3, 0.25, 1.75};
  for (const Case& c : cases) {
    std::vector<Point> points;
    for (int i = 0; i < 40; ++i) {
      const double x = 10.0 * i / 39;
      const double t = (x - c.xmin) / c.len + c.xequivmin;
      double y = 0;
      for (int j = 0; j < c.nterms; ++j) y += coefficients[j] * c.phi(j, t);
      points.push_back({x, y, 0.1 + 0.01 * (i % 7)});
    }
    UseData(points, c.species, c.xmin, c.len, c.xequivmin);
    PrecalculateBasis();
    UseTerms(c.nterms);
    SolveFit();
    ASSERT_FALSE(FitResult.MatrixFailed) << "species " << int(c.species);
    for (int j = 0; j < c.nterms; ++j)
      EXPECT_NEAR(FitResult.a[j], coefficients[j], c.tolerance) << "species " << int(c.species) << " term " << j;
  }
}

TEST(InvertNormalMatrix, InverseTimesTheNormalMatrixIsTheIdentity) {
  // Given a 12-term Chebyshev normal matrix on 60 points in [-1, 1].
  std::vector<Point> points;
  for (int i = 0; i < 60; ++i) points.push_back({-1 + 2.0 * i / 59, 0, 0.5 + (i % 3) * 0.25});
  UseData(points, Species::Tchebychev, -1, 1, -1);
  PrecalculateBasis();
  UseTerms(12);
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  // The normal matrix rebuilt independently from the closed form.
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      long double product = 0;
      for (int m = 0; m < 12; ++m) {
        long double n = 0;
        for (const Point& p : points) n += std::cos(m * std::acos(p.x)) * std::cos(j * std::acos(p.x)) / (p.err * p.err);
        product += FitResult.InverseMatrix[i][m] * n;
      }
      EXPECT_NEAR(double(product), i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
  }
  // The eliminated normal matrix is left diagonal.
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      if (i != j) {
        EXPECT_NEAR(FitWorkspace.NormalMatrix[i][j], 0.0, 1e-9 * std::fabs(FitWorkspace.NormalMatrix[i][i])) << i << "," << j;
      }
}

TEST(SolveFit, FourTimesTheVariancesKeepsCoefficientsAndQuadruplesTheCovariance) {
  const std::vector<Point> points = {{0, 1, 1}, {1, 0.2, 0.5}, {2, 4, 0.7}, {3, 2.5, 1}, {4, 7, 0.3}, {5, 3, 1.2}};
  UseData(points, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(4);
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  const FitResultRecord before = FitResult;
  for (int k = 1; k <= DataSet.npts; ++k) DataSet.variance[k] *= 4;
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(FitResult.a[i], before.a[i], 1e-12 * std::fabs(before.a[i]) + 1e-14) << i;
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(FitResult.InverseMatrix[i][j], 4 * before.InverseMatrix[i][j], 1e-12 * std::fabs(before.InverseMatrix[i][j]))
          << i << "," << j;
  }
}

TEST(SolveFit, SinesOnZerosOfTheSineBombAndKeepThePreviousSolve) {
  // Given the results of an earlier solve, and Sines with points at
  // x' = 0, pi, 2 pi, where sin x' is at most a few times 1e-16.
  UseData({{0, 1, 1}, {std::numbers::pi, 2, 1}, {2 * std::numbers::pi, 3, 1}}, Species::Sines);
  FitResult.a[0] = 7;
  FitResult.a[1] = 8;
  FitResult.InverseMatrix[0][0] = 9;
  PrecalculateBasis();
  ConClear();
  UseTerms(2);
  SolveFit();
  EXPECT_TRUE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.a[0], 7.0);
  EXPECT_EQ(FitResult.a[1], 8.0);
  EXPECT_EQ(FitResult.InverseMatrix[0][0], 9.0);
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Building matrix", "Inverting matrix", "MATRIX INVERSION BOMBED"}));
}

TEST(SolveFit, WritesItsProgressLinesInOrder) {
  UseData({{0, 1, 1}, {1, 2, 1}, {2, 2, 1}}, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(2);
  SolveFit();
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Wait . . precalculating functions", "Building matrix",
                                                      "Inverting matrix", "Calculating coefficients"}));
}

TEST(SolveFit, ZeroOrNonFiniteVarianceIsRefusedLikeASingularMatrix) {
  // Given a point whose error was edited to 0 (or to something that is not
  // a number), the solve is refused: nothing divides by it.
  const double bad[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double variance : bad) {
    UseData({{0, 1, 1}, {1, 2, 1}, {2, 2, 1}, {3, 5, 1}}, Species::Powerseries);
    PrecalculateBasis();
    ConClear();
    DataSet.variance[3] = variance;
    FitResult.a[0] = 7;
    FitResult.InverseMatrix[1][1] = 9;
    UseTerms(2);
    SolveFit();
    EXPECT_TRUE(FitResult.MatrixFailed) << "variance " << variance;
    EXPECT_EQ(FitResult.a[0], 7.0);
    EXPECT_EQ(FitResult.InverseMatrix[1][1], 9.0);
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Building matrix", "MATRIX INVERSION BOMBED"}));
  }
}

TEST(SolveFit, WithoutRowsForEveryPointIsRefused) {
  // Given more points than the table has rows (no precalculation since).
  UseData({{0, 1, 1}, {1, 2, 1}, {2, 2, 1}}, Species::Powerseries);
  PrecalculateBasis();
  DataSet.npts = 4;
  DataSet.x[4] = 3, DataSet.y[4] = 3, DataSet.variance[4] = 1;
  UseTerms(2);
  SolveFit();
  EXPECT_TRUE(FitResult.MatrixFailed);
}

TEST(InvertNormalMatrix, RunsThroughEveryPivotAndReportsOnce) {
  // Given a 3 x 3 block whose first pivot is 0 (not greater than 1e-16).
  ResetAll();
  UseTerms(3);
  const double n[3][3] = {{0, 1, 0}, {1, 2, 0}, {0, 0, 1e-17}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) FitWorkspace.NormalMatrix[i][j] = n[i][j];
  FitResult.InverseMatrix[2][2] = 5;
  InvertNormalMatrix();
  EXPECT_TRUE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.InverseMatrix[2][2], 5.0);
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"MATRIX INVERSION BOMBED"});
  // The second pivot was still eliminated: column 1 is cleared in row 0.
  EXPECT_EQ(FitWorkspace.NormalMatrix[0][1], 0.0);
  EXPECT_EQ(FitWorkspace.AugmentMatrix[0][1], -0.5);

  // A pivot of exactly the limit is refused.
  ResetAll();
  UseTerms(2);
  FitWorkspace.NormalMatrix[0][0] = 1e-16;
  FitWorkspace.NormalMatrix[1][1] = 4;
  InvertNormalMatrix();
  EXPECT_TRUE(FitResult.MatrixFailed);

  // A pivot just above the limit is taken; the flag is cleared again.
  ResetAll();
  UseTerms(2);
  FitWorkspace.NormalMatrix[0][0] = 2e-16;
  FitWorkspace.NormalMatrix[1][1] = 4;
  FitResult.MatrixFailed = true;
  InvertNormalMatrix();
  EXPECT_FALSE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.InverseMatrix[0][0], 5e15);
  EXPECT_EQ(FitResult.InverseMatrix[1][1], 0.25);
}

TEST(SolveFit, FiveThenThreeThenFiveTermsReusesTheTable) {
  std::vector<Point> points;
  for (int i = 0; i < 20; ++i) points.push_back({i * 0.5, std::sin(i * 0.5) + 0.1 * (i % 3), 0.2 + 0.05 * (i % 4)});
  UseData(points, Species::Legendre, 0, 5, -1);
  PrecalculateBasis();
  UseTerms(5);
  SolveFit();
  const FitResultRecord first = FitResult;
  UseTerms(3);
  SolveFit();
  EXPECT_NE(FitResult.a[0], first.a[0]);
  UseTerms(5);
  SolveFit();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(FitResult.a[i], first.a[i]) << i;
    for (int j = 0; j < 5; ++j) EXPECT_EQ(FitResult.InverseMatrix[i][j], first.InverseMatrix[i][j]);
  }
}

TEST(SolveFit, PointsAtTheSameXCountSeparately) {
  // Two points of error 1 at one x weigh like one point of variance 1/2 there.
  UseData({{0, 1, 1}, {1, 2, 1}, {1, 2, 1}, {2, 2.5, 1}, {3, 4, 1}}, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(3);
  SolveFit();
  const FitResultRecord twice = FitResult;
  UseData({{0, 1, 1}, {1, 2, std::sqrt(0.5)}, {2, 2.5, 1}, {3, 4, 1}}, Species::Powerseries);
  DataSet.variance[2] = 0.5;
  PrecalculateBasis();
  UseTerms(3);
  SolveFit();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(FitResult.a[i], twice.a[i], 1e-13) << i;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(FitResult.InverseMatrix[i][j], twice.InverseMatrix[i][j], 1e-13);
  }
}

TEST(SolveFit, SameSolveTwiceGivesIdenticalResults) {
  std::vector<Point> points;
  for (int i = 1; i <= 30; ++i) points.push_back({i * 0.3, std::exp(-0.1 * i) + 0.01 * (i % 5), 0.05});
  UseData(points, Species::Bessels, 0.3, 0.4, 0.5);
  PrecalculateBasis();
  UseTerms(6);
  SolveFit();
  const FitResultRecord first = FitResult;
  PrecalculateBasis();
  SolveFit();
  EXPECT_EQ(std::memcmp(first.a, FitResult.a, sizeof first.a), 0);
  EXPECT_EQ(std::memcmp(first.InverseMatrix, FitResult.InverseMatrix, sizeof first.InverseMatrix), 0);
}

// The solve written out as the plain loops: the normal matrix element by
// element over the upper triangle, Gauss-Jordan on the diagonal pivots
// (rows above, then below), and a[i] over j, then k. Every sum held in a
// double, every step evaluated in long double.
struct PlainSolve {
  double N[kMaxTerms][kMaxTerms] = {}, B[kMaxTerms][kMaxTerms] = {}, inverse[kMaxTerms][kMaxTerms] = {};
  double a[kMaxTerms] = {};
  bool failed = false;
};

PlainSolve SolveByThePlainLoops() {
  PlainSolve p;
  const int npts = DataSet.npts, last = FitSetup.maxterm;
  auto phi = [](int k, int j) { return FitWorkspace.BasisTable[k][j]; };
  for (int i = 0; i <= last; ++i)
    for (int j = i; j <= last; ++j) {
      p.N[i][j] = 0;
      for (int k = 1; k <= npts; ++k)
        p.N[i][j] = static_cast<double>(static_cast<long double>(phi(k, i)) * phi(k, j) / DataSet.variance[k] + p.N[i][j]);
      p.N[j][i] = p.N[i][j];
    }
  for (int r = 0; r <= last; ++r) p.B[r][r] = 1;
  for (int i = 0; i <= last; ++i) {
    if (!(std::fabs(p.N[i][i]) > 1e-16)) {
      p.failed = true;
      continue;
    }
    std::vector<int> rows;
    for (int r = 0; r < i; ++r) rows.push_back(r);
    for (int r = i + 1; r <= last; ++r) rows.push_back(r);
    for (int r : rows) {
      const double f = static_cast<double>(static_cast<long double>(p.N[r][i]) / p.N[i][i]);
      for (int c = 0; c <= last; ++c) p.N[r][c] = static_cast<double>(p.N[r][c] - static_cast<long double>(f) * p.N[i][c]);
      for (int c = 0; c <= last; ++c) p.B[r][c] = static_cast<double>(p.B[r][c] - static_cast<long double>(f) * p.B[i][c]);
    }
  }
  if (p.failed) return p;
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j) p.inverse[i][j] = static_cast<double>(static_cast<long double>(p.B[i][j]) / p.N[i][i]);
  std::vector<double> w(npts + 1);
  for (int k = 1; k <= npts; ++k) w[k] = static_cast<double>(static_cast<long double>(DataSet.y[k]) / DataSet.variance[k]);
  for (int i = 0; i <= last; ++i) {
    p.a[i] = 0;
    for (int j = 0; j <= last; ++j)
      for (int k = 1; k <= npts; ++k)
        p.a[i] = static_cast<double>((static_cast<long double>(w[k]) * phi(k, j)) * p.inverse[j][i] + p.a[i]);
  }
  return p;
}

TEST(SolveFit, IsBitForBitThePlainLoopsForEveryFamilyAndSize) {
  // Given irregular points, errors and ordinates (so that every rounding
  // shows), several families, point counts and numbers of terms.
  const Species families[] = {Species::Powerseries, Species::Sines, Species::Fourier, Species::Tchebychev, Species::Legendre, Species::Bessels};
  for (Species species : families) {
    for (int npts : {3, 13, 200, 1024}) {
      std::vector<Point> points;
      for (int k = 0; k < npts; ++k) {
        const double x = 10.0 * k / npts + 0.37 * std::sin(1.7 * k) / npts;
        points.push_back({x, std::cos(0.9 * x) + 0.3 * std::sin(7.1 * k), 0.05 + 0.9 * std::fabs(std::sin(3.3 * k))});
      }
      // x' over [-1, 1] for the polynomials, [0.4, 20.4] for Bessels, [0, 2 pi] else.
      const double len = species == Species::Tchebychev || species == Species::Legendre ? 5 : species == Species::Bessels ? 0.5 : 10 / (2 * std::numbers::pi);
      const double xequivmin = species == Species::Tchebychev || species == Species::Legendre ? -1 : species == Species::Bessels ? 0.4 : 0;
      UseData(points, species, 0, len, xequivmin);
      FitSetup.solver = SolverClassic;  // the normal equations, whatever the condition
      PrecalculateBasis();
      for (int nterms : {2, 5, 12}) {
        if (nterms >= npts) continue;
        UseTerms(nterms);
        FitResult.a[0] = 1234.5;
        const PlainSolve plain = SolveByThePlainLoops();
        SolveFit();
        const std::string where = "species " + std::to_string(SpeciesIndex(species)) + " points " + std::to_string(npts) + " terms " +
                                  std::to_string(nterms);
        ASSERT_EQ(FitResult.MatrixFailed, plain.failed) << where;
        for (int i = 0; i < nterms; ++i)
          for (int j = 0; j < nterms; ++j) {
            ASSERT_EQ(std::memcmp(&FitWorkspace.NormalMatrix[i][j], &plain.N[i][j], sizeof(double)), 0) << where << " N " << i << "," << j;
            ASSERT_EQ(std::memcmp(&FitWorkspace.AugmentMatrix[i][j], &plain.B[i][j], sizeof(double)), 0) << where << " B " << i << "," << j;
          }
        if (plain.failed) continue;
        for (int i = 0; i < nterms; ++i) {
          ASSERT_EQ(std::memcmp(&FitResult.a[i], &plain.a[i], sizeof(double)), 0) << where << " a " << i;
          for (int j = 0; j < nterms; ++j)
            ASSERT_EQ(std::memcmp(&FitResult.InverseMatrix[i][j], &plain.inverse[i][j], sizeof(double)), 0)
                << where << " inverse " << i << "," << j;
        }
      }
    }
  }
}

TEST(PrecalculateBasis, RowsGrowOnlyAndAreReusedByLaterPrecalculations) {
  // Given 10 points precalculated, then the same slots with 4 points.
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) points.push_back({double(i), 1, 1});
  UseData(points, Species::Powerseries);
  PrecalculateBasis();
  ASSERT_EQ(FitWorkspace.BasisTable.size(), 11u);  // slot 0 unused
  for (int k = 1; k <= 10; ++k)
    for (int j = 0; j < kMaxTerms; ++j) EXPECT_EQ(FitWorkspace.BasisTable[k][j], std::pow(double(k - 1), j)) << k << "," << j;
  const BasisRow* storage = FitWorkspace.BasisTable.data();
  const BasisRow row9 = FitWorkspace.BasisTable[9];

  DataSet.npts = 4;
  FitSetup.Species = Species::Cosines;
  PrecalculateBasis();
  EXPECT_EQ(FitWorkspace.BasisTable.size(), 11u);
  EXPECT_EQ(FitWorkspace.BasisTable.data(), storage) << "no new storage for slots that have rows";
  for (int k = 1; k <= 4; ++k)
    for (int j = 0; j < kMaxTerms; ++j) EXPECT_NEAR(FitWorkspace.BasisTable[k][j], std::cos(j * (k - 1.0)), 1e-15) << k << "," << j;
  EXPECT_EQ(FitWorkspace.BasisTable[9], row9) << "rows above npts are kept, not read";

  // A larger set obtains rows for the new slots only.
  DataSet.npts = 12;
  DataSet.x[11] = 11, DataSet.x[12] = 12;
  PrecalculateBasis();
  EXPECT_EQ(FitWorkspace.BasisTable.size(), 13u);
  EXPECT_NEAR(FitWorkspace.BasisTable[12][3], std::cos(36.0), 1e-15);
}

TEST(PrecalculateBasis, RowsHoldExactlyTheSingleBasisValuesOfEveryFamily) {
  // Given points on both sides of the mapped origin and beyond [-1, 1].
  std::vector<Point> points;
  for (int i = 0; i < 41; ++i) points.push_back({-3 + 0.37 * i, 1, 1});
  for (Species species : kAllSpecies) {
    UseData(points, species, -1, 2.5, -0.3);
    PrecalculateBasis();
    for (int k = 1; k <= DataSet.npts; ++k)
      for (uint16_t j = 0; j < kMaxTerms; ++j)
        ASSERT_EQ(FitWorkspace.BasisTable[k][j], BasisValue(DataSet.x[k], j)) << "species " << int(species) << " x " << DataSet.x[k]
                                                                  << " j " << j;
  }
}

TEST(PrecalculateBasis, BesselRowsComeFromOneRecurrencePerPoint) {
  UseData({{0, 0, 1}, {0.5, 0, 1}, {2, 0, 1}, {9, 0, 1}}, Species::Bessels, 0, 0.5, 0);
  PrecalculateBasis();
  for (int k = 1; k <= 4; ++k) {
    FillBessel(DataSet.x[k] / 0.5, 11);
    for (int j = 0; j < kMaxTerms; ++j) EXPECT_EQ(FitWorkspace.BasisTable[k][j], FitWorkspace.BesJ[j]) << k << "," << j;
  }
  EXPECT_EQ(FitWorkspace.BasisTable[1][0], 1.0);  // x' = 0 takes the cut-off
  EXPECT_EQ(FitWorkspace.BasisTable[1][1], 0.0);
}

}  // namespace
