// Reading data files: a file is read as a stream and the points after the
// 1024th are only checked and counted, so the cost is the bytes, in fixed
// memory. The figures are bytes per second for the .DAT and the .csv forms
// (100000 points: nearly all counted after the cap), for a hole of NUL
// bytes (a sparse file), which is skipped fastest, and for a sparse file of
// 1 GiB on disk, with the peak resident memory of the process after it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/PointFile.h"

namespace {

std::string Points(int n, const char* separator) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += std::to_string(i) + separator + std::to_string(0.5 * i) + separator + "1.25\r\n";
  return text;
}

void Read(benchmark::State& state, const std::string& text, PointFileForm form) {
  PointFileResult result;
  for (auto _ : state) {
    ReadPointsFromText(text, form, PointFileOptions{}, "BENCH", result);
    benchmark::DoNotOptimize(result.left_out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// First, so that the peak memory it reports is the reader's and not the
// texts of the benchmarks after it.
void BM_LoadSparseFile(benchmark::State& state) {
  char dir[] = "/tmp/chifit-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/SPARSE.DAT";
  const std::string head = Points(1100, " "), tail = Points(5, " ");
  const off_t hole = off_t{1} << 30;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool written = fd >= 0 && write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                       lseek(fd, hole, SEEK_SET) == hole &&
                       write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
  if (fd >= 0) close(fd);
  PointFileResult result;
  for (auto _ : state) {
    if (!written) break;
    LoadPointFile(path, PointFileOptions{}, result);
    benchmark::DoNotOptimize(result.left_out);
  }
  unlink(path.c_str());
  rmdir(dir);
  if (!written || result.left_out != 81) {
    state.SkipWithError("the sparse file was not written or not read as written");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (hole + static_cast<int64_t>(tail.size())));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LoadSparseFile)->Unit(benchmark::kMillisecond);

void BM_ReadDat(benchmark::State& state) { Read(state, Points(static_cast<int>(state.range(0)), " "), PointFileForm::kDat); }
BENCHMARK(BM_ReadDat)->Arg(1000)->Arg(100000);

void BM_ReadCsv(benchmark::State& state) { Read(state, Points(static_cast<int>(state.range(0)), ","), PointFileForm::kCsv); }
BENCHMARK(BM_ReadCsv)->Arg(1000)->Arg(100000);

void BM_ReadDatHole(benchmark::State& state) {
  Read(state, Points(10, " ") + std::string(64 << 20, '\0') + Points(10, " "), PointFileForm::kDat);
}
BENCHMARK(BM_ReadDatHole);

}  // namespace

BENCHMARK_MAIN();
