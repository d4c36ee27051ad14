#include "platform/presenters/terminal/TerminalRestore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

namespace {

struct RestoreState {
  volatile sig_atomic_t armed = 0;
  int in_fd = -1, out_fd = -1;
  struct termios tty {};
  char bytes[512] = {};
  size_t n_bytes = 0;
};
RestoreState gRestore;
volatile sig_atomic_t gContinued = 0;  // the program came back from a stop

// Every signal whose default action ends the program (the real-time
// signals too, below); SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2,
                                  SIGPIPE, SIGALRM,   SIGXCPU, SIGXFSZ,  SIGVTALRM,
                                  SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction gOldAction[NSIG];
bool gHandled[NSIG] = {};

void RestoreNow() {
  if (!gRestore.armed) return;
  gRestore.armed = 0;
  size_t done = 0;
  while (done < gRestore.n_bytes) {
    const ssize_t n = write(gRestore.out_fd, gRestore.bytes + done, gRestore.n_bytes - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone (SIGHUP): nothing more to do
    }
  }
  tcsetattr(gRestore.in_fd, TCSANOW, &gRestore.tty);
}

// Restores the terminal, then lets the signal do what it did before: the
// earlier handler or the default action (ending the program, a core dump).
// The signal is raised again and delivered once this handler returns; a
// crash that was no raise then also repeats at its instruction.
void OnSignal(int sig) {
  const int saved_errno = errno;
  RestoreNow();
  sigaction(sig, &gOldAction[sig], nullptr);
  gHandled[sig] = false;
  raise(sig);
  errno = saved_errno;
}

void OnContinue(int) { gContinued = 1; }

}  // namespace

void ArmTerminalRestore(int in_fd, int out_fd, const struct termios& tty, const std::string& bytes) {
  gRestore.armed = 0;
  gRestore.in_fd = in_fd;
  gRestore.out_fd = out_fd;
  gRestore.tty = tty;
  gRestore.n_bytes = std::min(bytes.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, bytes.data(), gRestore.n_bytes);
  gRestore.armed = 1;
}

void DisarmTerminalRestore() { gRestore.armed = 0; }

namespace {
std::new_handler gOldNewHandler = nullptr;
bool gNewHandlerSet = false;
}  // namespace

void EndForLackOfMemory() {
  RestoreNow();
  static const char kMessage[] =
      "chifit: out of memory while showing the screens; the terminal is given back and chifit ends\n";
  (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

void InstallOutOfMemoryHandler() {
  if (gNewHandlerSet) return;
  gOldNewHandler = std::set_new_handler(EndForLackOfMemory);
  gNewHandlerSet = true;
}

void RemoveOutOfMemoryHandler() {
  if (!gNewHandlerSet) return;
  std::set_new_handler(gOldNewHandler);
  gNewHandlerSet = false;
}

void SaveSignalDispositions() {
  for (int s : kEndingSignals) sigaction(s, nullptr, &gOldAction[s]);
  for (int s : kCrashSignals) sigaction(s, nullptr, &gOldAction[s]);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, nullptr, &gOldAction[s]);
  sigaction(SIGCONT, nullptr, &gOldAction[SIGCONT]);
}

void InstallSignalHandlers() {
  struct sigaction act {};
  act.sa_handler = OnSignal;
  sigemptyset(&act.sa_mask);
  auto install = [&](int sig) {
    const struct sigaction& old = gOldAction[sig];
    // A signal the program's parent chose to ignore (nohup) stays ignored.
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) {
      sigaction(sig, &old, nullptr);
    } else {
      sigaction(sig, &act, nullptr);
    }
    gHandled[sig] = true;
  };
  for (int s : kEndingSignals) install(s);
  for (int s : kCrashSignals) install(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s);
  struct sigaction cont {};
  cont.sa_handler = OnContinue;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &cont, nullptr);
  gHandled[SIGCONT] = true;
}

void RemoveSignalHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (gHandled[sig]) {
      sigaction(sig, &gOldAction[sig], nullptr);
      gHandled[sig] = false;
    }
  }
}

bool TakeContinued() {
  if (!gContinued) return false;
  gContinued = 0;
  return true;
}
