// The figure of a fit of 1,024 points (figure/Figure.h) drawn as SVG, PDF
// and PNG: the processor time of one figure, and its size in bytes (the
// counter "bytes"). The points scatter about a damped wave; the curve and
// its band are callables, as the batch fit gives them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "figure/Figure.h"

namespace {

Figure Wave(int npts, bool logy) {
  Figure f;
  const auto model = [logy](double x) { return logy ? 100 * std::exp(-x / 3) : std::exp(-x / 8) * std::sin(x); };
  for (int i = 0; i < npts; ++i) {
    const double x = 10.0 * i / (npts - 1);
    const double wobble = 0.05 * std::sin(37.0 * i);  // a fixed, irregular scatter
    const double y = model(x) * (logy ? 1 + wobble : 1) + (logy ? 0 : wobble);
    f.points.push_back({x, y, logy ? std::sqrt(y) * 0.2 + 0.01 : 0.05, i % 50 == 0});
  }
  f.curve = model;
  f.sigma = [](double x) { return 0.01 + 0.002 * x; };
  f.curve_xmin = 0;
  f.curve_xmax = 10;
  f.xlabel = "time (s)";
  f.ylabel = "signal (V)";
  f.legend = "Powerseries, 8 terms";
  f.chisq = 1012.5;
  f.dof = 1016;
  f.conflevel = 0.5231;
  f.logy = logy;
  return f;
}

void BM_Figure(benchmark::State& state) {
  const auto format = static_cast<FigureFormat>(state.range(0));
  const Figure f = Wave(static_cast<int>(state.range(1)), state.range(2) != 0);
  std::string bytes, why;
  RenderFigure(f, format, bytes, why);  // fontconfig's first look-up is not the figure's
  for (auto _ : state) {
    if (!RenderFigure(f, format, bytes, why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Figure)
    ->ArgNames({"format", "points", "logy"})
    ->Args({static_cast<int>(FigureFormat::Svg), 1024, 0})
    ->Args({static_cast<int>(FigureFormat::Pdf), 1024, 0})
    ->Args({static_cast<int>(FigureFormat::Png), 1024, 0})
    ->Args({static_cast<int>(FigureFormat::Svg), 1024, 1})
    ->Args({static_cast<int>(FigureFormat::Svg), 40, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
