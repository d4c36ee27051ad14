// The basis functions of the ten families and the three recurrences that
// fill a whole table of Chebyshev, Legendre or Bessel values in one pass.
//
// Every expression is evaluated in long double and every stored value
// (a table entry, a work value, a running sum) is rounded to a double, so
// the values do not depend on how the compiler keeps intermediates.
//
// The Bessel values are those of fit/Bessel.cpp, exact to the last digit
// or two of a double for every argument (a downward recurrence started at
// an order that did not grow with the argument made J10 and J11 crude or 0
// below 0.78, and a cut-off gave J0 = 1 alone at and below 0.001).

#include <algorithm>
#include <cmath>

#include "fit/Fit.h"
#include "fit/Bessel.h"
#include "data/Scale.h"

namespace {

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
  BesselJ(x, n, FitWorkspace.BesJ);
}
