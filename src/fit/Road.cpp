// One fit as a value: the terms step's sequence on the road's own stages,
// with every array in the workspace and the outcome, and the mapping the
// range dialogue would leave.

#include <algorithm>
#include <cmath>

#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Precise.h"
#include "fit/Refine.h"
#include "fit/Scan.h"

namespace {

// The most points whose scratch a workspace keeps between fits.
constexpr size_t kKeptWorkspacePoints = 1 << 16;

Basis BasisOf(const FitRequest& r, int nterms) {
  Basis b;
  b.Species = r.Species;
  b.xmin = r.xmin;
  b.len = r.len;
  b.xequivmin = r.xequivmin;
  b.last = std::clamp(nterms - 1, 0, kMaxTerms - 1);
  return b;
}

// The refinement's problem: the points in y units and the model as set up.
RefineProblem ProblemOf(const Points& p, std::span<const double> err, const FitRequest& r) {
  RefineProblem pr;
  pr.Species = r.Species;
  pr.background = BackgroundOf(r);
  pr.npts = static_cast<int>(p.count());
  pr.x = p.x.data();
  pr.y = p.y.data();
  pr.err = err.data();
  pr.xmin = r.xmin;
  pr.len = r.len;
  pr.xequivmin = r.xequivmin;
  return pr;
}

// The refined (or, with a background, the started) model's finish:
// parameters and errors, ycalc and chi-square in y units, percent errors.
void FinishRefined(const Points& p, std::span<const double> err, std::span<const double> variance,
                   const RefineProblem& pr, FitOutcome& out) {
  const bool converged = out.refinement.status == RefineStatus::Converged;
  for (int i = 0; i < out.refinement.nparams && i < kMaxTerms; ++i) {
    out.a[i] = out.refinement.p[i];
    out.da[i] = converged ? out.refinement.dp[i] : out.start_err[i];
  }
  for (size_t k = 0; k < p.count(); ++k) out.ycalc[k] = RefinedValue(pr, out.refinement.p, p.x[k]);
  out.chisq = ChisqOf(p.y, variance, out.ycalc, err);
  for (int i = 0; i < out.nterms; ++i) out.relerr[i] = PercentError(out.a[i], out.da[i]);
}

// The basis rows of the points (index 1..count(), as the solve takes a
// table), filled once for the solve, its coefficient step and ycalc,
// which would each evaluate the basis again: the same values, as every
// family's row extends by the operations of its single values. None
// beyond the points whose scratch a workspace keeps.
const BasisTableRows* BasisRowsOf(const Points& pts, const Basis& basis, FitWorkspaceRecord& ws) {
  if (pts.count() > kKeptWorkspacePoints) return nullptr;
  ws.fit_rows.resize(pts.count() + 1);
  FillBasisTable(basis, pts.x, ws.fit_rows);
  return &ws.fit_rows;
}

// The model at every point: from the basis rows when there is a table.
void ModelAtPoints(const Points& pts, const Basis& basis, const BasisTableRows* table, const double* a,
                   std::span<double> ycalc) {
  if (table) {
    ModelFromTable(a, *table, basis.last, ycalc.first(pts.count()));
    return;
  }
  for (size_t k = 0; k < pts.count(); ++k) ycalc[k] = ModelAt(basis, a, pts.x[k]);
}

// The accurate solve in place of the one kept (the batch fit's
// full-precision outputs): the coefficients, their covariance and errors,
// ycalc from the coefficients as the curve gives it, and chi-square from
// the accurate residuals. Nothing changes when it finds no solution.
void UsePreciseSolve(const Points& pts, const Basis& basis, const BasisTableRows* table, double* a,
                     double cov[kMaxTerms][kMaxTerms], double* scaled_da, std::vector<double>& ycalc,
                     double& chisq) {
  if (pts.count() > kPreciseMaxPoints) return;
  const PreciseResult p = SolvePreciselyFor(pts, basis);
  if (!p.solved) return;
  const int n = basis.last + 1;
  for (int i = 0; i < n; ++i) {
    a[i] = p.a[i];
    scaled_da[i] = p.da[i];
    for (int j = 0; j < n; ++j) cov[i][j] = p.covariance[i][j];
  }
  ycalc.resize(pts.count());
  ModelAtPoints(pts, basis, table, a, ycalc);
  chisq = p.chisq;
}

void TakeSolve(const SolveState& st, FitOutcome& out) {
  std::copy(st.a, st.a + kMaxTerms, out.coef);
  for (int i = 0; i < kMaxTerms; ++i) std::copy(st.inverse[i], st.inverse[i] + kMaxTerms, out.cov[i]);
  out.solve = st.solve;
  std::copy(st.scaled_da, st.scaled_da + kMaxTerms, out.scaled_da);
  out.condition = st.condition;
  out.residual = st.residual;
  out.errorbound = st.errorbound;
  out.refusal = st.refusal;
  out.warning = st.warning;
}

}  // namespace

bool LogFitOf(const FitRequest& r) { return TraitsOf(r.Species).log_linear && !BackgroundOf(r); }
bool RefinementOf(const FitRequest& r) { return r.refine && TraitsOf(r.Species).log_linear; }
bool BackgroundOf(const FitRequest& r) { return r.refine && r.background && TraitsOf(r.Species).log_linear; }

double MappingLength(Species species, double xmin, double xmax, double xequivmin, double xequivmax, double cycles) {
  const long double range = static_cast<long double>(xmax) - xmin;
  switch (TraitsOf(species).mapping) {
    case MappingKind::Cycles:
      return static_cast<double>(range / (kTwoPi * cycles));
    case MappingKind::Shift:
      return 1;
    default:
      return static_cast<double>(range / (static_cast<long double>(xequivmax) - xequivmin));
  }
}

void SetDefaultMapping(FitRequest& r, bool has_xequiv, double xequivmin, double xequivmax, bool has_cycles,
                       double cycles) {
  switch (TraitsOf(r.Species).mapping) {
    case MappingKind::Equivalents:
      r.xequivmin = has_xequiv ? xequivmin : r.xmin;
      r.xequivmax = has_xequiv ? xequivmax : r.xmax;
      break;
    case MappingKind::BesselEquivalents:
      r.xequivmin = has_xequiv ? xequivmin : 0;
      r.xequivmax = has_xequiv ? xequivmax : 1;
      break;
    case MappingKind::Cycles:
      r.xequivmin = 0;
      r.cycles = has_cycles ? cycles : 1;
      break;
    case MappingKind::Shift:
      r.xequivmin = 0;
      break;
  }
  r.len = MappingLength(r.Species, r.xmin, r.xmax, r.xequivmin, r.xequivmax, r.cycles);
}

bool SolveAndCheck(const Points& pts, const Basis& basis, uint8_t solver, const BasisTableRows* table,
                   FitWorkspaceRecord& ws, SolveState& st, std::span<double> ycalc, double& chisq,
                   ProgressSink* sink) {
  SolveCoefficients(pts, basis, solver, table, ws, st, sink);
  if (st.failed) return false;
  ModelAtPoints(pts, basis, table, st.a, ycalc);
  chisq = ChisqOf(pts.y, pts.variance, ycalc);
  const std::string reason = RefusalOf(basis.Species, basis.last, st.a, st.inverse, chisq);
  if (reason.empty()) return true;
  st.refusal = reason;
  st.failed = true;
  Say(sink, "FIT REFUSED: " + reason);
  return false;
}

bool RefineLogLinear(const RefineProblem& problem, const double* coef, double xmin, RefineOutcome& outcome,
                     ProgressSink* sink) {
  Say(sink, "Refining in y units");
  double start[kMaxRefineParams] = {};
  LogLinearStart(problem.Species, coef, xmin, start);
  outcome = RefineFit(problem, start);
  return outcome.status == RefineStatus::Converged;
}

bool RefineWithBackground(const RefineProblem& problem, double* start_err, RefineOutcome& outcome,
                          ProgressSink* sink) {
  Say(sink, "Refining in y units");
  double start[kMaxRefineParams] = {};
  if (!BackgroundStart(problem, start, start_err)) {
    outcome = RefineOutcome{};
    outcome.status = RefineStatus::NoStart;
    return false;
  }
  outcome = RefineFit(problem, start);
  return true;
}

void SolveTerms(const Points& points, const FitRequest& request, int nterms, FitWorkspaceRecord& ws,
                SolveState& st, double& chisq, ProgressSink* sink) {
  const Basis basis = BasisOf(request, nterms);
  const Points pts = LogFitOf(request) ? ToLogPoints(points, ws) : points;
  st = SolveState{};
  chisq = std::nan("");
  ws.column.resize(pts.count());
  const BasisTableRows* table = BasisRowsOf(pts, basis, ws);
  if (!SolveAndCheck(pts, basis, request.solver, table, ws, st, ws.column, chisq, sink)) return;
  if (request.precise && !LogFitOf(request))
    UsePreciseSolve(pts, basis, table, st.a, st.inverse, st.scaled_da, ws.column, chisq);
}

FitOutcome Fit(const Points& points, const FitRequest& request, FitWorkspaceRecord& ws, ProgressSink* sink) {
  FitOutcome out;
  const size_t n = points.count();
  out.nterms = std::clamp(request.nterms, 1, kMaxTerms);
  out.dof = static_cast<int>(n) - out.nterms;
  out.logfit = LogFitOf(request);
  out.background = BackgroundOf(request);
  out.ycalc.assign(n, 0);

  if (out.background) {
    // In y units throughout, from the log-linear start (no normal equations:
    // nothing to warn of); without a start nothing to show.
    const RefineProblem pr = ProblemOf(points, points.err, request);
    out.refine_tried = true;
    if (!RefineWithBackground(pr, out.start_err, out.refinement, sink)) return out;
    out.refine_shown = true;  // the refined fit, or the log-linear start it kept
    FinishRefined(points, points.err, points.variance, pr, out);
  } else {
    const Basis basis = BasisOf(request, out.nterms);
    const Points pts = out.logfit ? ToLogPoints(points, ws) : points;
    SolveState st;
    double solved_chisq = 0;
    const BasisTableRows* table = BasisRowsOf(pts, basis, ws);
    const bool solved = SolveAndCheck(pts, basis, request.solver, table, ws, st, out.ycalc, solved_chisq, sink);
    TakeSolve(st, out);
    if (!solved) return out;
    if (request.precise && !out.logfit)
      UsePreciseSolve(pts, basis, table, out.coef, out.cov, out.scaled_da, out.ycalc, solved_chisq);
    for (int i = 0; i < out.nterms; ++i) {
      out.coef_err[i] = CoefficientError(out.cov[i][i]);
      out.coef_percent[i] = PercentError(out.coef[i], out.coef_err[i]);
    }
    // The y-unit errors: as given, or as the linear form restores them.
    const std::span<const double> err = out.logfit ? std::span<const double>(ws.back_err) : points.err;
    const std::span<const double> variance = out.logfit ? ToYUnitVariances(ws) : points.variance;
    const RefineProblem pr = ProblemOf(points, err, request);
    if (RefinementOf(request)) {
      out.refine_tried = true;
      out.refine_shown = RefineLogLinear(pr, out.coef, request.xmin, out.refinement, sink);
    }
    if (out.refine_shown) {
      FinishRefined(points, err, variance, pr, out);
    } else {
      std::copy(out.coef, out.coef + kMaxTerms, out.a);
      double lna[kMaxTerms];
      FinishParameters(request.Species, out.nterms - 1, request.xmin, out.cov, out.solve, out.scaled_da, out.a, out.da,
                       out.relerr, lna);
      if (out.logfit) {
        for (double& v : out.ycalc) v = BackToY(v);
        out.chisq = ChisqOf(points.y, variance, out.ycalc);
      } else {
        out.chisq = solved_chisq;
      }
    }
  }
  if (out.logfit) out.back_err = std::move(ws.back_err);  // the workspace makes it again for the next fit
  // The per-point columns of a large fit are given back: a workspace that
  // goes on to small fits keeps no more than they need.
  if (n > kKeptWorkspacePoints) ws.column = ws.column_before = ws.weighted_y = std::vector<double>();
  out.status = FitStatus::Fitted;
  out.conflevel = ShownConfidenceLevel(out.chisq, out.dof);
  out.upper_tail = ChisqUpperTail(out.chisq, out.dof);
  return out;
}
