// Text files and the directory search.
//
// The data files come from a file system that ignored case, and the name on
// the command line is upper-cased before it is opened. FileResolveName
// therefore finds a file whose every path component equals the name's
// ignoring (ASCII) case when no file has the exact name: at each level the
// exact spelling is tried first, then the directory's entries in the order
// the directory returns them, and the first complete path that exists wins.
//
// FileWriteReplace never leaves a half-written file under the target name:
// it writes a temporary file in the same directory, flushes it to the disk
// and renames it over the target only when every byte was written. The
// temporary files of the same name that a killed save left are removed.
// A link to a file replaces the file it names and stays a link; a name that
// is not a file (a pipe, a terminal, a device such as /dev/stdout) is written
// into, as it cannot be replaced.

#include "platform/AsciiText.h"
#include "platform/Services.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wildcard match of a directory entry name: "*" any run, "?" any one character.
bool MatchPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The names in a directory, in the order the directory returns them.
std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  closedir(d);
  return names;
}

std::string JoinPath(const std::string& prefix, const std::string& part) {
  if (prefix.empty()) return part;
  if (prefix.back() == '/') return prefix + part;
  return prefix + "/" + part;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Depth-first search for the components parts[i..] below prefix (the
// folders listed from listings when given).
std::optional<std::string> Resolve(const std::string& prefix, const std::vector<std::string>& parts, size_t i,
                                   FolderListings* listings) {
  if (i == parts.size()) {
    if (Exists(prefix)) return prefix;
    return std::nullopt;
  }
  const std::string& part = parts[i];
  const bool last = i + 1 == parts.size();
  if (part == "." || part == "..") return Resolve(JoinPath(prefix, part), parts, i + 1, listings);

  // The exact spelling first, without listing the directory (a folder of
  // thousands of files is not read for each of them), then the others.
  const std::string exact = JoinPath(prefix, part);
  const bool exact_there = last ? Exists(exact) : IsDirectory(exact);
  if (exact_there)
    if (std::optional<std::string> found = Resolve(exact, parts, i + 1, listings)) return found;
  std::vector<std::string> candidates;
  if (listings) {
    for (const std::string& entry : listings->Of(prefix))
      if (entry != part && EqualIgnoringCase(entry, part)) candidates.push_back(entry);
  } else {
    for (std::string& entry : ListDirectory(prefix))
      if (entry != part && EqualIgnoringCase(entry, part)) candidates.push_back(std::move(entry));
  }

  for (const std::string& c : candidates) {
    std::string path = JoinPath(prefix, c);
    if (!last && !IsDirectory(path)) continue;
    if (std::optional<std::string> found = Resolve(path, parts, i + 1, listings)) return found;
  }
  return std::nullopt;
}

std::string ErrorText(int error) { return std::strerror(error); }

// Removes the temporary files ".BASE.tmp-PID-N" (BASE in any case) that a
// save killed before its rename left beside the target: those of a process
// that no longer runs. A save running now in another process keeps its own.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".tmp-";
  for (const std::string& entry : ListDirectory(dir.empty() ? "." : dir)) {
    if (entry.size() <= prefix.size() || !EqualIgnoringCase(entry.substr(0, prefix.size()), prefix)) continue;
    const std::string rest = entry.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos ||
        dash > 9)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = JoinPath(dir, entry);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  error_ = 0;
  // Opened without waiting, so that a named pipe without a writer is
  // refused at once like any entry that is not a regular file.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

long InputFile::Read(char* buffer, size_t n) {
  if (fd_ < 0) return 0;
  for (;;) {
    ssize_t got = read(fd_, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    return static_cast<long>(got);
  }
}

bool InputFile::Rewind() { return fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0; }

std::optional<std::string> FileReadAll(const std::string& path) {
  InputFile in;
  if (!in.Open(path)) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    long got = in.Read(buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  return content;
}

const std::vector<std::string>& FolderListings::Of(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto there = listings_.find(dir);
  if (there != listings_.end()) return there->second;
  return listings_.emplace(dir, ListDirectory(dir)).first->second;
}

std::optional<std::string> FileResolveName(const std::string& name, FolderListings* listings) {
  if (name.empty()) return std::nullopt;
  if (Exists(name)) return name;

  std::string prefix;
  size_t start = 0;
  if (name[0] == '/') {
    prefix = "/";
    start = 1;
  }
  std::vector<std::string> parts;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (slash > start) parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty()) return std::nullopt;
  return Resolve(prefix, parts, 0, listings);
}

bool FilesAreSame(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileIsRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Writes the whole content into a name that is not a file, without a
// temporary: a pipe, a terminal or a device.
bool WriteInto(const std::string& path, std::string_view content, std::string& why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = ErrorText(errno);
    return false;
  }
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      why = ErrorText(put < 0 ? errno : ENOSPC);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  if (close(fd) != 0) {
    why = ErrorText(errno);
    return false;
  }
  return true;
}

}  // namespace

bool FileWriteReplace(const std::string& given, std::string_view content, std::string& why) {
  struct stat target;
  if (stat(given.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
    return WriteInto(given, content, why);
  std::string path = given;
  struct stat link;
  if (lstat(given.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = realpath(given.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    why = "No file name";
    return false;
  }

  RemoveStaleTemporaries(dir, base);

  // A hidden name beside the target that the "*.DAT" search never lists.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + base + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      why = ErrorText(errno);
      return false;
    }
  }
  if (fd < 0) {
    why = "No temporary file could be made";
    return false;
  }

  auto fail = [&](int error) {
    close(fd);
    unlink(temp.c_str());
    why = ErrorText(error);
    return false;
  };

  // A file that is replaced keeps its permissions.
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

  size_t done = 0;
  while (done < content.size()) {
    ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return fail(errno);
    if (put == 0) return fail(ENOSPC);
    done += static_cast<size_t>(put);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    int error = errno;
    unlink(temp.c_str());
    why = ErrorText(error);
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    unlink(temp.c_str());
    why = ErrorText(error);
    return false;
  }
  return true;
}

std::vector<DirEntry> DirSearch(std::string_view pattern) {
  std::vector<DirEntry> found;
  for (std::string& name : ListDirectory(".")) {
    if (!MatchPattern(pattern, name)) continue;
    struct stat st;
    const bool regular = stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    found.push_back({std::move(name), regular});
  }
  return found;
}
