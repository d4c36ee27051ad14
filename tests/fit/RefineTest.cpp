// The refinement of the Exponential and the Gaussian by weighted least
// squares in y units, against fits computed independently.
//
// Every reference below was computed by scripts/refine-references.py:
// SciPy's scipy.optimize.curve_fit (MINPACK Levenberg-Marquardt) with the
// errors as absolute sigma (absolute_sigma=True), tolerances 1e-15, on the
// same files; the errors are the square roots of the diagonal of its
// covariance at the minimum. The refinement must agree to 4 significant
// digits in every parameter and error; it is held to 1e-6 relative here.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "fit/Refine.h"

namespace {

struct Points {
  std::vector<double> x, y, err;
};

Points Load(const std::string& path) {
  Points p;
  std::ifstream in(std::string(CHIFIT_SOURCE_DIR) + "/" + path);
  double x, y, err;
  while (in >> x >> y >> err) {
    p.x.push_back(x);
    p.y.push_back(y);
    p.err.push_back(err);
  }
  return p;
}

RefineProblem Problem(const Points& p, Species species, bool background) {
  RefineProblem pr;
  pr.Species = species;
  pr.background = background;
  pr.npts = static_cast<int>(p.x.size());
  pr.x = p.x.data();
  pr.y = p.y.data();
  pr.err = p.err.data();
  return pr;  // the Exponential's x' is x itself: xmin 0, len 1, xequivmin 0
}

struct Reference {
  const char* file;
  Species species;
  bool background;
  std::vector<double> start;  // where the search begins (the log-linear parameters where there are some)
  std::vector<double> p, dp;  // curve_fit's parameters and errors
  double chisq;
};

const Reference kReferences[] = {
    // DECAY.DAT; the start is the log-linear fit the results screen shows.
    {"examples/DECAY.DAT", Species::Exponential, false, {2005.5, -3.0242},
     {2015.411352, -2.99578266}, {24.5565677, 0.02865412234}, 30.50742639},
    {"examples/DECAY.DAT", Species::Exponential, true, {2005.5, -3.0242, 0},
     {2008.082092, -3.027830001, -2.484177026}, {25.69369245, 0.04534636915, 2.692706379}, 29.63890994},
    // The spectrum line shipped as PEAK.DAT before: a peak on a small
    // background, which the log-linear Gaussian misses.
    {"tests/fixtures/OLDPEAK.DAT", Species::Gaussian, false, {190.48, 503.45, 27.989},
     {243.5486996, 504.9471652, 18.7446913}, {6.333082004, 0.3917897336, 0.289885405}, 76.35814394},
    {"tests/fixtures/OLDPEAK.DAT", Species::Gaussian, true, {190.48, 503.45, 27.989, 1},
     {246.7297673, 504.9603478, 17.96315401, 2.744846159},
     {6.571666846, 0.3995265947, 0.3192823891, 0.4029648575}, 30.54612686},
    {"examples/PEAK.DAT", Species::Gaussian, false, {1000, 505, 18},
     {1007.576119, 505.1293133, 17.91337201}, {9.362885074, 0.1360585659, 0.103463344}, 35.94257672},
    // A peak on a background of 5 counts, one channel empty.
    {"examples/PEAKBG.DAT", Species::Gaussian, true, {200, 500, 25, 1},
     {249.3805156, 504.8038984, 17.52005503, 4.496533537},
     {6.774097621, 0.3991990507, 0.3189869808, 0.346026657}, 76.80596838},
};

constexpr double kAgreement = 1e-6;

void ExpectAgrees(const RefineOutcome& out, const Reference& ref) {
  ASSERT_EQ(out.status, RefineStatus::Converged) << RefineStatusText(out.status);
  ASSERT_EQ(out.nparams, static_cast<int>(ref.p.size()));
  for (size_t i = 0; i < ref.p.size(); ++i) {
    EXPECT_NEAR(out.p[i], ref.p[i], kAgreement * std::fabs(ref.p[i])) << "parameter " << i;
    EXPECT_NEAR(out.dp[i], ref.dp[i], kAgreement * ref.dp[i]) << "error " << i;
  }
  EXPECT_NEAR(out.chisq, ref.chisq, kAgreement * ref.chisq);
}

TEST(RefineFit, AgreesWithAnIndependentNonlinearFit) {
  for (const Reference& ref : kReferences) {
    SCOPED_TRACE(std::string(ref.file) + (ref.background ? " with background" : ""));
    const Points points = Load(ref.file);
    ASSERT_FALSE(points.x.empty());
    ExpectAgrees(RefineFit(Problem(points, ref.species, ref.background), ref.start.data()), ref);
  }
}

TEST(RefineFit, TheBackgroundStartLeadsToTheSameMinimum) {
  for (const Reference& ref : kReferences) {
    if (!ref.background) continue;
    SCOPED_TRACE(ref.file);
    const Points points = Load(ref.file);
    const RefineProblem pr = Problem(points, ref.species, true);
    double start[kMaxRefineParams];
    ASSERT_TRUE(BackgroundStart(pr, start));
    ExpectAgrees(RefineFit(pr, start), ref);
  }
}

TEST(RefineFit, TheErrorsAreTheCovarianceDiagonalAndTheChisqThatOfTheCurve) {
  const Reference& ref = kReferences[3];
  const Points points = Load(ref.file);
  const RefineProblem pr = Problem(points, ref.species, true);
  const RefineOutcome out = RefineFit(pr, ref.start.data());
  ASSERT_EQ(out.status, RefineStatus::Converged);
  long double chisq = 0;
  for (int k = 0; k < pr.npts; ++k) {
    const long double r = (points.y[k] - RefinedValue(pr, out.p, points.x[k])) / points.err[k];
    chisq += r * r;
  }
  EXPECT_NEAR(out.chisq, static_cast<double>(chisq), 1e-12 * out.chisq);
  for (int i = 0; i < out.nparams; ++i) {
    EXPECT_EQ(out.dp[i], std::sqrt(out.covariance[i][i])) << i;
    for (int j = 0; j < out.nparams; ++j) EXPECT_EQ(out.covariance[i][j], out.covariance[j][i]) << i << ", " << j;
  }
}

TEST(RefineFit, GivesTheSameResultTwice) {
  const Reference& ref = kReferences[5];
  const Points points = Load(ref.file);
  const RefineProblem pr = Problem(points, ref.species, true);
  const RefineOutcome first = RefineFit(pr, ref.start.data());
  const RefineOutcome second = RefineFit(pr, ref.start.data());
  for (int i = 0; i < kMaxRefineParams; ++i) {
    EXPECT_EQ(first.p[i], second.p[i]);
    EXPECT_EQ(first.dp[i], second.dp[i]);
  }
  EXPECT_EQ(first.chisq, second.chisq);
  EXPECT_EQ(first.iterations, second.iterations);
}

TEST(RefineFit, DataOnTheModelGiveItsParametersBack) {
  // Given points exactly on 50 exp(-(x - 3)^2 / (2 * 1.5^2)) + 7 and a start off by a fifth
  Points points;
  for (int k = 0; k < 25; ++k) {
    const double x = 0.25 * k;
    points.x.push_back(x);
    points.y.push_back(50 * std::exp(-(x - 3) * (x - 3) / (2 * 1.5 * 1.5)) + 7);
    points.err.push_back(0.5);
  }
  const double start[] = {40, 3.6, 1.8, 9};
  const RefineOutcome out = RefineFit(Problem(points, Species::Gaussian, true), start);
  ASSERT_EQ(out.status, RefineStatus::Converged);
  const double want[] = {50, 3, 1.5, 7};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out.p[i], want[i], 1e-9) << i;
  EXPECT_LT(out.chisq, 1e-18);
}

TEST(RefineFit, ANegativeWidthIsReportedAsItsSize) {
  const Reference& ref = kReferences[4];
  const Points points = Load(ref.file);
  const std::vector<double> start = {ref.start[0], ref.start[1], -ref.start[2]};
  const RefineOutcome out = RefineFit(Problem(points, Species::Gaussian, false), start.data());
  ExpectAgrees(out, ref);
}

TEST(RefineFit, AFailureSaysWhyAndKeepsTheStart) {
  // A single channel with counts: the Gaussian narrows onto it.
  Points spike;
  for (int k = 0; k < 9; ++k) {
    spike.x.push_back(k);
    spike.y.push_back(k == 4 ? 100 : 0);
    spike.err.push_back(1);
  }
  // Points that fall and rise again have no Gaussian peak to find.
  Points valley;
  for (int k = 0; k < 9; ++k) {
    valley.x.push_back(k);
    valley.y.push_back(10 + (k - 4) * (k - 4));
    valley.err.push_back(1);
  }
  const Points decay = Load("examples/DECAY.DAT");
  const Points old_peak = Load("tests/fixtures/OLDPEAK.DAT");
  const struct {
    const char* what;
    const Points& points;
    Species species;
    int cap;
    std::vector<double> start;
    RefineStatus status;
  } cases[] = {
      {"a spike", spike, Species::Gaussian, kRefineIterationCap, {100, 4, 0.5}, RefineStatus::WidthZero},
      {"a valley", valley, Species::Gaussian, kRefineIterationCap, {10, 4, 3}, RefineStatus::Unbounded},
      {"a search cut short", old_peak, Species::Gaussian, 2, {190.48, 503.45, 27.989}, RefineStatus::IterationCap},
      {"an exponential that overflows", decay, Species::Exponential, kRefineIterationCap, {2000, 1e-3}, RefineStatus::NotANumber},
      {"a start that is not a number", decay, Species::Exponential, kRefineIterationCap, {NAN, -3}, RefineStatus::NoStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefineProblem pr = Problem(c.points, c.species, false);
    pr.iteration_cap = c.cap;
    const RefineOutcome out = RefineFit(pr, c.start.data());
    EXPECT_EQ(out.status, c.status) << RefineStatusText(out.status);
    for (size_t i = 0; i < c.start.size(); ++i) {
      if (std::isnan(c.start[i])) {
        EXPECT_TRUE(std::isnan(out.p[i]));
      } else {
        EXPECT_EQ(out.p[i], c.start[i]) << i;
      }
    }
    EXPECT_STRNE(RefineStatusText(out.status), "");
  }
}

TEST(BackgroundStart, TakesTheSmallestYOrZeroAndOnlyThePointsAboveIt) {
  // Given a Gaussian of height 80, centre 5 and width 2 on a background of 10,
  // exact
  Points points;
  for (int k = 0; k <= 20; ++k) {
    const double x = 0.5 * k;
    points.x.push_back(x);
    points.y.push_back(10 + 80 * std::exp(-(x - 5) * (x - 5) / 8));
    points.err.push_back(1);
  }
  double start[kMaxRefineParams];
  ASSERT_TRUE(BackgroundStart(Problem(points, Species::Gaussian, true), start));
  EXPECT_NEAR(start[3], points.y[0], 0) << "the smallest y";
  EXPECT_NEAR(start[1], 5, 0.05) << "the centre, from ln(y - b)";

  // A negative y: the background starts at 0 and that point takes no part
  points.y[0] = -3;
  ASSERT_TRUE(BackgroundStart(Problem(points, Species::Gaussian, true), start));
  EXPECT_EQ(start[3], 0);
  EXPECT_TRUE(std::isfinite(start[0]) && start[0] > 0);

  // Too few points above the background: no start
  Points flat = {{1, 2, 3, 4}, {5, 5, 5, 6}, {1, 1, 1, 1}};
  EXPECT_FALSE(BackgroundStart(Problem(flat, Species::Gaussian, true), start));
  // ln(y - b) opening upward: no peak, no start
  Points valley = {{0, 1, 2, 3, 4}, {9, 3, 1, 3, 9}, {1, 1, 1, 1, 1}};
  EXPECT_FALSE(BackgroundStart(Problem(valley, Species::Gaussian, true), start));
  // The Exponential takes two points above the background
  Points two = {{0, 1, 2}, {1, 3, 2}, {1, 1, 1}};
  ASSERT_TRUE(BackgroundStart(Problem(two, Species::Exponential, true), start));
  EXPECT_EQ(start[2], 1);
  EXPECT_NEAR(start[1], -1 / std::log(2.0), 1e-15) << "ln(y - 1) falls from ln 2 to 0 over x = 1..2";
}

}  // namespace
