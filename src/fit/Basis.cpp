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
#include <span>

#include "data/Scale.h"
#include "fit/Bessel.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/SessionRoad.h"

namespace {

int TableOrder(int n) { return std::clamp(n, 0, kMaxTerms - 1); }

}  // namespace

double MapX(const Basis& basis, double x) {
  return static_cast<double>((static_cast<long double>(x) - basis.xmin) / basis.len + basis.xequivmin);
}

double MappedArgument(double x) { return MapX(SessionBasis(), x); }

double BasisValueAt(const Basis& basis, double x, int j) {
  const double xp = MapX(basis, x);
  const long double xl = xp;
  const unsigned u = static_cast<unsigned>(j);
  double t[kMaxTerms];
  switch (basis.Species) {
    case Species::Sines:
      return j == 0 ? 1.0 : static_cast<double>(std::sin(u * xl));
    case Species::Cosines:
      return static_cast<double>(std::cos(u * xl));
    case Species::Fourier: {
      const unsigned m = (u + 1u) / 2u;
      return static_cast<double>(u % 2 == 0 ? std::cos(m * xl) : std::sin(m * xl));
    }
    case Species::Oddsines:
      return static_cast<double>(std::sin((2u * u + 1u) * xl));
    case Species::Tchebychev:
      if (j >= kMaxTerms) return 0;  // beyond the tables; never asked for
      ChebyshevTable(xp, j, t);
      return t[j];
    case Species::Legendre:
      if (j >= kMaxTerms) return 0;
      LegendreTable(xp, j, t);
      return t[j];
    case Species::Bessels:
      if (j >= kMaxTerms) return 0;
      BesselTable(xp, j, t);
      return t[j];
    default: {
      // Powerseries, Exponential, Gaussian: x'^j by repeated multiplication,
      // so that a negative x' works and j = 0 gives 1.
      double result = 1;
      for (int i = 0; i < j; ++i) result = static_cast<double>(static_cast<long double>(result) * xp);
      return result;
    }
  }
}

double BasisValue(double x, uint16_t j) {
  // The tables of the shared workspace keep the values of the last call, as they always did.
  const Basis b = SessionBasis();
  switch (b.Species) {
    case Species::Tchebychev:
      if (j >= kMaxTerms) return 0;
      FillChebyshev(MapX(b, x), j);
      return FitWorkspace.ChebT[j];
    case Species::Legendre:
      if (j >= kMaxTerms) return 0;
      FillLegendre(MapX(b, x), j);
      return FitWorkspace.LegP[j];
    case Species::Bessels:
      if (j >= kMaxTerms) return 0;
      FillBessel(MapX(b, x), j);
      return FitWorkspace.BesJ[j];
    default:
      return BasisValueAt(b, x, j);
  }
}

// For the power basis and the two polynomial recurrences every order
// extends the one below it by the same operations, so one pass gives the
// values of the separate calls.
void FillBasisRow(const Basis& basis, double x, int upto, double* row) {
  upto = TableOrder(upto);
  switch (basis.Species) {
    case Species::Sines: case Species::Cosines: case Species::Fourier: case Species::Oddsines:
      for (int j = 0; j <= upto; ++j) row[j] = BasisValueAt(basis, x, j);
      return;
    case Species::Tchebychev: {
      double t[kMaxTerms];
      ChebyshevTable(MapX(basis, x), upto, t);
      std::copy(t, t + upto + 1, row);
      return;
    }
    case Species::Legendre: {
      double t[kMaxTerms];
      LegendreTable(MapX(basis, x), upto, t);
      std::copy(t, t + upto + 1, row);
      return;
    }
    case Species::Bessels:
      BesselTable(MapX(basis, x), upto, row);
      return;
    default: {
      const double xp = MapX(basis, x);
      row[0] = 1;
      for (int j = 1; j <= upto; ++j) row[j] = static_cast<double>(static_cast<long double>(row[j - 1]) * xp);
      return;
    }
  }
}

void ChebyshevTable(double x, int n, double* t) {
  n = TableOrder(n);
  const long double xl = x;
  t[0] = 1;
  t[1] = x;
  t[2] = static_cast<double>(2 * xl * xl - 1);
  for (int i = 3; i <= n; ++i) t[i] = static_cast<double>(2 * xl * t[i - 1] - static_cast<long double>(t[i - 2]));
}

void LegendreTable(double x, int n, double* t) {
  n = TableOrder(n);
  const long double xl = x;
  t[0] = 1;
  t[1] = x;
  t[2] = static_cast<double>((3 * xl * xl - 1) / 2);
  for (int i = 3; i <= n; ++i)
    t[i] = static_cast<double>(((2 * i - 1) * xl * t[i - 1] - static_cast<long double>(i - 1) * t[i - 2]) / i);
}

void BesselTable(double x, int n, double* t) { BesselJ(x, TableOrder(n), t); }

// The shared workspace's tables: the recurrences fill entries 0..n and
// leave the others as they were.
void FillChebyshev(double x, uint16_t n) { ChebyshevTable(x, n, FitWorkspace.ChebT); }
void FillLegendre(double x, uint16_t n) { LegendreTable(x, n, FitWorkspace.LegP); }
void FillBessel(double x, uint16_t n) { BesselTable(x, n, FitWorkspace.BesJ); }

void FillBasisTable(const Basis& basis, std::span<const double> x, BasisTableRows& rows) {
  const size_t n = x.size();
  const int upto = TableOrder(basis.last);
  if (rows.size() < n + 1) rows.resize(n + 1);
  const Species species = basis.Species;
  const bool power = species == Species::Powerseries || species == Species::Exponential || species == Species::Gaussian;
  if (!power && species != Species::Tchebychev && species != Species::Legendre) {
    for (size_t k = 0; k < n; ++k) FillBasisRow(basis, x[k], upto, rows[k + 1].data());
    return;
  }
  // Term by term over the points: the chains of the separate points run
  // side by side; each value by the operations of FillBasisRow.
  for (size_t k = 0; k < n; ++k) {
    double* row = rows[k + 1].data();
    row[0] = 1;
    if (upto >= 1) row[1] = MapX(basis, x[k]);
  }
  if (power) {
    for (int j = 2; j <= upto; ++j)
      for (size_t k = 1; k <= n; ++k) {
        double* row = rows[k].data();
        row[j] = static_cast<double>(static_cast<long double>(row[j - 1]) * row[1]);
      }
    return;
  }
  // ChebyshevTable and LegendreTable always form orders 0..2.
  const bool chebyshev = species == Species::Tchebychev;
  if (upto >= 2)
    for (size_t k = 1; k <= n; ++k) {
      double* row = rows[k].data();
      const long double xl = row[1];
      row[2] = chebyshev ? static_cast<double>(2 * xl * xl - 1) : static_cast<double>((3 * xl * xl - 1) / 2);
    }
  for (int i = 3; i <= upto; ++i)
    for (size_t k = 1; k <= n; ++k) {
      double* row = rows[k].data();
      const long double xl = row[1];
      row[i] = chebyshev ? static_cast<double>(2 * xl * row[i - 1] - static_cast<long double>(row[i - 2]))
                         : static_cast<double>(((2 * i - 1) * xl * row[i - 1] - static_cast<long double>(i - 1) * row[i - 2]) / i);
    }
}
