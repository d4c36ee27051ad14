// The library's fit and term scan: the points checked, taken as the data
// file reader leaves them (in increasing x, equal x in the order given),
// and fitted by the batch fit's own road (FitBatchData, on the fit road of
// fit/Engine.h) on a workspace of the call's own, whose record becomes the
// Result. Nothing shared is read or written, so calls on separate requests
// run on any number of threads at once, and a result equals that of
// `chifit --fit` on a file of the same points bit for bit.

#include <algorithm>
#include <chifit/chifit.h>
#include <cmath>
#include <limits>
#include <numeric>

#include "data/Data.h"
#include "data/Selection.h"
#include "fit/Fit.h"
#include "lib/Library.h"
#include "report/BatchReport.h"
#include "session/Batch.h"
#include "session/Session.h"

namespace chifit {
namespace {

constexpr const char* kStatusNames[] = {"ok", "usage", "bad_data", "too_few_data", "fit_failed", "unsupported"};

bool Fail(Status status, const std::string& why, Status& out_status, std::string& out_reason) {
  out_status = status;
  out_reason = why;
  return false;
}

// The points are refused unless every x, y and err is a finite number,
// every err is above 0 (a point without an error has no weight to give)
// and the three have one length.
bool CheckPoints(const Points& p, Status& status, std::string& reason) {
  if (p.x.size() != p.y.size() || p.x.size() != p.err.size())
    return Fail(Status::BadData,
                "x, y and err differ in length (" + std::to_string(p.x.size()) + ", " + std::to_string(p.y.size()) +
                    " and " + std::to_string(p.err.size()) + " values)",
                status, reason);
  const struct {
    const char* name;
    std::span<const double> values;
  } columns[] = {{"x", p.x}, {"y", p.y}, {"err", p.err}};
  for (const auto& c : columns)
    for (size_t i = 0; i < c.values.size(); ++i)
      if (!std::isfinite(c.values[i]))
        return Fail(Status::BadData,
                    std::string(c.name) + "[" + std::to_string(i) + "] is " + ShortestReal(c.values[i]) +
                        ": every value must be a finite number",
                    status, reason);
  for (size_t i = 0; i < p.err.size(); ++i)
    if (!(p.err[i] > 0))
      return Fail(Status::BadData,
                  "err[" + std::to_string(i) + "] is " + ShortestReal(p.err[i]) + ": every error must be above 0",
                  status, reason);
  return true;
}

// The options read as the batch fit reads them: the same checks and the
// same reasons, said without the dashes of the command line.
bool ParseOptions(const BatchOptionText& t, BatchRequest& br, Status& status, std::string& reason) {
  std::string why;
  if (ParseBatchOptions(t, br, why)) return true;
  if (why.rfind("--fit: ", 0) == 0) why = "terms: " + why.substr(7);
  // terms is one number here: the command line's ranges A..B are no advice
  const std::string ranges = " (a range A..B with A <= B)";
  if (why.size() > ranges.size() && why.compare(why.size() - ranges.size(), ranges.size(), ranges) == 0)
    why.erase(why.size() - ranges.size());
  if (why.rfind("--", 0) == 0) why.erase(0, 2);
  return Fail(Status::Usage, why, status, reason);
}

// NAME=VALUE,... as --start and --fix take them.
std::string NamedList(const std::vector<NamedValue>& values) {
  std::string text;
  for (const NamedValue& v : values) text += (text.empty() ? "" : ",") + v.name + "=" + ShortestReal(v.value);
  return text;
}

// The user's model as --fit=model --model --start --fix --bounds give it.
bool MakeModelRequest(const Request& q, bool scanning, BatchRequest& br, Status& status, std::string& reason) {
  if (scanning) return Fail(Status::Usage, "scan: a model has no terms to scan", status, reason);
  if (q.refine || q.background || q.xequiv || q.cycles || q.terms != 0)
    return Fail(Status::Usage,
                "model: refine, background, xequiv, cycles and terms are the catalog families' (a model has its "
                "parameters)",
                status, reason);
  BatchOptionText t;
  t.fit = "model";
  t.fit_given = true;
  t.model = q.model;
  t.model_given = true;
  if (!q.start.empty()) t.start = NamedList(q.start), t.start_given = true;
  if (!q.fix.empty()) t.fix = NamedList(q.fix), t.fix_given = true;
  for (const Bound& b : q.bounds) {
    t.bounds += (t.bounds.empty() ? "" : ",") + b.name + "=" + (b.lo > -HUGE_VAL ? ShortestReal(b.lo) : "") + ".." +
                (b.hi < HUGE_VAL ? ShortestReal(b.hi) : "");
    t.bounds_given = true;
  }
  return ParseOptions(t, br, status, reason);
}

// The request as the batch options would give it.
bool MakeBatchRequest(const Request& q, int first, int last, BatchRequest& br, Status& status,
                      std::string& reason) {
  if (!q.model.empty()) return MakeModelRequest(q, first != last, br, status, reason);
  const int row = static_cast<int>(q.family);
  if (row < 0 || row >= kFamilyCount) return Fail(Status::Usage, "family: no such family", status, reason);
  if (!q.start.empty() || !q.fix.empty() || !q.bounds.empty())
    return Fail(Status::Usage, "start, fix and bounds need a model", status, reason);
  if (q.background && !q.refine) return Fail(Status::Usage, "background needs refine", status, reason);
  const std::string name(FamilyName(q.family));
  const bool logfit = q.family == Family::Exponential || q.family == Family::Gaussian;
  if (first == 0 && !logfit)
    return Fail(Status::Usage, "terms: the " + name + " needs a number of terms, 2..12", status, reason);
  BatchOptionText t;
  t.fit = name;
  if (first != 0) {
    t.fit += ':';
    t.fit += std::to_string(first);
    if (last != first) {
      t.fit += "..";
      t.fit += std::to_string(last);
    }
  }
  t.fit_given = true;
  if (q.xequiv) {
    t.xequiv_given = true;
    t.xequiv = ShortestReal(q.xequiv->first) + "," + ShortestReal(q.xequiv->second);
  }
  if (q.cycles) {
    t.cycles_given = true;
    t.cycles = ShortestReal(*q.cycles);
  }
  return ParseOptions(t, br, status, reason);
}

// The points in increasing x (a stable sort, as the reader's) as the
// batch fit's data; order[k] is the place in the caller's arrays of the
// k-th point.
// The points the request leaves out, as the reader marks a file's: false
// with the reason for a range or a place that cannot be.
bool Selection(const Request& q, size_t n, PointSelection& s, Status& status, std::string& reason) {
  if (q.range) {
    const auto [lo, hi] = *q.range;
    if (std::isnan(lo) || std::isnan(hi) || lo > hi)
      return Fail(Status::Usage, "range: (" + ShortestReal(lo) + ", " + ShortestReal(hi) + ") is no interval (lo <= hi)",
                  status, reason);
    s.has_low = lo > -HUGE_VAL;
    s.low = lo;
    s.has_high = hi < HUGE_VAL;
    s.high = hi;
  }
  for (const size_t i : q.exclude) {
    if (i >= n)
      return Fail(Status::Usage,
                  "exclude: there is no point " + std::to_string(i) + " among " + std::to_string(n) +
                      " (the places count from 0)",
                  status, reason);
    s.numbers.emplace_back(static_cast<long long>(i) + 1, static_cast<long long>(i) + 1);
  }
  return true;
}

void TakePoints(const Points& p, BatchData& d, std::vector<uint32_t>& order) {
  const size_t n = p.x.size();
  order = StableOrderByX(p.x.data(), n);
  d.x.resize(n);
  d.y.resize(n);
  d.err.resize(n);
  d.variance.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = order[k];
    d.x[k] = p.x[i];
    d.y[k] = p.y[i];
    d.err[k] = p.err[i];
    d.variance[k] = static_cast<double>(static_cast<long double>(p.err[i]) * p.err[i]);
  }
}

std::vector<Parameter> Parameters(const std::vector<BatchTerm>& terms) {
  std::vector<Parameter> out;
  out.reserve(terms.size());
  for (const BatchTerm& t : terms) out.push_back({t.name, t.value, t.error, t.percent});
  return out;
}

std::vector<double> RowMajor(const std::vector<std::vector<double>>& m) {
  std::vector<double> out;
  out.reserve(m.size() * m.size());
  for (const auto& row : m) out.insert(out.end(), row.begin(), row.end());
  return out;
}

Status StatusOfExit(int exit_status) {
  return exit_status == 0 ? Status::Ok : exit_status == 4 ? Status::TooFewData : exit_status == 5 ? Status::FitFailed
                                                                                                  : Status::Usage;
}

// What the batch fit said of a failure, in one line.
std::string Reason(const BatchOutcome& o) {
  std::string reason;
  for (const BatchMessage& m : o.messages) reason += (reason.empty() ? "" : " ") + m.text;
  return reason;
}

void FillResult(const BatchFit& f, Family family, const std::vector<uint32_t>& order,
                const std::vector<uint8_t>& excluded, Result& r) {
  r.status = Status::Ok;
  r.family = f.model ? Family::Model : family;
  r.family_name = f.family;
  r.letter = f.letter;
  r.formula = f.formula;
  r.terms = f.nterms;
  r.log_linear = f.logfit;
  r.xmin = f.xmin;
  r.xmax = f.xmax;
  r.len = f.len;
  r.xequivmin = f.xequivmin;
  r.has_xequivmax = f.has_xequivmax;
  r.xequivmax = f.xequivmax;
  r.has_cycles = f.has_cycles;
  r.cycles = f.cycles;
  r.solver = f.solver;
  r.condition = f.condition;
  r.error_bound = f.error_bound;
  r.coefficients = Parameters(f.coefficients);
  r.covariance = RowMajor(f.covariance);
  r.no_covariance = f.no_covariance;
  r.parameters = Parameters(f.parameters);
  r.refinement = f.refinement;
  r.refinement_failure = f.refinement_failure;
  r.refinement_steps = f.refinement_steps;
  r.background = f.background;
  r.parameter_covariance = RowMajor(f.parameter_covariance);
  r.chisq = f.chisq;
  r.dof = f.dof;
  r.confidence_level = f.conflevel;
  r.chisq_upper_tail = f.upper_tail;
  r.warnings = f.warnings;
  r.correlation = RowMajor(f.correlation);
  r.iterations = f.iterations;
  r.ending = f.ending;
  r.linear = f.linear;
  r.fixed = f.fixed;
  r.at_bound = f.at_bound;
  r.points.clear();
  for (const BatchPoint& p : f.points) r.points.push_back({p.x, p.y, p.err, p.ycalc, p.excluded != 0});
  // The record lists every point in x order, or (the user's model) the
  // fitted ones alone: the others get their ycalc from the curve later.
  const size_t n = order.size();
  r.ycalc.assign(n, std::numeric_limits<double>::quiet_NaN());
  r.residuals.assign(n, std::numeric_limits<double>::quiet_NaN());
  r.excluded.assign(n, false);
  const bool every = f.points.size() == n;
  for (size_t k = 0, j = 0; k < n; ++k) {
    const bool out = k < excluded.size() && excluded[k];
    r.excluded[order[k]] = out;
    if (!every && out) continue;
    if (j >= f.points.size()) break;
    const BatchPoint& p = f.points[j++];
    r.ycalc[order[k]] = p.ycalc;
    r.residuals[order[k]] = static_cast<double>(static_cast<long double>(p.y) - p.ycalc);
  }
}

ScanRow MakeScanRow(const TermScanRow& t) {
  ScanRow s;
  s.terms = t.nterms;
  s.failed = t.failed;
  s.refusal = t.refusal;
  s.solver = t.solve == SolverQR ? "qr" : "classic";
  s.condition = t.condition;
  s.warning = t.warning;
  s.chisq = t.chisq;
  s.dof = t.dof;
  s.confidence_level = t.conflevel;
  s.chisq_upper_tail = t.upper_tail;
  s.has_f = t.has_f;
  s.f_terms_added = t.f_terms_added;
  s.f = t.f;
  s.f_p = t.f_p;
  return s;
}

// The fit (first == last) or the scan of the request, into the outcome;
// the points checked first unless the caller has (check false).
bool RunFit(const Points& points, const Request& q, int first, int last, bool check, BatchOutcome& o,
            std::vector<uint32_t>& order, std::vector<uint8_t>& excluded, Status& status, std::string& reason) {
  BatchRequest br;
  if ((check && !CheckPoints(points, status, reason)) || !MakeBatchRequest(q, first, last, br, status, reason))
    return false;
  br.solver = q.solver == Solver::Classic ? SolverClassic : q.solver == Solver::QR ? SolverQR : SolverAuto;
  br.precise = q.precise;
  br.scale_errors = q.scale_errors;
  br.refine = q.refine;
  br.background = q.background;
  PointSelection selection;
  if (!Selection(q, points.x.size(), selection, status, reason)) return false;
  BatchData d;
  TakePoints(points, d, order);
  if (selection.Any()) {
    // Marked in the order given (from 1, as a file's points), then taken in x order.
    std::vector<double> x(points.x.size() + 1, 0.0);
    std::copy(points.x.begin(), points.x.end(), x.begin() + 1);
    std::vector<uint8_t> excluded(x.size(), 0);
    MarkExcluded(selection, x.data(), static_cast<int>(points.x.size()), excluded.data());
    d.excluded.resize(points.x.size());
    for (size_t k = 0; k < order.size(); ++k) d.excluded[k] = excluded[order[k] + 1];
  }
  excluded = d.excluded;
  FitWorkspaceRecord ws;
  const int exit_status = FitBatchData(br, d, ws, o);
  if (exit_status != 0) return Fail(StatusOfExit(exit_status), Reason(o), status, reason);
  return true;
}

// What the road said, message by message.
void KeepMessages(const BatchOutcome& o, std::vector<std::string>* messages) {
  if (!messages) return;
  for (const BatchMessage& m : o.messages) messages->push_back(m.text);
}

}  // namespace

std::string_view FamilyName(Family family) {
  const int row = static_cast<int>(family);
  if (family == Family::Model) return "Model";
  return row >= 0 && row < kFamilyCount ? SpeciesNames[row] : "";
}

std::optional<Family> FamilyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (int row = 0; row < kFamilyCount; ++row) {
    const std::string_view family = SpeciesNames[row];
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    bool same = name.size() == family.size();
    for (size_t i = 0; same && i < name.size(); ++i) same = lower(name[i]) == lower(family[i]);
    if (same || (name.size() == 1 && lower(name[0]) == lower(family[0]))) return static_cast<Family>(row);
  }
  return std::nullopt;
}

std::string_view StatusName(Status status) {
  const auto i = static_cast<size_t>(status);
  return i < std::size(kStatusNames) ? kStatusNames[i] : "";
}

Result Fit(const Points& points, const Request& request) { return FitPoints(points, request, true, nullptr); }

ScanResult Scan(const Points& points, const Request& request, int first, int last) {
  return ScanPoints(points, request, first, last, true, nullptr);
}

Result FitPoints(const Points& points, const Request& request, bool check, std::vector<std::string>* messages) {
  Result r;
  BatchOutcome o;
  std::vector<uint32_t> order;
  std::vector<uint8_t> excluded;
  const bool fitted = RunFit(points, request, request.terms, request.terms, check, o, order, excluded, r.status, r.reason);
  KeepMessages(o, messages);
  if (!fitted) return r;
  FillResult(o.fit, request.family, order, excluded, r);
  auto detail = std::make_shared<ResultDetail>();
  detail->fit = std::move(o.fit);
  if (r.family == Family::Model) detail->formula = ParseFormula(request.model);
  r.detail = std::move(detail);
  // The user's model lists the fitted points alone: the others from its curve.
  for (size_t i = 0; i < r.ycalc.size(); ++i)
    if (std::isnan(r.ycalc[i]) && r.excluded[i]) {
      r.ycalc[i] = Predict(r, points.x[i]);
      r.residuals[i] = static_cast<double>(static_cast<long double>(points.y[i]) - r.ycalc[i]);
    }
  return r;
}

ScanResult ScanPoints(const Points& points, const Request& request, int first, int last, bool check,
                      std::vector<std::string>* messages) {
  ScanResult s;
  s.first = first;
  s.last = last;
  if (first < 2 || last > kMaxTerms || first >= last) {
    s.status = Status::Usage;
    s.reason = "scan: the numbers of terms must be 2 <= first < last <= 12";
    return s;
  }
  BatchOutcome o;
  std::vector<uint32_t> order;
  std::vector<uint8_t> excluded;
  const bool fitted = RunFit(points, request, first, last, check, o, order, excluded, s.status, s.reason);
  KeepMessages(o, messages);
  // A scan whose every fit failed still has its rows to show.
  for (const TermScanRow& t : o.scan.rows) s.rows.push_back(MakeScanRow(t));
  if (!fitted) return s;
  s.status = Status::Ok;
  s.suggested = o.scan.suggested;
  s.reached_cl = o.scan.reached_cl;
  FillResult(o.fit, request.family, order, excluded, s.fit);
  auto fit_detail = std::make_shared<ResultDetail>();
  fit_detail->fit = std::move(o.fit);
  s.fit.detail = std::move(fit_detail);
  auto scan_detail = std::make_shared<ResultDetail>();
  scan_detail->scan = std::move(o.scan);
  scan_detail->scanning = true;
  s.detail = std::move(scan_detail);
  return s;
}

}  // namespace chifit
