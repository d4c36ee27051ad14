// The damped least-squares search on its own: the loop (rest, cap, looks
// asked again, damping rules) on Rosenbrock's valley as two residuals, and
// the two forms of the local model, which must solve the same damped step
// and give the same covariance.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fit/LeastSquaresSolver.h"

namespace {

using lsq::LD;

// r = (10 (p1 - p0^2), 1 - p0): chi-square 0 at (1, 1), from (-1.2, 1)
// along the curved valley. The local model is the normal matrix.
class Valley final : public lsq::LeastSquaresProblem {
 public:
  explicit Valley(int asks_again) : asks_again_(asks_again) { Evaluate(p_, chisq_, alpha_, beta_); }

  LD Chisq() const override { return chisq_; }
  lsq::Look Linearise(bool& has, LD& decrement) override {
    ++looks;
    if (asks_again_ > 0) {
      --asks_again_;
      return lsq::Look::Again;
    }
    LD d[2];
    has = lsq::NormalStep(alpha_, 2, beta_, 2, 0, d);
    decrement = d[0] * beta_[0] + d[1] * beta_[1];
    return lsq::Look::Go;
  }
  LD Trial(LD lambda, LD& predicted, bool& negligible) override {
    predicted = 0;
    negligible = false;
    LD d[2];
    if (!lsq::NormalStep(alpha_, 2, beta_, 2, lambda, d)) return std::numeric_limits<LD>::infinity();
    trial_[0] = p_[0] + d[0];
    trial_[1] = p_[1] + d[1];
    // The decrease the local model predicts: 2 d^T beta - d^T alpha d.
    predicted = 2 * (d[0] * beta_[0] + d[1] * beta_[1]) -
                (d[0] * (alpha_[0] * d[0] + alpha_[1] * d[1]) + d[1] * (alpha_[2] * d[0] + alpha_[3] * d[1]));
    Evaluate(trial_, trial_chisq_, trial_alpha_, trial_beta_);
    return trial_chisq_;
  }
  void Take(LD chisq) override {
    for (int i = 0; i < 2; ++i) p_[i] = trial_[i], beta_[i] = trial_beta_[i];
    for (int i = 0; i < 4; ++i) alpha_[i] = trial_alpha_[i];
    chisq_ = chisq;
  }
  lsq::NoWay NoWayOn(LD) override { return lsq::NoWay::Stalled; }

  LD p_[2] = {-1.2L, 1};
  int looks = 0;

 private:
  static void Evaluate(const LD p[2], LD& chisq, LD alpha[4], LD beta[2]) {
    const LD r[2] = {10 * (p[1] - p[0] * p[0]), 1 - p[0]};
    const LD j[2][2] = {{-20 * p[0], 10}, {-1, 0}};  // d r_k / d p_i
    chisq = r[0] * r[0] + r[1] * r[1];
    for (int a = 0; a < 2; ++a) {
      beta[a] = -(j[0][a] * r[0] + j[1][a] * r[1]);
      for (int b = 0; b < 2; ++b) alpha[a * 2 + b] = j[0][a] * j[0][b] + j[1][a] * j[1][b];
    }
  }
  int asks_again_;
  LD alpha_[4], beta_[2], trial_[2] = {}, trial_alpha_[4] = {}, trial_beta_[2] = {};
  LD chisq_, trial_chisq_ = 0;
};

lsq::SolverOptions Options(lsq::DampingRule rule, lsq::Count counts, int cap) {
  lsq::SolverOptions o;
  o.damping = rule == lsq::DampingRule::Marquardt ? lsq::Damping{rule, 1e-3L, 1e-12L, 1e16L}
                                                    : lsq::Damping{rule, 1e-3L, 1e-30L, 1e32L};
  o.counts = counts;
  o.cap = cap;
  o.rest_relative = 1e-20L;
  o.rest_floor = 1e-40L;
  return o;
}

TEST(LeastSquaresSolver, EveryRuleAndCountReachesTheMinimumAndStopsAtItsCap) {
  struct Case {
    lsq::DampingRule rule;
    lsq::Count counts;
  } cases[] = {
      {lsq::DampingRule::Marquardt, lsq::Count::Looks},
      {lsq::DampingRule::Marquardt, lsq::Count::Trials},
      {lsq::DampingRule::Nielsen, lsq::Count::Looks},
      {lsq::DampingRule::Nielsen, lsq::Count::Trials},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule) * 10 + static_cast<int>(c.counts));
    Valley v(0);
    const lsq::SolverResult r = lsq::Solve(v, Options(c.rule, c.counts, 1000));
    ASSERT_EQ(r.ending, lsq::Ending::Converged);
    EXPECT_NEAR(static_cast<double>(v.p_[0]), 1, 1e-12);
    EXPECT_NEAR(static_cast<double>(v.p_[1]), 1, 1e-12);
    EXPECT_GT(r.count, 2);  // the valley takes more than two steps from (-1.2, 1)
    // A cap below that ends the search there, and says so.
    Valley capped(0);
    const lsq::SolverResult rc = lsq::Solve(capped, Options(c.rule, c.counts, 2));
    EXPECT_EQ(rc.ending, lsq::Ending::IterationCap);
    EXPECT_EQ(rc.count, 2);
  }
}

TEST(LeastSquaresSolver, ALookAskedAgainIsNotCountedAndChangesNothing) {
  Valley plain(0), again(3);
  const lsq::SolverOptions o = Options(lsq::DampingRule::Nielsen, lsq::Count::Looks, 1000);
  const lsq::SolverResult a = lsq::Solve(plain, o), b = lsq::Solve(again, o);
  EXPECT_EQ(a.ending, b.ending);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(again.looks, plain.looks + 3);
  EXPECT_EQ(plain.p_[0], again.p_[0]);
  EXPECT_EQ(plain.p_[1], again.p_[1]);
}

// J (6 x 3, column-major) and r; the damped step by the triangle of its QR
// with D the column norms equals the step by the normal matrix, whose
// diagonal is D^2; the covariances (R^T R)^-1 and (J^T J)^-1 are one.
TEST(LeastSquaresSolver, TheTriangleAndTheNormalMatrixGiveOneStepAndOneCovariance) {
  const int n = 6, m = 3;
  std::vector<LD> j = {1, 2, 3, 4, 5, 6.5L, 1, -1, 2, -2, 3, -3, 0.5L, 0.25L, 4, 1, 0, 2};
  const std::vector<LD> r = {1, -2, 0.5L, 3, -1, 2};
  LD alpha[9] = {}, beta[3] = {};
  for (int a = 0; a < m; ++a) {
    for (int k = 0; k < n; ++k) beta[a] += j[a * n + k] * r[k];
    for (int b = 0; b < m; ++b)
      for (int k = 0; k < n; ++k) alpha[a * m + b] += j[a * n + k] * j[b * n + k];
  }
  std::vector<LD> qr = j, q = r;
  LD rdiag[3], norms[3];
  lsq::Householder(qr.data(), n, m, rdiag, norms, q.data());
  LD tri[9] = {};  // R, column-major m x m, its diagonal in place
  for (int c = 0; c < m; ++c) {
    for (int row = 0; row < c; ++row) tri[c * m + row] = qr[c * n + row];
    tri[c * m + c] = rdiag[c];
  }
  for (LD lambda : {0.0L, 1e-3L, 1.0L, 1e3L}) {
    SCOPED_TRACE(static_cast<double>(lambda));
    LD by_normal[3], by_triangle[3];
    ASSERT_TRUE(lsq::NormalStep(alpha, m, beta, m, lambda, by_normal));
    lsq::TriangleStep(tri, m, q.data(), norms, lambda, by_triangle);
    for (int i = 0; i < m; ++i)
      EXPECT_NEAR(static_cast<double>(by_triangle[i]), static_cast<double>(by_normal[i]),
                  1e-15 * std::fabs(static_cast<double>(by_normal[i])) + 1e-18);
  }
  LD inverse[9];
  ASSERT_TRUE(lsq::NormalInverse(alpha, m, m, inverse));
  const LD ones[3] = {1, 1, 1};
  std::vector<LD> cov;
  lsq::TriangleCovariance(qr.data(), n, rdiag, ones, m, cov);
  for (int i = 0; i < m * m; ++i)
    EXPECT_NEAR(static_cast<double>(cov[i]), static_cast<double>(inverse[i]), 1e-14 * std::fabs(static_cast<double>(inverse[i])));
  // A singular normal matrix (a repeated column) has no step and no inverse.
  const LD twice[4] = {1, 1, 1, 1}, b2[2] = {1, 1};
  LD d[2], inv[4];
  EXPECT_FALSE(lsq::NormalStep(twice, 2, b2, 2, 0, d));
  EXPECT_FALSE(lsq::NormalInverse(twice, 2, 2, inv));
}

}  // namespace
