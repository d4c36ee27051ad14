// The model fit's search: variable projection and Levenberg-Marquardt.
//
// At a trial point b of the searched parameters, the formula is evaluated
// with derivatives in the linear parameters alone, which are exactly their
// coefficients c_i(x; b); the weighted least-squares problem in them,
//   min || W (y - f(x; a, b)) ||,  W = diag(1/err),
// is solved by Householder QR in long double, and the chi-square there is
// the trial's. At an accepted point the full Jacobian W J = W [J_a | J_b] is
// factored by QR; the rows of R beyond the linear block are the factor of
// J_b projected off the columns of J_a (Kaufman's form of the projected
// Jacobian), and the same rows of Q^T r are the right side of the reduced
// Gauss-Newton step. Its gradient J_b^T r is the exact gradient of the
// chi-square in b, since r is orthogonal to the columns of J_a, so the
// search stops at an exact stationary point.
//
// Each step solves min ||R d - q||^2 + lambda ||D d||^2, D the largest column
// norms of R seen so far, by a QR of the stacked matrix; lambda follows
// Nielsen's rule on the ratio of the actual to the predicted decrease. The
// search ends when the chi-square a full Gauss-Newton step would still gain,
// ||q||^2, is below 1e-20 of the chi-square (or of its rounding level).
// A parameter at a bound that the gradient pushes outward is held there.
//
// Precision where it counts: the trials and the Jacobian's derivatives are
// taken in double while the chi-square still falls by more than 1e-11 of
// itself and no column of the Jacobian cancels to fewer than six digits in
// the QR; the trials then in long double, and the Jacobian too once the
// double one finds no way on, so the minimum and the covariance are those
// of the long double model.

#include "fit/ModelFit.h"

#include <algorithm>
#include <cmath>

#include "fit/ModelEngine.h"

namespace model_engine {

namespace {

constexpr LD kDecrementLimit = 1e-20L;  // relative to the chi-square: converged
constexpr LD kStallLimit = 1e-12L;      // a stalled search this close is at its minimum within rounding
constexpr LD kCancelLimit = 1e-6L;    // a column cancelling further in the QR needs the long double Jacobian
constexpr LD kCoarseLimit = 1e-11L;   // a decrement below this of the chi-square: the trials in long double
constexpr LD kLambdaStart = 1e-3L;
constexpr int kScanPoints = 128;       // points the start scan looks at, at most
constexpr int kScanStartCap = 150;     // iterations from a start of the scan: beyond, a valley that leads nowhere
constexpr LD kLambdaMax = 1e32L;

// The moving columns (active, among those after the first nl) to the
// front of them, in place.
template <typename T>
void MoveColumns(std::vector<T>& a, int n, int nl, const std::vector<int>& active) {
  for (size_t c = 0; c < active.size(); ++c)
    if (active[c] != static_cast<int>(c))
      std::copy(a.begin() + (nl + active[c]) * n, a.begin() + (nl + active[c] + 1) * n, a.begin() + (nl + static_cast<int>(c)) * n);
}

// Solves min ||R d - q||^2 + lambda ||D d||^2 for the m x m upper triangle R
// (column-major, its diagonal in place).
void DampedStep(const LD* r, int m, const LD* q, const LD* dscale, LD lambda, LD* d) {
  const int rows = 2 * m;
  LD s[2 * kMaxFormulaParams * kMaxFormulaParams] = {}, rhs[2 * kMaxFormulaParams] = {};
  LD sd[kMaxFormulaParams], sn[kMaxFormulaParams];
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

}  // namespace

Search RunSearch(Engine& e, std::vector<LD> p, int cap) {
  Search s;
  s.frozen.assign(e.np, 0);
  const int nl = static_cast<int>(e.lin.size()), nn = static_cast<int>(e.non.size());
  // The start in double, as the first trials are (in long double where a
  // double is not finite, and for a model with no searched parameter).
  bool coarse = nn > 0;  // the trials in double, while the chi-square falls by far more than their rounding
  LD chisq = coarse ? SolveLinearCoarse(e, p) : SolveLinear(e, p, &s.bad_point);
  if (!std::isfinite(chisq) && coarse) {
    coarse = false;
    chisq = SolveLinear(e, p, &s.bad_point);
  }
  if (!std::isfinite(chisq)) {
    s.status = ModelStatus::NotANumber;
    s.p = p;
    return s;
  }
  if (nn == 0) chisq = SolveLinear(e, p);  // once more, on the residual the first left
  std::swap(e.res_cur, e.res_trial);
  std::vector<LD> dscale(nn, 0), q(nn), d(nn), ds(nn), red(static_cast<size_t>(nn * nn)), trial;
  std::vector<int> active;
  LD lambda = kLambdaStart, nu = 2;
  bool precise = false;  // the Jacobian in long double: once the double one finds no way on
  // From the trials in double to those in long double: the point's
  // chi-square and residuals in long double again.
  auto refine = [&]() {
    coarse = false;
    chisq = SolveLinear(e, p, &s.bad_point);
    std::swap(e.res_cur, e.res_trial);
    return std::isfinite(chisq);
  };
  s.status = ModelStatus::IterationCap;
  for (int iter = 0; iter < cap; ++iter) {
    s.iterations = iter + 1;
    if (nn == 0) {
      s.status = ModelStatus::Converged;
      break;
    }
    e.cols = e.lin;
    for (int i : e.non) e.cols.push_back(i);
    bool in_double = false;  // the Jacobian in e.ad and e.bd: factored in double, its triangle then in e.a
    if (!(precise ? Jacobian(e, p, e.cols, &s.bad_point) : JacobianFast(e, p, e.cols, &s.bad_point, in_double))) {
      s.status = ModelStatus::NotANumber;
      break;
    }
    // Which searched parameters move: not those at a bound the gradient pushes across.
    active.clear();
    for (int j = 0; j < nn; ++j) {
      const int i = e.non[j];
      LD g = 0;
      for (int k = 0; k < e.n; ++k)
        g += in_double ? e.ad[(nl + j) * e.n + k] * e.bd[k] : e.a[(nl + j) * e.n + k] * e.b[k];
      const bool held = (p[i] <= e.Lo(i) && g < 0) || (p[i] >= e.Hi(i) && g > 0);
      s.frozen[i] = held;
      if (!held) active.push_back(j);
    }
    const int na = static_cast<int>(active.size());
    if (precise) {  // kept for the finish, which needs it at the same point
      s.jac.assign(e.a.begin(), e.a.begin() + static_cast<long>(e.n) * static_cast<long>(e.cols.size()));
      s.res.assign(e.b.begin(), e.b.begin() + e.n);
      s.jac_cols = e.cols;
    }
    if (in_double) {
      MoveColumns(e.ad, e.n, nl, active);
      Householder(e.ad.data(), e.n, nl + na, e.rdiagd.data(), e.normsd.data(), e.bd.data());
      for (int c = 0; c < nl + na; ++c) {  // the triangle and Q^T r's first rows in long double
        for (int row = 0; row < c; ++row) e.a[c * e.n + row] = e.ad[c * e.n + row];
        e.rdiag[c] = e.rdiagd[c];
        e.norms[c] = e.normsd[c];
        e.b[c] = e.bd[c];
      }
    } else {
      MoveColumns(e.a, e.n, nl, active);
      Householder(e.a.data(), e.n, nl + na, e.rdiag.data(), e.norms.data(), e.b.data());
    }
    // A double Jacobian whose columns cancel to fewer than about ten digits
    // in the projection (or among themselves) gives steps no better than
    // its rounding: from here on, the long double one.
    bool cancels = false;
    for (int c = 0; c < nl + na; ++c)
      cancels = cancels || !(std::fabs(e.rdiag[c]) > kCancelLimit * e.norms[c]);
    if (cancels && !precise) {
      precise = true;
      if (coarse && !refine()) {
        s.status = ModelStatus::NotANumber;
        break;
      }
      --iter;
      continue;
    }
    LD decrement = 0;
    for (int c = 0; c < na; ++c) {
      // A column in the span of those before it (none at all, in the
      // extreme) moves nothing: the Jacobian at the end says it is singular.
      const bool dependent = !(std::fabs(e.rdiag[nl + c]) > kDependent * e.norms[nl + c]);
      q[c] = dependent ? 0 : e.b[nl + c];
      decrement += q[c] * q[c];
      LD cn = 0;
      for (int row = 0; row < na; ++row) {
        const LD v = row < c ? e.a[(nl + c) * e.n + nl + row] : row == c ? e.rdiag[nl + c] : 0;
        red[c * na + row] = v;
        cn += v * v;
      }
      dscale[active[c]] = std::max(dscale[active[c]], std::sqrt(cn));
    }
    if (coarse && decrement <= kCoarseLimit * chisq) {
      if (!refine()) {
        s.status = ModelStatus::NotANumber;
        break;
      }
      --iter;
      continue;
    }
    if (decrement <= kDecrementLimit * chisq + e.floor || na == 0) {
      if (!precise) {  // at rest by the double Jacobian: looked at again with the exact one
        precise = true;
        continue;
      }
      s.status = ModelStatus::Converged;
      break;
    }
    for (int c = 0; c < na; ++c) ds[c] = dscale[active[c]] > 0 ? dscale[active[c]] : 1;
    bool moved = false;
    for (;;) {
      DampedStep(red.data(), na, q.data(), ds.data(), lambda, d.data());
      trial = p;
      bool negligible = true;
      for (int c = 0; c < na; ++c) {
        const int i = e.non[active[c]];
        LD v = p[i] + d[c];
        v = std::min<LD>(std::max<LD>(v, e.Lo(i)), e.Hi(i));
        d[c] = v - p[i];
        trial[i] = v;
        if (std::fabs(d[c]) > 1e-18L * std::fabs(p[i])) negligible = false;
      }
      // The decrease the linear model predicts for the step as taken.
      LD left = 0;
      for (int row = 0; row < na; ++row) {
        LD v = q[row];
        for (int c = row; c < na; ++c) v -= red[c * na + row] * d[c];
        left += v * v;
      }
      const LD predicted = decrement - left;
      const LD tried = negligible ? std::numeric_limits<LD>::infinity()
                                  : coarse ? SolveLinearCoarse(e, trial) : SolveLinear(e, trial);
      if (std::isfinite(tried) && tried < chisq) {
        const LD rho = predicted > 0 ? (chisq - tried) / predicted : 0;
        const LD t = 2 * rho - 1;
        lambda *= std::max<LD>(1.0L / 3, 1 - t * t * t);
        lambda = std::max<LD>(lambda, 1e-30L);
        nu = 2;
        p = trial;
        chisq = tried;
        std::swap(e.res_cur, e.res_trial);
        moved = true;
        s.jac.clear();
        break;
      }
      lambda *= nu;
      nu *= 2;
      if (negligible || lambda > kLambdaMax) break;
    }
    if (!moved && coarse) {
      if (!refine()) {
        s.status = ModelStatus::NotANumber;
        break;
      }
      continue;
    }
    if (!moved && !precise) {
      precise = true;
      continue;
    }
    if (!moved) {
      s.status = decrement <= kStallLimit * chisq + 1e6L * e.floor ? ModelStatus::Converged : ModelStatus::Stalled;
      break;
    }
  }
  s.p = p;
  s.chisq = chisq;
  return s;
}

}  // namespace model_engine

using namespace model_engine;

namespace {

// The outcome's errors and covariance from the Jacobian at the point
// reached; Singular when a column depends on those before it.
void Finish(Engine& e, const Search& s, ModelOutcome& out) {
  std::vector<int> cols;
  for (int i = 0; i < e.np; ++i)
    if (!out.fixed[i] && !s.frozen[i]) cols.push_back(i);
  const int m = static_cast<int>(cols.size());
  if (!s.jac.empty()) {  // the search's last Jacobian, at this point: its columns of cols
    for (int j = 0; j < m; ++j) {
      const int from = static_cast<int>(std::find(s.jac_cols.begin(), s.jac_cols.end(), cols[j]) - s.jac_cols.begin());
      std::copy(s.jac.begin() + from * e.n, s.jac.begin() + (from + 1) * e.n, e.a.begin() + j * e.n);
    }
    std::copy(s.res.begin(), s.res.end(), e.b.begin());
  } else if (!Jacobian(e, s.p, cols, &out.bad_point)) {
    out.status = ModelStatus::NotANumber;
    return;
  }
  LD chisq = 0;
  for (int k = 0; k < e.n; ++k) chisq += e.b[k] * e.b[k];
  out.chisq = static_cast<double>(chisq);
  if (m == 0) return;
  std::vector<LD> scale(m);
  for (int j = 0; j < m; ++j) {
    LD sum = 0;
    for (int k = 0; k < e.n; ++k) sum += e.a[j * e.n + k] * e.a[j * e.n + k];
    scale[j] = sum > 0 ? 1 / std::sqrt(sum) : 1;
    for (int k = 0; k < e.n; ++k) e.a[j * e.n + k] *= scale[j];
  }
  Householder(e.a.data(), e.n, m, e.rdiag.data(), e.norms.data(), static_cast<LD*>(nullptr));
  for (int j = 0; j < m; ++j) {
    if (!(std::fabs(e.rdiag[j]) > kDependent * e.norms[j])) {
      out.status = ModelStatus::Singular;
      out.culprit = cols[j];
      return;
    }
  }
  // R^-1 (upper), then C = R^-1 R^-T in the scaled columns.
  std::vector<LD> ri(static_cast<size_t>(m * m), 0);
  for (int c = 0; c < m; ++c) {
    ri[c * m + c] = 1 / e.rdiag[c];
    for (int row = c - 1; row >= 0; --row) {
      LD v = 0;
      for (int k = row + 1; k <= c; ++k) v += e.a[k * e.n + row] * ri[c * m + k];
      ri[c * m + row] = -v / e.rdiag[row];
    }
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      LD v = 0;
      for (int k = std::max(i, j); k < m; ++k) v += ri[k * m + i] * ri[k * m + j];
      const LD c = v * scale[i] * scale[j];
      if (!std::isfinite(c)) {
        out.status = ModelStatus::NotANumber;
        return;
      }
      out.covariance[cols[i] * e.np + cols[j]] = static_cast<double>(c);
    }
  for (int i : cols) out.dp[i] = std::sqrt(out.covariance[i * e.np + i]);
}

}  // namespace

ModelOutcome FitModel(const ModelProblem& problem) {
  ModelOutcome out;
  const Formula& f = *problem.formula;
  const int np = static_cast<int>(f.names.size());
  out.nparams = np;
  out.p.assign(np, 0);
  out.dp.assign(np, 0);
  out.covariance.assign(static_cast<size_t>(np * np), 0);
  out.linear.assign(np, 0);
  out.fixed.assign(np, 0);
  out.at_bound.assign(np, 0);
  std::vector<LD> p(np, 1);
  for (int i = 0; i < np && i < static_cast<int>(problem.params.size()); ++i) {
    const ModelParamSetting& ps = problem.params[i];
    if (ps.has_start || ps.fixed) p[i] = ps.start;
    out.fixed[i] = ps.fixed;
    if (!(ps.lo <= ps.hi) || ((ps.has_start || ps.fixed) && !(ps.start >= ps.lo && ps.start <= ps.hi)) ||
        ((ps.has_start || ps.fixed) && !std::isfinite(ps.start)))
      out.status = ModelStatus::BadSetting;
  }
  for (int i = 0; i < np; ++i) out.p[i] = static_cast<double>(p[i]);
  if (out.status == ModelStatus::BadSetting) return out;
  Engine e(problem);
  out.nfree = static_cast<int>(e.lin.size() + e.non.size());
  out.dof = problem.npts - out.nfree;
  for (int i : e.lin) out.linear[i] = 1, p[i] = 0;
  if (problem.npts < out.nfree || problem.npts == 0) {
    out.status = ModelStatus::TooFewPoints;
    return out;
  }
  std::vector<int> missing;
  for (int i : e.non) {
    const bool has = i < static_cast<int>(problem.params.size()) && problem.params[i].has_start;
    if (!has) {
      missing.push_back(i);
      p[i] = std::clamp<LD>(1, e.Lo(i), e.Hi(i));
    }
  }
  // Each search's end, finished (errors, or what is wrong there); the best
  // is a minimum before anything else, then the lowest chi-square.
  auto finished = [&](const Search& s) {
    ModelOutcome o = out;
    for (int i = 0; i < np; ++i) {
      o.p[i] = static_cast<double>(s.p[i]);
      o.at_bound[i] = s.frozen[i];
    }
    o.iterations = s.iterations;
    o.status = s.status;
    o.bad_point = s.bad_point;
    o.chisq = static_cast<double>(s.chisq);
    if (s.status == ModelStatus::Converged) Finish(e, s, o);
    return o;
  };
  if (missing.empty()) return finished(RunSearch(e, p, problem.iteration_cap));
  int scanned = 0;
  // The scan only ranks points: on many points, it looks at every
  // stride-th, at most kScanPoints of them.
  const int stride = (problem.npts + kScanPoints - 1) / kScanPoints;
  ModelProblem sub = problem;
  std::vector<double> sx, sy, serr;
  for (int k = 0; k < problem.npts; k += stride)
    sx.push_back(problem.x[k]), sy.push_back(problem.y[k]), serr.push_back(problem.err[k]);
  sub.npts = static_cast<int>(sx.size());
  sub.x = sx.data(), sub.y = sy.data(), sub.err = serr.data();
  Engine scan_engine(sub);
  const std::vector<std::vector<LD>> starts = ScanStarts(stride > 1 ? scan_engine : e, p, missing, 6, scanned);
  out.scanned = scanned;
  out.start_found = true;
  if (starts.empty()) {
    out.status = ModelStatus::NoStart;
    return out;
  }
  // On many points, the starts are searched from on the scan's points
  // first, and the best two of those ends are the starts on them all.
  std::vector<std::vector<LD>> finals = starts;
  if (stride > 1) {
    std::vector<Search> ends;
    for (const std::vector<LD>& start : starts) ends.push_back(RunSearch(scan_engine, start, kScanStartCap));
    std::stable_sort(ends.begin(), ends.end(), [](const Search& a, const Search& b) {
      const bool ca = a.status == ModelStatus::Converged, cb = b.status == ModelStatus::Converged;
      return ca != cb ? ca : a.chisq < b.chisq;
    });
    finals.clear();
    for (size_t i = 0; i < ends.size() && i < 2; ++i) finals.push_back(ends[i].p);
  }
  ModelOutcome best;
  bool first = true;
  for (const std::vector<LD>& start : finals) {
    ModelOutcome o = finished(RunSearch(e, start, std::min(problem.iteration_cap, kScanStartCap)));
    const bool ok = o.status == ModelStatus::Converged, best_ok = best.status == ModelStatus::Converged;
    // Of twins at the same minimum (terms swapped, signs mirrored) the
    // first, from the better point of the scan.
    const bool lower = o.chisq < best.chisq - 1e-10 * std::fabs(best.chisq);
    if (first || (ok && !best_ok) || (ok == best_ok && lower)) best = std::move(o);
    first = false;
  }
  return best;
}

const char* ModelStatusText(ModelStatus status) {
  switch (status) {
    case ModelStatus::Converged: return "converged to a minimum of the chi-square";
    case ModelStatus::IterationCap: return "no minimum found within the cap on iterations";
    case ModelStatus::Stalled: return "no step lowers the chi-square, yet the minimum is not reached";
    case ModelStatus::Singular: return "a parameter the data cannot determine (singular Jacobian)";
    case ModelStatus::NotANumber: return "the model is not a finite number at a point";
    case ModelStatus::NoStart: return "no start found: the model is not finite anywhere on the start scan";
    case ModelStatus::TooFewPoints: return "fewer points than free parameters";
    case ModelStatus::BadSetting: return "a start or fixed value outside its bounds, or bounds the wrong way round";
  }
  return "";
}

double ModelFormulaValue(const Formula& f, const std::vector<double>& p, double x) {
  FormulaStack<LD> st;
  st.Reserve(f, 1);
  std::vector<LD> q(p.begin(), p.end());
  q.resize(f.names.size(), 0);
  return static_cast<double>(FormulaValue<LD>(f, x, q.data(), st));
}
