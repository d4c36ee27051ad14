// Cost of the number forms: the comparison table and the printed record
// write a few hundred numbers each, so one number must cost well under a
// microsecond. Exact halves take the slower path through the extra digit.

#include "platform/Format.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr std::array<double, 8> kValues = {3.14159265358979, -0.000123456, 12345.678, 0.125,
                                           -10.125,          9.99996,      6.02214076e23, 1.0e-300};

void BM_FormatFixed(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFixed(kValues[i++ % kValues.size()], 12, 4));
  }
}
BENCHMARK(BM_FormatFixed);

void BM_FormatFixedExactHalf(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFixed(-10.125, 12, 2));
  }
}
BENCHMARK(BM_FormatFixedExactHalf);

void BM_FormatScientific(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatScientific(kValues[i++ % kValues.size()], width));
  }
}
BENCHMARK(BM_FormatScientific)->Arg(10)->Arg(13);

void BM_FormatScientificExactHalf(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatScientific(1.03125, 13));
  }
}
BENCHMARK(BM_FormatScientificExactHalf);

}  // namespace

BENCHMARK_MAIN();
