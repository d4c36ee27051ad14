// Drawing costs of the plot on the framebuffer model: the primitives a fit
// display is made of, and one whole plot of 1024 points with its curve.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"

namespace {

void SetUpPlot(int npts) {
  GfxReset(480);
  PlotScale.plotheight = 429;
  PlotScale.xmin = 0;
  PlotScale.xmax = 10;
  PlotScale.ymin = -2;
  PlotScale.ymax = 2;
  PlotScale.ydatamin = -1;
  DataFile.DataFileName = "BENCH.DAT";
  DataSet.npts = static_cast<uint16_t>(npts);
  for (int i = 1; i <= npts; ++i) {
    DataSet.x[i] = 10.0 * (i - 1) / (npts - 1);
    DataSet.y[i] = std::sin(DataSet.x[i]);
    DataSet.err[i] = 0.1;
    DataSet.variance[i] = 0.01;
    DataSet.fudged[i] = i % 7 == 0;
  }
  FitSetup.Species = Species::Powerseries;
  FitSetup.SpeciesName = "Powerseries";
  FitSetup.logfit = false;
  FitSetup.nterms = 4;
  FitSetup.maxterm = 3;
  FitSetup.len = 1;
  FitSetup.xequivmin = 0;
  const double a[4] = {0.1, 0.9, -0.25, 0.015};
  for (int j = 0; j < 4; ++j) FitResult.a[j] = a[j];
}

// 125 segments across the box, as the fitted curve draws them.
void BM_CurveSegments(benchmark::State& state) {
  GfxReset(480);
  GfxColor(10);
  for (auto _ : state) {
    int prev_row = 240;
    for (int i = 1; i <= 125; ++i) {
      const int row = 240 + static_cast<int>(200 * std::sin(i * 0.1));
      GfxLine(100 + 4 * (i - 1), prev_row, 100 + 4 * i, row);
      prev_row = row;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CurveSegments);

void BM_FullScreenBar(benchmark::State& state) {
  GfxReset(480);
  GfxFill(1);
  for (auto _ : state) {
    GfxBar(0, 0, 639, 479);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullScreenBar);

void BM_Text80Characters(benchmark::State& state) {
  GfxReset(480);
  GfxColor(10);
  const std::string text(80, 'W');
  for (auto _ : state) {
    GfxMoveTo(0, 467);
    GfxText(text);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Text80Characters);

// The frame, 1024 points with error bars and the fitted curve.
void BM_WholePlot(benchmark::State& state) {
  SetUpPlot(1024);
  for (auto _ : state) {
    DrawPlotFrame();
    DrawAllPoints();
    DrawFittedCurve();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholePlot);

}  // namespace

BENCHMARK_MAIN();
