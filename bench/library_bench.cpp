// The library's fit as a C++ caller makes it: chifit::Fit on 1024 points
// in memory, 12 terms of each linear family (the Exponential's 2 and the
// Gaussian's 3), the whole call (the points checked and loaded, the fit,
// the result record); and Predict and Sigma at one x. Beside it, Fit from
// 8 threads at once: the calls take turns on the fit's shared records.

#include <benchmark/benchmark.h>

#include <chifit/chifit.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPoints = 1024;

struct Set {
  std::vector<double> x, y, err;
};

const Set& Points() {
  static const Set set = [] {
    Set s;
    for (int i = 0; i < kPoints; ++i) {
      const double x = -1 + 2.0 * i / (kPoints - 1);
      s.x.push_back(x);
      s.y.push_back(2 + std::cos(3 * x) + 0.01 * std::sin(977.0 * i));
      s.err.push_back(0.01);
    }
    return s;
  }();
  return set;
}

chifit::Request RequestFor(int family) {
  chifit::Request q;
  q.family = static_cast<chifit::Family>(family);
  q.terms = q.family == chifit::Family::Exponential || q.family == chifit::Family::Gaussian ? 0 : 12;
  return q;
}

void BM_LibraryFit(benchmark::State& state) {
  const Set& s = Points();
  const chifit::Request q = RequestFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    chifit::Result r = chifit::Fit({s.x, s.y, s.err}, q);
    benchmark::DoNotOptimize(r.chisq);
    if (r.status != chifit::Status::Ok) state.SkipWithError(r.reason.c_str());
  }
  state.SetLabel(std::string(chifit::FamilyName(q.family)));
}
BENCHMARK(BM_LibraryFit)->DenseRange(0, chifit::kFamilyCount - 1)->Unit(benchmark::kMillisecond);

// The solve the screens show alone, without the accurate solve of the outputs.
void BM_LibraryFitNotPrecise(benchmark::State& state) {
  const Set& s = Points();
  chifit::Request q = RequestFor(static_cast<int>(state.range(0)));
  q.precise = false;
  for (auto _ : state) benchmark::DoNotOptimize(chifit::Fit({s.x, s.y, s.err}, q).chisq);
  state.SetLabel(std::string(chifit::FamilyName(q.family)) + ", precise = false");
}
BENCHMARK(BM_LibraryFitNotPrecise)->Arg(0)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_LibraryFitThreads(benchmark::State& state) {
  const Set& s = Points();
  const chifit::Request q = RequestFor(static_cast<int>(chifit::Family::Legendre));
  for (auto _ : state) benchmark::DoNotOptimize(chifit::Fit({s.x, s.y, s.err}, q).chisq);
  state.SetItemsProcessed(state.iterations());  // fits a second, summed over the threads
  state.SetLabel("Legendre, 12 terms");
}
BENCHMARK(BM_LibraryFitThreads)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LibraryPredictSigma(benchmark::State& state) {
  const Set& s = Points();
  const chifit::Result r = chifit::Fit({s.x, s.y, s.err}, RequestFor(static_cast<int>(chifit::Family::Legendre)));
  double x = 0.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(chifit::Predict(r, x));
    benchmark::DoNotOptimize(chifit::Sigma(r, x));
  }
  state.SetLabel("Legendre, 12 terms");
}
BENCHMARK(BM_LibraryPredictSigma);

}  // namespace

BENCHMARK_MAIN();
