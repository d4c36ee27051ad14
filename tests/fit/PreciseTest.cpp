// The batch fit's accurate solve: exact data, the same least chi-square in
// two bases of one space, and the certified Filip set against a reference
// fit in 80 digits (tests/fixtures/certified/reference.py); the quick solve
// in double-double, bit for bit the exact one's values where it is taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fit/Engine.h"
#include "fit/Families.h"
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

// Points for the quick solve: x evenly spaced or scattered over [x0, x0 +
// span], errors one value or spread over a factor 50, y a smooth curve with
// noise of its errors.
struct Points3 {
  std::vector<double> x, y, err, variance;
  Points points() const { return {x, y, err, variance}; }
};

Points3 Scattered(int m, double x0, double span, bool even, bool one_error, uint64_t seed) {
  Points3 p;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * 0x1p-53;
  };
  for (int k = 0; k < m; ++k) {
    const double x = even ? x0 + span * k / (m - 1) : x0 + span * uniform();
    const double err = one_error ? 0.3 : 0.1 * std::exp(4 * uniform());
    p.x.push_back(x);
    p.y.push_back(2 + std::sin(3 * (x - x0) / span) + err * (2 * uniform() - 1));
    p.err.push_back(err);
    p.variance.push_back(err * err);
  }
  return p;
}

// The family's default mapping of the points' x range (polynomials on
// -1..1, or 0..1 when unit is set; the periodic families one cycle).
Basis BasisFor(Species species, const Points3& p, int nterms, bool unit) {
  Basis b;
  b.Species = species;
  b.last = nterms - 1;
  b.xmin = *std::min_element(p.x.begin(), p.x.end());
  const double range = *std::max_element(p.x.begin(), p.x.end()) - b.xmin;
  switch (TraitsOf(species).mapping) {
    case MappingKind::Cycles:
      b.len = range / (2 * 3.141592653589793), b.xequivmin = 0;
      break;
    case MappingKind::BesselEquivalents:
      b.len = range, b.xequivmin = 0;
      break;
    default:
      b.len = unit ? range : range / 2, b.xequivmin = unit ? 0 : -1;
  }
  return b;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every value the solve gives, bit for bit; the count compared added to values.
void ExpectSameValues(const PreciseResult& quick, const PreciseResult& exact, int n, const std::string& what,
                      long& values) {
  ASSERT_EQ(quick.solved, exact.solved) << what;
  EXPECT_TRUE(SameBits(quick.chisq, exact.chisq)) << what << " chisq " << quick.chisq << " " << exact.chisq;
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(SameBits(quick.a[i], exact.a[i])) << what << " a" << i;
    EXPECT_TRUE(SameBits(quick.da[i], exact.da[i])) << what << " da" << i;
    for (int j = 0; j < n; ++j)
      EXPECT_TRUE(SameBits(quick.covariance[i][j], exact.covariance[i][j])) << what << " cov " << i << j;
  }
  ASSERT_EQ(quick.ycalc.size(), exact.ycalc.size()) << what;
  for (size_t k = 0; k < quick.ycalc.size(); ++k)
    EXPECT_TRUE(SameBits(quick.ycalc[k], exact.ycalc[k])) << what << " ycalc " << k;
  values += 1 + 2 * n + n * n + static_cast<long>(quick.ycalc.size());
}

TEST(SolvePreciselyQuick, GivesTheExactSolvesValuesBitForBitWhereTaken) {
  // Given problems of every family of the accurate solve, 5 to 2000
  // points, 2 to 12 terms, evenly spaced or scattered x at several
  // offsets and spans, one error or errors spread over a factor 50
  const Species families[] = {Species::Powerseries, Species::Sines,      Species::Cosines,  Species::Fourier,
                              Species::Oddsines,    Species::Bessels,    Species::Tchebychev, Species::Legendre,
                              Species::Exponential, Species::Gaussian};
  const int sizes[] = {5, 13, 64, 200, 1024, 2000};
  const double offsets[] = {0, -3.5, 1e3};
  const double spans[] = {1, 10, 0.02};
  long values = 0;
  int taken[kSpeciesCount] = {}, tried = 0;
  uint64_t seed = 29;
  for (Species species : families)
    for (int m : sizes)
      for (int nterms = 2; nterms <= std::min(12, m); nterms += (m > 500 ? 3 : 1)) {
        const int variant = tried++;
        const Points3 p = Scattered(m, offsets[variant % 3], spans[(variant / 3) % 3], variant % 2 == 0,
                                    variant % 5 == 0, seed += 7);
        const Basis b = BasisFor(species, p, nterms, variant % 7 == 3);
        const std::string what = std::string(TraitsOf(species).name) + " m=" + std::to_string(m) +
                                 " n=" + std::to_string(nterms) + " variant " + std::to_string(variant);
        PreciseResult generic, fused;
        const bool by_split = SolvePreciselyQuick(p.points(), b, generic, QuickMachine::Generic);
        const bool by_fma = SolvePreciselyQuick(p.points(), b, fused, QuickMachine::Fused);
        // then the two error-free products give the same bits
        ASSERT_EQ(by_split, by_fma) << what;
        if (!by_split) {
          EXPECT_FALSE(generic.solved) << what;
          continue;
        }
        ++taken[static_cast<int>(species)];
        const PreciseResult exact = SolvePrecisely(PreciseProblemOf(p.points(), b));
        long ignored = 0;
        ExpectSameValues(fused, generic, nterms, what + " (fused/generic)", ignored);
        // and those of the exact solve
        ExpectSameValues(generic, exact, nterms, what, values);
        EXPECT_EQ(SolvePreciselyFor(p.points(), b).chisq, exact.chisq) << what;
      }
  // the quick solve is taken for the well-conditioned families
  for (Species species : {Species::Sines, Species::Cosines, Species::Fourier, Species::Tchebychev, Species::Legendre})
    EXPECT_GT(taken[static_cast<int>(species)], 0) << TraitsOf(species).name;
  RecordProperty("values_compared", std::to_string(values));
}

TEST(SolvePreciselyQuick, LeavesIllConditionedAndCancellingProblemsToTheExactSolve) {
  const Points3 ten = Scattered(200, 0, 10, true, false, 3);
  const Points3 symmetric = Scattered(1024, -1, 2, true, true, 5);
  Points3 exact_line = Scattered(50, 0, 10, true, false, 7);
  for (size_t k = 0; k < exact_line.x.size(); ++k) exact_line.y[k] = 1 + 0.5 * exact_line.x[k];
  Basis powers_on_ten = BasisFor(Species::Powerseries, ten, 12, false);
  powers_on_ten.len = 1, powers_on_ten.xequivmin = 0;  // x' = x: 12 powers of 0..10
  const struct {
    const char* what;
    const Points3& points;
    Basis basis;
  } cases[] = {
      {"12 powers of 0..10", ten, powers_on_ten},
      {"12 powers of -1..1 (normal matrix condition 1e7)", ten, BasisFor(Species::Powerseries, ten, 12, false)},
      // one error on evenly spaced x: covariances of odd and even terms
      // cancel to 1e-18 of the others
      {"Legendre, symmetric points, one error", symmetric, BasisFor(Species::Legendre, symmetric, 12, false)},
      {"an exact line", exact_line, BasisFor(Species::Legendre, exact_line, 2, false)},
  };
  // and the certified sets with powers of x itself
  const std::string dir = std::string(CHIFIT_SOURCE_DIR) + "/tests/fixtures/certified/";
  std::vector<Points3> certified;
  std::vector<std::pair<std::string, int>> sets = {{"FILIP", 11}, {"WAMPLER4", 6}, {"WAMPLER5", 6}};
  for (const auto& [name, nterms] : sets) {
    std::ifstream data(dir + name + ".DAT");
    Points3 p;
    for (double x, y, err; data >> x >> y >> err;)
      p.x.push_back(x), p.y.push_back(y), p.err.push_back(err), p.variance.push_back(err * err);
    ASSERT_GT(p.x.size(), 20u) << name;
    certified.push_back(p);
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    Basis powers = BasisFor(Species::Powerseries, certified[i], sets[i].second, false);
    powers.xmin = 0, powers.len = 1, powers.xequivmin = 0;
    PreciseResult out;
    EXPECT_FALSE(SolvePreciselyQuick(certified[i].points(), powers, out)) << sets[i].first;
  }
  for (const auto& c : cases) {
    PreciseResult out;
    EXPECT_FALSE(SolvePreciselyQuick(c.points.points(), c.basis, out)) << c.what;
    EXPECT_FALSE(out.solved) << c.what;
    // the exact solve still gives the values
    EXPECT_TRUE(SolvePreciselyFor(c.points.points(), c.basis).solved) << c.what;
  }
  // while the same points with errors spread take the quick solve
  const Points3 spread = Scattered(1024, -1, 2, true, false, 5);
  PreciseResult out;
  EXPECT_TRUE(SolvePreciselyQuick(spread.points(), BasisFor(Species::Legendre, spread, 12, false), out));
}

}  // namespace
