// The basis functions against closed forms, exact arithmetic and the
// standard library's special functions.

#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "fit/Engine.h"
#include "fit/Fit.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void UseMapping(Species species, double xmin, double len, double xequivmin) {
  ResetAll();
  FitSetup.Species = species;
  PlotScale.xmin = xmin;
  FitSetup.len = len;
  FitSetup.xequivmin = xequivmin;
}

// P_n(x) = 2^-n sum_k (-1)^k C(n,k) C(2n-2k,n) x^(n-2k), in long double.
long double LegendreClosedForm(int n, long double x) {
  auto binom = [](int a, int b) {
    long double r = 1;
    for (int i = 1; i <= b; ++i) r = r * (a - b + i) / i;
    return r;
  };
  long double sum = 0;
  for (int k = 0; 2 * k <= n; ++k)
    sum += (k % 2 ? -1 : 1) * binom(n, k) * binom(2 * n - 2 * k, n) * std::pow(x, n - 2 * k);
  return sum / std::pow(2.0L, n);
}

TEST(BasisValue, MappedZeroGivesTheFamiliesValuesAtTheOrigin) {
  // Given xmin = 2, len = 0.5, xequivmin = -1, x = 2.5 maps to x' = 0.
  struct Case {
    Species species;
    double phi0, others;
  } cases[] = {{Species::Powerseries, 1, 0}, {Species::Sines, 1, 0}, {Species::Cosines, 1, 1}, {Species::Bessels, 1, 0}, {Species::Exponential, 1, 0}};
  for (const Case& c : cases) {
    UseMapping(c.species, 2, 0.5, -1);
    EXPECT_EQ(MappedArgument(2.5), 0.0);
    EXPECT_EQ(BasisValue(2.5, 0), c.phi0) << "species " << int(c.species);
    for (uint16_t j = 1; j < kMaxTerms; ++j) EXPECT_EQ(BasisValue(2.5, j), c.others) << "species " << int(c.species) << " j " << j;
  }
}

TEST(MappedArgument, MapsXminToXequivminAndOneLenToOneUnit) {
  UseMapping(Species::Powerseries, 10, 4, 3);
  EXPECT_EQ(MappedArgument(10), 3.0);
  EXPECT_EQ(MappedArgument(14), 4.0);
  EXPECT_EQ(MappedArgument(2), 1.0);
  // Formed in extended precision: (x - xmin) would lose the small part in double.
  UseMapping(Species::Powerseries, 1e16, 1, 0);
  EXPECT_EQ(MappedArgument(1e16 + 2), 2.0);
}

TEST(BasisValue, PowerSeriesIsExactRepeatedMultiplicationAlsoForNegativeArguments) {
  // Given x' = -1.5 (x = -1.5 with the identity mapping): (-3/2)^j is exact in binary.
  for (Species species : {Species::Powerseries, Species::Exponential, Species::Gaussian}) {
    UseMapping(species, 0, 1, 0);
    double expected = 1;
    for (uint16_t j = 0; j < kMaxTerms; ++j) {
      EXPECT_EQ(BasisValue(-1.5, j), expected) << "j " << j;
      expected *= -1.5;
    }
  }
}

TEST(BasisValue, TrigonometricFamiliesTakeTheirMultiplesOfTheArgument) {
  // Given x = 1.3 with xmin = 0.3, len = 0.5, xequivmin = 0: x' = 2.
  const double xp = 2;
  struct Case {
    Species species;
    uint16_t j;
    double expected;
  } cases[] = {
      {Species::Sines, 0, 1},
      {Species::Sines, 1, std::sin(xp)},
      {Species::Sines, 7, std::sin(7 * xp)},
      {Species::Cosines, 0, 1},
      {Species::Cosines, 5, std::cos(5 * xp)},
      {Species::Fourier, 0, 1},
      {Species::Fourier, 1, std::sin(xp)},
      {Species::Fourier, 2, std::cos(xp)},
      {Species::Fourier, 3, std::sin(2 * xp)},
      {Species::Fourier, 10, std::cos(5 * xp)},
      {Species::Fourier, 11, std::sin(6 * xp)},
      {Species::Oddsines, 0, std::sin(xp)},
      {Species::Oddsines, 1, std::sin(3 * xp)},
      {Species::Oddsines, 11, std::sin(23 * xp)},
  };
  for (const Case& c : cases) {
    UseMapping(c.species, 0.3, 0.5, 0);
    EXPECT_NEAR(BasisValue(1.3, c.j), c.expected, 1e-14) << "species " << int(c.species) << " j " << c.j;
  }
}

TEST(BasisValue, MultipleOfTheArgumentIsNotRoundedToADouble) {
  // Given x' = 1e15 + 1: 11 x' = 1.1e16 + 11 has no double (the spacing
  // there is 2). sin(1.1e16 + 11) = sin(a) cos 1 + cos(a) sin 1 with the
  // exact double a = 1.1e16 + 10.
  UseMapping(Species::Sines, 0, 1, 0);
  const double a = 1.1e16 + 10;
  ASSERT_EQ(a - 1.1e16, 10.0);
  const double expected = std::sin(a) * std::cos(1.0) + std::cos(a) * std::sin(1.0);
  EXPECT_NEAR(BasisValue(1e15 + 1, 11), expected, 1e-12);
  EXPECT_GT(std::fabs(expected - std::sin(11 * (1e15 + 1))), 0.1) << "the double product would differ";
}

TEST(BasisValue, RecurrenceFamiliesReturnTheTableEntryOfTheMappedArgument) {
  // Given x = 5 with xmin = 1, len = 8, xequivmin = 0.1: x' = 0.6.
  for (Species species : {Species::Tchebychev, Species::Legendre, Species::Bessels}) {
    for (uint16_t j = 0; j < kMaxTerms; ++j) {
      UseMapping(species, 1, 8, 0.1);
      const double value = BasisValue(5, j);
      const double* table = species == Species::Tchebychev ? FitWorkspace.ChebT : species == Species::Legendre ? FitWorkspace.LegP : FitWorkspace.BesJ;
      const double expected = species == Species::Tchebychev ? std::cos(j * std::acos(0.6))
                              : species == Species::Legendre ? std::legendre(j, 0.6)
                                                    : std::cyl_bessel_j(double(j), 0.6);
      EXPECT_EQ(value, table[j]);
      EXPECT_NEAR(value, expected, 1e-13) << "species " << int(species) << " j " << j;
    }
  }
}

TEST(FillChebyshev, AlwaysFillsOrdersUpToTwoAndLeavesHigherOnesAlone) {
  ResetAll();
  for (double& v : FitWorkspace.ChebT) v = 99;
  FillChebyshev(0.5, 0);
  EXPECT_EQ(FitWorkspace.ChebT[0], 1.0);
  EXPECT_EQ(FitWorkspace.ChebT[1], 0.5);
  EXPECT_EQ(FitWorkspace.ChebT[2], -0.5);
  for (int i = 3; i < kMaxTerms; ++i) EXPECT_EQ(FitWorkspace.ChebT[i], 99.0) << i;
  FillChebyshev(0.5, 4);
  EXPECT_EQ(FitWorkspace.ChebT[3], -1.0);  // 4x^3 - 3x
  EXPECT_EQ(FitWorkspace.ChebT[4], -0.5);  // 8x^4 - 8x^2 + 1
  EXPECT_EQ(FitWorkspace.ChebT[5], 99.0);
}

TEST(FillLegendre, AlwaysFillsOrdersUpToTwoAndLeavesHigherOnesAlone) {
  ResetAll();
  for (double& v : FitWorkspace.LegP) v = 99;
  FillLegendre(0.5, 1);
  EXPECT_EQ(FitWorkspace.LegP[0], 1.0);
  EXPECT_EQ(FitWorkspace.LegP[1], 0.5);
  EXPECT_EQ(FitWorkspace.LegP[2], -0.125);
  for (int i = 3; i < kMaxTerms; ++i) EXPECT_EQ(FitWorkspace.LegP[i], 99.0) << i;
  FillLegendre(0.5, 3);
  EXPECT_EQ(FitWorkspace.LegP[3], -0.4375);  // (5x^3 - 3x)/2
  EXPECT_EQ(FitWorkspace.LegP[4], 99.0);
}

TEST(FillChebyshev, AgreesWithTheTrigonometricAndHyperbolicClosedForms) {
  // Inside [-1, 1]: T_n = cos(n acos x), to an absolute 4e-15.
  for (int s = -1000; s <= 1000; ++s) {
    const double x = s / 1000.0;
    FillChebyshev(x, 11);
    for (int n = 0; n < kMaxTerms; ++n)
      ASSERT_NEAR(FitWorkspace.ChebT[n], double(std::cos(n * std::acos(static_cast<long double>(x)))), 4e-15) << "x " << x << " n " << n;
  }
  // Outside: T_n = sign^n cosh(n acosh |x|), to a relative 2e-15.
  for (int s = 1; s <= 300; ++s) {
    for (double sign : {-1.0, 1.0}) {
      const double x = sign * (1 + s / 10.0);
      FillChebyshev(x, 11);
      for (int n = 0; n < kMaxTerms; ++n) {
        const long double r = std::cosh(n * std::acosh(std::fabs(static_cast<long double>(x)))) * (sign < 0 && n % 2 ? -1 : 1);
        ASSERT_NEAR(FitWorkspace.ChebT[n] / double(r), 1.0, 2e-15) << "x " << x << " n " << n;
      }
    }
  }
}

TEST(FillLegendre, AgreesWithTheLibraryAndTheExplicitPolynomial) {
  // Inside [-1, 1]: std::legendre, to an absolute 4e-15.
  for (int s = -1000; s <= 1000; ++s) {
    const double x = s / 1000.0;
    FillLegendre(x, 11);
    for (int n = 0; n < kMaxTerms; ++n) ASSERT_NEAR(FitWorkspace.LegP[n], std::legendre(n, x), 4e-15) << "x " << x << " n " << n;
  }
  // Outside: the explicit sum, to a relative 4e-15.
  for (int s = 1; s <= 300; ++s) {
    for (double sign : {-1.0, 1.0}) {
      const double x = sign * (1 + s / 10.0);
      FillLegendre(x, 11);
      for (int n = 0; n < kMaxTerms; ++n)
        ASSERT_NEAR(FitWorkspace.LegP[n] / double(LegendreClosedForm(n, x)), 1.0, 4e-15) << "x " << x << " n " << n;
    }
  }
}

TEST(FillBessel, AgreesWithTheLibraryTo1e14OverEveryArgumentOfTheMapping) {
  // Given every argument the Bessel mapping can give (its range ends below
  // 25, and may start below 0) on a grid of 1e-4 with odd offsets, and
  // arguments down to 1e-300: each value within 1e-14 of Boost.Math's (or
  // 1e-18 absolute: Boost.Math's long double values are themselves only
  // about 1e-14 relative near the functions' zeros), or both below 1e-300
  std::vector<double> xs = {1e-300, 1e-200, 1e-100, 1e-30, 1e-10, 1e-5, 0.001, 0.0011, 2 - 1e-15, 2, 2 + 1e-15};
  for (int s = -250000; s <= 250000; ++s) xs.push_back(s / 10000.0 + 1e-7 * (s % 13));
  for (double x : xs) {
    FillBessel(x, 11);
    for (int n = 0; n < kMaxTerms; ++n) {
      const long double ref = boost::math::cyl_bessel_j(n, static_cast<long double>(x));
      const long double err = std::fabs(FitWorkspace.BesJ[n] - ref);
      if (std::fabs(ref) < 1e-300) {
        ASSERT_LT(std::fabs(FitWorkspace.BesJ[n]), 1e-300) << "x " << x << " n " << n;
        continue;
      }
      ASSERT_LE(err, 1e-14L * std::fabs(ref) + 1e-18L) << "x " << x << " n " << n;
    }
  }
}

TEST(FillBessel, WorkedValuesAtSmallArgumentsWhereAFixedStartOrderFailed) {
  // 40-digit values (mpmath): a start order of trunc(9 sqrt(1 + x)) gave
  // J10 = J11 = 0 at 0.1 and crude values up to 0.78.
  struct Case {
    double x;
    int n;
    double expected;
  } cases[] = {
      {1.0, 0, 0.76519768655796655},        {1.0, 3, 0.019563353982668406},
      {0.1, 0, 0.99750156206604003},        {0.1, 9, 5.3809434916023303e-18},
      {0.1, 10, 2.6905328954342171e-20},    {0.1, 11, 1.2229926610356453e-22},
      {0.5, 10, 2.6131773608228031e-13},    {0.5, 11, 5.9418539622324614e-15},
      {1e-5, 1, 4.9999999999375004e-6},     {1e-5, 11, 1.2232474797553491e-66},
      {8.6537, 0, 7.577036110819974e-06},   {8.6537, 11, 0.046872763462830864},
  };
  for (const Case& c : cases) {
    ResetAll();
    FillBessel(c.x, 11);
    // (to 4e-16, or 1e-19 near a zero: 8.6537 is 3e-6 from one of J0)
    EXPECT_NEAR(FitWorkspace.BesJ[c.n], c.expected, 4e-16 * std::fabs(c.expected) + 1e-19) << "x " << c.x << " n " << c.n;
  }
}

TEST(FillBessel, ZeroNegativeAndNonFiniteArguments) {
  // At 0 J0 alone; a negative argument (-1)^n J_n(|x|); an infinite one 0;
  // NaN in every entry, so that a fit on it is refused
  FillBessel(0.0, 11);
  EXPECT_EQ(FitWorkspace.BesJ[0], 1.0);
  for (int i = 1; i < kMaxTerms; ++i) EXPECT_EQ(FitWorkspace.BesJ[i], 0.0) << i;
  for (double x : {0.0005, 1.5, 7.0, 24.9}) {
    double plus[kMaxTerms];
    FillBessel(x, 11);
    std::copy(FitWorkspace.BesJ, FitWorkspace.BesJ + kMaxTerms, plus);
    FillBessel(-x, 11);
    for (int i = 0; i < kMaxTerms; ++i) EXPECT_EQ(FitWorkspace.BesJ[i], i % 2 ? -plus[i] : plus[i]) << x << " " << i;
  }
  for (double x : {kInf, -kInf}) {
    FillBessel(x, 11);
    for (int i = 0; i < kMaxTerms; ++i) EXPECT_EQ(FitWorkspace.BesJ[i], 0.0) << x << " " << i;
  }
  FillBessel(kNaN, 11);
  for (int i = 0; i < kMaxTerms; ++i) EXPECT_TRUE(std::isnan(FitWorkspace.BesJ[i])) << i;
}

TEST(FillBessel, OrdersAskedForDecideOnlyHowManyValuesAreCopiedOut) {
  ResetAll();
  for (int s = 1; s <= 250; ++s) {
    const double x = s / 10.0;
    FillBessel(x, 11);
    double all[kMaxTerms];
    std::copy(FitWorkspace.BesJ, FitWorkspace.BesJ + kMaxTerms, all);
    for (int i = 6; i < kMaxTerms; ++i) FitWorkspace.BesJ[i] = 99;
    FillBessel(x, 5);
    for (int i = 0; i <= 5; ++i) ASSERT_EQ(FitWorkspace.BesJ[i], all[i]) << "x " << x << " order " << i;
    for (int i = 6; i < kMaxTerms; ++i) ASSERT_EQ(FitWorkspace.BesJ[i], 99.0) << "entries above n keep their values";
  }
}

TEST(FillBessel, ArgumentsBeyondTheDialoguesRangeStillGetFiniteValues) {
  // Arguments far beyond the mapping's range run on the same recurrence
  // (its start order capped) and finish without writing past the table.
  for (double x : {29.87, 60.0, 1e4, 1e9, 1e300, std::numeric_limits<double>::max()}) {
    ResetAll();
    FillBessel(x, 11);
    for (int n = 0; n < kMaxTerms; ++n) EXPECT_TRUE(std::isfinite(FitWorkspace.BesJ[n])) << "x " << x << " n " << n;
  }
  FillBessel(29.87, 11);
  EXPECT_NEAR(FitWorkspace.BesJ[0], std::cyl_bessel_j(0.0, 29.87), 1e-15);
}

}  // namespace

// The rows a fit of few points forms once equal FillBasisRow's, and
// ModelFromRow and ModelFromTable equal ModelAt, bit for bit: every family, every number of
// terms, arguments on both sides of 0 and far beyond -1..1.
TEST(FillBasisTable, RowsAndModelEqualThoseOfOnePointAtATime) {
  const std::vector<double> x = {-7.25, -1, -0.3333333333333333, 0, 1e-3, 0.5, 1, 2.75, 19.5};
  const double a[kMaxTerms] = {1.5, -0.25, 3e-3, 7, -1e5, 0.125, 2, -3, 4e-9, 0.7, -0.6, 11};
  for (const Species species : {Species::Powerseries, Species::Sines, Species::Cosines, Species::Fourier,
                                Species::Oddsines, Species::Bessels, Species::Tchebychev, Species::Legendre,
                                Species::Exponential, Species::Gaussian})
    for (int last = 0; last < kMaxTerms; ++last) {
      Basis basis;
      basis.Species = species;
      basis.xmin = -7.25;
      basis.len = species == Species::Bessels ? 1.3 : 3.1;
      basis.xequivmin = species == Species::Bessels ? 0.2 : -1.7;
      basis.last = last;
      BasisTableRows rows;
      FillBasisTable(basis, x, rows);
      ASSERT_EQ(rows.size(), x.size() + 1);
      std::vector<double> model(x.size(), -1.0);
      ModelFromTable(a, rows, last, model);
      for (size_t k = 0; k < x.size(); ++k) {
        double row[kMaxTerms];
        FillBasisRow(basis, x[k], last, row);
        for (int j = 0; j <= last; ++j)
          ASSERT_EQ(std::bit_cast<uint64_t>(rows[k + 1][static_cast<size_t>(j)]), std::bit_cast<uint64_t>(row[j]))
              << "species " << static_cast<int>(species) << " last " << last << " x " << x[k] << " j " << j;
        EXPECT_EQ(std::bit_cast<uint64_t>(ModelFromRow(a, rows[k + 1].data(), last)),
                  std::bit_cast<uint64_t>(ModelAt(basis, a, x[k])))
            << "species " << static_cast<int>(species) << " last " << last << " x " << x[k];
        EXPECT_EQ(std::bit_cast<uint64_t>(model[k]), std::bit_cast<uint64_t>(ModelAt(basis, a, x[k])))
            << "the table's model; species " << static_cast<int>(species) << " last " << last << " x " << x[k];
      }
    }
}
