// The fitted model y(x) = sum a[i] phi_i(x') at any abscissa, and the
// weighted chi-square of the points against it. The sums run over the
// terms in increasing index and over the points in order, each held in a
// double, each step evaluated in long double.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/SessionRoad.h"
#include "fit/UserModel.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

}  // namespace

// Adds a[0..last] times the table values, in increasing index.
double ModelFromRow(const double* a, const double* table, int last) {
  double sum = 0;
  for (int i = 0; i <= last; ++i) sum = static_cast<double>(static_cast<long double>(a[i]) * table[i] + sum);
  return sum;
}

void ModelFromTable(const double* a, const BasisTableRows& rows, int last, std::span<double> out) {
  // Term by term over the points, so that the points' sums run side by
  // side; each point's in increasing index, as ModelFromRow adds them.
  std::fill(out.begin(), out.end(), 0.0);
  for (int i = 0; i <= last; ++i) {
    const long double ai = a[i];
    for (size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<double>(ai * rows[k + 1][static_cast<size_t>(i)] + out[k]);
  }
}

double ModelAt(const Basis& basis, const double* a, double x) {
  const int last = std::clamp(basis.last, 0, kMaxTerms - 1);
  double table[kMaxTerms];
  switch (basis.Species) {
    case Species::Tchebychev:
      ChebyshevTable(MapX(basis, x), last, table);
      return ModelFromRow(a, table, last);
    case Species::Legendre:
      LegendreTable(MapX(basis, x), last, table);
      return ModelFromRow(a, table, last);
    case Species::Bessels:
      BesselTable(MapX(basis, x), last, table);
      return ModelFromRow(a, table, last);
    case Species::Sines: case Species::Cosines: case Species::Fourier: case Species::Oddsines: {
      double sum = 0;
      for (int i = 0; i <= last; ++i)
        sum = static_cast<double>(static_cast<long double>(BasisValueAt(basis, x, i)) * a[i] + sum);
      return sum;
    }
    default: {
      // The powers x'^i as BasisValue forms them, each from the one below.
      const double xp = MapX(basis, x);
      double power = 1, sum = 0;
      for (int i = 0; i <= last; ++i) {
        if (i > 0) power = static_cast<double>(static_cast<long double>(power) * xp);
        sum = static_cast<double>(static_cast<long double>(power) * a[i] + sum);
      }
      return sum;
    }
  }
}

double ChisqOf(std::span<const double> y, std::span<const double> variance, std::span<const double> ycalc,
               std::span<const double> err) {
  double chisq = 0;
  for (size_t k = 0; k < y.size(); ++k) {
    const long double residual = static_cast<long double>(y[k]) - ycalc[k];
    long double v = variance[k];
    if (!err.empty() && !(variance[k] >= DBL_MIN)) v = static_cast<long double>(err[k]) * err[k];
    chisq = Ld(residual * residual / v + chisq);
  }
  return chisq;
}

double PercentError(double a, double da) {
  const long double al = a, dl = da;
  return Ld(100.0L * dl / std::fabs(al + 0.0001L * dl));
}

double ModelValue(double x) {
  if (UserModel.shown) return UserModelValue(x);  // the user's own formula
  // A refined fit: its model in y units, or ln y while the data set is in log form.
  if (Refinement.shown) {
    const double y = RefinedValue(Refinement.problem, Refinement.outcome.p, x);
    if (!FitSetup.logfit) return y;
    return y > 0 ? Ld(std::log(static_cast<long double>(y))) : std::nan("");
  }
  return ModelAt(SessionBasis(), FitResult.a, x);
}

void ComputeChisq() {
  const int npts = std::min<int>(DataSet.npts, kMaxPoints);
  for (int k = 1; k <= npts; ++k) DataSet.ycalc[k] = ModelValue(DataSet.x[k]);
  const size_t n = static_cast<size_t>(npts);
  FitResult.Chisq = ChisqOf({DataSet.y + 1, n}, {DataSet.variance + 1, n}, {DataSet.ycalc + 1, n});
}
