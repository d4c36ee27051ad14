// A result's curve away from its points: the fitted model at any x and
// its standard error there. The model is evaluated by the functions of the
// fit road that gave the fit's own ycalc (ModelAt on the result's basis
// and mapping, BackToY, RefinedValue), so Predict at a fitted x is that
// point's ycalc exactly; nothing shared is read.
//
// The error band: for a model f linear in coefficients a with covariance
// C, sigma_f(x)^2 = g^T C g with g_j = d f / d a_j. A log-linear fit,
// f = exp(sum c_j phi_j), has g_j = f phi_j in its coefficients c; a
// refined fit (or one with a background) has the gradient of its model in
// its parameters, with their covariance at the minimum.

#include <chifit/chifit.h>
#include <algorithm>
#include <cmath>
#include <limits>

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

// g^T C g for the n x n row-major C; NaN when C is not that size.
double Quadratic(const std::vector<long double>& g, const std::vector<double>& c) {
  const size_t n = g.size();
  if (n == 0 || c.size() != n * n) return kNaN;
  long double s = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) s += g[i] * c[i * n + j] * g[j];
  return s >= 0 ? static_cast<double>(std::sqrt(s)) : kNaN;
}

// The gradient of the refined model in its parameters at x.
std::vector<long double> RefinedGradient(const Result& r, double x) {
  const std::vector<Parameter>& params = RefinedParams(r);
  std::vector<long double> g(params.size(), 0.0L);
  if (params.size() < 2) return g;
  const long double a0 = params[0].value, a1 = params[1].value;
  if (r.family == Family::Exponential) {
    const long double xp = (static_cast<long double>(x) - r.xmin) / r.len + r.xequivmin;
    const long double e = std::exp(xp / a1);
    g[0] = e;
    g[1] = -a0 * e * xp / (a1 * a1);
  } else if (params.size() >= 3) {
    const long double a2 = params[2].value;
    const long double u = (static_cast<long double>(x) - a1) / a2;
    const long double e = std::exp(-u * u / 2);
    g[0] = e;
    g[1] = a0 * e * u / a2;
    g[2] = a0 * e * u * u / a2;
  }
  if (r.background) g.back() = 1;
  return g;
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
    // The formula's exact derivatives in every parameter (a fixed one's
    // row of the covariance is 0).
    if (!r.detail || !r.detail->formula) return kNaN;
    const Formula& f = *r.detail->formula;
    const int n = static_cast<int>(f.names.size());
    std::vector<long double> p(static_cast<size_t>(n), 0.0L), g(static_cast<size_t>(n), 0.0L);
    for (int i = 0; i < n && i < static_cast<int>(r.parameters.size()); ++i) p[i] = r.parameters[i].value;
    std::vector<int> dir(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) dir[i] = i;
    FormulaStack<long double> stack;
    stack.Reserve(f, n);
    EvaluateFormula<long double>(f, x, p.data(), dir.data(), -1, n, g.data(), stack);
    return Quadratic(g, r.covariance);
  }
  if (r.coefficients.empty()) return kNaN;
  if (Refined(r)) return Quadratic(RefinedGradient(r, x), r.background ? r.covariance : r.parameter_covariance);
  const Basis basis = BasisOf(r);
  std::vector<long double> g(r.coefficients.size());
  for (size_t j = 0; j < g.size(); ++j) g[j] = BasisValueAt(basis, x, static_cast<int>(j));
  const double s = Quadratic(g, r.covariance);
  return r.log_linear ? static_cast<double>(s * static_cast<long double>(Value(r, x))) : s;
}

}  // namespace chifit
