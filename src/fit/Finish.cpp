// Finishing a fit: what the results screen, the comparison table and the
// printed record show is computed here, once, after the fit is accepted
// (or shown, for the log-linear families, once the data set is back in
// linear form). The screens and the record only format these fields, so
// each of them can be called again, or alone, with the same result.

#include <cfloat>
#include <cmath>
#include <limits>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/Scan.h"
#include "data/Scale.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

// The standard error of each coefficient: the square root of its diagonal
// element of the inverse matrix. A negative element (a badly conditioned
// matrix) has no square root: its error is NaN, shown as "NaN".
void CoefficientErrors() {
  for (int i = 0; i <= FitSetup.maxterm; ++i) {
    const long double v = FitResult.InverseMatrix[i][i];
    FitResult.da[i] = v >= 0 ? Ld(std::sqrt(v)) : std::numeric_limits<double>::quiet_NaN();
    // An error that underflowed in the covariance (1e-301 for x of 1e300).
    if (v >= 0 && v < DBL_MIN && FitResult.solve == SolverQR) FitResult.da[i] = FitResult.scaled_da[i];
  }
}

// The error in percent of each coefficient. The 0.0001 * da term keeps it
// finite for a coefficient of exactly 0; a coefficient and error both 0
// give 0/0, shown as "NaN".
void PercentErrors() {
  for (int i = 0; i <= FitSetup.maxterm; ++i) {
    const long double a = FitResult.a[i], da = FitResult.da[i];
    FitResult.relerr[i] = Ld(100.0L * da / std::fabs(a + 0.0001L * da));
  }
}

// A log-linear fit was solved on ln y: ycalc and the chi-square are brought
// back to y units, and the table decimals follow the y limits in y units.
void BackToYUnits() {
  for (int p = 1; p <= DataSet.npts; ++p) DataSet.ycalc[p] = Ld(std::exp(static_cast<long double>(DataSet.ycalc[p])));
  // Summed as the fit's own chi-square is: each partial sum held as a double.
  double chisq = 0;
  for (int p = 1; p <= DataSet.npts; ++p) {
    const long double d = static_cast<long double>(DataSet.y[p]) - DataSet.ycalc[p];
    chisq = Ld(d * d / DataSet.variance[p] + chisq);
  }
  FitResult.Chisq = chisq;
  ComputeDecimals();
}

// A refined fit (or a fit with a background, converged or not): its
// parameters and errors, and ycalc and Chisq of its model in y units. The
// log-linear coefficients as solved stay in lna.
void RefinedParameters() {
  const RefinementRecord& r = Refinement;
  const bool converged = r.outcome.status == RefineStatus::Converged;
  if (FitSetup.logfit)
    for (int i = 0; i <= FitSetup.maxterm; ++i) FitResult.lna[i] = FitResult.a[i];
  for (int i = 0; i < r.outcome.nparams && i < kMaxTerms; ++i) {
    FitResult.a[i] = r.outcome.p[i];
    FitResult.da[i] = converged ? r.outcome.dp[i] : r.start_err[i];
  }
  for (int p = 1; p <= DataSet.npts; ++p) DataSet.ycalc[p] = RefinedValue(r.problem, r.outcome.p, DataSet.x[p]);
  double chisq = 0;
  for (int p = 1; p <= DataSet.npts; ++p) {
    const long double d = static_cast<long double>(DataSet.y[p]) - DataSet.ycalc[p];
    // A variance that underflowed (errors of 1e-301) is formed again in long double.
    const long double err = DataSet.err[p];
    const long double v = DataSet.variance[p] >= DBL_MIN ? static_cast<long double>(DataSet.variance[p]) : err * err;
    chisq = Ld(d * d / v + chisq);
  }
  FitResult.Chisq = chisq;
  if (FitSetup.logfit) ComputeDecimals();
}

}  // namespace

void FinishFit() {
  if (Refinement.shown) {
    RefinedParameters();
    PercentErrors();
    FitResult.conflevel = ShownConfidenceLevel(FitResult.Chisq, FitResult.dof);
    return;
  }
  CoefficientErrors();
  if (FitSetup.Species == Species::Gaussian) GaussianParameters();
  if (FitSetup.Species == Species::Exponential) ExponentialParameters();
  PercentErrors();
  if (FitSetup.logfit) BackToYUnits();
  FitResult.conflevel = ShownConfidenceLevel(FitResult.Chisq, FitResult.dof);
}
