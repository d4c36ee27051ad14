// The batch fit's accurate solve alone (the problem formed, then solved):
// 200 points of 12 powers on x = -1..1 with scattered errors (a file of the
// many-files benchmark), and 1,024 points of 12 Legendre terms with one
// error (the Python benchmark's fit).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/Engine.h"
#include "fit/Precise.h"

namespace {

// Four parallel vectors with one entry per point; Make appends to all of them in each pass, so
// their lengths stay equal.
struct Data {
  std::vector<double> x, y, err, variance;
  Points points() const { return {x, y, err, variance}; }
};

// Builds the same data on each call with the same arguments, because the seed is fixed, so timings
// of different solvers with equal n and scattered are comparable. n must be at least 2, since the
// spacing divides by n - 1.
Data Make(int n, bool scattered) {
  Data d;
  uint32_t seed = 23;
  for (int k = 0; k < n; ++k) {
    // The unsigned product wraps modulo 2^32, which the generator relies on. Dropping the low 8
    // bits leaves 24, and dividing by 2^24 puts u in [0, 1).
    seed = seed * 1664525u + 1013904223u;
    const double u = (seed >> 8) / 16777216.0;
    // Both ends are included: with n = 200, k = 0 gives -1 and k = 199 gives 1.
    const double x = -1.0 + 2.0 * k / (n - 1);
    // The same u sets the error and the shift of y. For u = 0.75 a scattered point gets err 0.0175
    // and a shift of 0.0175 * 0.25 = 0.004375; the shift never exceeds half the error.
    const double err = scattered ? 0.01 + 0.01 * u : 0.01;
    d.x.push_back(x);
    d.y.push_back(std::cos(3 * x) + 0.2 * std::pow(x, 5) + err * (u - 0.5));
    d.err.push_back(err);
    d.variance.push_back(err * err);
  }
  return d;
}

Basis BasisOf(Species s) {
  Basis b;
  b.Species = s;
  // The left end of the x range that Make produces; the two have to change together.
  b.xmin = -1;
  b.len = 1;
  b.xequivmin = -1;
  // Index of the last term, counted from 0, so 11 means 12 terms.
  b.last = 11;
  return b;
}

// Data and basis are built before the loop and so stay out of the time; DoNotOptimize keeps the
// otherwise unused result from being optimised away.
void BM_PreciseProblemOf(benchmark::State& state, Species s, int n, bool scattered) {
  const Data d = Make(n, scattered);
  const Basis b = BasisOf(s);
  for (auto _ : state) benchmark::DoNotOptimize(PreciseProblemOf(d.points(), b));
}

void BM_SolvePrecisely(benchmark::State& state, Species s, int n, bool scattered) {
  const Data d = Make(n, scattered);
  // Formed once outside the loop, so that only the solve is timed.
  const PreciseProblem p = PreciseProblemOf(d.points(), BasisOf(s));
  for (auto _ : state) {
    const PreciseResult r = SolvePrecisely(p);
    // An unsolved problem is reported as an error instead of a time.
    if (!r.solved) state.SkipWithError("not solved");
    benchmark::DoNotOptimize(r.a);
  }
}

// Both, as the batch fit calls them.
void BM_Precise(benchmark::State& state, Species s, int n, bool scattered) {
  const Data d = Make(n, scattered);
  const Basis b = BasisOf(s);
  for (auto _ : state) {
    // The problem is formed anew in each iteration, so its cost counts here.
    const PreciseResult r = SolvePrecisely(PreciseProblemOf(d.points(), b));
    if (!r.solved) state.SkipWithError("not solved");
    benchmark::DoNotOptimize(r.a);
  }
}

// The quick solve in double-double alone (Generic: without fused multiply-adds).
void BM_Quick(benchmark::State& state, Species s, int n, bool scattered, QuickMachine machine) {
  const Data d = Make(n, scattered);
  const Basis b = BasisOf(s);
  PreciseResult r;
  for (auto _ : state) {
    // Works from the points and basis directly, without a PreciseProblem, so its time compares
    // with BM_Precise rather than BM_SolvePrecisely. A false return means the quick solve did not
    // take the problem.
    if (!SolvePreciselyQuick(d.points(), b, r, machine)) state.SkipWithError("not taken");
    benchmark::DoNotOptimize(r.a);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Quick, Legendre200, Species::Legendre, 200, true, QuickMachine::Best)->Unit(benchmark::kMicrosecond);
// Differs from Legendre200 only in the machine, so the pair shows what the choice of machine
// gains.
BENCHMARK_CAPTURE(BM_Quick, Legendre200Generic, Species::Legendre, 200, true, QuickMachine::Generic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Quick, Tchebychev200, Species::Tchebychev, 200, true, QuickMachine::Best)->Unit(benchmark::kMicrosecond);
// Same data and basis as BM_Precise's Legendre1024Scattered.
BENCHMARK_CAPTURE(BM_Quick, Legendre1024Scattered, Species::Legendre, 1024, true, QuickMachine::Best)->Unit(benchmark::kMicrosecond);
// This and the next two split one fit into forming, solving and both together.
BENCHMARK_CAPTURE(BM_PreciseProblemOf, Powers200, Species::Powerseries, 200, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SolvePrecisely, Powers200, Species::Powerseries, 200, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Precise, Powers200, Species::Powerseries, 200, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Precise, Legendre200, Species::Legendre, 200, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PreciseProblemOf, Legendre1024, Species::Legendre, 1024, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SolvePrecisely, Legendre1024, Species::Legendre, 1024, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Precise, Legendre1024, Species::Legendre, 1024, false)->Unit(benchmark::kMicrosecond);
// Differs from Legendre1024 only in the scattered errors.
BENCHMARK_CAPTURE(BM_Precise, Legendre1024Scattered, Species::Legendre, 1024, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
