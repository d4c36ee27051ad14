/*
 * Plans a run's outputs, then writes them one at a time. Add follows links, checks that the target
 * can be written and refuses a second name for the same file; Write later sends the bytes by the
 * way Add chose. The descriptor kept in each record carries that choice: -1 means replacement
 * through FileWriteReplace, anything else an open pipe or device. Adding every output before the
 * first Write is what lets a bad name stop the run with nothing written.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Services.h"

namespace {

constexpr int kReaderWaitMs = 1000;
constexpr int kReaderPollMs = 10;

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of content into an open descriptor.
bool WriteAllTo(int fd, std::string_view content, std::string& why) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      // A pipe whose reader is slow: wait for room.
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK)) {
        // Non-blocking mode was needed only for the open; with it cleared, the next write sleeps
        // until the reader makes room instead of spinning.
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        continue;
      }
    }
    if (put <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk rather than retried
      // for ever.
      why = std::strerror(put < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// Opens a name that is no regular file for writing, without blocking. A
// named pipe whose reader is only starting (`cat pipe & chifit ...`) is
// given a second to open it; then it is refused.
int OpenInto(const std::string& path, std::string& why) {
  for (int waited_ms = 0;; waited_ms += kReaderPollMs) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) return fd;
    // ENXIO is how a non-blocking open for writing reports a pipe without a reader; any other
    // error ends the wait at once. With 10 ms steps up to 1000 there are at most 101 tries.
    if (errno != ENXIO || waited_ms >= kReaderWaitMs) break;
    usleep(kReaderPollMs * 1000);
  }
  why = errno == ENXIO ? "it is a named pipe that nothing reads" : std::strerror(errno);
  return -1;
}

}  // namespace

std::string OutputTarget(const std::string& path) {
  std::string at = path;
  // The bound ends a cycle of links; the name returned is then still a link, and the stat in Add
  // refuses it.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    const std::string to(link, static_cast<size_t>(n));
    // A relative link counts from the folder of the link, not the current one: /out/a.svg pointing
    // to figs/b.svg gives /out/figs/b.svg.
    at = to[0] == '/' ? to : DirOf(at) + "/" + to;
  }
  return at;
}

OutputPlan::~OutputPlan() {
  for (Output& o : outputs_)
    if (o.fd >= 0) close(o.fd);
}

bool OutputPlan::Add(const std::string& option, const std::string& path, std::string& why) {
  Output o;
  o.option = option;
  o.path = path;
  auto refuse = [&](const std::string& text) {
    why = text;
    return false;
  };
  if (path.empty()) return refuse("no file name");
  const std::string target = OutputTarget(path);
  o.target = target;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refuse("it is a folder; name a file");
    // Device and inode numbers match for hard links and for different spellings of one path, which
    // comparing names would miss.
    o.identity = std::to_string(st.st_dev);
    o.identity += ':';
    o.identity += std::to_string(st.st_ino);
    if (!S_ISREG(st.st_mode)) {
      o.fd = OpenInto(target, why);
      if (o.fd < 0) return refuse(why);
    }
  } else if (errno != ENOENT) {
    return refuse(std::strerror(errno));
  }
  if (o.fd < 0) {
    // A file replaced or made beside its temporary: its folder must exist
    // and take new files.
    const std::string dir = DirOf(target);
    struct stat ds;
    if (stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return refuse("its folder does not exist");
    if (access(dir.c_str(), W_OK | X_OK) != 0) return refuse("its folder cannot be written");
    if (BaseOf(target).empty() || BaseOf(target) == "." || BaseOf(target) == "..") return refuse("no file name");
    // A file not there yet has no inode, so its folder's real path and its name stand in: a.txt
    // and ./a.txt come out equal.
    if (o.identity.empty()) {
      char* real = realpath(dir.c_str(), nullptr);
      o.identity = real ? real : dir.c_str();
      o.identity += '/';
      o.identity += BaseOf(target);
      std::free(real);
    }
  }
  for (const Output& before : outputs_) {
    if (before.identity == o.identity) {
      // This record is not in outputs_ yet, so the destructor would not close its descriptor.
      if (o.fd >= 0) close(o.fd);
      return refuse("it names the same file as " + before.option);
    }
  }
  outputs_.push_back(std::move(o));
  return true;
}

bool OutputPlan::Write(size_t i, std::string_view content, std::string& why) {
  if (i >= outputs_.size()) {
    why = "no such output";
    return false;
  }
  Output& o = outputs_[i];
  // The file a link names, even one not there yet: the link stays a link.
  if (o.fd < 0) return FileWriteReplace(o.target, content, why);
  const bool ok = WriteAllTo(o.fd, content, why);
  // A failed close counts as a failed write, but an earlier write error keeps its own reason.
  // Setting fd to -1 on both paths stops the destructor from closing it twice.
  if (close(o.fd) != 0 && ok) {
    why = std::strerror(errno);
    o.fd = -1;
    return false;
  }
  o.fd = -1;
  return ok;
}

bool WriteOutputFile(const std::string& path, std::string_view content, std::string& why) {
  OutputPlan plan;
  return plan.Add("", path, why) && plan.Write(0, content, why);
}
