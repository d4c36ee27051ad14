// The checks of every solve and the accurate solve, for a full data set:
// 1024 points and 12 terms. The condition estimate and the residual check
// are measured alone (what they add to a classic solve), the orthogonal
// solve alone and as SolveFit runs it, and SolveFit with each choice.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/Data.h"
#include "fit/Fit.h"
#include "plot/Plot.h"

namespace {

constexpr int kPoints = 1024;

// 1024 points of a smooth curve on x = 0..10 with scattered errors, the
// given family and mapping, 12 terms, the basis table filled.
void Load(Species species, double len, double xequivmin, uint8_t solver) {
  ResetDataSet();
  PlotScale = PlotScaleRecord{};
  ResetFitSetup();
  ResetFitResult();
  uint32_t seed = 12345;
  DataSet.npts = kPoints;
  for (int k = 1; k <= kPoints; ++k) {
    const double x = 10.0 * (k - 1) / (kPoints - 1);
    const double err = 0.05 + 0.01 * (k % 7);
    seed = seed * 1664525u + 1013904223u;
    DataSet.x[k] = x;
    DataSet.y[k] = 2 + std::sin(x) + 0.1 * x + err * ((seed >> 8) / 16777216.0 - 0.5);
    DataSet.err[k] = err;
    DataSet.variance[k] = err * err;
  }
  PlotScale.xmin = 0;
  PlotScale.xmax = 10;
  FitSetup.Species = species;
  FitSetup.len = len;
  FitSetup.xequivmin = xequivmin;
  FitSetup.nterms = kMaxTerms;
  FitSetup.maxterm = kMaxTerms - 1;
  FitSetup.solver = solver;
  FitResult.dof = static_cast<int16_t>(kPoints - kMaxTerms);
  PrecalculateBasis();
}

// Legendre on x' = -1..1: well conditioned, the classic solve is kept.
void LoadLegendre(uint8_t solver) { Load(Species::Legendre, 5, -1, solver); }
// The power series with x' = x: the normal matrix keeps no digit.
void LoadPowers(uint8_t solver) { Load(Species::Powerseries, 1, 0, solver); }

void BM_NormalCondition(benchmark::State& state) {
  LoadLegendre(SolverClassic);
  SolveFit();  // leaves the normal matrix as built and its right-hand side
  for (auto _ : state)
    benchmark::DoNotOptimize(NormalCondition(FitWorkspace.BuiltMatrix, FitResult.InverseMatrix, kMaxTerms - 1));
}

void BM_NormalResidual(benchmark::State& state) {
  LoadLegendre(SolverClassic);
  SolveFit();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        NormalResidual(FitWorkspace.BuiltMatrix, FitWorkspace.NormalRhs, FitResult.a, kMaxTerms - 1));
}

void BM_SolveFitQR(benchmark::State& state) {
  LoadPowers(SolverQR);
  for (auto _ : state) {
    if (SolveFitQR() != QRStatus::Solved) state.SkipWithError("no solve");
    benchmark::DoNotOptimize(FitResult.a);
  }
}

// SolveFit whole: 0 classic and 1 auto on Legendre (the classic solve with
// its checks), 2 qr and 3 auto on the power series (the orthogonal solve).
void BM_SolveFit(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  if (which < 2)
    LoadLegendre(which == 0 ? SolverClassic : SolverAuto);
  else
    LoadPowers(which == 2 ? SolverQR : SolverAuto);
  for (auto _ : state) {
    SolveFit();
    benchmark::DoNotOptimize(FitResult.a);
  }
  if (FitResult.MatrixFailed) state.SkipWithError("no fit");
  const char* const labels[] = {"Legendre classic", "Legendre auto", "Powerseries qr", "Powerseries auto"};
  state.SetLabel(labels[which]);
}

}  // namespace

BENCHMARK(BM_NormalCondition);
BENCHMARK(BM_NormalResidual);
BENCHMARK(BM_SolveFitQR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveFit)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
