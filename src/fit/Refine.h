#pragma once
// Refinement of the two log-linear families by weighted least squares in
// y units. The log-linear fit minimises the chi-square of ln y with the
// relative errors err/y; the refinement starts from its parameters and
// minimises the chi-square of the model itself,
//   chisq = sum_k (y_k - f(x_k))^2 / err_k^2,
// by Levenberg-Marquardt, optionally with a constant background b added to
// the model. The errors are the square roots of the covariance at the
// minimum, the inverse of J^T W J.

#include <cstdint>
#include <string>
#include <vector>

#include "data/Data.h"

#include "fit/Fit.h"

inline constexpr int kMaxRefineParams = 4;      // a0, a1, a2 and the background
inline constexpr int kRefineIterationCap = 200;  // trial steps before giving up

// How a refinement ended.
enum class RefineStatus : uint8_t {
  Converged,     // at a minimum of the chi-square in y units
  IterationCap,  // no minimum within the cap on trial steps
  Stalled,       // no step lowers the chi-square, yet the minimum is not reached
  WidthZero,     // the Gaussian narrowed onto fewer points than it has parameters
  Unbounded,     // the Gaussian's width or centre grew without bound (no peak)
  NotANumber,    // the model, the chi-square or an error is not a finite number
  Singular,      // the curvature matrix at the end has no inverse
  NoStart,       // no start (not finite, too few points, no peak above the background)
};

// The points and the model a refinement fits. The arrays hold npts values
// from index 0. The Exponential y = a0 exp(x'/a1) takes the mapped argument
// x' = (x - xmin)/len + xequivmin; the Gaussian y = a0 exp(-(x - a1)^2/(2 a2^2))
// takes x itself.
struct RefineProblem {
  ::Species Species = ::Species::Gaussian;  // Exponential or Gaussian
  bool background = false;  // y = b + the family's model, b fitted too
  int npts = 0;             // number of points
  const double* x = nullptr;    // abscissas
  const double* y = nullptr;    // ordinates, in y units
  const double* err = nullptr;  // standard errors of y
  double xmin = 0;          // the Exponential's mapping of x
  double len = 1;
  double xequivmin = 0;
  int iteration_cap = kRefineIterationCap;  // trial steps before giving up
};

// What a refinement found. p holds the family's parameters a0, a1 (and a2
// for the Gaussian), then b with a background; the Gaussian's width a2 is
// never negative.
struct RefineOutcome {
  RefineStatus status = RefineStatus::NoStart;
  int nparams = 0;                                     // 2 or 3, one more with a background
  double p[kMaxRefineParams] = {};                     // the parameters
  double dp[kMaxRefineParams] = {};                    // their standard errors
  double covariance[kMaxRefineParams][kMaxRefineParams] = {};  // at the minimum
  double chisq = 0;                                    // chi-square in y units at p
  int iterations = 0;                                  // trial steps taken
};

// The number of parameters of the problem's model.
int RefineParamCount(const RefineProblem& problem);
// The model in y units at the raw abscissa x.
double RefinedValue(const RefineProblem& problem, const double p[], double x);
// Minimises the chi-square in y units from the parameters in start (as in
// RefineOutcome::p). On any status but Converged, p holds the start again.
RefineOutcome RefineFit(const RefineProblem& problem, const double start[]);
// The start of a fit with a background: b is the smallest y, or 0 when that
// is below 0, and the family is fitted log-linearly to ln(y - b), with the
// error err/(y - b), over the points with y above b. False (NoStart) when
// fewer points than the family's terms lie above b, or ln(y - b) has no peak.
// start_err, when given, gets the errors of the start as the results screen
// forms those of a log-linear fit, and 0 for b (which is not fitted there).
bool BackgroundStart(const RefineProblem& problem, double start[], double start_err[] = nullptr);
// A short sentence on a status, for the console and the batch output.
const char* RefineStatusText(RefineStatus status);

// ---- the refinement of the fit in the shared records ----

// The last fit's refinement. FitSetup.refine and FitSetup.background say
// whether one is made; this record says what came of it. Written by
// RefineLogLinearFit, FitWithBackground and ForgetRefinement (the driver
// and the batch fit call them); ModelValue, FinishFit and the labels read it.
struct RefinementRecord {
  bool shown = false;       // the last fit's model is RefinedValue of p: the curve, ycalc and the results show it
  bool tried = false;       // a refinement was made for the last fit
  RefineProblem problem;    // the points in y units and the model, as refined
  RefineOutcome outcome;    // what came of it; p is the log-linear start when it did not converge
  double start_err[kMaxRefineParams] = {};  // errors of the log-linear start of a fit with a background
  // The points of the problem in y units, index 0..npts-1 (scratch).
  std::vector<double> x, y, err;
};

extern RefinementRecord Refinement;
// The record back to its state at start-up.
void ResetRefinement();

// The refinement is made for this fit: --refine and the Exponential or the Gaussian.
bool RefinementChosen();
// A fit with a background: --refine --background and the Exponential or the
// Gaussian. It never takes the log form; its model has one term more.
bool BackgroundFitChosen();
// The formula of a family with the background term, for FormulaText.
const char* BackgroundFormulaText(Species species);
// A new solve: the curve is the solved one again.
void ForgetRefinement();
// Refines the log-linear fit just solved and put through ComputeChisq (the
// data set in log form). Converged: Refinement.shown, and ModelValue is
// the refined model (ln y while in log form). Otherwise the log-linear fit
// stays as it is. Writes a progress line; the caller says a failure.
void RefineLogLinearFit();
// The fit with a background, on the data set in linear form: the
// log-linear start (BackgroundStart), then the refinement; ModelValue is
// the refined model, or the start's when the refinement did not converge.
// Ends with ComputeChisq. False (nothing to show) when there is no start.
bool FitWithBackground();
// The family's name as the plot and the record show it: "refined" after a
// converged refinement.
std::string FitSpeciesLabel();
// What the results screen and the record say of a refinement: "refined",
// "log-linear" when one was made and did not converge, "" when none was made.
const char* RefinementMark();
// What is said of a refinement that did not converge, in two lines: the
// reason ("Refinement failed: ...") and what is shown instead ("The
// log-linear fit is kept.", or, for a fit with a background that has no
// start and so nothing to show, why: "Too few points above the
// background, or no peak there").
std::string RefinementFailedReason();
std::string RefinementFailedOutcome();
