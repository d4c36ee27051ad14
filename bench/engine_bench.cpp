// The fit road (fit/Engine.h) on many points: Fit of 10^3 .. 10^6 points
// with 12 Legendre terms on x' = -1..1 (the normal equations kept), 12
// powers on -1..1 (the orthogonal solve), and the batch fit's
// full-precision solve. Counters: the points fitted a second and the
// process's peak resident memory (VmHWM) after the run, in MB, less what
// it was before the first fit (the points themselves, 32 bytes each, are
// made before the first fit and count in it).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fit/Engine.h"
#include "fit/Fit.h"

namespace {

// The process's peak resident set, in MB.
double PeakResidentMb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024;
}

struct Data {
  std::vector<double> x, y, err, variance;
  Points points() const { return Points{x, y, err, variance}; }
};

Data MakeData(size_t n) {
  Data d;
  d.x.resize(n);
  d.y.resize(n);
  d.err.resize(n);
  d.variance.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const double x = 1000.0 * static_cast<double>(k) / static_cast<double>(n);
    d.x[k] = x;
    d.y[k] = 3 + std::sin(x / 80) + 0.01 * std::cos(7.3 * static_cast<double>(k));
    d.err[k] = 0.05 + 0.01 * static_cast<double>(k % 7);
    d.variance[k] = d.err[k] * d.err[k];
  }
  return d;
}

FitRequest Request(Species species, bool precise) {
  FitRequest q;
  q.Species = species;
  q.nterms = 12;
  q.xmin = 0;
  q.xmax = 1000;
  q.precise = precise;
  SetDefaultMapping(q, true, -1, 1, false, 0);
  return q;
}

void Run(benchmark::State& state, Species species, bool precise) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Data d = MakeData(n);
  const double before = PeakResidentMb();
  FitWorkspaceRecord ws;
  const FitRequest q = Request(species, precise);
  uint8_t solve = 0;
  for (auto _ : state) {
    const FitOutcome out = Fit(d.points(), q, ws, nullptr);
    benchmark::DoNotOptimize(out.chisq);
    solve = out.solve;
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB_beyond_data"] = PeakResidentMb() - before;
  state.SetLabel(solve == SolverQR ? "QR" : "classic");
}

void BM_FitLegendre12(benchmark::State& state) { Run(state, Species::Legendre, false); }
void BM_FitPowers12(benchmark::State& state) { Run(state, Species::Powerseries, false); }
void BM_FitLegendre12Precise(benchmark::State& state) { Run(state, Species::Legendre, true); }

}  // namespace

BENCHMARK(BM_FitLegendre12)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPowers12)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitLegendre12Precise)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
