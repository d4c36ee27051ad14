#pragma once
// The model fit's inner pieces, shared by the search (ModelFit.cpp) and the
// start scan (ModelStart.cpp); not for use elsewhere.

#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/ModelFit.h"

namespace model_engine {

using LD = long double;

inline constexpr LD kDependent = 1e-13L;  // a column this close to the span of the others is dependent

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


// The problem as the search sees it: the free parameters split into the
// linear ones (solved) and the others (searched), weights, scratch.
struct Engine {
  const ModelProblem& pr;
  const Formula& f;
  int n = 0;                 // points
  int np = 0;                // parameters of the formula
  std::vector<int> lin;      // free parameters solved linearly
  std::vector<int> non;      // free parameters searched
  std::vector<LD> w, yw;     // 1/err and y/err
  std::vector<double> wd, ywd;
  LD floor = 0;              // the chi-square's rounding level: 1e-28 sum (y/err)^2
  FormulaStack<LD> st;
  FormulaStack<double> sd;
  std::vector<int> dir;      // derivative slot of each parameter, -1 for none
  std::vector<int> cols;     // the columns of a Jacobian
  std::vector<LD> grad;
  std::vector<double> gradd;
  std::vector<LD> a, b, rdiag, norms, delta;     // the solves' scratch
  std::vector<double> ad, bd, rdiagd, normsd, deltad, pd;
  std::vector<LD> acopy;             // the linear solve's columns, before its QR
  std::vector<double> acopyd, resd;  // the same of the solve in double
  std::vector<LD> res_trial, res_cur;  // weighted residuals after the linear solve: the last trial's, the point's

  explicit Engine(const ModelProblem& problem);
  double Lo(int i) const;
  double Hi(int i) const;
};

// Solves the linear parameters of p in place (the others as they are) and
// returns the chi-square, or +inf when the model is not finite at a point
// (bad_point, when given, gets it).
LD SolveLinear(Engine& e, std::vector<LD>& p, int* bad_point = nullptr);
double SolveLinearFast(Engine& e, std::vector<double>& p);
LD SolveLinearCoarse(Engine& e, std::vector<LD>& p);

// The Jacobian W J over the columns cols at p, into e.a (column-major, n
// rows), the weighted residuals into e.b; false when not finite anywhere.
bool Jacobian(Engine& e, const std::vector<LD>& p, const std::vector<int>& cols, int* bad_point);
// The same with the derivatives in double and the residuals e.res_cur, into
// e.ad and e.bd (in_double), or in long double into e.a and e.b where a
// double is not finite.
bool JacobianFast(Engine& e, const std::vector<LD>& p, const std::vector<int>& cols, int* bad_point, bool& in_double);

// What one search from a start came to.
struct Search {
  ModelStatus status = ModelStatus::Stalled;
  std::vector<LD> p;              // the point reached
  std::vector<uint8_t> frozen;    // parameters held at a bound
  LD chisq = 0;
  int iterations = 0;
  int bad_point = -1;
  // The last long double Jacobian W J at p (n rows, the columns of jac_cols)
  // and its residuals, before any factoring: the finish takes them up.
  std::vector<LD> jac, res;
  std::vector<int> jac_cols;
};

// Levenberg-Marquardt in the searched parameters from p (the linear ones
// are solved first), at most cap Jacobians.
Search RunSearch(Engine& e, std::vector<LD> p, int cap);

// The start scan: the best few points of a grid over the searched
// parameters without a start (p holds the others' starts); returns them
// best first, and the number of points tried in scanned.
std::vector<std::vector<LD>> ScanStarts(Engine& e, const std::vector<LD>& p, const std::vector<int>& missing,
                                        int keep, int& scanned);

}  // namespace model_engine
