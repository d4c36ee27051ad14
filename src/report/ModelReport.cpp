// The batch output of a fit of the user's own model: the parameters by
// name with their errors, the covariance and the correlation, how the fit
// ended, the comparison of the data with the model, the chi-square. The
// JSON has the members of every fit where they mean the same (file, npts,
// family, letter, formula, parameters, covariance, chisq, dof, chisq_per_dof,
// confidence_level, chisq_upper_tail, points, warnings, messages) and the
// model's own (correlation, linear, fixed, at_bound, iterations, ending,
// start_found, start_scan_points).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Selection.h"
#include "report/BatchReport.h"
#include "report/Report.h"

namespace {

using Json = nlohmann::ordered_json;

double PerDof(double chisq, int dof) {
  return dof >= 1 ? static_cast<double>(static_cast<long double>(chisq) / dof) : std::nan("");
}
double Residual(const BatchPoint& p) { return static_cast<double>(static_cast<long double>(p.y) - p.ycalc); }
double ResidualPerErr(const BatchPoint& p) {
  return static_cast<double>(static_cast<long double>(Residual(p)) / p.err);
}

// A real, or null with the reason said once in messages.
Json Real(double v, const std::string& where, std::vector<std::string>& messages, const std::string& why = "") {
  if (std::isfinite(v)) return v;
  std::string m = where + " is null: " + (why.empty() ? "not a finite number" : why);
  for (const std::string& s : messages)
    if (s == m) return nullptr;
  messages.push_back(m);
  return nullptr;
}

// A parameter held at a bound has no error: the minimum lies beyond the bound
bool HeldAtBound(const BatchFit& fit, const std::string& name) {
  return std::find(fit.at_bound.begin(), fit.at_bound.end(), name) != fit.at_bound.end();
}

// A fixed parameter has none either: it is not fitted.
bool Fixed(const BatchFit& fit, const std::string& name) {
  return std::find(fit.fixed.begin(), fit.fixed.end(), name) != fit.fixed.end();
}

std::string Names(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// A value that is not a number is left empty (standard error says why).
std::string Col(double v, size_t width = 24) {
  std::string s = std::isfinite(v) ? ShortestReal(v) : "";
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}
std::string ColText(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string HowItWasFound(const BatchFit& fit) {
  return fit.start_found ? " from a start found by a scan of " + std::to_string(fit.scanned) + " points"
                         : " from the starts given";
}

}  // namespace

std::string FormatModelText(const BatchFit& fit) {
  std::string out;
  int excluded = 0;  // points --xrange or --exclude left out
  for (const BatchPoint& p : fit.points) excluded += p.excluded != 0;
  out += "Data file: " + PrintableText(fit.file) + "  (" + std::to_string(fit.npts) + " points" +
         (excluded > 0 ? " fitted, " + std::to_string(excluded) + " not fitted (x)" : "") + ")\n";
  out += "Function: Model  y = " + PrintableText(fit.formula) + "\n";
  out += "Fit: Levenberg-Marquardt with exact derivatives, the linear parameters solved at every step;\n";
  out += "     " + fit.ending + " after " + std::to_string(fit.iterations) +
         (fit.iterations == 1 ? " iteration" : " iterations") + HowItWasFound(fit) + "\n";
  if (!fit.linear.empty()) out += "Solved linearly: " + Names(fit.linear) + "\n";
  if (!fit.fixed.empty()) out += "Fixed: " + Names(fit.fixed) + "\n";
  if (!fit.at_bound.empty()) out += "Held at a bound: " + Names(fit.at_bound) + " (no error for it)\n";
  out += "\nParameters:\n";
  size_t width = 4;
  for (const BatchTerm& t : fit.parameters) width = std::max(width, t.name.size());
  for (const BatchTerm& t : fit.parameters)
    out += "  " + t.name + std::string(width - t.name.size(), ' ') + " = " + Col(t.value) +
           (HeldAtBound(fit, t.name) ? std::string("   (at its bound: no error)\n")
            : Fixed(fit, t.name)     ? std::string("   (fixed: no error)\n")
                                     : "   +/- " + Col(t.error) + "  (" + ShortestReal(t.percent) + " % )\n");
  if (fit.error_scale > 0)
    out += "(errors scaled by sqrt(chisq/dof) = " + ShortestReal(fit.error_scale) + ", --scale-errors)\n";
  for (const auto& [title, m] : {std::pair<const char*, const std::vector<std::vector<double>>&>{"Covariance", fit.covariance},
                                 {"Correlation", fit.correlation}}) {
    out += std::string("\n") + title + " (" + Names([&] {
             std::vector<std::string> n;
             for (const BatchTerm& t : fit.parameters) n.push_back(t.name);
             return n;
           }()) + "):\n";
    for (const auto& row : m) {
      for (double v : row) out += Col(v, 25);
      out += "\n";
    }
  }
  out += "\n   " + PrintableText(fit.file) + ": COMPARISON OF DATA WITH CALCULATED VALUES" +
         (excluded > 0 ? "  (x = not fitted: residual not in chisq)\n" : "\n");
  if (fit.points_note.empty())
    out += ColText("x", 24) + ColText("ydata", 25) + ColText("err", 25) + ColText("ycalc", 25) +
           ColText("residual", 25) + ColText("residual/err", 25) + "\n";
  else  // --points=none, or beyond the table's limit: said where the table would be
    out += "   " + fit.points_note + "\n";
  for (const BatchPoint& p : fit.points)
    out += Col(p.x) + Col(p.y, 25) + Col(p.err, 25) + Col(p.ycalc, 25) + Col(Residual(p), 25) +
           Col(ResidualPerErr(p), 25) + (p.excluded ? " x " + ExcludedWhy(p.excluded) : "") + "\n";
  out += "\nChisq = " + ShortestReal(fit.chisq) + " for " + std::to_string(fit.dof) +
         " degrees of freedom.     Confidence level = " + ShortestReal(fit.conflevel) + "\n";
  out += "Chisq per degree of freedom = " + ShortestReal(PerDof(fit.chisq, fit.dof)) +
         "     exact chi-square upper tail = " + ShortestReal(fit.upper_tail) + "\n";
  for (const std::string& w : fit.warnings) out += "Warning: " + w + "\n";
  return out;
}

std::string FormatModelJson(const BatchFit& fit, std::vector<std::string>* nulls) {
  std::vector<std::string> messages;
  Json j;
  j["file"] = fit.file;
  j["npts"] = fit.npts;
  j["points_left_out"] = fit.left_out;
  j["points_left_out_at_least"] = fit.left_out_at_least;
  j["family"] = fit.family;
  j["letter"] = std::string(1, fit.letter);
  j["formula"] = fit.formula;
  j["nterms"] = fit.nterms;
  j["log_linear"] = false;
  j["solver"] = fit.solver;
  if (fit.error_scale > 0) j["error_scale"] = fit.error_scale;  // --scale-errors
  Json params = Json::array();
  for (size_t i = 0; i < fit.parameters.size(); ++i) {
    const BatchTerm& t = fit.parameters[i];
    const std::string at = "parameters[" + std::to_string(i) + "]";
    // held at a bound or fixed: no error, and at_bound, fixed and the warnings say why
    const bool held = HeldAtBound(fit, t.name) || Fixed(fit, t.name);
    params.push_back({{"name", t.name},
                      {"value", Real(t.value, at + ".value", messages)},
                      {"error", held ? Json(nullptr) : Real(t.error, at + ".error", messages)},
                      {"percent_error", held ? Json(nullptr)
                                             : Real(t.percent, at + ".percent_error", messages,
                                                    t.value == 0 && t.error == 0 ? "the value and its error are both 0" : "")}});
  }
  j["parameters"] = params;
  for (const auto& [key, m] : {std::pair<const char*, const std::vector<std::vector<double>>&>{"covariance", fit.covariance},
                               {"correlation", fit.correlation}}) {
    Json rows = Json::array();
    for (size_t r = 0; r < m.size(); ++r) {
      Json row = Json::array();
      for (size_t c = 0; c < m[r].size(); ++c)
        row.push_back(Real(m[r][c], std::string(key), messages,
                           "a parameter fixed or held at a bound has no correlation"));
      rows.push_back(row);
    }
    j[key] = rows;
  }
  j["linear"] = fit.linear;
  j["fixed"] = fit.fixed;
  j["at_bound"] = fit.at_bound;
  j["iterations"] = fit.iterations;
  j["ending"] = fit.ending;
  j["start_found"] = fit.start_found;
  j["start_scan_points"] = fit.scanned;
  const std::string no_dof = fit.dof < 1 ? "there are no degrees of freedom" : "";
  j["chisq"] = Real(fit.chisq, "chisq", messages);
  j["dof"] = fit.dof;
  j["chisq_per_dof"] = Real(PerDof(fit.chisq, fit.dof), "chisq_per_dof", messages, no_dof);
  j["confidence_level"] = Real(fit.conflevel, "confidence_level", messages, no_dof);
  j["chisq_upper_tail"] = Real(fit.upper_tail, "chisq_upper_tail", messages, no_dof);
  Json points = Json::array();
  for (size_t i = 0; i < fit.points.size(); ++i) {
    const BatchPoint& p = fit.points[i];
    const std::string at = "points[" + std::to_string(i) + "]";
    points.push_back({{"x", p.x},
                      {"y", p.y},
                      {"err", p.err},
                      {"ycalc", Real(p.ycalc, at + ".ycalc", messages)},
                      {"residual", Real(Residual(p), at + ".residual", messages)},
                      {"residual_per_err", Real(ResidualPerErr(p), at + ".residual_per_err", messages)},
                      {"fudged", false}});
  }
  // --xrange, --exclude: each point says whether it is fitted, and the
  // excluded ones are listed with why and their residuals, not counted
  Json excluded = Json::array();
  for (size_t i = 0; i < fit.points.size(); ++i) {
    const BatchPoint& p = fit.points[i];
    if (!p.excluded) continue;
    const std::string at = "excluded[" + std::to_string(excluded.size()) + "]";
    excluded.push_back({{"x", p.x},
                        {"y", p.y},
                        {"why", ExcludedWhy(p.excluded)},
                        {"residual", Real(Residual(p), at + ".residual", messages)},
                        {"residual_per_err", Real(ResidualPerErr(p), at + ".residual_per_err", messages)}});
  }
  if (!excluded.empty())
    for (size_t i = 0; i < fit.points.size(); ++i) points[i]["excluded"] = fit.points[i].excluded != 0;
  if (fit.points_note.empty()) {
    j["points"] = points;
  } else {  // the point table left out: null, and why
    j["points"] = nullptr;
    messages.push_back("points is null: " + fit.points_note);
  }
  if (!excluded.empty()) {
    j["points_excluded"] = excluded.size();
    j["excluded"] = excluded;
  }
  j["warnings"] = fit.warnings;
  j["messages"] = messages;
  if (nulls) *nulls = messages;
  return j.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}
