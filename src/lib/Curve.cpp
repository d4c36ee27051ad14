// A result's curve away from its points: the fitted model at any x and
// its standard error there. The model is evaluated by the functions of the
// fit road that gave the fit's own ycalc (ModelAt on the result's basis
// and mapping, BackToY, RefinedValue), so Predict at a fitted x is that
// point's ycalc exactly; nothing shared is read.
//
// The error band is the figure's (fit/Band.h): sigma_f(x)^2 = g^T C g with
// g the model's gradient in its coefficients (in its parameters for a
// refined fit or one with a background, in the formula's for the user's
// model), from the result's covariance.

#include <chifit/chifit.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit/Band.h"
#include "fit/Engine.h"
#include "fit/Formula.h"
#include "fit/ModelFit.h"
#include "fit/Refine.h"
#include "lib/Library.h"

namespace chifit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Species kSpecies[kFamilyCount] = {
    Species::Powerseries, Species::Sines,      Species::Cosines,  Species::Fourier,     Species::Oddsines,
    Species::Bessels,     Species::Tchebychev, Species::Legendre, Species::Exponential, Species::Gaussian,
};

// The curve is the refined model of its parameters (or, with a
// background, of its coefficients) rather than the family's basis sum.
bool Refined(const Result& r) { return r.background || r.refinement == "refined"; }
const std::vector<Parameter>& RefinedParams(const Result& r) { return r.background ? r.coefficients : r.parameters; }

RefineProblem Problem(const Result& r) {
  RefineProblem p;
  p.Species = kSpecies[static_cast<int>(r.family)];
  p.background = r.background;
  p.xmin = r.xmin;
  p.len = r.len;
  p.xequivmin = r.xequivmin;
  return p;
}

// The basis and mapping of the result's linear fit (of ln y when log-linear).
Basis BasisOf(const Result& r) {
  Basis b;
  b.Species = kSpecies[static_cast<int>(r.family)];
  b.xmin = r.xmin;
  b.len = r.len;
  b.xequivmin = r.xequivmin;
  b.last = static_cast<int>(std::min<size_t>(r.coefficients.size(), kMaxTerms)) - 1;
  return b;
}

double Value(const Result& r, double x) {
  if (Refined(r)) {
    double p[kMaxRefineParams] = {};
    const std::vector<Parameter>& params = RefinedParams(r);
    for (size_t i = 0; i < params.size() && i < static_cast<size_t>(kMaxRefineParams); ++i) p[i] = params[i].value;
    return RefinedValue(Problem(r), p, x);
  }
  double a[kMaxTerms] = {};
  for (size_t i = 0; i < r.coefficients.size() && i < static_cast<size_t>(kMaxTerms); ++i)
    a[i] = r.coefficients[i].value;
  const double v = ModelAt(BasisOf(r), a, x);
  return r.log_linear ? BackToY(v) : v;
}

// The user's model: its parameters by the formula's numbering, or empty
// when the result carries no formula.
std::vector<double> ModelParams(const Result& r) {
  std::vector<double> p;
  if (!r.detail || !r.detail->formula) return p;
  for (const Parameter& param : r.parameters) p.push_back(param.value);
  return p;
}

// The result as the fit road's request and outcome that its band reads:
// false when there is no covariance of the model's size to give one.
bool BandOf(const Result& r, FitRequest& q, FitOutcome& o) {
  q.Species = kSpecies[static_cast<int>(r.family)];
  q.xmin = r.xmin;
  q.len = r.len;
  q.xequivmin = r.xequivmin;
  if (Refined(r)) {
    const std::vector<Parameter>& params = RefinedParams(r);
    const std::vector<double>& c = r.background ? r.covariance : r.parameter_covariance;
    const size_t n = params.size();
    if (n > static_cast<size_t>(kMaxRefineParams) || c.size() != n * n) return false;
    o.refine_shown = true;
    o.background = r.background;
    o.refinement.status = RefineStatus::Converged;
    o.refinement.nparams = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
      o.refinement.p[i] = params[i].value;
      for (size_t j = 0; j < n; ++j) o.refinement.covariance[i][j] = c[i * n + j];
    }
    return true;
  }
  const size_t n = r.coefficients.size();
  if (n > static_cast<size_t>(kMaxTerms) || r.covariance.size() != n * n) return false;
  o.nterms = static_cast<int>(n);
  o.logfit = r.log_linear;
  for (size_t i = 0; i < n; ++i) {
    o.coef[i] = r.coefficients[i].value;
    for (size_t j = 0; j < n; ++j) o.cov[i][j] = r.covariance[i * n + j];
  }
  return true;
}

}  // namespace

double Predict(const Result& r, double x) {
  if (r.status != Status::Ok) return kNaN;
  if (r.family == Family::Model) {
    if (!r.detail || !r.detail->formula) return kNaN;
    return ModelFormulaValue(*r.detail->formula, ModelParams(r), x);
  }
  if (r.coefficients.empty()) return kNaN;
  return Value(r, x);
}

double Sigma(const Result& r, double x) {
  if (r.status != Status::Ok) return kNaN;
  if (r.family == Family::Model) {
    if (!r.detail || !r.detail->formula) return kNaN;
    return FormulaSigma(*r.detail->formula, ModelParams(r), r.covariance, x);
  }
  if (r.coefficients.empty()) return kNaN;
  FitRequest q;
  FitOutcome o;
  return BandOf(r, q, o) ? OutcomeSigma(q, o, x) : kNaN;
}

}  // namespace chifit
