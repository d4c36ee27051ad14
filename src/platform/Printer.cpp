// The printer "LPT1". The program writes the record as text; the text is
// collected and sent as one piece when the program is done with it: appended
// to a file (--printer), piped to a command run without a shell
// (--print-command), or by default piped to the system's spooler `lp` when
// it is on the PATH, else appended to LPT1.TXT in the current directory.
// A record that cannot go where it was meant to go is appended to LPT1.TXT
// instead, and the returned sentence says so: it is never lost silently.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

extern char** environ;

namespace {

constexpr const char* kFallbackFile = "LPT1.TXT";
// A print command that neither takes the record nor ends within this time
// is stopped, so that quitting never hangs.
constexpr auto kCommandTimeout = std::chrono::seconds(30);

PrinterTarget gTarget;    // where the record goes
std::string gCollected;   // the text written since the printer was opened

// Appends text to a file, creating it; false with the reason on failure.
// The file must be a regular file reached without a symbolic link as its
// last component: a link could carry the record into another file, and a
// named pipe or a device could hold the program up forever. It is opened
// without waiting (a pipe without a reader is refused at once) and looked
// at before a byte is written. The old records and the new one are then
// written whole through a temporary file beside it and a rename
// (FileWriteReplace): a full disk or a kill leaves the file as it was.
bool AppendToFile(const std::string& path, const std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      why = "it is a symbolic link";
    else if (error == ENXIO || error == EISDIR)
      why = "it is not a regular file";
    else
      why = std::strerror(error);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    ::close(fd);
    return false;
  }
  ::close(fd);
  if (::access(path.c_str(), W_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  std::optional<std::string> old = FileReadAll(path);
  if (!old) {
    why = "it cannot be read";
    return false;
  }
  return FileWriteReplace(path, *old + text, why);
}

// The full path of an executable found on the PATH, or empty.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string_view dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    // An empty entry of the PATH stands for the current directory.
    std::string candidate = dir.empty() ? std::string(".") : std::string(dir);
    candidate += '/';
    candidate += name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// Ignores SIGPIPE while the record is written into a command's input, so a
// command that ends without reading gives EPIPE instead of ending chifit.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction saved_ {};
};

// Runs program with argv without a shell (a program without a slash is
// searched on the PATH), with the text on its standard input and its output
// discarded, so that it cannot disturb the screen. True when it exited with
// status 0 having read the whole text; else false, with the reason as a
// short phrase naming argv[0] ("lp exited with status 1").
//
// The read end of the pipe stays open here as well: after the command's
// end, what it left in the pipe tells whether it read everything, and a
// command that ends without reading leaves a full pipe, not a lost
// signal. A command that ends while the pipe is full has not read the rest.
bool PipeToCommand(const std::string& program, const std::vector<std::string>& argv,
                   const std::string& text, std::string& why) {
  const std::string& name = argv[0];
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why = std::string("cannot start ") + name + ": " + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    why = std::string("cannot start ") + name + ": " + std::strerror(spawned);
    return false;
  }

  const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
  bool timed_out = false;
  bool write_failed = false;
  int write_errno = 0;
  bool ended = false;  // the command ended while the record was being written
  int status = 0;
  size_t done = 0;
  {
    IgnoreSigpipe guard;
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          ended = true;
          break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          timed_out = true;
          break;
        }
        struct pollfd p {fds[1], POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
        continue;
      }
      write_failed = true;
      write_errno = errno;
      break;
    }
    ::close(fds[1]);
  }

  // Waits for the command's end; one that outlives the deadline is stopped.
  bool killed = false;
  while (!ended) {
    if (timed_out && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    const pid_t r = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fds[0]);
      why = name + " could not be waited for: " + std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int unread = 0;
  if (::ioctl(fds[0], FIONREAD, &unread) != 0) unread = 0;
  ::close(fds[0]);
  const size_t taken = done - std::min(done, static_cast<size_t>(unread));

  if (timed_out) {
    why = name + " did not finish within " + std::to_string(kCommandTimeout.count()) + " seconds";
    return false;
  }
  if (WIFSIGNALED(status)) {
    why = name + " was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    why = name + " exited with status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (write_failed) {
    why = std::string("the record could not be passed to ") + name + ": " + std::strerror(write_errno);
    return false;
  }
  if (taken < text.size()) {
    why = name + " read " + std::to_string(taken) + " of the record's " + std::to_string(text.size()) +
          " bytes";
    return false;
  }
  return true;
}

// The record could not go where it was meant to: keep it in LPT1.TXT.
std::string SaveAfterFailure(const std::string& reason, const std::string& text) {
  std::string why;
  if (AppendToFile(kFallbackFile, text, why))
    return "Printing failed (" + reason + "); the record was saved in " + kFallbackFile;
  return "Printing failed (" + reason + ") and the record could not be saved in " +
         kFallbackFile + " (" + why + ")";
}

}  // namespace

void PrinterConfigure(const PrinterTarget& target) { gTarget = target; }

void PrinterOpen() { gCollected.clear(); }

void PrinterWrite(std::string_view text) { gCollected.append(text); }

std::string PrinterFinish() {
  const std::string text = std::move(gCollected);
  gCollected.clear();
  if (text.empty()) return {};  // nothing was printed

  std::string why;
  if (!gTarget.file.empty()) {
    if (AppendToFile(gTarget.file, text, why)) return "Record appended to " + gTarget.file;
    return SaveAfterFailure("cannot write " + gTarget.file + ": " + why, text);
  }
  if (!gTarget.command.empty()) {
    if (PipeToCommand(gTarget.command[0], gTarget.command, text, why))
      return "Record sent to " + gTarget.command[0];
    return SaveAfterFailure(why, text);
  }
  const std::string lp = FindOnPath("lp");
  if (!lp.empty()) {
    if (PipeToCommand(lp, {"lp"}, text, why)) return "Record sent to the printer (lp)";
    return SaveAfterFailure(why, text);
  }
  if (AppendToFile(kFallbackFile, text, why)) return std::string("Record appended to ") + kFallbackFile;
  return std::string("Printing failed (cannot write ") + kFallbackFile + ": " + why +
         "); the record is lost";
}
