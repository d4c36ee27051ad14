// The fitted model y(x) = sum a[i] phi_i(x') at any abscissa, and the
// weighted chi-square of the points against it. The sums run over the
// terms in increasing index and over the points in order, each held in a
// double, each step evaluated in long double.

#include <algorithm>
#include <cmath>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

// Adds a[0..last] times the table values, in increasing index.
double TableSum(const double* table, int last) {
  double sum = 0;
  for (int i = 0; i <= last; ++i) sum = static_cast<double>(static_cast<long double>(FitResult.a[i]) * table[i] + sum);
  return sum;
}

}  // namespace

double ModelValue(double x) {
  // A refined fit: its model in y units, or ln y while the data set is in log form.
  if (Refinement.shown) {
    const double y = RefinedValue(Refinement.problem, Refinement.outcome.p, x);
    if (!FitSetup.logfit) return y;
    return y > 0 ? Ld(std::log(static_cast<long double>(y))) : std::nan("");
  }
  const int last = std::clamp(FitSetup.maxterm, 0, kMaxTerms - 1);
  const auto order = static_cast<uint16_t>(last);
  switch (FitSetup.Species) {
    case Species::Tchebychev:
      FillChebyshev(MappedArgument(x), order);
      return TableSum(FitWorkspace.ChebT, last);
    case Species::Legendre:
      FillLegendre(MappedArgument(x), order);
      return TableSum(FitWorkspace.LegP, last);
    case Species::Bessels:
      FillBessel(MappedArgument(x), order);
      return TableSum(FitWorkspace.BesJ, last);
    case Species::Sines: case Species::Cosines: case Species::Fourier: case Species::Oddsines: {
      // BasisValue maps the raw abscissa itself.
      double sum = 0;
      for (int i = 0; i <= last; ++i)
        sum = static_cast<double>(static_cast<long double>(BasisValue(x, static_cast<uint16_t>(i))) * FitResult.a[i] +
                                  sum);
      return sum;
    }
    default: {
      // The powers x'^i as BasisValue forms them, each from the one below.
      const double xp = MappedArgument(x);
      double power = 1, sum = 0;
      for (int i = 0; i <= last; ++i) {
        if (i > 0) power = static_cast<double>(static_cast<long double>(power) * xp);
        sum = static_cast<double>(static_cast<long double>(power) * FitResult.a[i] + sum);
      }
      return sum;
    }
  }
}

void ComputeChisq() {
  const int npts = std::min<int>(DataSet.npts, kMaxPoints);
  for (int k = 1; k <= npts; ++k) DataSet.ycalc[k] = ModelValue(DataSet.x[k]);
  double chisq = 0;
  for (int k = 1; k <= npts; ++k) {
    const long double residual = static_cast<long double>(DataSet.y[k]) - DataSet.ycalc[k];
    chisq = static_cast<double>(residual * residual / DataSet.variance[k] + chisq);
  }
  FitResult.Chisq = chisq;
}
