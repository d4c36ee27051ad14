// Finishing a fit: what the results screen, the comparison table and the
// printed record show is computed here, once, after the fit is accepted
// (or shown, for the log-linear families, once the data set is back in
// linear form). The screens and the record only format these fields, so
// each of them can be called again, or alone, with the same result.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/Scan.h"
#include "fit/SessionRoad.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

// Chi-square of the data set from ycalc, in y units; refined is the
// refined model's, whose variances that underflowed are formed again.
void SessionChisq(bool refined) {
  const size_t n = DataSet.npts;
  FitResult.Chisq = ChisqOf({DataSet.y + 1, n}, {DataSet.variance + 1, n}, {DataSet.ycalc + 1, n},
                            refined ? std::span<const double>(DataSet.err + 1, n) : std::span<const double>());
}

}  // namespace

double CoefficientError(double variance) {
  const long double v = variance;
  return v >= 0 ? Ld(std::sqrt(v)) : std::numeric_limits<double>::quiet_NaN();
}

double BackToY(double ln_y) { return Ld(std::exp(static_cast<long double>(ln_y))); }

void FinishParameters(Species species, int last, double xmin, const double inverse[kMaxTerms][kMaxTerms],
                      uint8_t solve, const double* scaled_da, double* a, double* da, double* relerr, double* lna) {
  // The standard error of each coefficient: the square root of its diagonal
  // element of the inverse matrix. A negative element (a badly conditioned
  // matrix) has no square root: its error is NaN, shown as "NaN".
  for (int i = 0; i <= last; ++i) {
    const long double v = inverse[i][i];
    da[i] = CoefficientError(inverse[i][i]);
    // An error that underflowed in the covariance (1e-301 for x of 1e300).
    if (v >= 0 && v < DBL_MIN && solve == SolverQR) da[i] = scaled_da[i];
  }
  if (species == Species::Gaussian) {
    const long double c[3] = {a[0], a[1], a[2]};
    long double cov[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cov[i][j] = inverse[i][j];
    for (int i = 0; i < 3; ++i) lna[i] = a[i];
    GaussianFromPolynomial(c, cov, xmin, true, a, da);
  }
  if (species == Species::Exponential) {
    const long double c[2] = {a[0], a[1]}, dc[2] = {da[0], da[1]};
    for (int i = 0; i < 2; ++i) lna[i] = a[i];
    ExponentialFromPolynomial(c, dc, a, da);
  }
  // The error in percent: the 0.0001 * da term keeps it finite for a
  // coefficient of exactly 0; a coefficient and error both 0 give 0/0.
  for (int i = 0; i <= last; ++i) relerr[i] = PercentError(a[i], da[i]);
}

void FinishFit() {
  const int last = FitSetup.maxterm;
  if (Refinement.shown) {
    // A refined fit (or a fit with a background, converged or not): its
    // parameters and errors, and ycalc and Chisq of its model in y units.
    // The log-linear coefficients as solved stay in lna.
    const RefinementRecord& r = Refinement;
    const bool converged = r.outcome.status == RefineStatus::Converged;
    if (FitSetup.logfit)
      for (int i = 0; i <= last; ++i) FitResult.lna[i] = FitResult.a[i];
    for (int i = 0; i < r.outcome.nparams && i < kMaxTerms; ++i) {
      FitResult.a[i] = r.outcome.p[i];
      FitResult.da[i] = converged ? r.outcome.dp[i] : r.start_err[i];
    }
    for (int p = 1; p <= DataSet.npts; ++p) DataSet.ycalc[p] = RefinedValue(r.problem, r.outcome.p, DataSet.x[p]);
    SessionChisq(true);
    if (FitSetup.logfit) ComputeDecimals();
    for (int i = 0; i <= last; ++i) FitResult.relerr[i] = PercentError(FitResult.a[i], FitResult.da[i]);
    FitResult.conflevel = ShownConfidenceLevel(FitResult.Chisq, FitResult.dof);
    return;
  }
  FinishParameters(FitSetup.Species, last, PlotScale.xmin, FitResult.InverseMatrix, FitResult.solve,
                   FitResult.scaled_da, FitResult.a, FitResult.da, FitResult.relerr, FitResult.lna);
  if (FitSetup.logfit) {
    // Solved on ln y: ycalc and the chi-square are brought back to y units,
    // and the table decimals follow the y limits in y units.
    for (int p = 1; p <= DataSet.npts; ++p) DataSet.ycalc[p] = BackToY(DataSet.ycalc[p]);
    SessionChisq(false);
    ComputeDecimals();
  }
  FitResult.conflevel = ShownConfidenceLevel(FitResult.Chisq, FitResult.dof);
}
