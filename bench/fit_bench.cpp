// The fitting engine's speed for a full data set: 1024 points and 12 terms
// for every series family (2 for the Exponential, 3 for the Gaussian, as
// their forms fix). The progress lines go to the console model as usual.
// The counter allocs_per_op of SolveFit counts the calls of operator new
// made while it runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>

#include "data/Data.h"
#include "fit/Fit.h"
#include "plot/Plot.h"

namespace {

uint64_t allocations = 0;

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPoints = 1024;

const char* const kNames[] = {"Powerseries", "Sines",    "Cosines", "Fourier",     "Oddsines",
                              "Tchebychev",  "Legendre", "Bessels", "Exponential", "Gaussian"};

// A loaded data set for the family: 1024 points over x = 0..10 scattered by
// their errors (deterministically), the plot limits, and the set-up the dialogues give.
void LoadFamily(Species species) {
  DataSet = DataSetRecord{};
  PlotScale = PlotScaleRecord{};
  FitSetup = FitSetupRecord{};
  FitResult = FitResultRecord{};
  uint32_t seed = 12345;
  auto scatter = [&seed] {  // about normal, mean 0 and deviation 1: 12 uniforms less 6
    double sum = -6;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 1664525u + 1013904223u;
      sum += (seed >> 8) / double(1u << 24);
    }
    return sum;
  };
  DataSet.npts = kPoints;
  for (int k = 1; k <= kPoints; ++k) {
    const double x = 10.0 * (k - 1) / (kPoints - 1);
    double y;
    if (species == Species::Exponential)
      y = 5 * std::exp(-x / 4);
    else if (species == Species::Gaussian)
      y = 10 * std::exp(-(x - 5) * (x - 5) / 8);
    else
      y = 2 + std::sin(x) + 0.1 * x;
    const double err = 0.02 * y + 0.01;
    DataSet.x[k] = x;
    DataSet.y[k] = y + err * scatter();
    DataSet.err[k] = err;
    DataSet.variance[k] = err * err;
  }
  PlotScale.xmin = 0;
  PlotScale.xmax = 10;
  PlotScale.ymin = 0;
  PlotScale.ymax = 13;
  PlotScale.ydatamin = DataSet.y[1];
  for (int k = 1; k <= kPoints; ++k) PlotScale.ydatamin = std::fmin(PlotScale.ydatamin, DataSet.y[k]);

  FitSetup.Species = species;
  FitSetup.logfit = species == Species::Exponential || species == Species::Gaussian;
  switch (species) {
    case Species::Sines: case Species::Cosines: case Species::Fourier: case Species::Oddsines:
      FitSetup.xequivmin = 0, FitSetup.cycles = 1, FitSetup.len = 10 / (2 * std::numbers::pi);
      break;
    case Species::Bessels:
      FitSetup.xequivmin = 0, FitSetup.xequivmax = 20, FitSetup.len = 0.5;
      break;
    case Species::Exponential:
      FitSetup.xequivmin = 0, FitSetup.xequivmax = 10, FitSetup.len = 1;
      break;
    case Species::Gaussian:
      FitSetup.xequivmin = 0, FitSetup.len = 1;
      break;
    default:  // Powerseries, Tchebychev, Legendre over [-1, 1]
      FitSetup.xequivmin = -1, FitSetup.xequivmax = 1, FitSetup.len = 5;
      break;
  }
  FitSetup.nterms = species == Species::Exponential ? 2 : species == Species::Gaussian ? 3 : kMaxTerms;
  FitSetup.maxterm = FitSetup.nterms - 1;
  FitResult.dof = static_cast<int16_t>(kPoints - FitSetup.nterms);
  if (FitSetup.logfit) ToLogForm();
}

void Label(benchmark::State& state) { state.SetLabel(kNames[state.range(0)]); }

void BM_PrecalculateBasis(benchmark::State& state) {
  LoadFamily(static_cast<Species>(state.range(0)));
  for (auto _ : state) {
    PrecalculateBasis();
    benchmark::DoNotOptimize(FitWorkspace.BasisTable.data());
  }
  Label(state);
}

void BM_SolveFit(benchmark::State& state) {
  LoadFamily(static_cast<Species>(state.range(0)));
  PrecalculateBasis();
  const uint64_t before = allocations;
  for (auto _ : state) {
    SolveFit();
    benchmark::DoNotOptimize(FitResult.a);
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(double(allocations - before) / double(state.iterations()));
  if (FitResult.MatrixFailed) state.SkipWithError("the matrix did not invert");
  Label(state);
}

void BM_ComputeChisq(benchmark::State& state) {
  LoadFamily(static_cast<Species>(state.range(0)));
  PrecalculateBasis();
  SolveFit();
  for (auto _ : state) {
    ComputeChisq();
    benchmark::DoNotOptimize(FitResult.Chisq);
  }
  Label(state);
}

// The confidence level of each family's own fit (chi-square near 1000 for
// about 1012 degrees of freedom: the normal approximation), then the three
// other paths by their worked arguments.
void BM_ConfidenceLevel(benchmark::State& state) {
  double chisq;
  int16_t dof;
  const int64_t arg = state.range(0);
  if (arg < 10) {
    LoadFamily(static_cast<Species>(arg));
    PrecalculateBasis();
    SolveFit();
    ComputeChisq();
    chisq = FitResult.Chisq, dof = FitResult.dof;
    char label[64];
    std::snprintf(label, sizeof label, "%s %.0f for %d", kNames[arg], chisq, int(dof));
    state.SetLabel(label);
  } else if (arg == 10) {
    chisq = 20, dof = 10;
    state.SetLabel("integration 20 for 10");
  } else if (arg == 11) {
    chisq = 49.9, dof = 40;
    state.SetLabel("integration 49.9 for 40");
  } else {
    chisq = 130, dof = 10;
    state.SetLabel("cut-off 130 for 10");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ConfidenceLevel(chisq, dof));
}

// From a loaded data set to the confidence level, as the session runs it:
// the log form for the two log-linear families, the precalculation, the
// solve, the chi-square, the linear form again with the parameters, the
// coefficient errors, and the confidence level.
void BM_WholeFit(benchmark::State& state) {
  const auto species = static_cast<Species>(state.range(0));
  LoadFamily(species);
  if (FitSetup.logfit) FromLogForm();
  const DataSetRecord loaded = DataSet;
  const PlotScaleRecord limits = PlotScale;
  for (auto _ : state) {
    state.PauseTiming();
    DataSet = loaded;
    PlotScale = limits;
    state.ResumeTiming();
    if (FitSetup.logfit) ToLogForm();
    PrecalculateBasis();
    SolveFit();
    ComputeChisq();
    if (FitSetup.logfit) FromLogForm();
    for (int i = 0; i <= FitSetup.maxterm; ++i) FitResult.da[i] = std::sqrt(FitResult.InverseMatrix[i][i]);
    if (species == Species::Exponential) ExponentialParameters();
    if (species == Species::Gaussian) GaussianParameters();
    FitResult.conflevel = ConfidenceLevel(FitResult.Chisq, FitResult.dof);
    benchmark::DoNotOptimize(FitResult.conflevel);
  }
  if (FitResult.MatrixFailed) state.SkipWithError("the matrix did not invert");
  Label(state);
}

void Families(benchmark::internal::Benchmark* b) {
  for (int s = 0; s < 10; ++s) b->Arg(s);
}

BENCHMARK(BM_PrecalculateBasis)->Apply(Families)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveFit)->Apply(Families)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeChisq)->Apply(Families)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfidenceLevel)->DenseRange(0, 12)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_WholeFit)->Apply(Families)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
