// The basis functions of the ten families and the three recurrences that
// fill a whole table of Chebyshev, Legendre or Bessel values in one pass.
//
// Every expression is evaluated in long double and every stored value
// (a table entry, a work value, a running sum) is rounded to a double, so
// the values do not depend on how the compiler keeps intermediates.
//
// The Bessel values come from Miller's downward recurrence: starting at an
// order m = trunc(9 sqrt(1 + x)) with w[m] = 1 and w[m + 1] = 0, the
// recurrence w[i-1] = (2i/x) w[i] - w[i+1] runs down to order 0, and the
// values are normalised by the sum rule J0 + 2 (J2 + J4 + ...) = 1. Only the
// orders 0..11 are ever copied out, so the work array keeps those and two
// running values; its length does not depend on the start order, and no
// argument can make the recurrence write past its end.

#include <algorithm>
#include <cmath>

#include "fit/Fit.h"
#include "data/Scale.h"

namespace {

// The start orders are held below this bound, so that one call never runs
// more than this many steps (arguments above about 1.2e8 reach it; the
// recurrence has long lost its accuracy there, the start order being far
// below the argument).
constexpr uint32_t kBesselMaxStartOrder = 100000;

uint16_t TableOrder(uint16_t n) { return std::min<uint16_t>(n, kMaxTerms - 1); }

}  // namespace

double MappedArgument(double x) {
  return static_cast<double>((static_cast<long double>(x) - PlotScale.xmin) / FitSetup.len +
                             FitSetup.xequivmin);
}

double BasisValue(double x, uint16_t j) {
  const double xp = MappedArgument(x);
  const long double xl = xp;
  switch (FitSetup.Species) {
    case Species::Sines:
      return j == 0 ? 1.0 : static_cast<double>(std::sin(j * xl));
    case Species::Cosines:
      return static_cast<double>(std::cos(j * xl));
    case Species::Fourier: {
      const unsigned m = (j + 1u) / 2u;
      return static_cast<double>(j % 2 == 0 ? std::cos(m * xl) : std::sin(m * xl));
    }
    case Species::Oddsines:
      return static_cast<double>(std::sin((2u * j + 1u) * xl));
    case Species::Tchebychev:
      if (j >= kMaxTerms) return 0;  // beyond the tables; never asked for
      FillChebyshev(xp, j);
      return FitWorkspace.ChebT[j];
    case Species::Legendre:
      if (j >= kMaxTerms) return 0;
      FillLegendre(xp, j);
      return FitWorkspace.LegP[j];
    case Species::Bessels:
      if (j >= kMaxTerms) return 0;
      FillBessel(xp, j);
      return FitWorkspace.BesJ[j];
    default: {
      // Powerseries, Exponential, Gaussian: x'^j by repeated multiplication,
      // so that a negative x' works and j = 0 gives 1.
      double result = 1;
      for (uint16_t i = 0; i < j; ++i) result = static_cast<double>(static_cast<long double>(result) * xp);
      return result;
    }
  }
}

void FillChebyshev(double x, uint16_t n) {
  n = TableOrder(n);
  const long double xl = x;
  FitWorkspace.ChebT[0] = 1;
  FitWorkspace.ChebT[1] = x;
  FitWorkspace.ChebT[2] = static_cast<double>(2 * xl * xl - 1);
  for (uint16_t i = 3; i <= n; ++i)
    FitWorkspace.ChebT[i] = static_cast<double>(2 * xl * FitWorkspace.ChebT[i - 1] - static_cast<long double>(FitWorkspace.ChebT[i - 2]));
}

void FillLegendre(double x, uint16_t n) {
  n = TableOrder(n);
  const long double xl = x;
  FitWorkspace.LegP[0] = 1;
  FitWorkspace.LegP[1] = x;
  FitWorkspace.LegP[2] = static_cast<double>((3 * xl * xl - 1) / 2);
  for (uint16_t i = 3; i <= n; ++i)
    FitWorkspace.LegP[i] = static_cast<double>(((2 * i - 1) * xl * FitWorkspace.LegP[i - 1] - static_cast<long double>(i - 1) * FitWorkspace.LegP[i - 2]) /
                                  i);
}

void FillBessel(double x, uint16_t n) {
  n = TableOrder(n);
  std::fill(FitWorkspace.BesJ, FitWorkspace.BesJ + n + 1, 0.0);

  // Cut-off: small, negative and undefined arguments give J0 = 1 alone.
  if (!(x > 0.001)) {
    FitWorkspace.BesJ[0] = 1;
    return;
  }

  const long double start = std::trunc(9 * std::sqrt(1 + static_cast<long double>(x)));
  const uint32_t m = start < kBesselMaxStartOrder ? static_cast<uint32_t>(start) : kBesselMaxStartOrder;

  // w[0..11]: the orders that are copied out; entries above m + 1 count as 0.
  double w[kMaxTerms] = {};
  if (m < kMaxTerms) w[m] = 1;
  double upper = 0;    // w[i + 1]
  double current = 1;  // w[i]
  double s = 0;
  for (uint32_t i = m; i >= 1; --i) {
    const long double factor = 2.0L * i / x;
    const double lower = static_cast<double>(factor * current - upper);  // w[i - 1]
    if (i % 2 == 0) s = static_cast<double>(s + 2.0L * current);
    if (i - 1 < static_cast<uint32_t>(kMaxTerms)) w[i - 1] = lower;
    upper = current;
    current = lower;
  }
  s = static_cast<double>(static_cast<long double>(s) + w[0]);

  for (uint16_t i = 0; i <= n; ++i) FitWorkspace.BesJ[i] = static_cast<double>(static_cast<long double>(w[i]) / s);
}
