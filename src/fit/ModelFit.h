#pragma once
// The fit of the user's own model (fit/Formula.h) by weighted least
// squares: chisq = sum_k ((y_k - f(x_k; p)) / err_k)^2.
//
// Levenberg-Marquardt with exact derivatives (the formula on dual numbers)
// and variable projection: the parameters that enter the formula linearly
// are solved by an orthogonal (Householder) least-squares solve in long
// double at every trial point, so that the search runs in the others
// alone, on the Jacobian projected off the linear ones' columns. Where no
// start is given for a nonlinear parameter, one is found: a scan over a
// logarithmic grid of values of both signs (every pair on the grid for two
// parameters; for more, groups in turn, a term's own two parameters
// together, fit/ModelStart.cpp), the linear ones solved at each point, then
// the best few points refined, twin terms tried split, and the lowest
// minimum kept; twins and changes of sign are then reported in one order
// (fit/ModelTwins.cpp). The covariance is the inverse of J^T W J at the
// minimum, from the exact Jacobian. No globals: the problem and the outcome
// are values.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fit/Formula.h"

inline constexpr int kModelIterationCap = 1000;  // Jacobians before giving up

// What the user says of one parameter: a start, a fixed value, bounds.
struct ModelParamSetting {
  bool has_start = false;   // start is the search's start
  double start = 0;
  bool fixed = false;       // held at start, not fitted
  double lo = -std::numeric_limits<double>::infinity();  // bounds; a bounded parameter is searched,
  double hi = std::numeric_limits<double>::infinity();   // never solved linearly
};

struct ModelProblem {
  const Formula* formula = nullptr;
  int npts = 0;                     // points
  const double* x = nullptr;        // abscissas
  const double* y = nullptr;        // ordinates
  const double* err = nullptr;      // standard errors of y, all above 0
  std::vector<ModelParamSetting> params;  // by parameter number; missing ones have no setting
  int iteration_cap = kModelIterationCap;
};

// How a model fit ended.
enum class ModelStatus : uint8_t {
  Converged,     // at a minimum of the chi-square (with any bound that is active held)
  IterationCap,  // no minimum within the cap on iterations
  Stalled,       // no step lowers the chi-square, yet the minimum is not reached
  Singular,      // the Jacobian at the end (and, for a search from the starts given that stopped short,
                 // at its start too) has dependent columns: a parameter the data cannot determine
  NotANumber,    // the model or its derivatives are not finite at the start or the end
  NoStart,       // no point of the start scan gave a finite chi-square
  TooFewPoints,  // fewer points than free parameters
  BadSetting,    // a start outside its bounds, or a lower bound above the upper
};

struct ModelOutcome {
  ModelStatus status = ModelStatus::NoStart;
  int nparams = 0;                    // parameters of the formula
  int nfree = 0;                      // of them fitted (not fixed)
  std::vector<double> p;              // every parameter's value (fixed ones as given)
  std::vector<double> dp;             // standard errors (0 for fixed ones and ones at a bound)
  std::vector<double> covariance;     // nparams x nparams, row by row; 0 in rows of fixed parameters
  std::vector<uint8_t> linear;        // solved linearly
  std::vector<uint8_t> fixed;         // held fixed
  std::vector<uint8_t> at_bound;      // held at a bound at the end
  double chisq = 0;                   // at p
  int dof = 0;                        // npts - nfree
  int iterations = 0;                 // Jacobians evaluated in the search that gave p
  int scanned = 0;                    // points of the start scan (0 when every start was given)
  bool start_found = false;           // the search began from the start scan
  int culprit = -1;                   // Singular: the parameter found dependent on the others
  int bad_point = -1;                 // NotANumber: a point where the model is not finite
};

// Fits the problem. p holds the best point reached whatever the status; a
// status other than Converged is never a minimum.
ModelOutcome FitModel(const ModelProblem& problem);
// Twin terms (fit/ModelTwins.cpp): the classes of clusters of top-level
// terms (terms sharing a parameter are one cluster) that the formula is
// unchanged by exchanging, each cluster given by its parameters in order of
// first appearance (the same place in each renames alike).
std::vector<std::vector<std::vector<int>>> TwinTerms(const Formula& f);
// Each top-level term's parameters that appear in no other term, in order
// of first appearance.
std::vector<std::vector<int>> TermParams(const Formula& f);
// The changes of sign of one parameter, or of two together, found to leave
// the formula unchanged (evaluated at 16 points), in increasing order.
std::vector<std::vector<int>> SignFlips(const Formula& f);
// The fit's reported order: of the parameters the user gave no start, fixed
// value or bounds, the first of a change of sign at or above 0, and twins in
// increasing order of their searched parameters, then of their linear ones;
// errors, covariance and flags moved with the values.
void OrderTwins(const ModelProblem& problem, ModelOutcome& out);
// A short sentence on a status, for the console and the batch output.
const char* ModelStatusText(ModelStatus status);
// The model at x with the outcome's parameters.
double ModelFormulaValue(const Formula& f, const std::vector<double>& p, double x);
