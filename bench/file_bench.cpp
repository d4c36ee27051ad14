// One small data file through the many-files batch fit, as each of the
// 2,000 files of bench/many_files.sh goes: 200 points, 12 powers on
// x = -1..1, JSON out without the point table. FitBatchFile whole (the
// read, the fit with its full-precision solve, the JSON document), the
// same without the full-precision solve (what the rest of a file costs),
// and the fit alone of points already read (Fit of fit/Engine.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fit/Engine.h"
#include "session/Batch.h"

namespace {

// A file of 200 points of a smooth curve with noise of its error, as the script makes them.
// In a folder of its own, named as the script names them: the file's
// name is looked up by any case from the folder the benchmark runs in.
std::string MakeFile() {
  static char dir[] = "/tmp/chifit-file-bench-XXXXXX";
  static const bool made = mkdtemp(dir) != nullptr && chdir(dir) == 0 && mkdir("data", 0700) == 0 &&
                           std::atexit([] {
                             rmdir("data");
                             rmdir(dir);
                           }) == 0;
  if (!made) return "";
  const char* name = "data/S00000.DAT";
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return "";
  std::string text;
  uint32_t seed = 23;
  for (int k = 0; k < 200; ++k) {
    const double x = -1 + 2.0 * k / 199;
    seed = seed * 1664525u + 1013904223u;
    const double err = 0.01 + 0.01 * ((seed >> 8) / 16777216.0);
    seed = seed * 1664525u + 1013904223u;
    const double y = std::cos(3 * x) + 0.2 * std::pow(x, 5) + err * ((seed >> 8) / 16777216.0 - 0.5);
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %.8f %.8f\n", x, y, err);
    text += line;
  }
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok ? name : "";
}

BatchRequest Request(bool precise) {
  BatchOptionText t;
  t.fit = "P:12";
  t.fit_given = true;
  t.format = "json";
  t.format_given = true;
  t.points = "none";
  t.points_given = true;
  BatchRequest r;
  std::string why;
  ParseBatchOptions(t, r, why);
  r.precise = precise;
  return r;
}

void RunFile(benchmark::State& state, bool precise) {
  const std::string file = MakeFile();
  const BatchRequest r = Request(precise);
  FitWorkspaceRecord ws;
  for (auto _ : state) {
    BatchFileResult result = FitBatchFile(r, file, ws);
    if (result.status != 0) state.SkipWithError(result.errors.c_str());
    benchmark::DoNotOptimize(result.output);
  }
  std::remove(file.c_str());
}

void BM_File200x12(benchmark::State& state) { RunFile(state, true); }
void BM_File200x12NotPrecise(benchmark::State& state) { RunFile(state, false); }

void BM_Fit200x12NotPrecise(benchmark::State& state) {
  const std::string file = MakeFile();
  const BatchRequest r = Request(false);
  BatchData d;
  std::vector<BatchMessage> messages;
  ReadBatchData(r, file, d, messages);
  std::remove(file.c_str());
  FitRequest q;
  q.nterms = 12;
  q.xmin = d.x.front();
  q.xmax = d.x.back();
  SetDefaultMapping(q, false, 0, 0, false, 0);
  FitWorkspaceRecord ws;
  for (auto _ : state) {
    const FitOutcome out = Fit(Points{d.x, d.y, d.err, d.variance}, q, ws, nullptr);
    benchmark::DoNotOptimize(out.chisq);
  }
}

}  // namespace

BENCHMARK(BM_File200x12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_File200x12NotPrecise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fit200x12NotPrecise)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
