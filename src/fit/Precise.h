#pragma once
// The least-squares solve of the batch fit's full-precision outputs: the
// coefficients, their covariance and chi-square correct to the last digit
// or two of a double, whichever solve the automatic choice took for the
// five-digit screens. Pure numerics.

#include <vector>

#include "fit/Fit.h"

// One weighted problem: basis(k, j) gives phi_j at point k as a value and a
// correction (a sum of two long doubles: the polynomial families' values
// to about 1e-38), y and err the point's ordinate and error.
struct PreciseProblem {
  int npts = 0;
  int nterms = 0;
  std::vector<long double> basis_hi, basis_lo;  // npts x nterms, row by row
  std::vector<double> y, err;
};

struct PreciseResult {
  bool solved = false;  // false: rank-deficient, or a value that is not finite
  double a[kMaxTerms] = {};
  double covariance[kMaxTerms][kMaxTerms] = {};
  double da[kMaxTerms] = {};  // sqrt of the covariance's diagonal, formed before it is rounded
  double chisq = 0;
  std::vector<double> ycalc;  // the model at each point, from the accurate residuals
  int steps = 0;              // refinement steps taken
};

// The column-scaled normal matrix summed exactly (fixed point in integers)
// and the right side in twice long double, once over the points; the
// factor R from the Cholesky factorization of that matrix; refinement of
// the coefficients on the normal equations as formed and of the inverse by
// Newton's correction, each with (R^T R)^-1; chi-square from residuals
// summed in twice long double (the seminormal step taken again while it
// would still lower chi-square). A workspace a thread: no allocation a fit
// once the thread has seen the size.
PreciseResult SolvePrecisely(const PreciseProblem& p);

struct Points;
struct Basis;
// The problem of the points with the basis.
PreciseProblem PreciseProblemOf(const Points& points, const Basis& basis);
// The accurate solve in double-double (fit/PreciseQuick.cpp): true, with
// out holding the values the exact solve would give (the same bits), where
// its error bounds show them to be those; false, with out cleared,
// elsewhere. machine: Generic for the error-free products by Dekker's
// split, Fused by a fused multiply-add (where the processor has one), Best
// the quicker that this processor has; the values are the same.
enum class QuickMachine { Best, Generic, Fused };
bool SolvePreciselyQuick(const Points& points, const Basis& basis, PreciseResult& out,
                         QuickMachine machine = QuickMachine::Best);
// The accurate solve of the points with the basis: the quick one where it
// applies, the exact one elsewhere.
PreciseResult SolvePreciselyFor(const Points& points, const Basis& basis);
// The problem of the fit set up in FitSetup, DataSet and the basis table
// (the polynomial families' values formed again in twice long double's precision).
PreciseProblem CurrentPreciseProblem();
