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
// double one finds no way on (or, converging quadratically, would next
// find the point at rest), so the minimum and the covariance are those of
// the long double model. From no start, twin terms are then tried split
// (SplitTwins).
//
// The loop of looks and trials, the damping and the rest test are those of
// the one damped least-squares search (fit/LeastSquaresSolver.h); this file
// says the model's side of it: its point, its local model and its precision.

#include "fit/ModelFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The search in the searched parameters as a problem of the damped
// least-squares search: the point p with its linear parameters solved, the
// local model the triangle of the projected Jacobian, and the precision of
// the trials and of the Jacobian, which each look may raise.
class ModelSearch final : public lsq::LeastSquaresProblem {
 public:
  ModelSearch(Engine& e, Search& s, std::vector<LD>& p, LD chisq, bool coarse)
      : e_(e), s_(s), p_(p), chisq_(chisq), coarse_(coarse), nl_(static_cast<int>(e.lin.size())),
        nn_(static_cast<int>(e.non.size())), dscale_(nn_, 0), q_(nn_), d_(nn_), ds_(nn_),
        red_(static_cast<size_t>(nn_ * nn_)) {}

  LD Chisq() const override { return chisq_; }

  lsq::Look Linearise(bool& has_decrement, LD& decrement) override {
    if (nn_ == 0) return lsq::Look::Done;
    // Where the last two looks' decrements say the next one is below the
    // rest test (d_k^2 / d_k-1, as a Gauss-Newton search converging
    // quadratically makes it), the double Jacobian would only find the point
    // at rest: the exact one looks at it at once.
    if (!precise_ && !coarse_ && before_ > 0 &&
        decrement_ * (decrement_ / before_) <= kDecrementLimit * chisq_ + e_.floor)
      precise_ = true;
    e_.cols = e_.lin;
    for (int i : e_.non) e_.cols.push_back(i);
    bool in_double = false;  // the Jacobian in e.ad and e.bd: factored in double, its triangle then in e.a
    if (!(precise_ ? Jacobian(e_, p_, e_.cols, &s_.bad_point)
                   : JacobianFast(e_, p_, e_.cols, &s_.bad_point, in_double)))
      return lsq::Look::Stop;
    // Which searched parameters move: not those at a bound the gradient pushes across.
    active_.clear();
    for (int j = 0; j < nn_; ++j) {
      const int i = e_.non[j];
      LD g = 0;
      for (int k = 0; k < e_.n; ++k)
        g += in_double ? e_.ad[(nl_ + j) * e_.n + k] * e_.bd[k] : e_.a[(nl_ + j) * e_.n + k] * e_.b[k];
      const bool held = (p_[i] <= e_.Lo(i) && g < 0) || (p_[i] >= e_.Hi(i) && g > 0);
      s_.frozen[i] = held;
      if (!held) active_.push_back(j);
    }
    na_ = static_cast<int>(active_.size());
    if (precise_) {  // kept for the finish, which needs it at the same point
      s_.jac.assign(e_.a.begin(), e_.a.begin() + static_cast<long>(e_.n) * static_cast<long>(e_.cols.size()));
      s_.res.assign(e_.b.begin(), e_.b.begin() + e_.n);
      s_.jac_cols = e_.cols;
    }
    if (in_double) {
      MoveColumns(e_.ad, e_.n, nl_, active_);
      Householder(e_.ad.data(), e_.n, nl_ + na_, e_.rdiagd.data(), e_.normsd.data(), e_.bd.data());
      for (int c = 0; c < nl_ + na_; ++c) {  // the triangle and Q^T r's first rows in long double
        for (int row = 0; row < c; ++row) e_.a[c * e_.n + row] = e_.ad[c * e_.n + row];
        e_.rdiag[c] = e_.rdiagd[c];
        e_.norms[c] = e_.normsd[c];
        e_.b[c] = e_.bd[c];
      }
    } else {
      MoveColumns(e_.a, e_.n, nl_, active_);
      Householder(e_.a.data(), e_.n, nl_ + na_, e_.rdiag.data(), e_.norms.data(), e_.b.data());
    }
    // A double Jacobian whose columns cancel to fewer than about ten digits
    // in the projection (or among themselves) gives steps no better than
    // its rounding: from here on, the long double one.
    bool cancels = false;
    for (int c = 0; c < nl_ + na_; ++c)
      cancels = cancels || !(std::fabs(e_.rdiag[c]) > kCancelLimit * e_.norms[c]);
    if (cancels && !precise_) {
      precise_ = true;
      if (coarse_ && !Refine()) return lsq::Look::Stop;
      return lsq::Look::Again;
    }
    decrement = 0;
    for (int c = 0; c < na_; ++c) {
      // A column in the span of those before it (none at all, in the
      // extreme) moves nothing: the Jacobian at the end says it is singular.
      const bool dependent = !(std::fabs(e_.rdiag[nl_ + c]) > kDependent * e_.norms[nl_ + c]);
      q_[c] = dependent ? 0 : e_.b[nl_ + c];
      decrement += q_[c] * q_[c];
      LD cn = 0;
      for (int row = 0; row < na_; ++row) {
        const LD v = row < c ? e_.a[(nl_ + c) * e_.n + nl_ + row] : row == c ? e_.rdiag[nl_ + c] : 0;
        red_[c * na_ + row] = v;
        cn += v * v;
      }
      dscale_[active_[c]] = std::max(dscale_[active_[c]], std::sqrt(cn));
    }
    if (coarse_ && decrement <= kCoarseLimit * chisq_) {
      if (!Refine()) return lsq::Look::Stop;
      return lsq::Look::Again;
    }
    before_ = decrement_;
    decrement_ = decrement;
    // With no parameter free to move (na 0) the decrement is 0: at rest.
    has_decrement = true;
    for (int c = 0; c < na_; ++c) ds_[c] = dscale_[active_[c]] > 0 ? dscale_[active_[c]] : 1;
    return lsq::Look::Go;
  }

  // At rest by the double Jacobian: looked at again with the exact one.
  bool LookAgainAtRest() override {
    if (precise_) return false;
    precise_ = true;
    return true;
  }

  LD Trial(LD lambda, LD& predicted, bool& negligible) override {
    lsq::TriangleStep(red_.data(), na_, q_.data(), ds_.data(), lambda, d_.data());
    trial_ = p_;
    negligible = true;
    for (int c = 0; c < na_; ++c) {
      const int i = e_.non[active_[c]];
      LD v = p_[i] + d_[c];
      v = std::min<LD>(std::max<LD>(v, e_.Lo(i)), e_.Hi(i));
      d_[c] = v - p_[i];
      trial_[i] = v;
      if (std::fabs(d_[c]) > 1e-18L * std::fabs(p_[i])) negligible = false;
    }
    // The decrease the linear model predicts for the step as taken.
    LD left = 0;
    for (int row = 0; row < na_; ++row) {
      LD v = q_[row];
      for (int c = row; c < na_; ++c) v -= red_[c * na_ + row] * d_[c];
      left += v * v;
    }
    predicted = decrement_ - left;
    return negligible ? std::numeric_limits<LD>::infinity()
                      : coarse_ ? SolveLinearCoarse(e_, trial_) : SolveLinear(e_, trial_);
  }

  void Take(LD chisq) override {
    p_ = trial_;
    chisq_ = chisq;
    std::swap(e_.res_cur, e_.res_trial);
    s_.jac.clear();
  }

  lsq::NoWay NoWayOn(LD decrement) override {
    if (coarse_) return Refine() ? lsq::NoWay::Again : lsq::NoWay::Stop;
    if (!precise_) {
      precise_ = true;
      return lsq::NoWay::Again;
    }
    return decrement <= kStallLimit * chisq_ + 1e6L * e_.floor ? lsq::NoWay::Minimum : lsq::NoWay::Stalled;
  }

 private:
  // From the trials in double to those in long double: the point's
  // chi-square and residuals in long double again.
  bool Refine() {
    coarse_ = false;
    chisq_ = SolveLinear(e_, p_, &s_.bad_point);
    std::swap(e_.res_cur, e_.res_trial);
    return std::isfinite(chisq_);
  }

  Engine& e_;
  Search& s_;
  std::vector<LD>& p_;
  LD chisq_;
  bool coarse_;           // the trials in double, while the chi-square falls by far more than their rounding
  bool precise_ = false;  // the Jacobian in long double: once the double one finds no way on
  const int nl_, nn_;     // linear and searched parameters
  int na_ = 0;            // searched parameters that move at this point
  LD decrement_ = 0;      // the last look's
  LD before_ = 0;         // the look's before it
  std::vector<LD> dscale_, q_, d_, ds_, red_, trial_;
  std::vector<int> active_;
};

}  // namespace

Search RunSearch(Engine& e, std::vector<LD> p, int cap) {
  Search s;
  s.frozen.assign(e.np, 0);
  const int nn = static_cast<int>(e.non.size());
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
  s.start = p;
  std::swap(e.res_cur, e.res_trial);
  ModelSearch search(e, s, p, chisq, coarse);
  lsq::SolverOptions o;
  o.damping = {lsq::DampingRule::Nielsen, kLambdaStart, 1e-30L, kLambdaMax};
  o.counts = lsq::Count::Looks;
  o.cap = cap;
  o.rest_relative = kDecrementLimit;
  o.rest_least = 0;
  o.rest_floor = e.floor;
  const lsq::SolverResult r = lsq::Solve(search, o);
  s.iterations = r.count;
  switch (r.ending) {
    case lsq::Ending::Converged: s.status = ModelStatus::Converged; break;
    case lsq::Ending::IterationCap: s.status = ModelStatus::IterationCap; break;
    case lsq::Ending::Stalled: s.status = ModelStatus::Stalled; break;
    case lsq::Ending::Stopped: s.status = ModelStatus::NotANumber; break;
  }
  s.p = p;
  s.chisq = search.Chisq();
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
  if (chisq < kRoundingShows * e.sum_y2) chisq = ChisqAsWritten(e, s.p);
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
  std::vector<LD> cov;
  lsq::TriangleCovariance(e.a.data(), e.n, e.rdiag.data(), scale.data(), m, cov);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      const LD c = cov[i * m + j];
      if (!std::isfinite(c)) {
        out.status = ModelStatus::NotANumber;
        return;
      }
      out.covariance[cols[i] * e.np + cols[j]] = static_cast<double>(c);
    }
  for (int i : cols) out.dp[i] = std::sqrt(out.covariance[i * e.np + i]);
}

}  // namespace

namespace {

constexpr double kSplits[] = {0.1, 0.25, 0.5};  // relative moves of a twin split in two

// From a minimum reached from no start, twin terms (fit/ModelTwins.cpp)
// whose searched parameters all had no start are tried split: one twin's
// place taken by the other's values moved down by a fraction, the other's
// moved up by it (each searched parameter of the group up or down, the
// first always up, at most four patterns), for each fraction of kSplits
// and each ordered pair of twins. Where the scan fitted one term to two
// features and sent its twin elsewhere (two overlapping peaks), the search
// from such a split comes to the lower minimum; a minimum lower by more
// than 1e-10 of the chi-square is kept. Each split is searched on the
// scan's points (scan, every stride-th point) first, and on them all only
// where it comes lower there by more than 1e-6 than the minimum held.
template <typename Finished>
void SplitTwins(Engine& e, Engine& scan, const std::vector<int>& missing, int cap, const Finished& finished,
                ModelOutcome& best) {
  auto is_missing = [&](int i) { return std::find(missing.begin(), missing.end(), i) != missing.end(); };
  for (const std::vector<std::vector<int>>& twins : TwinTerms(e.f)) {
    std::vector<std::vector<int>> searched;
    bool usable = true;
    for (const std::vector<int>& g : twins) {
      searched.emplace_back();
      for (int i : g) {
        const bool linear = std::find(e.lin.begin(), e.lin.end(), i) != e.lin.end();
        if (!linear && !is_missing(i)) usable = false;
        if (!linear) searched.back().push_back(i);
      }
      usable = usable && !searched.back().empty() && searched.back().size() == searched[0].size();
    }
    if (!usable) continue;
    const int m = static_cast<int>(searched[0].size());
    const int patterns = std::min(4, 1 << (m - 1));
    const ModelOutcome from = best;
    std::vector<LD> held(best.p.begin(), best.p.end());
    const LD held_chisq = &scan == &e ? static_cast<LD>(best.chisq) : SolveLinear(scan, held);
    for (size_t split = 0; split < searched.size(); ++split)
      for (size_t moved = 0; moved < searched.size(); ++moved) {
        if (split == moved) continue;
        for (double f : kSplits)
          for (int pattern = 0; pattern < patterns; ++pattern) {
            std::vector<LD> start(from.p.begin(), from.p.end());
            for (int j = 0; j < m; ++j) {
              const double sign = j == 0 || !((pattern >> (j - 1)) & 1) ? 1 : -1;
              const double v = from.p[searched[split][j]];
              start[searched[split][j]] = v * (1 + sign * f);
              start[searched[moved][j]] = v * (1 - sign * f);
            }
            const Search there = RunSearch(scan, start, std::min(cap, kScanStartCap));
            if (there.status != ModelStatus::Converged || !(there.chisq < held_chisq - 1e-6L * std::fabs(held_chisq)))
              continue;
            ModelOutcome o = finished(&scan == &e ? there : RunSearch(e, there.p, std::min(cap, kScanStartCap)));
            if (o.status == ModelStatus::Converged && o.chisq < best.chisq - 1e-10 * std::fabs(best.chisq))
              best = std::move(o);
          }
      }
  }
}

ModelOutcome FitUnordered(const ModelProblem& problem) {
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
  if (missing.empty()) {
    const Search s = RunSearch(e, p, problem.iteration_cap);
    ModelOutcome o = finished(s);
    if (o.status == ModelStatus::Stalled || o.status == ModelStatus::IterationCap) {
      // A search from the starts given that found no way on because a
      // parameter is not determined says which: one whose column depends on
      // the others' where the search began and where it ended (two linear
      // ones with one curve), not only where it ended (a period gone far
      // beyond the data, where a cosine is a constant).
      auto culprit = [&](const std::vector<LD>& at) {
        Search there = s;
        there.p = at;
        there.jac.clear();
        ModelOutcome check = o;
        Finish(e, there, check);
        return check.status == ModelStatus::Singular ? check.culprit : -1;
      };
      const int end = culprit(s.p);
      if (end >= 0 && culprit(s.start) == end) o.status = ModelStatus::Singular, o.culprit = end;
    }
    return o;
  }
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
  bool spread = false;
  const std::vector<std::vector<LD>> starts = ScanStarts(stride > 1 ? scan_engine : e, p, missing, 6, scanned, spread);
  out.scanned = scanned;
  out.start_found = true;
  if (starts.empty()) {
    out.status = ModelStatus::NoStart;
    return out;
  }
  // On many points, or from the many starts of a spread scan, the starts
  // are searched from on the scan's points first, and the best two of those
  // ends are the starts on them all.
  std::vector<std::vector<LD>> finals = starts;
  if (stride > 1 || spread) {
    std::vector<Search> ends;
    for (const std::vector<LD>& start : starts)
      ends.push_back(RunSearch(stride > 1 ? scan_engine : e, start, kScanStartCap));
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
  if (best.status == ModelStatus::Converged)
    SplitTwins(e, stride > 1 ? scan_engine : e, missing, problem.iteration_cap, finished, best);
  return best;
}

}  // namespace

ModelOutcome FitModel(const ModelProblem& problem) {
  ModelOutcome out = FitUnordered(problem);
  OrderTwins(problem, out);
  return out;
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
