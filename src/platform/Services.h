#pragma once
// The clock, text files, the directory search and the printer.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ClockTime {
  int year, month, day;       // 4-digit year, 1..12, 1..31
  int hour, minute, second;   // 0..23, 0..59, 0..59
};
// Sets a fixed start for the clock (--clock); time then runs from it.
void ClockSetStart(const ClockTime& start);
// Back to the real time of now, as at start-up without --clock.
void ClockReset();
ClockTime ClockNow();

// The whole content of a file, or nothing when it cannot be opened as a regular file.
std::optional<std::string> FileReadAll(const std::string& path);

// A regular file read piece by piece, so that a file of any size is read in
// the same small memory.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // False when the path cannot be opened or is not a regular file (a
  // directory, a named pipe: never waited on).
  bool Open(const std::string& path);
  // Up to n bytes into buffer: the count, 0 at the end, -1 on a read error
  // (error() then holds errno).
  long Read(char* buffer, size_t n);
  // Back to the first byte; false when that failed.
  bool Rewind();
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};
// Folder listings kept while one lives, for FileResolveName over many
// files of a run: each folder is listed once (taken not to change
// meanwhile) rather than once a file. Thread-safe.
class FolderListings {
 public:
  // The names in the folder, in the order it returns them (read at the first call).
  const std::vector<std::string>& Of(const std::string& dir);

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> listings_;
};

// The path to open for a name: the exact name when it exists, else the one
// path whose every component equals the name's ignoring case; the folders
// listed from listings when given.
std::optional<std::string> FileResolveName(const std::string& name, FolderListings* listings = nullptr);
// True when the path names a regular file (a link to one counts).
bool FileIsRegular(const std::string& path);
// True when both paths name the same existing file (through links too).
bool FilesAreSame(const std::string& a, const std::string& b);
// Writes a whole file through a temporary file beside it, renamed over the
// old one only when every byte was written. False, with a reason, on failure.
bool FileWriteReplace(const std::string& path, std::string_view content, std::string& why);

struct DirEntry {
  std::string name;  // as on disk
  bool regular;      // a regular file (not a directory or other entry)
};
// The entries of the current directory matching a pattern such as "*.DAT"
// (ignoring case), in the order the directory returns them.
std::vector<DirEntry> DirSearch(std::string_view pattern);

// The printer. PrinterWrite collects the text; PrinterFinish sends it where
// the command line said and returns the sentence for the console.
struct PrinterTarget {
  std::string file;                  // --printer=FILE: appended to
  std::vector<std::string> command;  // --print-command: argv, run without a shell
};
void PrinterConfigure(const PrinterTarget& target);
void PrinterOpen();
void PrinterWrite(std::string_view text);
std::string PrinterFinish();
