// A whole scripted session — start, load a data file, a Powerseries fit
// to the verdict, the results, Quit — run in a child process per iteration
// (the session ends the process), with the script presenter writing no
// snapshots. The figure includes the fork.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/presenters/ScriptPresenter.h"
#include "session/Session.h"

namespace {

std::string MakeFolder() {
  char tmpl[] = "/tmp/chifit-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  std::ofstream out(std::string(tmpl) + "/LINE.DAT");
  for (int i = 1; i <= 30; ++i) out << i << ' ' << 1 + 2 * i + (i % 3) * 0.1 << " 0.1\r\n";
  return tmpl;
}

void BM_WholeScriptedSession(benchmark::State& state) {
  const std::string dir = MakeFolder();
  std::string error;
  auto tokens = ParseKeyScript("P{Enter}{Enter}4{Enter}yqn", error);
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(100);
      std::freopen("/dev/null", "w", stdout);
      SetPresenter(std::make_unique<ScriptPresenter>(*tokens, ""));
      RunSession({"LINE.DAT"});
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the session did not end with Quit");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeScriptedSession)->Unit(benchmark::kMillisecond);

void BM_ForkAlone(benchmark::State& state) {
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_ForkAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
