#pragma once
// The one damped least-squares search of chifit, Levenberg-Marquardt:
// the user's model and the refinement of the Exponential and the Gaussian
// are both instances of it.
//
// A problem owns its point, its chi-square and its local model (the
// Jacobian in whatever form it keeps it: the normal matrix or the
// triangle of a QR). The search owns what is common to every problem: the
// count against the cap, the damping lambda and its rule, the test of
// rest, the trials at one point until one lowers the chi-square, and what
// happens when none does. Each round:
//   look     the problem linearises at its point and says the chi-square
//            a full Gauss-Newton step would still gain (the decrement);
//            it may instead ask to look again (its precision changed),
//            end the search, or say there is nothing to move;
//   rest     decrement <= rest_relative * max(rest_least, chisq) + rest_floor
//            ends the search at a minimum (unless the problem looks again);
//   trials   damped steps with lambda until one is taken (its chi-square
//            finite and below the point's); the damping rule moves lambda
//            after each; lambda beyond its most, or a step too small to
//            move the point, means no way on;
//   no way   the problem says whether that is a minimum, a stall, or a
//            reason to look again.
// The linear algebra both kinds of local model need (the QR, the damped
// step and the covariance of each) is here too, so that a problem says
// what it is, not how a step is solved.

#include <cmath>
#include <cstdint>
#include <vector>

namespace lsq {

using LD = long double;

inline constexpr int kMaxSolverParams = 20;  // parameters of a search, at most

// How lambda follows the trials.
enum class DampingRule : uint8_t {
  Marquardt,  // divided by 10 when a trial is taken (not below least), times 10 when refused
  Nielsen,    // times max(1/3, 1 - (2 rho - 1)^3) when taken (not below least), rho the gain
              // against the predicted; times nu when refused, nu doubling (2 again when taken)
};

struct Damping {
  DampingRule rule = DampingRule::Nielsen;
  LD start = 1e-3L;  // lambda's first value
  LD least = 0;      // a taken trial leaves lambda at least this
  LD most = 0;       // a refused trial that leaves lambda beyond this: no way on
};

// What the cap counts.
enum class Count : uint8_t {
  Looks,   // linearisations at a point (a look the problem asks again for is not counted)
  Trials,  // damped steps tried
};

struct SolverOptions {
  Damping damping;
  Count counts = Count::Looks;
  int cap = 0;            // looks or trials before the search gives up
  LD rest_relative = 0;   // the rest test's factor of the chi-square,
  LD rest_least = 0;      // the least chi-square it takes,
  LD rest_floor = 0;      // and an absolute level it adds
};

// What a look at the point came to.
enum class Look : uint8_t {
  Go,     // linearised: the decrement is said (or none is known)
  Again,  // look again at the same point, this look not counted
  Done,   // nothing to move: a minimum as it is
  Stop,   // the problem ends the search (its own reason, which it keeps)
};

// What the problem makes of a point where no trial was taken.
enum class NoWay : uint8_t {
  Again,      // look again (counted): the problem has changed how it looks
  Minimum,    // a minimum within rounding
  Stalled,    // stuck short of a minimum
  Stop,       // the problem ends the search (its own reason)
};

enum class Ending : uint8_t { Converged, IterationCap, Stalled, Stopped };

struct SolverResult {
  Ending ending = Ending::Stalled;
  int count = 0;  // looks or trials counted, as the options say
};

class LeastSquaresProblem {
 public:
  virtual ~LeastSquaresProblem() = default;
  // The chi-square at the point.
  virtual LD Chisq() const = 0;
  // Linearises at the point. With Go, has_decrement says whether the
  // Gauss-Newton decrement could be found, and decrement holds it.
  virtual Look Linearise(bool& has_decrement, LD& decrement) = 0;
  // At rest by the test: true to look again (counted) rather than end.
  virtual bool LookAgainAtRest() { return false; }
  // The damped step with lambda from the point: the chi-square at its end
  // (+inf when there is no step or no finite value), the decrease the local
  // model predicts for it, and whether it is too small to move the point.
  virtual LD Trial(LD lambda, LD& predicted, bool& negligible) = 0;
  // The last trial, with chi-square chisq, becomes the point.
  virtual void Take(LD chisq) = 0;
  // No trial lowered the chi-square from the point; decrement is the last look's.
  virtual NoWay NoWayOn(LD decrement) = 0;
};

// Runs the search from the problem's point.
SolverResult Solve(LeastSquaresProblem& problem, const SolverOptions& options);

// ---- the linear algebra of the local models ----

// The sum of u_k v_k for k in [from, to), in four independent sums (the
// additions of long doubles wait on each other otherwise).
template <typename T>
inline T Dot(const T* u, const T* v, int from, int to) {
  T s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int k = from;
  for (; k + 4 <= to; k += 4) {
    s0 += u[k] * v[k];
    s1 += u[k + 1] * v[k + 1];
    s2 += u[k + 2] * v[k + 2];
    s3 += u[k + 3] * v[k + 3];
  }
  for (; k < to; ++k) s0 += u[k] * v[k];
  return (s0 + s1) + (s2 + s3);
}

// Householder QR of the n x m column-major matrix a in place, applied to b
// too. R is a's upper triangle with rdiag as its diagonal; norms gets the
// columns' norms before the factorisation.
template <typename T>
inline void Householder(T* a, int n, int m, T* rdiag, T* norms, T* b) {
  for (int j = 0; j < m; ++j) norms[j] = std::sqrt(Dot(a + j * n, a + j * n, 0, n));
  for (int j = 0; j < m && j < n; ++j) {
    T* v = a + j * n;
    const T s = Dot(v, v, j, n);
    const T norm = std::sqrt(s);
    if (norm == 0) {
      rdiag[j] = 0;
      continue;
    }
    const T alpha = v[j] > 0 ? -norm : norm;
    v[j] -= alpha;
    // v^T v = 2 norm (norm + |v_j original|) = -2 alpha v_j (v_j after the shift)
    const T h = -alpha * v[j];
    rdiag[j] = alpha;
    for (int c = j + 1; c < m; ++c) {
      T* u = a + c * n;
      const T d = Dot(v, u, j, n) / h;
      for (int k = j; k < n; ++k) u[k] -= d * v[k];
    }
    if (b) {
      const T d = Dot(v, b, j, n) / h;
      for (int k = j; k < n; ++k) b[k] -= d * v[k];
    }
  }
}

// The local model as a triangle: solves min ||R d - q||^2 + lambda ||D d||^2
// for the m x m upper triangle R (column-major, its diagonal in place), by
// a QR of R stacked on sqrt(lambda) D.
void TriangleStep(const LD* r, int m, const LD* q, const LD* dscale, LD lambda, LD* d);
// The covariance of the columns of a QR: (R^T R)^-1 times scale_i scale_j,
// R the upper triangle of the first m columns of a (n rows, column-major)
// with rdiag its diagonal, into c (m x m, row by row).
void TriangleCovariance(const LD* a, int n, const LD* rdiag, const LD* scale, int m, std::vector<LD>& c);

// The local model as the normal matrix alpha = J^T W J (n x n, row by row
// with row stride ld) and beta = J^T W r: solves
//   (alpha + lambda diag(alpha)) delta = beta
// by Cholesky on the matrix scaled to a unit diagonal; false when that
// matrix is not positive definite.
bool NormalStep(const LD* alpha, int ld, const LD* beta, int n, LD lambda, LD* delta);
// alpha^-1 (row stride ld) by the same scaled Cholesky factor, into inverse
// (row stride ld); false when alpha has no inverse.
bool NormalInverse(const LD* alpha, int ld, int n, LD* inverse);

}  // namespace lsq
