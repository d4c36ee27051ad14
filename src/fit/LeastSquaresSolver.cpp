// The damped least-squares search (fit/LeastSquaresSolver.h): the loop of
// looks and trials, the damping rules, and the linear algebra of the two
// forms of the local model: the triangle of a QR and the normal matrix.

#include "fit/LeastSquaresSolver.h"

#include <algorithm>

namespace lsq {

namespace {

// lambda and, for Nielsen's rule, nu.
struct DampingState {
  LD lambda;
  LD nu = 2;

  // A trial from chi-square chisq to tried was taken; predicted is the
  // decrease the local model gave for it.
  void Taken(const Damping& d, LD chisq, LD tried, LD predicted) {
    if (d.rule == DampingRule::Marquardt) {
      lambda = std::max(lambda / 10, d.least);
      return;
    }
    const LD rho = predicted > 0 ? (chisq - tried) / predicted : 0;
    const LD t = 2 * rho - 1;
    lambda *= std::max<LD>(1.0L / 3, 1 - t * t * t);
    lambda = std::max<LD>(lambda, d.least);
    nu = 2;
  }

  void Refused(const Damping& d) {
    if (d.rule == DampingRule::Marquardt) {
      lambda *= 10;
      return;
    }
    lambda *= nu;
    nu *= 2;
  }
};

// Cholesky factor of the n x n matrix m (row stride kMaxSolverParams) in
// place, its lower triangle; false when it is not positive definite.
bool Cholesky(LD (*m)[kMaxSolverParams], int n) {
  for (int j = 0; j < n; ++j) {
    LD d = m[j][j];
    for (int k = 0; k < j; ++k) d -= m[j][k] * m[j][k];
    if (!(d > 0) || !std::isfinite(d)) return false;
    m[j][j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      LD v = m[i][j];
      for (int k = 0; k < j; ++k) v -= m[i][k] * m[j][k];
      m[i][j] = v / m[j][j];
    }
  }
  return true;
}

// Solves L L^T z = b with the factor of Cholesky.
void CholeskySolve(const LD (*l)[kMaxSolverParams], int n, const LD* b, LD* z) {
  for (int i = 0; i < n; ++i) {
    LD v = b[i];
    for (int k = 0; k < i; ++k) v -= l[i][k] * z[k];
    z[i] = v / l[i][i];
  }
  for (int i = n - 1; i >= 0; --i) {
    LD v = z[i];
    for (int k = i + 1; k < n; ++k) v -= l[k][i] * z[k];
    z[i] = v / l[i][i];
  }
}

// The scale of each parameter: 1/sqrt(alpha_ii), or 1 for a zero diagonal.
void Scales(const LD* alpha, int ld, int n, LD* scale) {
  for (int i = 0; i < n; ++i) scale[i] = alpha[i * ld + i] > 0 ? 1 / std::sqrt(alpha[i * ld + i]) : 1;
}

}  // namespace

SolverResult Solve(LeastSquaresProblem& pb, const SolverOptions& o) {
  DampingState damping{o.damping.start};
  const bool looks = o.counts == Count::Looks;
  int count = 0;
  for (;;) {
    if (looks) {
      if (count >= o.cap) return {Ending::IterationCap, count};
      ++count;
    }
    bool has_decrement = false;
    LD decrement = 0;
    const Look look = pb.Linearise(has_decrement, decrement);
    if (look == Look::Again) {
      if (looks) --count;
      continue;
    }
    if (look == Look::Done) return {Ending::Converged, count};
    if (look == Look::Stop) return {Ending::Stopped, count};
    if (has_decrement && decrement <= o.rest_relative * std::max(o.rest_least, pb.Chisq()) + o.rest_floor) {
      if (pb.LookAgainAtRest()) continue;
      return {Ending::Converged, count};
    }
    bool moved = false;
    for (;;) {
      if (!looks) {
        if (count >= o.cap) return {Ending::IterationCap, count};
        ++count;
      }
      LD predicted = 0;
      bool negligible = false;
      const LD tried = pb.Trial(damping.lambda, predicted, negligible);
      const LD chisq = pb.Chisq();
      if (std::isfinite(tried) && tried < chisq) {
        damping.Taken(o.damping, chisq, tried, predicted);
        pb.Take(tried);
        moved = true;
        break;
      }
      damping.Refused(o.damping);
      if (negligible || damping.lambda > o.damping.most) break;
    }
    if (moved) continue;
    switch (pb.NoWayOn(decrement)) {
      case NoWay::Again: continue;
      case NoWay::Minimum: return {Ending::Converged, count};
      case NoWay::Stalled: return {Ending::Stalled, count};
      case NoWay::Stop: return {Ending::Stopped, count};
    }
  }
}

void TriangleStep(const LD* r, int m, const LD* q, const LD* dscale, LD lambda, LD* d) {
  const int rows = 2 * m;
  LD s[2 * kMaxSolverParams * kMaxSolverParams] = {}, rhs[2 * kMaxSolverParams] = {};
  LD sd[kMaxSolverParams], sn[kMaxSolverParams];
  const LD root = std::sqrt(lambda);
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i <= j; ++i) s[j * rows + i] = r[j * m + i];
    s[j * rows + m + j] = root * dscale[j];
    rhs[j] = q[j];
  }
  Householder(s, rows, m, sd, sn, rhs);
  for (int j = m - 1; j >= 0; --j) {
    LD v = rhs[j];
    for (int c = j + 1; c < m; ++c) v -= s[c * rows + j] * d[c];
    d[j] = sd[j] != 0 ? v / sd[j] : 0;
  }
}

void TriangleCovariance(const LD* a, int n, const LD* rdiag, const LD* scale, int m, std::vector<LD>& c) {
  // R^-1 (upper), then C = R^-1 R^-T in the scaled columns.
  std::vector<LD> ri(static_cast<size_t>(m * m), 0);
  for (int col = 0; col < m; ++col) {
    ri[col * m + col] = 1 / rdiag[col];
    for (int row = col - 1; row >= 0; --row) {
      LD v = 0;
      for (int k = row + 1; k <= col; ++k) v += a[k * n + row] * ri[col * m + k];
      ri[col * m + row] = -v / rdiag[row];
    }
  }
  c.assign(static_cast<size_t>(m * m), 0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      LD v = 0;
      for (int k = std::max(i, j); k < m; ++k) v += ri[k * m + i] * ri[k * m + j];
      c[i * m + j] = v * scale[i] * scale[j];
    }
}

bool NormalStep(const LD* alpha, int ld, const LD* beta, int n, LD lambda, LD* delta) {
  LD scale[kMaxSolverParams] = {}, b[kMaxSolverParams] = {}, z[kMaxSolverParams] = {};
  LD m[kMaxSolverParams][kMaxSolverParams];
  Scales(alpha, ld, n, scale);
  for (int i = 0; i < n; ++i) {
    b[i] = beta[i] * scale[i];
    for (int j = 0; j < n; ++j) m[i][j] = alpha[i * ld + j] * scale[i] * scale[j];
    m[i][i] += lambda * m[i][i];
  }
  if (!Cholesky(m, n)) return false;
  CholeskySolve(m, n, b, z);
  for (int i = 0; i < n; ++i) delta[i] = z[i] * scale[i];
  return true;
}

bool NormalInverse(const LD* alpha, int ld, int n, LD* inverse) {
  LD scale[kMaxSolverParams];
  LD m[kMaxSolverParams][kMaxSolverParams];
  Scales(alpha, ld, n, scale);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = alpha[i * ld + j] * scale[i] * scale[j];
  if (!Cholesky(m, n)) return false;
  for (int c = 0; c < n; ++c) {
    LD e[kMaxSolverParams] = {}, z[kMaxSolverParams];
    e[c] = 1;
    CholeskySolve(m, n, e, z);
    for (int r = 0; r < n; ++r) inverse[r * ld + c] = z[r] * scale[r] * scale[c];
  }
  return true;
}

}  // namespace lsq
