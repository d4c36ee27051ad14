// Sorting points by x: the merge sort of StableOrderByX on 50,000 and
// 1,000,000 points, reversed (the insertion sort it replaced took 1.7 s on
// 50,000 reversed points), in random order, and with many ties.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "data/Data.h"

namespace {

std::vector<double> Xs(int64_t n, int kind) {
  std::vector<double> x(static_cast<size_t>(n));
  std::mt19937 random(1);
  for (int64_t i = 0; i < n; ++i) {
    double& v = x[static_cast<size_t>(i)];
    if (kind == 0) v = static_cast<double>(n - i);                      // reversed
    else if (kind == 1) v = std::uniform_real_distribution<>(0, 1)(random);  // random
    else v = static_cast<double>(random() % 100);                     // 100 values, many ties
  }
  return x;
}

void BM_StableOrderByX(benchmark::State& state) {
  const std::vector<double> x = Xs(state.range(0), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(StableOrderByX(x.data(), x.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StableOrderByX)
    ->ArgNames({"points", "reversed0_random1_ties2"})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Args({50000, 2})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
