// The fitted curve's value, gradient in its parameters and standard error
// at any x, for every family, the log-linear fits and the refined ones.

#include "fit/Band.h"

#include <cmath>

#include "data/Scale.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"

namespace {

// The refined model's gradient in its parameters (as RefineOutcome::p).
double RefinedGradient(const RefineProblem& pr, const double* p, double x, double* g, int& n) {
  // The background, when present, takes the last slot, so n must be set before g[n - 1] and p[n -
  // 1] are used below.
  n = RefineParamCount(pr);
  long double f;
  if (pr.Species == Species::Exponential) {
    // The exponential works on the mapped argument: with xmin = 10, len = 5 and xequivmin = 0, x =
    // 20 gives t = 2.
    const long double t = (static_cast<long double>(x) - pr.xmin) / pr.len + pr.xequivmin;
    const long double e = std::exp(t / p[1]);
    f = p[0] * e;
    g[0] = static_cast<double>(e);
    // The derivative of p[0] exp(t / p[1]) in p[1]; the inner derivative -t / p[1]^2 brings the
    // minus sign.
    g[1] = static_cast<double>(-p[0] * t * e / (static_cast<long double>(p[1]) * p[1]));
  } else {
    // Unlike t above, d is measured in x itself, so p[1] and p[2] are in the units of x and the
    // mapping plays no part.
    const long double d = x - static_cast<long double>(p[1]), w = p[2];
    const long double e = std::exp(-d * d / (2 * w * w));
    f = p[0] * e;
    g[0] = static_cast<double>(e);
    g[1] = static_cast<double>(p[0] * e * d / (w * w));
    // With p[0] = 2 and d = w = 1, e is 0.6065, so f = 1.213 and g = (0.6065, 1.213, 1.213).
    g[2] = static_cast<double>(p[0] * e * d * d / (w * w * w));
  }
  if (pr.background) {
    g[n - 1] = 1;
    f += p[n - 1];
  }
  return static_cast<double>(f);
}

}  // namespace

// Returns the variance, not its root. For g = (1, 2) and c = ((4, -1), (-1, 1)) the sum is 4 - 2 -
// 2 + 4 = 4, a standard error of 2.
double GradientVariance(const double* g, const double c[][kMaxTerms], int n) {
  long double sum = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) sum += static_cast<long double>(g[i]) * c[i][j] * g[j];
  // A NaN sum fails this comparison too, and the callers' square root passes the NaN on.
  return sum >= 0 ? static_cast<double>(sum) : std::nan("");
}

double FormulaValueAndGradient(const Formula& f, const std::vector<double>& p, double x, double* g) {
  const int n = static_cast<int>(f.names.size());
  std::vector<long double> q(p.begin(), p.end()), grad(static_cast<size_t>(n > 0 ? n : 1));
  // Parameters missing from p count as 0 and surplus ones are dropped, so q matches the formula's
  // names.
  q.resize(static_cast<size_t>(n), 0);
  std::vector<int> dir(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) dir[static_cast<size_t>(i)] = i;
  FormulaStack<long double> stack;
  stack.Reserve(f, n);
  const long double v = EvaluateFormula<long double>(f, x, q.data(), dir.data(), -1, n, grad.data(), stack);
  for (int i = 0; i < n; ++i) g[i] = static_cast<double>(grad[static_cast<size_t>(i)]);
  return static_cast<double>(v);
}

double FormulaSigma(const Formula& f, const std::vector<double>& p, const std::vector<double>& cov, double x) {
  const size_t n = f.names.size();
  // The covariance must fit the formula's parameter count, or the indexing below would mix rows or
  // run past the end.
  if (cov.size() != n * n) return std::nan("");
  std::vector<double> g(n > 0 ? n : 1);
  FormulaValueAndGradient(f, p, x, g.data());
  // The same double sum as GradientVariance, but the rows lie n apart instead of kMaxTerms: for n
  // = 3, element (1, 2) is cov[5]. The root is taken here.
  long double sum = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) sum += static_cast<long double>(g[i]) * cov[i * n + j] * g[j];
  return sum >= 0 ? static_cast<double>(std::sqrt(sum)) : std::nan("");
}

double FittedValue(double x, double* g, int& n) {
  // A shown user formula takes precedence over a refinement, and that over the linear fit.
  // FittedSigma tests in the same order, so gradient and covariance belong to one model.
  if (UserModel.shown && UserModel.formula) {
    n = static_cast<int>(UserModel.formula->names.size());
    return FormulaValueAndGradient(*UserModel.formula, UserModel.p, x, g);
  }
  if (Refinement.shown)
    return RefinedGradient(Refinement.problem, Refinement.outcome.p, x, g, n);
  n = FitSetup.maxterm + 1;
  // The model is linear in its coefficients, so the basis values are already its gradient; only
  // the log fit rescales them.
  for (int j = 0; j < n; ++j) g[j] = BasisValue(x, static_cast<uint16_t>(j));
  if (!FitSetup.logfit) return ModelValue(x);
  // The log-linear fit: ln f is the polynomial of the solved c's.
  long double lnf = 0;
  for (int j = 0; j < n; ++j) lnf += static_cast<long double>(FitResult.lna[j]) * g[j];
  const long double f = std::exp(lnf);
  // The chain rule gives f times the basis value. This must follow the sum for lnf, which needs
  // the unscaled values: lna = (0, 0.5) and basis values (1, 2) give lnf = 1, f = 2.718 and g =
  // (2.718, 5.437).
  for (int j = 0; j < n; ++j) g[j] = static_cast<double>(f * g[j]);
  return static_cast<double>(f);
}

double FittedValue(double x) {
  double g[kMaxGradient];
  int n = 0;
  return FittedValue(x, g, n);
}

double OutcomeValue(const FitRequest& q, const FitOutcome& o, double x, double* g, int& n) {
  if (o.refine_shown) {
    RefineProblem problem;
    problem.Species = q.Species;
    problem.background = o.background;
    problem.xmin = q.xmin;
    problem.len = q.len;
    problem.xequivmin = q.xequivmin;
    return RefinedGradient(problem, o.refinement.p, x, g, n);
  }
  Basis basis;
  basis.Species = q.Species;
  basis.xmin = q.xmin;
  basis.len = q.len;
  basis.xequivmin = q.xequivmin;
  // The index of the highest order, one less than the number of terms: 3 terms give orders 0 to 2.
  basis.last = o.nterms - 1;
  n = o.nterms;
  FillBasisRow(basis, x, n - 1, g);  // every order in one pass, the values of BasisValueAt
  if (!o.logfit) return ModelAt(basis, o.coef, x);
  long double lnf = 0;
  for (int j = 0; j < n; ++j) lnf += static_cast<long double>(o.coef[j]) * g[j];
  const long double f = std::exp(lnf);
  for (int j = 0; j < n; ++j) g[j] = static_cast<double>(f * g[j]);
  return static_cast<double>(f);
}

double OutcomeValue(const FitRequest& q, const FitOutcome& o, double x) {
  double g[kMaxGradient];
  int n = 0;
  return OutcomeValue(q, o, x, g, n);
}

double OutcomeSigma(const FitRequest& q, const FitOutcome& o, double x) {
  double g[kMaxGradient];
  int n = 0;
  // Called for g and n alone; the value is not needed.
  OutcomeValue(q, o, x, g, n);
  if (o.refine_shown) {
    if (o.refinement.status != RefineStatus::Converged) return std::nan("");
    // GradientVariance expects rows kMaxTerms wide, so the refinement's covariance is copied into
    // that layout; only the leading n x n block is read.
    double c[kMaxTerms][kMaxTerms] = {};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c[i][j] = o.refinement.covariance[i][j];
    return std::sqrt(GradientVariance(g, c, n));
  }
  return std::sqrt(GradientVariance(g, o.cov, n));
}

double FittedSigma(double x) {
  if (UserModel.shown && UserModel.formula) {
    // Without convergence there is no covariance to propagate, so the curve has a value here but
    // no error.
    if (UserModel.outcome.status != ModelStatus::Converged) return std::nan("");
    return FormulaSigma(*UserModel.formula, UserModel.p, UserModel.outcome.covariance, x);
  }
  double g[kMaxGradient];
  int n = 0;
  FittedValue(x, g, n);
  if (Refinement.shown) {
    if (Refinement.outcome.status != RefineStatus::Converged) return std::nan("");
    double c[kMaxTerms][kMaxTerms] = {};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c[i][j] = Refinement.outcome.covariance[i][j];
    return std::sqrt(GradientVariance(g, c, n));
  }
  return std::sqrt(GradientVariance(g, FitResult.InverseMatrix, n));
}
