// The user's own model: a 1024-point, 5-parameter fit (two exponentials and
// a background, noise of a fixed sequence), from starts for the two decay
// times, and from none (the start scan); and the formula's evaluation with
// every derivative at one point.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fit/ModelFit.h"

namespace {

constexpr const char* kFormula = "a1*exp(-x/t1) + a2*exp(-x/t2) + c";

struct Points {
  std::vector<double> x, y, err;
};

const Points& Data() {
  // Built on the first call and kept for the whole run, so both fit benchmarks work on the same
  // points.
  static const Points p = [] {
    Points d;
    unsigned s = 12345;
    for (int k = 0; k < 1024; ++k) {
      const double x = 0.1 * k;
      s = s * 1103515245u + 12345u;
      // The remainder runs 0 to 2000, so a remainder of 1500 gives 0.5; the fixed seed repeats the
      // same noise in every run.
      const double noise = (static_cast<int>((s >> 8) % 2001) - 1000) / 1000.0;  // uniform in [-1, 1]
      const double y = 80 * std::exp(-x / 2.2) + 30 * std::exp(-x / 24) + 4;
      d.x.push_back(x);
      d.y.push_back(y + 0.05 * std::sqrt(y) * noise);
      // A uniform value on [-1, 1] has standard deviation 1/sqrt(3), so err is the true deviation
      // of the noise added above. At x = 0, y is 114, the noise reaches 0.53 either way and err is
      // 0.31.
      d.err.push_back(0.05 * std::sqrt(y) / std::sqrt(3.0));
    }
    return d;
  }();
  return p;
}

void Fit(benchmark::State& state, bool starts) {
  const Formula f = *ParseFormula(kFormula);
  const Points& d = Data();
  ModelProblem pr;
  pr.formula = &f;
  pr.npts = static_cast<int>(d.x.size());
  // The problem holds bare pointers to the formula and the points, so both must outlive the loop.
  pr.x = d.x.data(), pr.y = d.y.data(), pr.err = d.err.data();
  pr.params.resize(f.names.size());
  if (starts) {
    // The starts are deliberately off the 2.2 and 24 that made the data, which leaves the fit real
    // work.
    pr.params[FormulaParam(f, "t1")] = {true, 1, false};
    pr.params[FormulaParam(f, "t2")] = {true, 10, false};
  }
  ModelOutcome out;
  for (auto _ : state) {
    out = FitModel(pr);
    if (out.status != ModelStatus::Converged) state.SkipWithError("the fit did not converge");
    benchmark::DoNotOptimize(out.p.data());
  }
  // Both counters come from the last fit alone, not a sum over the passes.
  state.counters["iterations"] = out.iterations;
  state.counters["scanned"] = out.scanned;
}

void BM_ModelFit1024x5FromStarts(benchmark::State& state) { Fit(state, true); }
void BM_ModelFit1024x5NoStart(benchmark::State& state) { Fit(state, false); }
BENCHMARK(BM_ModelFit1024x5FromStarts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFit1024x5NoStart)->Unit(benchmark::kMillisecond);

void BM_FormulaValueAndGradient(benchmark::State& state) {
  const Formula f = *ParseFormula(kFormula);
  FormulaStack<long double> st;
  st.Reserve(f, 5);
  const long double p[] = {80, 2.2L, 30, 24, 4};
  const int dir[] = {0, 1, 2, 3, 4};
  long double g[5];
  long double x = 0.5L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateFormula<long double>(f, x, p, dir, -1, 5, g, st));
    // Moving x gives each pass a new argument, so no result can be reused.
    x += 1e-3L;
  }
}
BENCHMARK(BM_FormulaValueAndGradient);

}  // namespace

BENCHMARK_MAIN();
