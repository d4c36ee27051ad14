// The batch fit's notes beside its numbers (see BatchNotes.h), and the
// output of a fit in the format asked for.

#include "session/BatchNotes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "fit/Refine.h"
#include "fit/Scan.h"

namespace {

// Errors go by the factor itself, in place, while the terms' fitted values are left alone.
void Scale(std::vector<BatchTerm>& terms, double factor) {
  for (BatchTerm& t : terms) {
    t.error *= factor;
    t.percent *= factor;
  }
}

// A covariance is a product of two errors, so it takes the factor twice: with a factor of 2, an
// entry of 3 becomes 12.
void Scale(std::vector<std::vector<double>>& m, double factor) {
  for (auto& row : m)
    for (double& v : row) v *= factor * factor;
}

}  // namespace

// Gives a power of 2, so that multiplying only moves exponents and the errors' digits stay as they
// are. For a largest error of 1e-300, ilogb is -997, the factor is 2^997 and the scaled error is
// about 1.34. Empty input has nothing outside the range and returns 1 before ilogb could be asked
// about 0.
double ErrorScaleFactor(const std::vector<double>& err, const std::vector<double>& variance) {
  double largest = 0;
  bool outside = false;
  for (size_t k = 0; k < err.size(); ++k) {
    if (!(err[k] > 0) || !std::isfinite(err[k])) return 1;  // refused as it is
    largest = std::max(largest, err[k]);
    outside = outside || !(variance[k] >= DBL_MIN) || !std::isfinite(variance[k]);
  }
  if (!outside) return 1;
  // The largest error into 1..2: exact, and every square in range unless the
  // errors themselves span more than the doubles' range of squares.
  return std::ldexp(1.0, -std::ilogb(largest));
}

// The factor returned must reach UnscaleOutcome after the fit, or the outcome stays in scaled
// units. The variances are squared afresh from the scaled errors, as the old ones may have run to
// 0 or infinity.
double ScaleErrorsIntoRange(std::vector<double>& err, std::vector<double>& variance) {
  const double factor = ErrorScaleFactor(err, variance);
  if (factor == 1) return 1;
  for (size_t k = 0; k < err.size(); ++k) {
    err[k] *= factor;
    variance[k] = static_cast<double>(static_cast<long double>(err[k]) * err[k]);
  }
  return factor;
}

void UnscaleOutcome(double factor, FitOutcome& o) {
  if (factor == 1) return;
  // The square is taken in long double, since that of a large factor can pass the range of a
  // double where long double is wider.
  const long double f = factor, f2 = f * f;
  auto down = [f](double& v) { v = static_cast<double>(v / f); };
  auto down2 = [f2](double& v) { v = static_cast<double>(v / f2); };
  for (int i = 0; i < kMaxTerms; ++i) {
    down(o.coef_err[i]);
    down(o.scaled_da[i]);
    down(o.da[i]);
    // (not linear in the error: 100 da / |a + 0.0001 da|)
    o.coef_percent[i] = PercentError(o.coef[i], o.coef_err[i]);
    // Computed from da as already brought back above, so it must follow that step.
    o.relerr[i] = PercentError(o.a[i], o.da[i]);
    for (int j = 0; j < kMaxTerms; ++j) down2(o.cov[i][j]);
  }
  for (int i = 0; i < kMaxRefineParams; ++i) {
    down(o.refinement.dp[i]);
    down(o.start_err[i]);
    for (int j = 0; j < kMaxRefineParams; ++j) down2(o.refinement.covariance[i][j]);
  }
  // Chi-square goes the other way from the errors: each residual is divided by its error, so
  // errors made 4 times larger gave a sum 16 times too small, and f2 restores it.
  o.chisq = static_cast<double>(o.chisq * f2);
  o.refinement.chisq = static_cast<double>(o.refinement.chisq * f2);
  // Both probabilities are taken anew from the restored chi-square and so must come after it.
  o.conflevel = ShownConfidenceLevel(o.chisq, static_cast<int16_t>(o.dof));
  o.upper_tail = ChisqUpperTail(o.chisq, o.dof);
}

// The reasons are tried in order: a refusal already recorded by the solve, then too few distinct
// x, and the singular matrix for what remains.
std::string NoFitReason(const std::vector<double>& x, const FitRequest& request, int nterms, const SolveState& state) {
  if (!state.refusal.empty()) return state.refusal;
  Basis basis;
  basis.Species = request.Species;
  basis.xmin = request.xmin;
  basis.len = request.len;
  basis.xequivmin = request.xequivmin;
  // The index of the last term, counted from 0: 9 terms give 8.
  basis.last = nterms - 1;
  std::vector<double> xs;
  // Counted after the basis's own mapping, so x that differ as given but map to one value count
  // once.
  for (double v : x) xs.push_back(MapX(basis, v));
  // unique drops only equal neighbours, so the values must be sorted first.
  std::sort(xs.begin(), xs.end());
  const auto distinct = std::unique(xs.begin(), xs.end()) - xs.begin();
  if (distinct < nterms) return std::to_string(distinct) + " distinct x for " + std::to_string(nterms) + " terms";
  return "the normal matrix of " + std::to_string(nterms) + " terms is singular" +
         (state.warning.empty() ? "" : " (" + state.warning + ")");
}

double RefinedChisqOf(const Points& points, const FitRequest& request, FitWorkspaceRecord& ws) {
  // 0 also stands for nothing to compare, with refinement already asked for or no log fit;
  // AddBatchNotes gives no warning on it.
  if (request.refine || !LogFitOf(request)) return 0;
  FitRequest refined = request;
  refined.refine = true;
  const FitOutcome o = Fit(points, refined, ws, nullptr);
  return o.status == FitStatus::Fitted && o.refine_shown ? o.chisq : 0;
}

void AddBatchNotes(const BatchRequest& request, const FitOutcome& outcome, double refined_chisq, BatchFit& fit) {
  if (outcome.refine_tried && outcome.refinement.status != RefineStatus::Converged)
    fit.warnings.push_back(std::string("Refinement failed: ") + RefineStatusText(outcome.refinement.status) +
                           ". The log-linear fit is kept.");
  const bool has_dof = fit.dof > 0 && std::isfinite(fit.chisq);
  // A chi-square of 40 on 10 degrees of freedom gives 2: with --scale-errors the errors double and
  // the covariances grow fourfold. Without degrees of freedom there is no such ratio.
  const double scale = has_dof ? std::sqrt(fit.chisq / fit.dof) : std::nan("");
  if (request.scale_errors && has_dof) {
    fit.error_scale = scale;
    Scale(fit.coefficients, scale);
    Scale(fit.parameters, scale);
    Scale(fit.covariance, scale);
    Scale(fit.parameter_covariance, scale);
  } else if (has_dof && (fit.conflevel < 0.001 || fit.conflevel > 0.999)) {
    // Said only when the errors were not scaled. A level of exactly 0.001 or 0.999 is still let
    // by.
    fit.warnings.push_back("The confidence level is " +
                           std::string(fit.conflevel < 0.001 ? "below 0.001" : "above 0.999") +
                           ": the errors assume that the data's errors are right; --scale-errors scales them by "
                           "sqrt(chisq/dof) = " + ShortestReal(scale));
  }
  // Against a refined chi-square of 100, a fit at 120 is warned of and one at 105 is not.
  if (refined_chisq > 0 && fit.chisq > 1.1 * refined_chisq)
    fit.warnings.push_back("The log-linear fit's chi-square " + ShortestReal(fit.chisq) +
                           " is more than 10 % above the least chi-square in y units, " +
                           ShortestReal(refined_chisq) + ", that --refine reaches");
}

std::string FormatBatchOutput(const BatchRequest& r, const BatchOutcome& o, std::vector<BatchMessage>& notes) {
  const BatchFit& fit = o.fit;
  // The point table has no place for the ill-condition warning: it is said
  // on standard error instead.
  if (r.format == BatchFormat::Csv)
    for (const std::string& w : fit.warnings) notes.push_back({true, w});
  const BatchScan* s = o.scanning ? &o.scan : nullptr;
  // Text and CSV leave a value that is not a number empty; why, on standard error.
  if ((r.format != BatchFormat::Json && r.format != BatchFormat::JsonLines) || !r.coefficients_file.empty()) {
    std::vector<std::string> nulls;
    // Run only for the reasons it puts in nulls; the JSON text itself is dropped here.
    FormatBatchJson(fit, s, &nulls);
    for (std::string& m : nulls) {
      // 10 is the length of the phrase searched for, so the whole of it is replaced.
      const size_t at = m.find(" is null: ");
      if (at != std::string::npos) m.replace(at, 10, " is left empty: ");
      if (m.find("has no linear solve") != std::string::npos) continue;  // not written in text or CSV
      // rfind from position 0 can match only at the start, which makes it a test of the prefix.
      const bool coefficient = m.rfind("coefficients", 0) == 0 || m.rfind("parameters", 0) == 0;
      const bool table = m.rfind("points", 0) == 0 || m.rfind("scan", 0) == 0;  // what the CSV holds
      // Text output reports every message left, CSV those of its tables. A coefficients file adds
      // the coefficient and parameter ones, even beside JSON output.
      if (r.format == BatchFormat::Text || (r.format == BatchFormat::Csv && table) ||
          (!r.coefficients_file.empty() && coefficient))
        notes.push_back({true, m});
    }
  }
  switch (r.format) {
    case BatchFormat::Text: return FormatBatchText(fit, s);
    case BatchFormat::Json:
    case BatchFormat::JsonLines: return FormatBatchJson(fit, s);
    case BatchFormat::Csv: return FormatBatchCsv(fit, s);
  }
  return {};
}

// The limit itself still gets its table; one point more does not, unless all points are asked for.
bool PointTableWritten(const BatchRequest& r, size_t n) {
  using Points = BatchRequest::Points;
  return r.points == Points::All || (r.points == Points::Auto && n <= static_cast<size_t>(kBatchPointTableLimit));
}

void LeaveOutPoints(const BatchRequest& r, BatchFit& fit) {
  using Points = BatchRequest::Points;
  // Points counted but not made belong to the total, so 600 made and 500 not made are judged, and
  // reported, as 1100.
  const size_t n = fit.points.size() + fit.points_not_made;
  if (PointTableWritten(r, n)) return;
  fit.points_note = r.points == Points::None
                        ? "the point table is left out (--points=none)"
                        : "the point table of " + std::to_string(n) + " points is left out, as beyond " +
                              std::to_string(kBatchPointTableLimit) + " points (--points=all shows it)";
  fit.points.clear();
  // clear alone keeps the vector's capacity; this asks for the memory back.
  fit.points.shrink_to_fit();
}
