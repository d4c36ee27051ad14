// The batch fit as a user runs it: the whole chifit process (start, read a
// 1024-point file, fit, JSON out, exit), spawned per iteration with its
// output thrown away (wall time, and the process's CPU time as a counter).
// A 12-term fit, and 2..12 term scans of the polynomial families.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string MakeFile() {
  char tmpl[] = "/tmp/chifit-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  const std::string path = std::string(tmpl) + "/BIG.DAT";
  std::ofstream out(path);
  for (int i = 0; i < 1024; ++i) {
    const double x = i * 0.01;
    out << x << ' ' << 3 + std::sin(x) + 0.1 * x * x + 0.01 * ((i * 7919) % 13 - 6) << " 0.05\n";
  }
  return path;
}

void RunBatch(benchmark::State& state, const std::string& fit) {
  const std::string path = MakeFile();
  std::vector<std::string> args = {CHIFIT_BINARY, "--fit=" + fit, "--format=json", path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The process's own CPU time beside the wall time: on a loaded machine
  // the wall time also holds the waits for a core.
  double process_cpu_ms = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start chifit");
      break;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    process_cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the batch fit did not end with status 0");
      break;
    }
  }
  state.counters["process_cpu_ms"] = benchmark::Counter(process_cpu_ms, benchmark::Counter::kAvgIterations);
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

void BM_BatchFit1024Points12Terms(benchmark::State& state) { RunBatch(state, "L:12"); }
BENCHMARK(BM_BatchFit1024Points12Terms)->Unit(benchmark::kMillisecond)->UseRealTime();
// Twelve powers of x on 0..10: the normal matrix's condition 1e16, the
// accurate solve's hardest ordinary case.
void BM_BatchFit1024Points12Powers(benchmark::State& state) { RunBatch(state, "P:12"); }
BENCHMARK(BM_BatchFit1024Points12Powers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchScan1024Points(benchmark::State& state, const char* family) {
  RunBatch(state, std::string(family) + ":2..12");
}
BENCHMARK_CAPTURE(BM_BatchScan1024Points, Powerseries, "P")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BatchScan1024Points, Tchebychev, "T")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BatchScan1024Points, Legendre, "L")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
