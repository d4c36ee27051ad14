// The confidence level: the worked table of both methods and their
// cut-offs, the refused arguments, and a check against the exact upper tail.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fit/Fit.h"
#include "fit/Scan.h"

namespace {

TEST(ConfidenceLevel, WorkedTableToFourDecimals) {
  struct Case {
    double chisq;
    int16_t dof;
    double expected;
    const char* path;
  } cases[] = {
      {130, 10, 0, "ratio above 12"},
      {0.5, 10, 1, "inverse ratio above 12"},
      {5, 10, 0.8912, "integration"},
      {10, 10, 0.4405, "integration"},
      {20, 10, 0.0293, "integration"},
      {2, 2, 0.3706, "integration, term at 0 left out"},
      {1, 1, 0.3680, "integration, unbounded term at 0 left out"},
      {49.9, 40, 0.1358, "integration"},
      {50, 40, 0.1332, "normal approximation, X not below 50"},
      {30, 41, 0.8950, "normal approximation, h above 20"},
      {100, 100, 0.4859, "normal approximation"},
      {120, 10, 0, "ratio of exactly 12 goes on; normal approximation, z above 3.5"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ConfidenceLevel(c.chisq, c.dof), c.expected, 5e-5) << c.chisq << " for " << c.dof << ": " << c.path;
}

TEST(ConfidenceLevel, CutOffsGiveExactlyZeroAndOne) {
  EXPECT_EQ(ConfidenceLevel(130, 10), 0.0);
  EXPECT_EQ(ConfidenceLevel(0.5, 10), 1.0);
  EXPECT_EQ(ConfidenceLevel(0, 1), 1.0) << "a perfect fit";
  EXPECT_EQ(ConfidenceLevel(120, 10), 0.0);
  // z below -3.5 with the ratios inside 12: 2000 degrees of freedom at 1760.
  EXPECT_EQ(ConfidenceLevel(1760, 2000), 1.0);
  EXPECT_LT(ConfidenceLevel(1850, 2000), 1.0);
}

TEST(ConfidenceLevel, FollowsTheExactUpperTailToTheAccuracyOfEachMethod) {
  // The exact tail Q(n/2, X/2) for even n: e^(-X/2) sum_{i < n/2} (X/2)^i / i!.
  // Measured limits with a margin: the integration is within 5e-4 from 4
  // degrees of freedom on; with 2 the term left out at t = 0 (X/600 of the
  // tail) makes it 1e-2, as is the normal approximation.
  for (int16_t n = 2; n <= 60; n += 2) {
    for (double ratio = 0.4; ratio <= 2.5; ratio += 0.1) {
      const double X = ratio * n;
      long double term = 1, sum = 0;
      for (int i = 0; i < n / 2; ++i) {
        sum += term;
        term *= (X / 2) / (i + 1);
      }
      const double exact = double(sum * std::exp(-X / 2.0L));
      const bool integrated = X < 50 && n <= 40;
      const double tolerance = integrated && n >= 4 ? 5e-4 : 1e-2;
      EXPECT_NEAR(ConfidenceLevel(X, n), exact, tolerance) << X << " for " << n;
    }
  }
}

TEST(ConfidenceLevel, StaysAProbabilityWhereStirlingsGammaFallsShort) {
  // Stirling's value of Gamma(h) with 0.0833 is a little low for small h,
  // so a far tail integrated by Simpson's rule would come out below 0
  // (about -0.0004 at 31.27 for 4, -0.0007 at 49.99 for 5); it is 0 there.
  EXPECT_EQ(ConfidenceLevel(31.27, 4), 0.0);
  EXPECT_EQ(ConfidenceLevel(49.99, 5), 0.0);
  EXPECT_EQ(ConfidenceLevel(41.02, 8), 0.0);
  // Every argument of the integration gives a value in 0..1: each degree of
  // freedom on a grid of 0.13, and at every 0.01 from 20 on for 4 to 8
  // degrees of freedom, the far tails where the integral alone falls below
  // 0 (from 20.58 for 4 up to 35.05 for 8; nowhere else below 50).
  for (int16_t n = 1; n <= 40; ++n)
    for (int s = 0; s < 5000; ++s) {
      const bool far_tail = n >= 4 && n <= 8 && s >= 2000;
      if (s % 13 != 0 && !far_tail) continue;
      const double X = s / 100.0, level = ConfidenceLevel(X, n);
      ASSERT_GE(level, 0.0) << X << " for " << n;
      ASSERT_LE(level, 1.0) << X << " for " << n;
    }
}

TEST(ConfidenceLevel, NoDegreesOfFreedomOrAnUnusableChisq) {
  // Without degrees of freedom only an exact fit is certain; a chi-square
  // that is negative or not a number gives 0.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double chisq;
    int16_t dof;
    double expected;
  } cases[] = {
      {0, 0, 1}, {0.5, 0, 0}, {1e-300, 0, 0}, {0, -3, 1}, {7, -1, 0}, {-1, 10, 0},
      {-1e-300, 3, 0}, {nan, 10, 0}, {inf, 10, 0}, {-inf, 10, 0}, {nan, 0, 0}, {-0.0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfidenceLevel(c.chisq, c.dof), c.expected) << c.chisq << " for " << c.dof;
}

TEST(ShownConfidenceLevel, TheExactTailWhereTheApproximationIsOffByMoreThan5e4) {
  struct Case {
    double chisq;
    int16_t dof;
    double shown;  // to 1e-4
    bool exact;    // the exact tail is shown
  } cases[] = {
      {1.724, 1, 0.1892, true},   // the approximation gives 0.2556
      {4.50, 1, 0.0339, true},    // 0.141
      {2, 2, 0.3679, true},       // the term at 0 left out: 0.3706
      {0.5, 10, 1, false},        // below dof/12 the approximation gives 1: the tail is 0.99999
      {0.2, 3, 0.9776, true},     // and here 1 for 0.9776
      {5, 10, 0.8912, false},     // ordinary fits keep the approximation
      {10, 10, 0.4405, false},
      {20, 10, 0.0293, false},
      {100, 100, 0.4812, true},   // the normal approximation: 0.4859
      {70, 70, 0.4775, true},     // 0.4831
      {20, 20, 0.4579, false},    // the integration within 5e-4
      {130, 10, 0, false},        // the exact tail is 1.3e-22: 0 is within
  };
  for (const Case& c : cases) {
    const double shown = ShownConfidenceLevel(c.chisq, c.dof), exact = ChisqUpperTail(c.chisq, c.dof);
    EXPECT_NEAR(shown, c.shown, 1e-4) << c.chisq << " for " << c.dof;
    EXPECT_EQ(shown, c.exact ? exact : ConfidenceLevel(c.chisq, c.dof)) << c.chisq << " for " << c.dof;
  }
}

TEST(ShownConfidenceLevel, NeverFurtherThan5e4FromTheExactTail) {
  for (int16_t n = 1; n <= 300; n += (n < 60 ? 1 : 7))
    for (double ratio = 0.02; ratio <= 14; ratio *= 1.07) {
      const double X = ratio * n;
      ASSERT_LE(std::fabs(ShownConfidenceLevel(X, n) - ChisqUpperTail(X, n)), kShownLevelTolerance)
          << X << " for " << n;
    }
  // No degrees of freedom or no chi-square: the described answer.
  EXPECT_EQ(ShownConfidenceLevel(0, 0), 1.0);
  EXPECT_EQ(ShownConfidenceLevel(0.5, 0), 0.0);
  EXPECT_EQ(ShownConfidenceLevel(std::numeric_limits<double>::quiet_NaN(), 3), 0.0);
}

}  // namespace
