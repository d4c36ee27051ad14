#pragma once
// The model fit's inner pieces, shared by the search (ModelFit.cpp) and the
// start scan (ModelStart.cpp); not for use elsewhere.

#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/LeastSquaresSolver.h"
#include "fit/ModelFit.h"

namespace model_engine {

using LD = lsq::LD;
static_assert(kMaxFormulaParams <= lsq::kMaxSolverParams);

inline constexpr LD kDependent = 1e-13L;  // a column this close to the span of the others is dependent

// The QR of the solves and of the search (fit/LeastSquaresSolver.h).
using lsq::Dot;
using lsq::Householder;

// The engine's arrays, sized to the problem by the engine. Each thread
// keeps the arrays of the engines it has finished and hands them to its
// next ones (their capacity kept), so that fit after fit runs in memory
// already in place rather than fresh pages.
struct EngineArrays {
  std::vector<int> lin;      // free parameters solved linearly
  std::vector<int> non;      // free parameters searched
  std::vector<LD> w, yw;     // 1/err and y/err
  std::vector<double> wd, ywd;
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
  std::vector<LD> xv;        // the x parts' values (Formula.h) in long double, point by point
  std::vector<double> xvd;   // and in double
  std::vector<LD> memo;      // the formula's memo of its functions (FormulaStack), point by point
  std::vector<double> memod;
};

// The problem as the search sees it: the free parameters split into the
// linear ones (solved) and the others (searched), weights, scratch.
struct Engine : EngineArrays {
  const ModelProblem& pr;
  const Formula& f;
  int n = 0;                 // points
  int np = 0;                // parameters of the formula
  LD floor = 0;              // the chi-square's rounding level: 1e-28 sum (y/err)^2
  LD sum_y2 = 0;             // sum (y/err)^2
  int parts = 0;             // the formula's x parts, computed once a point (xv, xvd)

  explicit Engine(const ModelProblem& problem);
  ~Engine();  // the arrays back to the thread's spares
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  double Lo(int i) const;
  double Hi(int i) const;
};

// The memo of the formula's functions at point k, or none.
template <typename T>
inline T* MemoRow(std::vector<T>& v, const Formula& f, int k) {
  return f.functions ? v.data() + static_cast<size_t>(k) * 3 * static_cast<size_t>(f.functions) : nullptr;
}

// The x parts' values at point k, or none.
template <typename T>
inline const T* XRow(const std::vector<T>& v, int parts, int k) {
  return parts ? v.data() + static_cast<size_t>(k) * static_cast<size_t>(parts) : nullptr;
}

// Solves the linear parameters of p in place (the others as they are) and
// returns the chi-square, or +inf when the model is not finite at a point
// (bad_point, when given, gets it).
LD SolveLinear(Engine& e, std::vector<LD>& p, int* bad_point = nullptr);
double SolveLinearFast(Engine& e, std::vector<double>& p);
LD SolveLinearCoarse(Engine& e, std::vector<LD>& p);

// The chi-square at p with the data as written, each double taken back to
// its shortest decimal in long double (fit/ModelAsWritten.cpp).
LD ChisqAsWritten(Engine& e, const std::vector<LD>& p);
// Below this of sum (y/err)^2 the data's rounding to doubles shows in the
// chi-square's tenth digit: the finish takes it with the data as written.
inline constexpr LD kRoundingShows = 5e-12L;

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
  std::vector<LD> start;          // the point it began at, its linear parameters solved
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
// best first (at least keep of them where they are spread), the number of
// points tried in scanned, and in spread whether the starts are many
// points apart, each worth a search, rather than the best few.
std::vector<std::vector<LD>> ScanStarts(Engine& e, const std::vector<LD>& p, const std::vector<int>& missing,
                                        int keep, int& scanned, bool& spread);

}  // namespace model_engine
