// A result as the batch fit's JSON: the result back into the batch
// output's record and written by its one formatter, so a fit called from
// the library and `chifit --fit=... --format=json` write the same text.

#include <chifit/chifit.h>
#include <cmath>

#include "fit/Fit.h"
#include "report/BatchReport.h"

namespace chifit {
namespace {

std::vector<BatchTerm> Terms(const std::vector<Parameter>& params) {
  std::vector<BatchTerm> out;
  for (const Parameter& p : params) out.push_back({p.name, p.value, p.error, p.percent});
  return out;
}

std::vector<std::vector<double>> Square(const std::vector<double>& m) {
  const auto n = static_cast<size_t>(std::lround(std::sqrt(static_cast<double>(m.size()))));
  std::vector<std::vector<double>> rows;
  for (size_t i = 0; i < n && n * n == m.size(); ++i) rows.emplace_back(m.begin() + i * n, m.begin() + (i + 1) * n);
  return rows;
}

BatchFit Record(const Result& r, std::string_view file) {
  BatchFit f;
  f.file = std::string(file);
  f.npts = static_cast<int>(r.points.size());
  f.family = r.family_name;
  f.letter = r.letter;
  f.formula = r.formula;
  f.nterms = r.terms;
  f.logfit = r.log_linear;
  f.gaussian = r.family == Family::Gaussian;
  f.xmin = r.xmin;
  f.xmax = r.xmax;
  f.len = r.len;
  f.xequivmin = r.xequivmin;
  f.has_xequivmax = r.has_xequivmax;
  f.xequivmax = r.xequivmax;
  f.has_cycles = r.has_cycles;
  f.cycles = r.cycles;
  f.solver = r.solver;
  f.condition = r.condition;
  f.error_bound = r.error_bound;
  f.coefficients = Terms(r.coefficients);
  f.covariance = Square(r.covariance);
  f.no_covariance = r.no_covariance;
  f.parameters = Terms(r.parameters);
  f.refinement = r.refinement;
  f.refinement_failure = r.refinement_failure;
  f.refinement_steps = r.refinement_steps;
  f.background = r.background;
  f.parameter_covariance = Square(r.parameter_covariance);
  f.chisq = r.chisq;
  f.dof = r.dof;
  f.conflevel = r.confidence_level;
  f.upper_tail = r.chisq_upper_tail;
  for (const FittedPoint& p : r.points) f.points.push_back({p.x, p.y, p.err, p.ycalc, false});
  f.warnings = r.warnings;
  return f;
}

TermScanRow Row(const ScanRow& s) {
  TermScanRow t;
  t.nterms = s.terms;
  t.failed = s.failed;
  t.refusal = s.refusal;
  t.solve = s.solver == "qr" ? SolverQR : SolverClassic;
  t.condition = s.condition;
  t.warning = s.warning;
  t.chisq = s.chisq;
  t.dof = s.dof;
  t.conflevel = s.confidence_level;
  t.upper_tail = s.chisq_upper_tail;
  t.has_f = s.has_f;
  t.f_terms_added = s.f_terms_added;
  t.f = s.f;
  t.f_p = s.f_p;
  return t;
}

}  // namespace

std::string ToJson(const Result& r, std::string_view file) {
  if (r.status != Status::Ok) return "";
  return FormatBatchJson(Record(r, file), nullptr);
}

std::string ToJson(const ScanResult& s, std::string_view file) {
  if (s.status != Status::Ok) return "";
  BatchScan scan;
  scan.first = s.first;
  scan.last = s.last;
  for (const ScanRow& row : s.rows) scan.rows.push_back(Row(row));
  scan.suggested = s.suggested;
  scan.reached_cl = s.reached_cl;
  return FormatBatchJson(Record(s.fit, file), &scan);
}

}  // namespace chifit
