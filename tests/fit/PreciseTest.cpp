// The batch fit's accurate solve: exact data, the same least chi-square in
// two bases of one space, and the certified Filip set against a reference
// fit in 80 digits (tests/fixtures/certified/reference.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fit/Precise.h"

namespace {

struct Pt {
  double x, y, err;
};

// phi_j = x^j in twice long double's precision, or Legendre P_j at x/5 - 1
// in long double (a well-conditioned basis, where that is enough)
PreciseProblem Problem(const std::vector<Pt>& pts, int nterms, bool legendre = false) {
  PreciseProblem p;
  p.npts = static_cast<int>(pts.size());
  p.nterms = nterms;
  for (const Pt& q : pts) {
    p.y.push_back(q.y);
    p.err.push_back(q.err);
    long double t = legendre ? q.x / 5 - 1 : q.x, prev = 1, cur = t;
    long double power_hi = 1, power_lo = 0;  // x^j as a sum of two long doubles
    for (int j = 0; j < nterms; ++j) {
      long double v;
      if (!legendre) {
        p.basis_hi.push_back(power_hi);
        p.basis_lo.push_back(power_lo);
        // (hi + lo) x by Dekker's product of hi and x, exact but for the lo term's rounding
        const long double split = 0x1p32L + 1, x = q.x;
        const long double prod = power_hi * x;
        const long double ca = split * power_hi, ah = ca - (ca - power_hi), al = power_hi - ah;
        const long double cb = split * x, bh = cb - (cb - x), bl = x - bh;
        const long double err = ((ah * bh - prod) + ah * bl + al * bh) + al * bl + power_lo * x;
        power_hi = prod + err;
        power_lo = err - (power_hi - prod);
        continue;
      } else if (j == 0) {
        v = 1;
      } else if (j == 1) {
        v = t;
      } else {
        v = ((2 * j - 1) * t * cur - (j - 1) * prev) / j;
        prev = cur;
        cur = v;
      }
      p.basis_hi.push_back(v);
      p.basis_lo.push_back(0);
    }
  }
  return p;
}

double Lre(double value, long double reference) {
  if (value == reference) return 17;
  if (std::fabs(reference) < 1e-30L) return -std::log10(std::fabs(value));
  return static_cast<double>(-std::log10(std::fabs(value - reference) / std::fabs(reference)));
}

TEST(SolvePrecisely, RecoversAnExactPolynomial) {
  // Given y = 1 + 2x + 3x^2 + 4x^3 + 5x^4 + 6x^5 at x = 0..20 (integers, exact)
  std::vector<Pt> pts;
  for (int x = 0; x <= 20; ++x) {
    double y = 0;
    for (int j = 5; j >= 0; --j) y = y * x + (j + 1);
    pts.push_back({double(x), y, 1});
  }
  const PreciseResult r = SolvePrecisely(Problem(pts, 6));
  ASSERT_TRUE(r.solved);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(r.a[j], j + 1, 1e-15 * (j + 1)) << j;
  EXPECT_LT(r.chisq, 1e-20);
  EXPECT_GE(r.steps, 1);
}

TEST(SolvePrecisely, GivesOneLeastChisqInTwoBasesOfTheSameSpace) {
  // Given 1024 points scattered about a smooth curve on 0..10 (the
  // accurate-solve tests' set): powers of x up to 11 (normal matrix
  // condition 1e16) and Legendre polynomials of x/5 - 1 (condition 10)
  std::vector<Pt> pts;
  uint32_t seed = 20261222;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  for (int k = 0; k < 1024; ++k) {
    const double x = 10.0 * k / 1023;
    const double truth = 40 + 25 * std::sin(0.7 * x) + 30 * std::exp(-0.4 * x);
    const double err = 0.5 + 0.01 * truth;
    double g = -6;
    for (int i = 0; i < 12; ++i) g += uniform();
    pts.push_back({x, truth + err * g, err});
  }
  const PreciseResult powers = SolvePrecisely(Problem(pts, 12));
  const PreciseResult legendre = SolvePrecisely(Problem(pts, 12, true));
  ASSERT_TRUE(powers.solved && legendre.solved);
  // numpy's lstsq on the Legendre basis: 1095.5214602364442 (tests/fit/least_chisq.py)
  EXPECT_NEAR(powers.chisq, legendre.chisq, 2e-15 * legendre.chisq);
  EXPECT_NEAR(legendre.chisq, 1095.5214602364442, 1e-14 * legendre.chisq);
  // and the curve is the same at every point
  for (size_t k = 0; k < pts.size(); ++k)
    ASSERT_NEAR(powers.ycalc[k], legendre.ycalc[k], 1e-13 * std::fabs(legendre.ycalc[k])) << k;
}

TEST(SolvePrecisely, ReachesThirteenDigitsOnFilip) {
  const std::string dir = std::string(CHIFIT_SOURCE_DIR) + "/tests/fixtures/certified/";
  std::ifstream data(dir + "FILIP.DAT"), ref(dir + "FILIP.REF");
  std::vector<Pt> pts;
  for (Pt q; data >> q.x >> q.y >> q.err;) pts.push_back(q);
  std::vector<long double> want;
  for (long double v; ref >> v;) want.push_back(v);
  ASSERT_EQ(pts.size(), 82u);
  ASSERT_EQ(want.size(), 23u);  // 11 coefficients, 11 standard deviations, the residual standard deviation
  const PreciseResult r = SolvePrecisely(Problem(pts, 11));
  ASSERT_TRUE(r.solved);
  const double s = std::sqrt(r.chisq / (82 - 11));
  double worst = 17;
  for (int j = 0; j < 11; ++j) {
    worst = std::min(worst, Lre(r.a[j], want[j]));
    worst = std::min(worst, Lre(r.da[j] * s, want[11 + j]));
  }
  worst = std::min(worst, Lre(s, want[22]));
  EXPECT_GE(worst, 13);
}

}  // namespace
