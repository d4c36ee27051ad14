// The model fit's linear pieces: the problem as the search sees it, the
// solve of the linear parameters at a trial point (Householder QR, in long
// double for the search, in double for the start scan and the search's
// first steps) and the weighted Jacobian.

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "fit/ModelEngine.h"

namespace model_engine {

namespace {

template <typename T>
T SolveLinearT(Engine& e, std::vector<T>& p, FormulaStack<T>& st, const std::vector<T>& xv, std::vector<T>& grad,
               std::vector<T>& w,
               std::vector<T>& yw, std::vector<T>& a, std::vector<T>& b, std::vector<T>& rdiag,
               std::vector<T>& norms, std::vector<T>& delta, int* bad_point, std::vector<T>* residual,
               std::vector<T>* acopy) {
  const int n = e.n, m = static_cast<int>(e.lin.size());
  std::fill(e.dir.begin(), e.dir.end(), -1);
  // The linear parameters at 0: the formula is then the part free of them,
  // and the solve gives them whole (from their last values, a residual of
  // y less a model far above it would lose every digit).
  for (int j = 0; j < m; ++j) e.dir[e.lin[j]] = j, p[e.lin[j]] = 0;
  for (int k = 0; k < n; ++k) {
    st.x_values = XRow(xv, e.parts, k);
    if constexpr (std::is_same_v<T, LD>) st.memo = MemoRow(e.memo, e.f, k);
    else st.memo = MemoRow(e.memod, e.f, k);
    const T fk = EvaluateFormula<T>(e.f, static_cast<T>(e.pr.x[k]), p.data(), e.dir.data(), -1, m, grad.data(), st);
    T r = yw[k] - w[k] * fk;
    bool finite = std::isfinite(r);
    for (int j = 0; j < m; ++j) {
      a[j * n + k] = w[k] * grad[j];
      finite = finite && std::isfinite(a[j * n + k]);
    }
    if (!finite) {
      if (bad_point) *bad_point = k;
      return std::numeric_limits<T>::infinity();
    }
    b[k] = r;
  }
  if (residual) {  // the residual before the solve, and the columns to carry it to after
    residual->assign(b.begin(), b.begin() + n);
    acopy->assign(a.begin(), a.begin() + static_cast<size_t>(n) * m);
  }
  if (m == 0) {
    T s = 0;
    for (int k = 0; k < n; ++k) s += b[k] * b[k];
    return s;
  }
  Householder(a.data(), n, m, rdiag.data(), norms.data(), b.data());
  for (int j = m - 1; j >= 0; --j) {
    if (!(std::fabs(rdiag[j]) > static_cast<T>(kDependent) * norms[j])) {
      delta[j] = 0;  // a coefficient that depends on the others: left as it is
      rdiag[j] = 0;
      continue;
    }
    T v = b[j];
    for (int c = j + 1; c < m; ++c) v -= a[c * n + j] * delta[c];
    delta[j] = v / rdiag[j];
  }
  T s = 0;
  for (int k = 0; k < n; ++k)
    if (k >= m || rdiag[k] == 0) s += b[k] * b[k];
  for (int j = 0; j < m; ++j) p[e.lin[j]] += delta[j];
  if (!std::isfinite(s)) return std::numeric_limits<T>::infinity();
  if (residual)
    for (int j = 0; j < m; ++j)
      if (delta[j] != 0)
        for (int k = 0; k < n; ++k) (*residual)[k] -= (*acopy)[j * n + k] * delta[j];
  return s;
}

// The arrays of the thread's finished engines, for its next ones.
std::vector<EngineArrays>& SpareArrays() {
  thread_local std::vector<EngineArrays> spare;
  return spare;
}

// Arrays for an engine: a spare one emptied (its capacity kept), or new.
EngineArrays TakeArrays() {
  std::vector<EngineArrays>& spare = SpareArrays();
  if (spare.empty()) return {};
  EngineArrays arrays = std::move(spare.back());
  spare.pop_back();
  for (std::vector<int>* v : {&arrays.lin, &arrays.non, &arrays.dir, &arrays.cols}) v->clear();
  for (std::vector<LD>* v : {&arrays.w, &arrays.yw, &arrays.grad, &arrays.a, &arrays.b, &arrays.rdiag, &arrays.norms,
                             &arrays.delta, &arrays.acopy, &arrays.res_trial, &arrays.res_cur, &arrays.xv, &arrays.memo})
    v->clear();
  for (std::vector<double>* v : {&arrays.wd, &arrays.ywd, &arrays.gradd, &arrays.ad, &arrays.bd, &arrays.rdiagd,
                                 &arrays.normsd, &arrays.deltad, &arrays.pd, &arrays.acopyd, &arrays.resd, &arrays.xvd,
                                 &arrays.memod})
    v->clear();
  arrays.st.x_values = nullptr;
  arrays.sd.x_values = nullptr;
  arrays.st.memo = nullptr;
  arrays.sd.memo = nullptr;
  return arrays;
}

}  // namespace

bool Jacobian(Engine& e, const std::vector<LD>& p, const std::vector<int>& cols, int* bad_point) {
  const int n = e.n, m = static_cast<int>(cols.size());
  std::fill(e.dir.begin(), e.dir.end(), -1);
  for (int j = 0; j < m; ++j) e.dir[cols[j]] = j;
  for (int k = 0; k < n; ++k) {
    e.st.x_values = XRow(e.xv, e.parts, k);
    e.st.memo = MemoRow(e.memo, e.f, k);
    const LD fk = EvaluateFormula<LD>(e.f, e.pr.x[k], p.data(), e.dir.data(), -1, m, e.grad.data(), e.st);
    bool finite = std::isfinite(fk);
    e.b[k] = e.yw[k] - e.w[k] * fk;
    for (int j = 0; j < m; ++j) {
      e.a[j * n + k] = e.w[k] * e.grad[j];
      finite = finite && std::isfinite(e.a[j * n + k]);
    }
    if (!finite) {
      if (bad_point) *bad_point = k;
      return false;
    }
  }
  return true;
}

// The same Jacobian with the derivatives in double (the search's steps
// need no more) and the residuals the last linear solve at p left in
// e.res_cur, in long double (the minimum is where they are accurate). Falls
// back on the long double Jacobian where a double is not finite.
bool JacobianFast(Engine& e, const std::vector<LD>& p, const std::vector<int>& cols, int* bad_point, bool& in_double) {
  const int n = e.n, m = static_cast<int>(cols.size());
  std::fill(e.dir.begin(), e.dir.end(), -1);
  for (int j = 0; j < m; ++j) e.dir[cols[j]] = j;
  e.pd.assign(p.begin(), p.end());
  in_double = true;
  for (int k = 0; k < n; ++k) {
    e.sd.x_values = XRow(e.xvd, e.parts, k);
    e.sd.memo = MemoRow(e.memod, e.f, k);
    EvaluateFormula<double>(e.f, e.pr.x[k], e.pd.data(), e.dir.data(), -1, m, e.gradd.data(), e.sd);
    bool finite = true;
    for (int j = 0; j < m; ++j) {
      e.ad[j * n + k] = e.wd[k] * e.gradd[j];
      finite = finite && std::isfinite(e.ad[j * n + k]);
    }
    if (!finite) {
      in_double = false;
      return Jacobian(e, p, cols, bad_point);
    }
    e.bd[k] = static_cast<double>(e.res_cur[k]);
  }
  return true;
}

Engine::Engine(const ModelProblem& problem) : EngineArrays(TakeArrays()), pr(problem), f(*problem.formula) {
  n = problem.npts;
  np = static_cast<int>(f.names.size());
  uint32_t candidates = 0;
  for (int i = 0; i < np; ++i) {
    const bool has = i < static_cast<int>(pr.params.size());
    const bool fixed = has && pr.params[i].fixed;
    const bool bounded = has && (std::isfinite(pr.params[i].lo) || std::isfinite(pr.params[i].hi));
    if (!fixed && !bounded) candidates |= 1u << i;
  }
  const uint32_t linear = LinearParams(f, candidates);
  for (int i = 0; i < np; ++i) {
    const bool fixed = i < static_cast<int>(pr.params.size()) && pr.params[i].fixed;
    if (fixed) continue;
    if ((linear >> i) & 1u) lin.push_back(i);
    else non.push_back(i);
  }
  w.resize(n), yw.resize(n), wd.resize(n), ywd.resize(n);
  LD sum = 0;
  for (int k = 0; k < n; ++k) {
    w[k] = 1 / static_cast<LD>(pr.err[k]);
    yw[k] = pr.y[k] * w[k];
    wd[k] = static_cast<double>(w[k]);
    ywd[k] = static_cast<double>(yw[k]);
    sum += yw[k] * yw[k];
  }
  floor = 1e-28L * sum;
  sum_y2 = sum;
  const int dims = np + 1;
  st.Reserve(f, dims);
  sd.Reserve(f, dims);
  dir.assign(np, -1);
  grad.assign(dims, 0);
  gradd.assign(dims, 0);
  const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(dims);
  a.assign(cells, 0), ad.assign(cells, 0);
  b.assign(n + dims, 0), bd.assign(n + dims, 0);
  rdiag.assign(dims, 0), norms.assign(dims, 0), delta.assign(n + dims, 0);
  rdiagd.assign(dims, 0), normsd.assign(dims, 0), deltad.assign(n + dims, 0);
  parts = static_cast<int>(f.x_parts.size());
  xv.resize(static_cast<size_t>(n) * parts), xvd.resize(static_cast<size_t>(n) * parts);
  const size_t memo_cells = static_cast<size_t>(n) * 3 * static_cast<size_t>(f.functions);
  memo.assign(memo_cells, std::numeric_limits<LD>::quiet_NaN());  // NaN: no argument equals it
  memod.assign(memo_cells, std::numeric_limits<double>::quiet_NaN());
  for (int k = 0; parts > 0 && k < n; ++k) {
    FormulaXValues<LD>(f, pr.x[k], xv.data() + static_cast<size_t>(k) * parts, st);
    FormulaXValues<double>(f, pr.x[k], xvd.data() + static_cast<size_t>(k) * parts, sd);
  }
}

Engine::~Engine() { SpareArrays().push_back(std::move(static_cast<EngineArrays&>(*this))); }

double Engine::Lo(int i) const {
  return i < static_cast<int>(pr.params.size()) ? pr.params[i].lo : -std::numeric_limits<double>::infinity();
}
double Engine::Hi(int i) const {
  return i < static_cast<int>(pr.params.size()) ? pr.params[i].hi : std::numeric_limits<double>::infinity();
}

LD SolveLinear(Engine& e, std::vector<LD>& p, int* bad_point) {
  return SolveLinearT<LD>(e, p, e.st, e.xv, e.grad, e.w, e.yw, e.a, e.b, e.rdiag, e.norms, e.delta, bad_point,
                          &e.res_trial, &e.acopy);
}

// The same in double, for the search's first steps: the residuals into e.res_trial.
LD SolveLinearCoarse(Engine& e, std::vector<LD>& p) {
  e.pd.assign(p.begin(), p.end());
  const double c = SolveLinearT<double>(e, e.pd, e.sd, e.xvd, e.gradd, e.wd, e.ywd, e.ad, e.bd, e.rdiagd, e.normsd,
                                        e.deltad, nullptr, &e.resd, &e.acopyd);
  for (int j : e.lin) p[j] = e.pd[j];
  e.res_trial.assign(e.resd.begin(), e.resd.end());
  return c;
}

double SolveLinearFast(Engine& e, std::vector<double>& p) {
  return SolveLinearT<double>(e, p, e.sd, e.xvd, e.gradd, e.wd, e.ywd, e.ad, e.bd, e.rdiagd, e.normsd, e.deltad, nullptr, nullptr,
                              nullptr);
}

}  // namespace model_engine
