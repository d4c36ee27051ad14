// The start scan of the model fit, for the searched parameters the user
// gave no start for.
//
// Every point is tried with the linear parameters solved (in double: the
// scan only ranks points), so only the searched ones are on the grid. The
// grid holds 0 and the values m 10^k of both signs, k from -8 to 8: with
// m = 1, 2, 5 (the fine grid) for one parameter or for parameters taken in
// turn, m = 1 alone for a pair too costly on the fine grid, and ten values
// of m a decade (1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.3, 8: the dense grid)
// where such a pair is then taken in turn. A value outside a parameter's
// bounds is left out, its finite bounds put in, and between two finite
// bounds kBetween values more, evenly spaced (on a logarithmic scale where
// the bounds have one sign and a ratio above 10): bounds that hold one grid
// value or none, as around a period, are still searched through.
//
// One or two parameters: every point of the grid; a pair on the decades
// alone is then also taken in turn on the dense grid, and the starts are
// then the best points at least 30 % apart, more of them. More than two:
// the parameters in groups, each group scanned with the others held; a
// group is the two searched parameters that appear in one top-level term
// of the formula alone (a peak's centre and width: every pair of their fine
// grid), else one parameter (every value of the fine grid). A beam of the
// kBeam best points goes through the groups: from each point of it, a
// single parameter's profile gives its valleys, a pair's grid its best
// kBeam points at least 30 % apart; the kBeam best of those and of the beam
// are polished by a short search of every parameter, and are the next
// beam; three rounds, from every searched parameter at 0 and at 1. The
// best few distinct points tried are the starts of the search.

#include <algorithm>
#include <cmath>
#include <limits>

#include "fit/ModelEngine.h"

namespace model_engine {

namespace {

constexpr int kLowDecade = -8, kHighDecade = 8;
constexpr int kRounds = 3;
constexpr int kPolishCap = 30;          // iterations of a search between two scans
constexpr double kPairBudget = 2e7;     // program steps of a pair's fine grid
constexpr int kBetween = 32;            // values between two finite bounds
constexpr size_t kBeam = 4;             // points carried through the groups
constexpr double kApart = 1.3;          // points this ratio apart in a parameter are distinct starts
constexpr int kSpreadStarts = 24;       // starts of a pair taken in turn

enum class Density { Decades, Fine, Dense };

std::vector<double> Grid(const Engine& e, int param, Density density) {
  std::vector<double> g;
  const double lo = e.Lo(param), hi = e.Hi(param);
  auto add = [&](double v) {
    if (v >= lo && v <= hi) g.push_back(v);
  };
  add(0);
  static constexpr double kFine[] = {1, 2, 5};
  static constexpr double kDense[] = {1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.3, 8};
  const double* m0 = density == Density::Dense ? kDense : kFine;
  const int count = density == Density::Dense ? 10 : density == Density::Fine ? 3 : 1;
  for (int k = kLowDecade; k <= kHighDecade; ++k) {
    for (int j = 0; j < count; ++j) {
      const double v = m0[j] * std::pow(10.0, k);
      add(v);
      add(-v);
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

std::vector<double> Sorted(std::vector<double> g) {
  std::sort(g.begin(), g.end());
  g.erase(std::unique(g.begin(), g.end()), g.end());
  return g;
}

struct Tried {
  double chisq;
  std::vector<double> p;
};

void ByChisq(std::vector<Tried>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Tried& a, const Tried& b) { return a.chisq < b.chisq; });
}

// Two points distinct in one of the parameters: of another sign, or more
// than the ratio apart.
bool Apart(const std::vector<double>& a, const std::vector<double>& b, const std::vector<int>& params, double ratio) {
  for (int i : params) {
    const bool near = a[i] == b[i] || (a[i] * b[i] > 0 && std::fabs(std::log(a[i] / b[i])) < std::log(ratio));
    if (!near) return true;
  }
  return false;
}

// The groups of the searched parameters without a start scanned together.
std::vector<std::vector<int>> Groups(const Engine& e, const std::vector<int>& missing, bool pairs) {
  std::vector<std::vector<int>> groups;
  std::vector<uint8_t> grouped(e.np, 0);
  if (pairs)
    for (const std::vector<int>& own : TermParams(e.f)) {
      std::vector<int> g;
      for (int i : own)
        if (std::find(missing.begin(), missing.end(), i) != missing.end()) g.push_back(i);
      if (g.size() == 2) {
        groups.push_back(g);
        grouped[g[0]] = grouped[g[1]] = 1;
      }
    }
  for (int i : missing)
    if (!grouped[i]) groups.push_back({i});
  std::sort(groups.begin(), groups.end(), [](const std::vector<int>& a, const std::vector<int>& b) { return a[0] < b[0]; });
  return groups;
}

}  // namespace

std::vector<std::vector<LD>> ScanStarts(Engine& e, const std::vector<LD>& p0, const std::vector<int>& missing,
                                        int keep, int& scanned, bool& spread) {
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
  spread = false;
  bool in_turn = k > 2;
  if (k <= 2) {
    // A pair on the fine grid while its points cost at most kPairBudget
    // steps of the formula's program, else on the decades alone.
    const bool fine = k == 1 || static_cast<double>(e.n) * e.f.program.size() *
                                        Grid(e, missing[0], Density::Fine).size() *
                                        Grid(e, missing[1], Density::Fine).size() <=
                                    kPairBudget;
    const Density d = fine ? Density::Fine : Density::Decades;
    const std::vector<double> g0 = Grid(e, missing[0], d);
    const std::vector<double> g1 = k == 2 ? Grid(e, missing[1], d) : std::vector<double>{0};
    for (double v0 : g0)
      for (double v1 : g1) {
        p[missing[0]] = v0;
        if (k == 2) p[missing[1]] = v1;
        evaluate(p);
      }
    in_turn = spread = !fine;
  }
  if (in_turn) {
    const Density d = spread ? Density::Dense : Density::Fine;
    const std::vector<std::vector<int>> groups = Groups(e, missing, !spread);
    std::vector<Tried> beam;
    for (const double init : {0.0, 1.0}) {
      for (int i : missing) p[i] = std::clamp(init, e.Lo(i), e.Hi(i));
      beam.push_back({evaluate(p), p});
    }
    // The kBeam best, no two the same point to a millionth.
    auto keep_best = [&](std::vector<Tried>& v) {
      ByChisq(v);
      std::vector<Tried> out;
      for (Tried& t : v) {
        if (out.size() >= kBeam) break;
        if (!std::isfinite(t.chisq)) continue;
        bool seen = false;
        for (const Tried& o : out) seen = seen || !Apart(o.p, t.p, missing, 1 + 1e-6);
        if (!seen) out.push_back(std::move(t));
      }
      v = std::move(out);
    };
    for (int round = 0; round < kRounds; ++round) {
      for (const std::vector<int>& group : groups) {
        std::vector<Tried> next;
        if (group.size() == 2) {
          const int i = group[0], j = group[1];
          const bool fine = static_cast<double>(e.n) * e.f.program.size() * Grid(e, i, Density::Fine).size() *
                                Grid(e, j, Density::Fine).size() * beam.size() <=
                            kPairBudget;
          const Density gd = fine ? Density::Fine : Density::Decades;
          const std::vector<double> gi = Grid(e, i, gd), gj = Grid(e, j, gd);
          for (const Tried& from : beam) {
            next.push_back(from);
            std::vector<Tried> here;
            p = from.p;
            for (double vi : gi)
              for (double vj : gj) {
                p[i] = vi, p[j] = vj;
                const double c = evaluate(p);
                if (std::isfinite(c)) here.push_back({c, p});
              }
            ByChisq(here);
            size_t taken = 0;
            for (size_t t = 0; t < here.size() && taken < kBeam; ++t) {
              bool apart = true;
              for (size_t u = next.size() - taken; u < next.size(); ++u)
                apart = apart && Apart(next[u].p, here[t].p, group, kApart);
              if (apart) next.push_back(here[t]), ++taken;
            }
          }
        } else {
          const int i = group[0];
          const std::vector<double> grid = Sorted(Grid(e, i, d));
          std::vector<double> profile(grid.size());
          for (const Tried& from : beam) {
            next.push_back(from);
            p = from.p;
            for (size_t g = 0; g < grid.size(); ++g) {
              p[i] = grid[g];
              const double c = evaluate(p);
              profile[g] = std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
            }
            for (size_t g = 0; g < grid.size(); ++g) {
              const bool valley = (g == 0 || profile[g] <= profile[g - 1]) &&
                                  (g + 1 == grid.size() || profile[g] <= profile[g + 1]);
              if (valley && std::isfinite(profile[g])) {
                p[i] = grid[g];
                next.push_back({profile[g], p});
              }
            }
          }
        }
        keep_best(next);
        for (Tried& t : next) {
          const Search polished = RunSearch(e, std::vector<LD>(t.p.begin(), t.p.end()), kPolishCap);
          const double c = static_cast<double>(polished.chisq);
          if (polished.status != ModelStatus::NotANumber && std::isfinite(c) && c < t.chisq) {
            t.chisq = c;
            t.p.assign(polished.p.begin(), polished.p.end());
            tried.push_back(t);
          }
        }
        keep_best(next);
        if (!next.empty()) beam = std::move(next);
      }
    }
  }
  ByChisq(tried);
  if (spread) keep = std::max(keep, kSpreadStarts);
  std::vector<std::vector<LD>> starts;
  std::vector<std::vector<double>> chosen;
  for (size_t t = 0; t < tried.size() && static_cast<int>(starts.size()) < keep; ++t) {
    bool seen = false;
    for (const std::vector<double>& s : chosen)
      seen = seen || (spread ? !Apart(s, tried[t].p, missing, kApart) : s == tried[t].p);
    if (seen) continue;
    chosen.push_back(tried[t].p);
    std::vector<LD> s(p0);
    for (int i : missing) s[i] = tried[t].p[i];
    starts.push_back(s);
  }
  return starts;
}

}  // namespace model_engine
