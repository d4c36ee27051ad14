#pragma once
// The fit road: one fit as a value. The points, the request and a
// workspace go in; the coefficients, their covariance, the family's
// parameters, chi-square, the checks and the status come out; progress
// lines go to a sink. Nothing on this road reads or writes a shared record
// (the data set, the plot scale, FitSetup, FitResult, the global
// FitWorkspace) or the console: two workspaces can fit on two threads at
// once. The session's operations (SolveFit, ComputeChisq, FinishFit...)
// are thin uses of the stages below on the shared records; the batch fit,
// the term scan and the many-files driver call Fit itself.
//
// Every sum runs in the order the session's operations always used, each
// step evaluated in long double and each held value rounded to a double,
// so the road and the session give the same numbers bit for bit.
//
// Room for what comes later: a user model would be another basis in
// FitRequest; an x range or excluded points are a choice of the points,
// made before the road (the caller passes the points in use), so that no
// stage below needs to know of them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/Refine.h"

// The points of a fit, index 0..count-1, in any number. variance is err
// squared as the reader formed it (a point edited on the plot may carry
// another; the solve refuses one that is not a positive number).
struct Points {
  std::span<const double> x, y, err, variance;
  size_t count() const { return x.size(); }
};

// Where progress lines go: the session connects its console, the batch fit nothing.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Line(const std::string& text) = 0;
};
// Writes a line to a sink when there is one.
inline void Say(ProgressSink* sink, const std::string& text) {
  if (sink) sink->Line(text);
}

// The basis of a linear fit: the family, the mapping of x onto its
// argument x' = (x - xmin)/len + xequivmin, and the highest term.
struct Basis {
  ::Species Species = ::Species::Powerseries;
  double xmin = 0;       // the plot's lower x limit, where the mapping starts
  double len = 1;        // x units per unit of x'
  double xequivmin = 0;  // x' at xmin
  int last = 1;          // the highest term, nterms - 1, 0..11
};

double MapX(const Basis& basis, double x);
// phi_0..phi_upto at x, as PrecalculateBasis stores them (upto <= 11).
void FillBasisRow(const Basis& basis, double x, int upto, double* row);
// sum a[i] row[i] over i = 0..last, in increasing index: ModelAt at the
// x whose basis row (FillBasisRow up to last or beyond) this is.
double ModelFromRow(const double* a, const double* row, int last);
// phi_j at x alone, as BasisValue gives it.
double BasisValueAt(const Basis& basis, double x, int j);
// The three recurrences, each filling t[0..n] (n clamped to 0..11; the
// Chebyshev and Legendre tables always get 0..2).
void ChebyshevTable(double x, int n, double* t);
void LegendreTable(double x, int n, double* t);
void BesselTable(double x, int n, double* t);
// sum a[i] phi_i(x'), i = 0..last, in increasing index.
double ModelAt(const Basis& basis, const double* a, double x);
// sum_k (y_k - ycalc_k)^2 / variance_k over the points in order: the one
// place chi-square is summed. With err given, a variance that underflowed
// (errors of 1e-301) is formed again from err in long double.
double ChisqOf(std::span<const double> y, std::span<const double> variance, std::span<const double> ycalc,
               std::span<const double> err = {});
// The error in percent of a value with error da: 100 da / |a + 0.0001 da|.
double PercentError(double a, double da);

// What a solve leaves: the fields of FitResult that SolveFit writes. A
// failed solve leaves a and inverse as they were before it.
struct SolveState {
  double a[kMaxTerms] = {};
  double inverse[kMaxTerms][kMaxTerms] = {};  // covariance of the coefficients
  bool failed = false;           // no fit: singular, or a result refused
  uint8_t solve = SolverClassic;  // the solve that gave a and inverse
  // The orthogonal solve's errors from its scaled covariance: used where a
  // diagonal element of inverse fell below the doubles' normal range.
  double scaled_da[kMaxTerms] = {};
  double condition = 0;          // of the normal matrix scaled to unit diagonal
  double residual = 0;           // componentwise relative residual of the normal equations
  double errorbound = 0;         // estimated relative error of the coefficients
  std::string refusal;           // why the solve gave no fit (a result that is not a number)
  std::string warning;           // the ill-condition warning, or the remedy for a rank lost to rounding
};

// Rows of basis values, index 1..count (slot 0 unused), as PrecalculateBasis
// fills them; a solve without them computes each value where it needs it.
using BasisTableRows = std::vector<BasisRow>;
// The rows of the points (index 1..x.size()) for terms 0..basis.last,
// each equal to FillBasisRow's at its x (the other entries left as they
// were). The power series and the two polynomial recurrences are formed
// point beside point, term by term, with the operations of a row, so that
// the chains of separate points run side by side.
void FillBasisTable(const Basis& basis, std::span<const double> x, BasisTableRows& rows);
// ModelFromRow at every point of a table (rows 1..out.size()), into out.
void ModelFromTable(const double* a, const BasisTableRows& rows, int last, std::span<double> out);

// The weighted least-squares solve of SolveFit: the normal equations, and
// the orthogonal solve where they cannot be trusted (or where solver asks
// for it). Writes the normal matrices of the workspace as SolveFit always did.
void SolveCoefficients(const Points& points, const Basis& basis, uint8_t solver, const BasisTableRows* table,
                       FitWorkspaceRecord& ws, SolveState& state, ProgressSink* sink);
// Gauss-Jordan on the diagonal pivots of ws.NormalMatrix (0..last): false
// (failed set, inverse untouched) when a pivot is not above the limit.
bool EliminateNormal(FitWorkspaceRecord& ws, int last, double inverse[kMaxTerms][kMaxTerms], bool& failed);
// Householder QR of the weighted problem (fit/Accurate.cpp): on Solved,
// a, inverse, condition, errorbound and solve are written.
QRStatus SolveQR(const Points& points, const Basis& basis, const BasisTableRows* table, FitWorkspaceRecord& ws,
                 SolveState& state);
std::string RankWarningFor(const Points& points, const Basis& basis, FitWorkspaceRecord& ws);
std::string ConditionWarningFor(double errorbound, double condition);
// Why a solved fit is refused, or empty: a coefficient, an error or
// chi-square that is not a finite number, a Gaussian without a peak, an
// Exponential without a length.
std::string RefusalOf(Species species, int last, const double* a, const double inverse[kMaxTerms][kMaxTerms],
                      double chisq);

// The one place of the log-linear families' parameters. From the ln y
// polynomial c (with errors dc, or the Gaussian's covariance cov) to the
// family's parameters p and errors dp by first-order propagation
// (fit/GaussianErrors.h); x0 is added to the Gaussian's centre. The
// finish of a fit rounds each intermediate (ln of the height, the centre
// and the width in x') to a double, as the results always showed them;
// the starts of the refinement keep them in long double.
void ExponentialFromPolynomial(const long double* c, const long double* dc, double* p, double* dp);
void GaussianFromPolynomial(const long double* c, const long double cov[3][3], long double x0,
                            bool round_intermediates, double* p, double* dp);
// The start of the refinement from the ln y polynomial c of a solve (values only).
void LogLinearStart(Species species, const double* c, double xmin, double* start);
// The standard error of a coefficient from its variance: NaN for a negative one.
double CoefficientError(double variance);
// A value of ln y back in y units.
double BackToY(double ln_y);
// The finish of a solved fit in place: a (the coefficients as solved) and
// the covariance give da (an orthogonal solve's error that underflowed in
// the covariance from scaled_da), the family's parameters (the
// coefficients kept in lna) and the percent errors relerr.
void FinishParameters(Species species, int last, double xmin, const double inverse[kMaxTerms][kMaxTerms],
                      uint8_t solve, const double* scaled_da, double* a, double* da, double* relerr, double* lna);

// The log form of the points into the workspace (log_y, log_err,
// log_variance): ln y, err/y and its square. A y of 0 or below keeps its
// error and gets a variance that is not a number, so the solve refuses the
// fit. Also back_err: the error the linear form restores, err/y*y rounded
// twice, which the session's data set holds after a log-linear fit and its
// chi-square in y units weighs with. Gives the points in log form (x as given).
Points ToLogPoints(const Points& points, FitWorkspaceRecord& ws);
// Once the log form is solved: the squares of back_err, in place of the
// log form's variances (whose room they take), for the chi-square in y units.
std::span<const double> ToYUnitVariances(FitWorkspaceRecord& ws);

// ---- the stages of a fit, which the session's terms step, the term scan
// and Fit all run ----

// The solve, its chi-square and its checks (what SolveFit, ComputeChisq and
// CheckFit make in a session): true with the coefficients in state, the
// model at each point in ycalc (count() values) and chisq; false for a
// singular or refused solve (a refusal is said and kept in state.refusal;
// ycalc and chisq are written once the solve gave coefficients).
bool SolveAndCheck(const Points& points, const Basis& basis, uint8_t solver, const BasisTableRows* table,
                   FitWorkspaceRecord& ws, SolveState& state, std::span<double> ycalc, double& chisq,
                   ProgressSink* sink);
// The refinement in y units of a log-linear solve's coefficients coef (the
// Exponential's or the Gaussian's, problem.Species): true when it converged.
bool RefineLogLinear(const RefineProblem& problem, const double* coef, double xmin, RefineOutcome& outcome,
                     ProgressSink* sink);
// The fit with a background: its log-linear start (start_err its errors)
// and the refinement; false, with outcome NoStart, when there is no start.
bool RefineWithBackground(const RefineProblem& problem, double* start_err, RefineOutcome& outcome,
                          ProgressSink* sink);

// ---- one fit, whole ----

enum class FitStatus : uint8_t {
  Fitted,    // a fit to show
  Failed,    // no fit: singular, refused, or a fit with a background without a start
};

struct FitRequest {
  ::Species Species = ::Species::Powerseries;
  int nterms = 2;            // terms of the shown formula (a background included)
  double xmin = 0;           // the plot's x limits, which the mapping starts from
  double xmax = 1;
  double len = 1;            // the mapping: x' = (x - xmin)/len + xequivmin
  double xequivmin = 0;
  double xequivmax = 1;      // argument value at xmax (families with x equivalents)
  double cycles = 1;         // periods over the x range (trigonometric families)
  uint8_t solver = SolverAuto;
  bool refine = false;       // --refine: the Exponential and the Gaussian refined in y units
  bool background = false;   // --background: with a constant background term
  // The batch fit's full-precision outputs: a linear family's coefficients,
  // covariance and chi-square from the accurate solve (fit/Precise.h),
  // whatever solve the automatic choice keeps for the five-digit screens,
  // for fits of at most kPreciseMaxPoints points (it holds every basis
  // value in twice extended precision, 32 bytes each).
  bool precise = false;
};
inline constexpr size_t kPreciseMaxPoints = 10000;

// The mapping the range dialogue leaves with its defaults, or with the
// equivalents or cycles given (has_* false: the default); sets len.
void SetDefaultMapping(FitRequest& request, bool has_xequiv, double xequivmin, double xequivmax, bool has_cycles,
                       double cycles);
// len from the x range and the equivalents or cycles: the one place of the mapping.
double MappingLength(Species species, double xmin, double xmax, double xequivmin, double xequivmax, double cycles);
bool LogFitOf(const FitRequest& request);         // fitted on ln y
bool RefinementOf(const FitRequest& request);     // refined in y units after the log-linear fit
bool BackgroundOf(const FitRequest& request);     // with a background, in y units throughout

struct FitOutcome {
  FitStatus status = FitStatus::Failed;
  std::string refusal;     // why a solve was refused; empty after a singular one
  std::string warning;     // the ill-condition warning (or, for a singular solve, the remedy)
  int nterms = 0;
  int dof = 0;             // points less terms
  bool logfit = false;     // solved on ln y
  // The coefficients as solved (of the ln y polynomial for a log-linear
  // fit), their covariance, errors and percent errors.
  double coef[kMaxTerms] = {};
  double cov[kMaxTerms][kMaxTerms] = {};
  double coef_err[kMaxTerms] = {};
  double coef_percent[kMaxTerms] = {};
  double scaled_da[kMaxTerms] = {};   // the orthogonal solve's errors from its scaled covariance
  // What the results show: the coefficients, or the family's parameters
  // (refined ones after a refinement), with errors and percent errors.
  double a[kMaxTerms] = {};
  double da[kMaxTerms] = {};
  double relerr[kMaxTerms] = {};
  uint8_t solve = SolverClassic;
  double condition = 0, residual = 0, errorbound = 0;
  double chisq = 0;        // in y units
  double conflevel = 0;    // as the results screen computes it
  double upper_tail = 0;   // the exact chi-square upper tail
  std::vector<double> ycalc;     // the model at each point, in y units
  std::vector<double> back_err;  // a log-linear fit: each error as the linear form restores it
  // The refinement (--refine): whether one was made, whether its model is shown.
  bool refine_tried = false, refine_shown = false;
  RefineOutcome refinement;
  bool background = false;
  double start_err[kMaxRefineParams] = {};  // errors of the log-linear start of a fit with a background
};

// The whole fit as the terms step makes it: the solve (on ln y for the
// log-linear families), chi-square and the checks, the refinement asked
// for, and the finish. Progress lines as the session shows them.
FitOutcome Fit(const Points& points, const FitRequest& request, FitWorkspaceRecord& ws, ProgressSink* sink);

// One solve of a linear family with the request's mapping, for the term
// scan: the state and chi-square (NaN when the solve gave no coefficients)
// of nterms terms, the checks of SolveAndCheck made.
void SolveTerms(const Points& points, const FitRequest& request, int nterms, FitWorkspaceRecord& ws,
                SolveState& state, double& chisq, ProgressSink* sink);
