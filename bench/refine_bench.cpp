// The refinement of the Exponential and the Gaussian in y units for a full
// data set: 1024 points with counting errors, from a start off by a few
// percent in every parameter, as a log-linear start typically is. Goal:
// under 5 ms a refinement.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/Refine.h"

namespace {

constexpr int kPoints = 1024;

struct Data {
  std::vector<double> x, y, err;
};

// Counts about the model, scattered by their counting errors
// (deterministically: 12 uniforms less 6 for each normal deviate).
template <class Model>
Data Counts(Model model) {
  Data d;
  uint32_t seed = 20;
  for (int k = 0; k < kPoints; ++k) {
    double sum = -6;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 1664525u + 1013904223u;
      sum += (seed >> 8) / double(1u << 24);
    }
    const double x = 0.01 * k;
    const double mean = model(x);
    const double n = std::max(0.0, std::round(mean + std::sqrt(mean) * sum));
    d.x.push_back(x);
    d.y.push_back(n);
    d.err.push_back(std::sqrt(std::max(n, 1.0)));
  }
  return d;
}

void Run(benchmark::State& state, const Data& d, Species species, bool background, const std::vector<double>& start) {
  RefineProblem pr;
  pr.Species = species;
  pr.background = background;
  pr.npts = kPoints;
  pr.x = d.x.data();
  pr.y = d.y.data();
  pr.err = d.err.data();
  int iterations = 0;
  for (auto _ : state) {
    RefineOutcome out = RefineFit(pr, start.data());
    if (out.status != RefineStatus::Converged) state.SkipWithError(RefineStatusText(out.status));
    iterations = out.iterations;
    benchmark::DoNotOptimize(out);
  }
  state.counters["steps"] = iterations;
}

void BM_RefineExponential(benchmark::State& state) {
  const Data d = Counts([](double x) { return 5000 * std::exp(-x / 3); });
  Run(state, d, Species::Exponential, false, {4800, -3.1});
}

void BM_RefineExponentialBackground(benchmark::State& state) {
  const Data d = Counts([](double x) { return 20 + 5000 * std::exp(-x / 3); });
  Run(state, d, Species::Exponential, true, {4800, -3.1, 0});
}

void BM_RefineGaussian(benchmark::State& state) {
  const Data d = Counts([](double x) { return 800 * std::exp(-(x - 5) * (x - 5) / 4.5); });
  Run(state, d, Species::Gaussian, false, {760, 5.1, 1.6});
}

void BM_RefineGaussianBackground(benchmark::State& state) {
  const Data d = Counts([](double x) { return 10 + 800 * std::exp(-(x - 5) * (x - 5) / 4.5); });
  Run(state, d, Species::Gaussian, true, {700, 5.2, 1.8, 0});
}

// With a background, the start is found first from the data.
void BM_BackgroundStartAndRefineGaussian(benchmark::State& state) {
  const Data d = Counts([](double x) { return 10 + 800 * std::exp(-(x - 5) * (x - 5) / 4.5); });
  RefineProblem pr;
  pr.Species = Species::Gaussian;
  pr.background = true;
  pr.npts = kPoints;
  pr.x = d.x.data();
  pr.y = d.y.data();
  pr.err = d.err.data();
  for (auto _ : state) {
    double start[kMaxRefineParams];
    if (!BackgroundStart(pr, start)) state.SkipWithError("no start");
    RefineOutcome out = RefineFit(pr, start);
    if (out.status != RefineStatus::Converged) state.SkipWithError(RefineStatusText(out.status));
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

BENCHMARK(BM_RefineExponential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineExponentialBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineGaussian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineGaussianBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundStartAndRefineGaussian)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
