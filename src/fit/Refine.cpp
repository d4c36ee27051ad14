// Levenberg-Marquardt refinement of the Exponential and the Gaussian.
//
// The search works in parameters that keep the problem well scaled:
//   Exponential  f = A exp(c u),  u = x' - ubar (ubar the mean of x'),
//                a0 = A exp(-c ubar), a1 = 1/c
//   Gaussian     f = A exp(-(x - mu)^2 / (2 s^2)),  a0 = A, a1 = mu, a2 = |s|
// and b is added last with a background. The search is the damped
// least-squares search of fit/LeastSquaresSolver.h with the local model as
// the normal matrix: each step solves
//   (alpha + lambda diag(alpha)) delta = beta,   alpha = J^T W J, beta = J^T W r,
// on the matrix scaled to a unit diagonal, and is taken when the chi-square
// falls (lambda / 10) or refused (lambda * 10, Marquardt's rule); the cap
// counts the trials; a Gaussian that runs away ends it. The search ends when the
// Gauss-Newton step left, delta^T alpha delta, the chi-square it would still
// gain, is below kDecrementLimit times the chi-square (at least 1): every
// parameter is then within 1e-7 sqrt(chisq) of its standard error of the
// minimum. The covariance of the search parameters,
// alpha^-1, is carried to a0, a1, a2 and b by the Jacobian of that change of
// parameters, which is what J^T W J in a0, a1, a2, b gives at the same point.

#include "fit/Refine.h"

#include "fit/Engine.h"
#include "fit/LeastSquaresSolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using Vec = long double[kMaxRefineParams];
using Mat = long double[kMaxRefineParams][kMaxRefineParams];

// The decrement that ends the search, relative to the chi-square (at least 1).
constexpr long double kDecrementLimit = 1e-14L;
constexpr long double kLambdaStart = 1e-3L;
constexpr long double kLambdaMax = 1e16L;
constexpr long double kLambdaMin = 1e-12L;
constexpr double kWidthLimit = 1e-9;     // a width below this fraction of the x range is 0
constexpr double kRunawayLimit = 1e6;    // a width or centre offset beyond this many x ranges
constexpr long double kUnderPeak = 1e-3L;  // a point is under the peak where exp(...) is above this

double Ld(long double v) { return static_cast<double>(v); }

int FamilyTerms(const RefineProblem& pr) { return pr.Species == Species::Exponential ? 2 : 3; }

long double MappedX(const RefineProblem& pr, double x) {
  return static_cast<double>((static_cast<long double>(x) - pr.xmin) / pr.len + pr.xequivmin);
}

// The search's own view of a problem: the centre of the Exponential's
// argument and the x range, worked out once.
struct Search {
  const RefineProblem& pr;
  int n;             // parameters
  long double ubar;  // mean of x' (Exponential)
  double xrange;     // largest x less smallest x
};

Search MakeSearch(const RefineProblem& pr) {
  Search s{pr, RefineParamCount(pr), 0, 0};
  if (pr.npts > 0) {
    long double sum = 0;
    double lo = pr.x[0], hi = pr.x[0];
    for (int k = 0; k < pr.npts; ++k) {
      sum += MappedX(pr, pr.x[k]);
      lo = std::min(lo, pr.x[k]);
      hi = std::max(hi, pr.x[k]);
    }
    s.ubar = sum / pr.npts;
    s.xrange = hi - lo;
  }
  return s;
}

// The model and its derivatives by the search parameters at x.
long double ModelAndGradient(const Search& s, const Vec q, double x, Vec g) {
  long double f;
  if (s.pr.Species == Species::Exponential) {
    const long double u = MappedX(s.pr, x) - s.ubar;
    const long double e = std::exp(q[1] * u);
    f = q[0] * e;
    g[0] = e;
    g[1] = f * u;
  } else {
    const long double d = x - q[1];
    const long double is2 = 1 / (q[2] * q[2]);
    const long double e = std::exp(-0.5L * d * d * is2);
    f = q[0] * e;
    g[0] = e;
    g[1] = f * d * is2;
    g[2] = f * d * d * is2 / q[2];
  }
  if (s.pr.background) {
    f += q[s.n - 1];
    g[s.n - 1] = 1;
  }
  return f;
}

// chi-square, alpha and beta at q; false when any of them is not finite.
bool Evaluate(const Search& s, const Vec q, long double& chisq, Mat alpha, Vec beta) {
  const int n = s.n;
  chisq = 0;
  for (int i = 0; i < n; ++i) {
    beta[i] = 0;
    for (int j = 0; j < n; ++j) alpha[i][j] = 0;
  }
  Vec g;
  for (int k = 0; k < s.pr.npts; ++k) {
    const long double w = 1 / (static_cast<long double>(s.pr.err[k]) * s.pr.err[k]);
    const long double r = s.pr.y[k] - ModelAndGradient(s, q, s.pr.x[k], g);
    chisq += w * r * r;
    for (int i = 0; i < n; ++i) {
      const long double wg = w * g[i];
      beta[i] += wg * r;
      for (int j = 0; j <= i; ++j) alpha[i][j] += wg * g[j];
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) alpha[j][i] = alpha[i][j];
  if (!std::isfinite(chisq)) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(beta[i])) return false;
    for (int j = 0; j < n; ++j)
      if (!std::isfinite(alpha[i][j])) return false;
  }
  return true;
}

// alpha^-1 by the search's scaled Cholesky factor; false when alpha has no inverse.
bool Invert(const Mat alpha, int n, Mat inverse) {
  return lsq::NormalInverse(&alpha[0][0], kMaxRefineParams, n, &inverse[0][0]);
}

// From the family's parameters to the search's, and back with the Jacobian
// d(reported)/d(search).
void ToSearch(const Search& s, const double p[], Vec q) {
  for (int i = 0; i < s.n; ++i) q[i] = p[i];
  if (s.pr.Species == Species::Exponential) {
    q[1] = 1.0L / p[1];
    q[0] = p[0] * std::exp(q[1] * s.ubar);
  }
}

void FromSearch(const Search& s, const Vec q, double p[], Mat t) {
  for (int i = 0; i < s.n; ++i) {
    p[i] = Ld(q[i]);
    for (int j = 0; j < s.n; ++j) t[i][j] = i == j ? 1 : 0;
  }
  if (s.pr.Species == Species::Exponential) {
    const long double back = std::exp(-q[1] * s.ubar);
    const long double a0 = q[0] * back;
    p[0] = Ld(a0);
    p[1] = Ld(1 / q[1]);
    t[0][0] = back;
    t[0][1] = -s.ubar * a0;
    t[1][1] = -1 / (q[1] * q[1]);
  } else {
    p[2] = Ld(std::fabs(q[2]));
    t[2][2] = q[2] < 0 ? -1 : 1;
  }
}

// A Gaussian whose peak rests on fewer points than the family's three
// parameters has narrowed to nothing the data can tell. (An Exponential
// whose length goes to 0 overflows exp first.)
bool WidthIsZero(const Search& s, const Vec q) {
  if (s.pr.Species == Species::Exponential) return false;
  if (!(std::fabs(q[2]) > kWidthLimit * s.xrange)) return true;
  int under = 0;
  for (int k = 0; k < s.pr.npts; ++k) {
    const long double d = (s.pr.x[k] - q[1]) / q[2];
    if (std::exp(-0.5L * d * d) > kUnderPeak) ++under;
  }
  return under < 3;
}

// A Gaussian that widens or moves off without end is turning into a
// constant: the data have no peak.
bool RunsAway(const Search& s, const Vec q) {
  if (s.pr.Species == Species::Exponential) return false;
  const long double far = kRunawayLimit * (s.xrange > 0 ? s.xrange : 1);
  return std::fabs(q[2]) > far || std::fabs(q[1] - s.pr.x[0]) > far;
}

// The refinement as a problem of the damped least-squares search: the
// point q in the search parameters, the local model the normal matrix
// alpha and beta, found with the chi-square at each trial, a look that
// stops when the Gaussian runs away.
class RefineSearch final : public lsq::LeastSquaresProblem {
 public:
  RefineSearch(const Search& s, const Vec q, long double chisq, const Mat alpha, const Vec beta)
      : s_(s), chisq_(chisq) {
    std::copy(q, q + s.n, q_);
    std::copy(beta, beta + s.n, beta_);
    for (int i = 0; i < s.n; ++i) std::copy(alpha[i], alpha[i] + s.n, alpha_[i]);
  }

  long double Chisq() const override { return chisq_; }
  const long double* Point() const { return q_; }
  const Mat& Alpha() const { return alpha_; }

  lsq::Look Linearise(bool& has_decrement, long double& decrement) override {
    if (RunsAway(s_, q_)) return lsq::Look::Stop;
    // The chi-square the Gauss-Newton step would still gain.
    has_decrement = Step(alpha_, beta_, s_.n, 0, delta_);
    decrement = 0;
    if (has_decrement)
      for (int i = 0; i < s_.n; ++i) decrement += delta_[i] * beta_[i];
    return lsq::Look::Go;
  }

  long double Trial(long double lambda, long double& predicted, bool& negligible) override {
    predicted = 0;
    negligible = false;
    if (!Step(alpha_, beta_, s_.n, lambda, delta_)) return std::numeric_limits<long double>::infinity();
    for (int i = 0; i < s_.n; ++i) trial_[i] = q_[i] + delta_[i];
    if (!Evaluate(s_, trial_, trial_chisq_, trial_alpha_, trial_beta_)) return std::numeric_limits<long double>::infinity();
    return trial_chisq_;
  }

  void Take(long double chisq) override {
    const int n = s_.n;
    std::copy(trial_, trial_ + n, q_);
    std::copy(trial_beta_, trial_beta_ + n, beta_);
    for (int i = 0; i < n; ++i) std::copy(trial_alpha_[i], trial_alpha_[i] + n, alpha_[i]);
    chisq_ = chisq;
  }

  // No step lowers the chi-square any more: a minimum to rounding, or a
  // search that is stuck; the rest test told them apart before the trials.
  lsq::NoWay NoWayOn(long double) override { return lsq::NoWay::Stalled; }

 private:
  static bool Step(const Mat alpha, const Vec beta, int n, long double lambda, Vec delta) {
    return lsq::NormalStep(&alpha[0][0], kMaxRefineParams, beta, n, lambda, delta);
  }

  const Search& s_;
  Vec q_, trial_, delta_, beta_, trial_beta_;
  Mat alpha_, trial_alpha_;
  long double chisq_, trial_chisq_ = 0;
};

RefineOutcome Failed(const Search& s, const double start[], RefineStatus status, int iterations) {
  RefineOutcome out;
  out.status = status;
  out.nparams = s.n;
  out.iterations = iterations;
  for (int i = 0; i < s.n; ++i) out.p[i] = start[i];
  return out;
}

}  // namespace

int RefineParamCount(const RefineProblem& problem) {
  return FamilyTerms(problem) + (problem.background ? 1 : 0);
}

double RefinedValue(const RefineProblem& problem, const double p[], double x) {
  long double f;
  if (problem.Species == Species::Exponential) {
    f = p[0] * std::exp(MappedX(problem, x) / p[1]);
  } else {
    const long double d = x - static_cast<long double>(p[1]);
    f = p[0] * std::exp(-d * d / (2.0L * p[2] * p[2]));
  }
  if (problem.background) f += p[FamilyTerms(problem)];
  return Ld(f);
}

RefineOutcome RefineFit(const RefineProblem& problem, const double start[]) {
  const Search s = MakeSearch(problem);
  const int n = s.n;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(start[i])) return Failed(s, start, RefineStatus::NoStart, 0);
  if (problem.npts < n) return Failed(s, start, RefineStatus::NoStart, 0);

  Vec q, beta;
  Mat alpha;
  long double chisq;
  ToSearch(s, start, q);
  if (!Evaluate(s, q, chisq, alpha, beta)) return Failed(s, start, RefineStatus::NotANumber, 0);

  RefineSearch search(s, q, chisq, alpha, beta);
  lsq::SolverOptions o;
  o.damping = {lsq::DampingRule::Marquardt, kLambdaStart, kLambdaMin, kLambdaMax};
  o.counts = lsq::Count::Trials;
  o.cap = problem.iteration_cap;
  o.rest_relative = kDecrementLimit;
  o.rest_least = 1;
  o.rest_floor = 0;
  const lsq::SolverResult r = lsq::Solve(search, o);
  const int iterations = r.count;
  switch (r.ending) {
    case lsq::Ending::Converged: break;
    case lsq::Ending::IterationCap: return Failed(s, start, RefineStatus::IterationCap, iterations);
    case lsq::Ending::Stalled: return Failed(s, start, RefineStatus::Stalled, iterations);
    case lsq::Ending::Stopped: return Failed(s, start, RefineStatus::Unbounded, iterations);
  }
  std::copy(search.Point(), search.Point() + n, q);
  chisq = search.Chisq();
  for (int i = 0; i < n; ++i) std::copy(search.Alpha()[i], search.Alpha()[i] + n, alpha[i]);

  if (WidthIsZero(s, q)) return Failed(s, start, RefineStatus::WidthZero, iterations);
  Mat cov, t;
  if (!Invert(alpha, n, cov)) return Failed(s, start, RefineStatus::Singular, iterations);
  RefineOutcome out;
  out.status = RefineStatus::Converged;
  out.nparams = n;
  out.iterations = iterations;
  out.chisq = Ld(chisq);
  FromSearch(s, q, out.p, t);
  // covariance = T cov T^T
  long double variance[kMaxRefineParams] = {};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long double v = 0;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) v += t[i][a] * cov[a][b] * t[j][b];
      out.covariance[i][j] = Ld(v);
      if (i == j) variance[i] = v;
    }
  for (int i = 0; i < n; ++i) {
    // A variance below the doubles' normal range (errors of 1e-301) is
    // rounded away in the covariance; the error comes from the value itself.
    const bool normal = out.covariance[i][i] >= DBL_MIN;
    out.dp[i] = Ld(std::sqrt(normal ? static_cast<long double>(out.covariance[i][i]) : variance[i]));
    if (!std::isfinite(out.p[i]) || !std::isfinite(out.dp[i]))
      return Failed(s, start, RefineStatus::NotANumber, iterations);
  }
  return out;
}

bool BackgroundStart(const RefineProblem& problem, double start[], double start_err[]) {
  const int terms = FamilyTerms(problem);
  if (problem.npts < 1) return false;
  double b = problem.y[0];
  for (int k = 1; k < problem.npts; ++k) b = std::min(b, problem.y[k]);
  if (b < 0) b = 0;

  // ln(y - b) as a polynomial of degree terms - 1 in t: x' for the
  // Exponential, x - (smallest x) for the Gaussian, by weighted least squares.
  double x0 = problem.x[0];
  for (int k = 1; k < problem.npts; ++k) x0 = std::min(x0, problem.x[k]);
  Mat normal = {};
  Vec rhs = {};
  int used = 0;
  for (int k = 0; k < problem.npts; ++k) {
    const long double above = static_cast<long double>(problem.y[k]) - b;
    if (!(above > 0)) continue;
    ++used;
    const long double rel = problem.err[k] / above;
    const long double w = 1 / (rel * rel);
    const long double t = problem.Species == Species::Exponential ? MappedX(problem, problem.x[k]) : problem.x[k] - x0;
    const long double ly = std::log(above);
    long double pw[3] = {1, t, t * t};
    for (int i = 0; i < terms; ++i) {
      rhs[i] += w * pw[i] * ly;
      for (int j = 0; j < terms; ++j) normal[i][j] += w * pw[i] * pw[j];
    }
  }
  if (used < terms) return false;
  Mat inverse;
  if (!Invert(normal, terms, inverse)) return false;
  long double c[3] = {}, dc[3] = {};
  for (int i = 0; i < terms; ++i) {
    for (int j = 0; j < terms; ++j) c[i] += inverse[i][j] * rhs[j];
    dc[i] = std::sqrt(inverse[i][i]);
  }

  double err[kMaxRefineParams] = {};
  if (problem.Species == Species::Gaussian && !(c[2] < 0)) return false;  // ln(y - b) opens upward: no peak
  if (problem.Species == Species::Exponential) {
    ExponentialFromPolynomial(c, dc, start, err);
  } else {
    long double cov[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cov[i][j] = inverse[i][j];
    GaussianFromPolynomial(c, cov, x0, false, start, err);
  }
  start[terms] = b;
  for (int i = 0; i <= terms; ++i)
    if (!std::isfinite(start[i]) || !std::isfinite(err[i])) return false;
  if (start_err)
    for (int i = 0; i <= terms; ++i) start_err[i] = err[i];
  return true;
}

const char* RefineStatusText(RefineStatus status) {
  switch (status) {
    case RefineStatus::Converged: return "converged";
    case RefineStatus::IterationCap: return "no minimum within the limit of steps";
    case RefineStatus::Stalled: return "the search stalled before a minimum";
    case RefineStatus::WidthZero: return "the width went to 0";
    case RefineStatus::Unbounded: return "the width grew without bound: no peak";
    case RefineStatus::NotANumber: return "a value is not a finite number";
    case RefineStatus::Singular: return "the errors cannot be found (singular matrix)";
    case RefineStatus::NoStart: return "no start for the refinement";
  }
  return "";
}
