// The batch fit of the user's own model (--fit=model --model=FORMULA): the
// data step as for every family, then the model's fit (fit/ModelFit.h) on
// the points loaded, the curve and the chi-square through the shared
// records (fit/UserModel.h), and the batch fit's record for the output
// formats, the parameters by name.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/Scan.h"
#include "fit/UserModel.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Batch.h"
#include "session/BatchDraw.h"
#include "session/BatchNotes.h"
#include "session/Session.h"

namespace {

bool Refuse(std::string& why, const std::string& text) {
  why = text;
  return false;
}

bool ParseReal(std::string_view s, double& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

std::string ParamList(const Formula& f) {
  std::string s;
  for (const std::string& n : f.names) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "none" : s;
}

// Each item NAME=VALUE of a comma-separated list, handed to take with the
// parameter's number; false with the reason for a malformed item or a name
// that is not a parameter.
template <typename Take>
bool EachItem(const std::string& option, const std::string& list, const Formula& f, std::string& why, Take take) {
  if (list.empty()) return Refuse(why, option + " needs NAME=VALUE items");
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return Refuse(why, option + ": '" + item + "' is not NAME=VALUE");
    const std::string name = item.substr(0, eq);
    const int i = FormulaParam(f, name);
    if (i < 0) return Refuse(why, option + ": the formula has no parameter '" + name + "' (its parameters: " + ParamList(f) + ")");
    if (!take(i, name, item.substr(eq + 1))) return false;
    at = end + 1;
  }
  return true;
}

std::vector<std::vector<double>> Square(const std::vector<double>& m, int n) {
  std::vector<std::vector<double>> rows(n);
  for (int i = 0; i < n; ++i) rows[i].assign(m.begin() + i * n, m.begin() + (i + 1) * n);
  return rows;
}

}  // namespace

bool ParseModelOptions(const BatchOptionText& t, BatchRequest& r, std::string& why) {
  if (t.fit.find(':') != std::string::npos) return Refuse(why, "--fit=model takes no number of terms: the formula has its parameters");
  if (!t.model_given) return Refuse(why, "--fit=model needs --model=FORMULA");
  if (t.xequiv_given || t.cycles_given) return Refuse(why, "--xequiv and --cycles have no place in a fit of your own model");
  FormulaError error;
  const std::optional<Formula> f = ParseFormula(t.model, &error);
  if (!f) return Refuse(why, FormulaErrorText(t.model, error));
  r.model = true;
  r.model_text = t.model;
  r.model_settings.assign(f->names.size(), ModelParamSetting{});
  std::vector<ModelParamSetting>& s = r.model_settings;
  std::vector<uint8_t> started(f->names.size(), 0);
  auto value = [&](const std::string& option, const std::string& name, const std::string& text, double& v) {
    if (ParseReal(text, v)) return true;
    return Refuse(why, option + ": " + name + " wants a number, not '" + text + "'");
  };
  if (t.start_given && !EachItem("--start", t.start, *f, why, [&](int i, const std::string& name, const std::string& text) {
        s[i].has_start = true;
        started[i] = 1;
        return value("--start", name, text, s[i].start);
      }))
    return false;
  if (t.fix_given && !EachItem("--fix", t.fix, *f, why, [&](int i, const std::string& name, const std::string& text) {
        if (started[i]) return Refuse(why, "--fix: " + name + " has a start too: a parameter is fitted or fixed");
        s[i].fixed = s[i].has_start = true;
        return value("--fix", name, text, s[i].start);
      }))
    return false;
  if (t.bounds_given && !EachItem("--bounds", t.bounds, *f, why, [&](int i, const std::string& name, const std::string& text) {
        const size_t dots = text.find("..");
        if (dots == std::string::npos) return Refuse(why, "--bounds: " + name + " wants LO..HI (either may be empty), not '" + text + "'");
        if (s[i].fixed) return Refuse(why, "--bounds: " + name + " is fixed");
        const std::string lo = text.substr(0, dots), hi = text.substr(dots + 2);
        if (!lo.empty() && !value("--bounds", name, lo, s[i].lo)) return false;
        if (!hi.empty() && !value("--bounds", name, hi, s[i].hi)) return false;
        if (!(s[i].lo < s[i].hi)) return Refuse(why, "--bounds: " + name + "'s lower bound is not below its upper");
        return true;
      }))
    return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].has_start && !(s[i].start >= s[i].lo && s[i].start <= s[i].hi))
      return Refuse(why, "--start: " + f->names[i] + "'s start lies outside its bounds");
  return true;
}

int FitModelBatchData(const BatchRequest& r, const BatchData& all, BatchOutcome& o) {
  o = BatchOutcome{};
  // The points in use alone (--xrange, --exclude leave the others out).
  BatchData d = all;
  if (!all.excluded.empty()) {
    d.x.clear(), d.y.clear(), d.err.clear(), d.variance.clear(), d.excluded.clear();
    for (size_t k = 0; k < all.x.size(); ++k)
      if (!(k < all.excluded.size() && all.excluded[k]))
        d.x.push_back(all.x[k]), d.y.push_back(all.y[k]), d.err.push_back(all.err[k]), d.variance.push_back(all.variance[k]);
  }
  const int n = static_cast<int>(d.x.size());
  if (n < 1) {
    o.Say("Not enough valid points");
    return o.status = 4;
  }
  const std::optional<Formula> parsed = ParseFormula(r.model_text);
  if (!parsed) {
    o.Say("the formula does not parse");
    return o.status = 2;
  }
  const Formula& f = *parsed;
  ModelProblem pr;
  pr.formula = &f;
  pr.npts = n;
  pr.x = d.x.data(), pr.y = d.y.data(), pr.err = d.err.data();
  pr.params = r.model_settings;
  pr.params.resize(f.names.size());
  const ModelOutcome out = FitModel(pr);
  switch (out.status) {
    case ModelStatus::Converged: break;
    case ModelStatus::TooFewPoints:
      o.Say("too few points (" + std::to_string(n) + ") for the model's " + std::to_string(out.nfree) + " free parameters");
      return o.status = 4;
    case ModelStatus::Singular:
      o.Say(std::string("the fit of the model failed: ") + ModelStatusText(out.status) + ": the data cannot determine " +
            f.names[out.culprit] + " apart from the others (fix it with --fix, or take it out of the formula)");
      return o.status = 5;
    case ModelStatus::NotANumber:
      o.Say(std::string("the fit of the model failed: ") + ModelStatusText(out.status) +
            (out.bad_point >= 0 ? " (x = " + ShortestReal(d.x[out.bad_point]) + ")" : std::string()) +
            ": give starts (--start) or bounds (--bounds) where it is defined");
      return o.status = 5;
    default: {
      // With starts given already, asking for starts is no advice: other starts,
      // a parameter held or kept within bounds are what is left to try
      bool started = false;
      for (const ModelParamSetting& s : pr.params) started = started || s.has_start;
      o.Say(std::string("the fit of the model failed: ") + ModelStatusText(out.status) + " (after " +
            std::to_string(out.iterations) + (out.iterations == 1 ? " iteration)" : " iterations)") +
            ": no minimum is shown; " +
            (started ? "try other starts with --start, hold a parameter with --fix or keep one within --bounds"
                     : "give starts with --start"));
      return o.status = 5;
    }
  }

  BatchFit& b = o.fit;
  b.model = true;
  b.file = d.file;
  b.npts = n;
  b.left_out = static_cast<long long>(d.left_out);
  b.left_out_at_least = d.left_out_at_least;
  b.family = "Model";
  b.letter = 'U';
  b.formula = f.text;
  b.nterms = out.nparams;
  b.xmin = *std::min_element(d.x.begin(), d.x.end());
  b.xmax = *std::max_element(d.x.begin(), d.x.end());
  b.solver = "Levenberg-Marquardt with exact derivatives and the linear parameters solved by Householder QR";
  b.condition = b.error_bound = std::nan("");
  const int np = out.nparams;
  for (int i = 0; i < np; ++i) {
    // A parameter fixed or held at a bound has no error (the fit leaves it
    // 0): not a number, which every output writes as its "no value".
    const bool no_error = out.fixed[i] || out.at_bound[i];
    const double error = no_error ? std::nan("") : out.dp[i];
    b.parameters.push_back({f.names[i], out.p[i], error, no_error ? std::nan("") : PercentError(out.p[i], error)});
    if (out.linear[i]) b.linear.push_back(f.names[i]);
    if (out.fixed[i]) b.fixed.push_back(f.names[i]);
    if (out.at_bound[i]) b.at_bound.push_back(f.names[i]);
  }
  b.covariance = Square(out.covariance, np);
  b.correlation = b.covariance;
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j) {
      const double dd = std::sqrt(out.covariance[i * np + i] * out.covariance[j * np + j]);
      b.correlation[i][j] = dd > 0 ? out.covariance[i * np + j] / dd : std::nan("");
    }
  b.iterations = out.iterations;
  b.ending = ModelStatusText(out.status);
  if (!b.at_bound.empty()) b.ending += ", with a bound held";
  b.start_found = out.start_found;
  b.scanned = out.scanned;
  for (const std::string& name : b.at_bound)
    b.warnings.push_back(name + " is held at a bound: the minimum lies beyond it, and its error is not known");
  // ycalc and the chi-square of the points, summed as every fit's are.
  std::vector<double> ycalc(n);
  for (int k = 0; k < n; ++k) ycalc[k] = ModelFormulaValue(f, out.p, d.x[k]);
  b.chisq = ChisqOf(d.y, d.variance, ycalc);
  b.dof = out.dof;
  b.conflevel = ShownConfidenceLevel(b.chisq, static_cast<int16_t>(b.dof));
  b.upper_tail = ChisqUpperTail(b.chisq, b.dof);
  // Every point listed; those --xrange or --exclude left out marked, their
  // ycalc from the same model (a fitted point's the same number as above).
  for (size_t k = 0; k < all.x.size(); ++k) {
    BatchPoint p{all.x[k], all.y[k], all.err[k], ModelFormulaValue(f, out.p, all.x[k]), false};
    p.excluded = k < all.excluded.size() ? all.excluded[k] : 0;
    b.points.push_back(p);
  }
  AddBatchNotes(r, FitOutcome{}, 0, b);  // --scale-errors, and the note on a confidence level at an end

  // The figure, from the fit as a value: every point, the ones left out hollow.
  if (!r.figure.file.empty()) {
    std::vector<FigurePoint> points;
    for (size_t k = 0; k < all.x.size(); ++k)
      points.push_back({all.x[k], all.y[k], all.err[k], k < all.excluded.size() && all.excluded[k] != 0});
    // The curve over the plot's x range of every point, as a session draws it.
    const PlotLimits limits = LimitsOf(all.x.data(), all.y.data(), all.x.size());
    Figure figure = FigureOfModel(r.figure, std::move(points), d.x_name, d.y_name, f, out, limits.xmin,
                                  limits.xmax, b.chisq, b.conflevel);
    ScaleBand(figure, b.error_scale);
    std::string why;
    if (!RenderFigure(figure, r.figure.format, o.figure, why)) {
      o.messages.push_back({false, "cannot draw the figure " + r.figure.file + ": " + why});
      return o.status = 2;
    }
    if (const std::string note = LogAxisNote(figure); !note.empty()) o.Say(note);
  }
  // The plot, and the fit left in the session's records, from the one graphics screen.
  if (r.plot_file.empty() && !r.leave_in_records) return o.status = 0;
  std::lock_guard<std::mutex> lock(GraphicsScreenLock);
  ResetFitResult();
  PutBatchPoints(all);  // every point, the ones left out marked (drawn dark grey)
  UserModel = UserModelRecord{};
  UserModel.formula = f;
  UserModel.p = out.p;
  UserModel.outcome = out;
  UserModel.shown = true;
  FitSetup.logfit = false;
  FitSetup.SpeciesName = "User model";
  FitSetup.nterms = out.nfree;
  FitResult.dof = static_cast<int16_t>(out.dof);
  // The chi-square of the points in use, as the session computes it.
  PointsInUseFirst();
  SeeFittedPointsOnly();
  ComputeChisq();
  ExcludedPointsModel();
  PointsInXOrder();
  FitResult.conflevel = b.conflevel;
  if (!DrawPlotFile(r, o)) return o.status = 2;
  return o.status = 0;
}
