// The start scan of the model fit, for the searched parameters the user
// gave no start for.
//
// Every point is tried with the linear parameters solved (in double: the
// scan only ranks points), so only the searched ones are on the grid. The
// grid holds 0 and the values m 10^k of both signs, k from -8 to 8: with
// m = 1, 2, 5 for one parameter or for parameters taken in turn, m = 1
// alone for a pair. One or two parameters: every point of the grid. More:
// three rounds of the parameters in turn, each scanned over the grid with
// the others at the best values found so far (all at 0 to begin with). A
// value outside a parameter's bounds is left out, its finite bounds put in,
// and between two finite bounds kBetween values more, evenly spaced (on a
// logarithmic scale where the bounds have one sign and a ratio above 10):
// bounds that hold one grid value or none, as around a period, are still
// searched through. The best few distinct points tried are the starts of
// the search.

#include <algorithm>
#include <cmath>

#include "fit/ModelEngine.h"

namespace model_engine {

namespace {

constexpr int kLowDecade = -8, kHighDecade = 8;
constexpr int kRounds = 3;
constexpr int kPolishCap = 30;          // iterations of a search between two scans
constexpr double kPairBudget = 2e7;     // program steps of a pair's fine grid
constexpr int kBetween = 32;            // values between two finite bounds

std::vector<double> Grid(const Engine& e, int param, bool fine) {
  std::vector<double> g;
  const double lo = e.Lo(param), hi = e.Hi(param);
  auto add = [&](double v) {
    if (v >= lo && v <= hi) g.push_back(v);
  };
  add(0);
  static constexpr double kFine[] = {1, 2, 5};
  for (int k = kLowDecade; k <= kHighDecade; ++k) {
    for (double m : kFine) {
      const double v = m * std::pow(10.0, k);
      add(v);
      add(-v);
      if (!fine) break;
    }
  }
  if (std::isfinite(lo)) g.push_back(lo);
  if (std::isfinite(hi)) g.push_back(hi);
  if (std::isfinite(lo) && std::isfinite(hi)) {
    const bool geometric = (lo > 0 && hi > 10 * lo) || (hi < 0 && lo < 10 * hi);
    for (int i = 1; i <= kBetween; ++i) {
      const double t = static_cast<double>(i) / (kBetween + 1);
      g.push_back(geometric ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t);
    }
  }
  return g;
}

struct Tried {
  double chisq;
  std::vector<double> p;
};

}  // namespace

std::vector<std::vector<LD>> ScanStarts(Engine& e, const std::vector<LD>& p0, const std::vector<int>& missing,
                                        int keep, int& scanned) {
  std::vector<Tried> tried;
  std::vector<double> p(p0.begin(), p0.end()), trial;
  auto evaluate = [&](const std::vector<double>& at) {
    trial = at;
    const double c = SolveLinearFast(e, trial);
    ++scanned;
    if (std::isfinite(c)) tried.push_back({c, trial});
    return c;
  };
  const int k = static_cast<int>(missing.size());
  if (k <= 2) {
    // A pair on the fine grid while its points cost at most kPairBudget
    // steps of the formula's program, else on the decades alone.
    const bool fine = k == 1 || static_cast<double>(e.n) * e.f.program.size() * Grid(e, missing[0], true).size() *
                                        Grid(e, missing[1], true).size() <= kPairBudget;
    const std::vector<double> g0 = Grid(e, missing[0], fine);
    const std::vector<double> g1 = k == 2 ? Grid(e, missing[1], fine) : std::vector<double>{0};
    for (double v0 : g0)
      for (double v1 : g1) {
        p[missing[0]] = v0;
        if (k == 2) p[missing[1]] = v1;
        evaluate(p);
      }
  } else {
    // From every searched parameter at 0, and at 1: the parameters in
    // turn, each scanned with the others held, then the whole polished by
    // a short search, which the next scan may take into another valley.
    for (const double init : {0.0, 1.0}) {
      for (int i : missing) p[i] = std::clamp(init, e.Lo(i), e.Hi(i));
      double best = evaluate(p);
      for (int round = 0; round < kRounds; ++round) {
        for (int i : missing) {
          double keep_value = p[i];
          for (double v : Grid(e, i, true)) {
            p[i] = v;
            const double c = evaluate(p);
            if (c < best) best = c, keep_value = v;
          }
          p[i] = keep_value;
          if (!std::isfinite(best)) continue;
          const Search polished = RunSearch(e, std::vector<LD>(p.begin(), p.end()), kPolishCap);
          const double c = static_cast<double>(polished.chisq);
          if (polished.status != ModelStatus::NotANumber && std::isfinite(c) && c < best) {
            best = c;
            p.assign(polished.p.begin(), polished.p.end());
            tried.push_back({c, p});
          }
        }
      }
    }
  }
  std::sort(tried.begin(), tried.end(), [](const Tried& a, const Tried& b) { return a.chisq < b.chisq; });
  std::vector<std::vector<LD>> starts;
  for (size_t t = 0; t < tried.size() && static_cast<int>(starts.size()) < keep; ++t) {
    bool seen = false;
    for (const std::vector<LD>& s : starts) {
      bool same = true;
      for (int i : missing) same = same && s[i] == static_cast<LD>(tried[t].p[i]);
      seen = seen || same;
    }
    if (seen) continue;
    std::vector<LD> s(p0);
    for (int i : missing) s[i] = tried[t].p[i];
    starts.push_back(s);
  }
  return starts;
}

}  // namespace model_engine
