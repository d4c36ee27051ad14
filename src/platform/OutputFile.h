#pragma once
// The files a run writes (--plot, --coefficients, figures), planned before
// any is written and each written whole or not at all.
//
// Every output is looked at before the first byte of any is written, so
// that a usage error found at the second (a folder, a folder that does
// not exist, a pipe that nothing reads) leaves the first unwritten too,
// and two outputs that name the same file (by any name or link) are a
// usage error instead of one silently replacing the other.
//
// A regular file (or a new name) is written to a temporary file beside it
// and renamed over it only when every byte is on the disk (FileWriteReplace):
// a full disk or a kill leaves the old file as it was. A link stays a
// link, and what it names is replaced. A pipe, a terminal or a device is
// written into, as it cannot be replaced; a named pipe is opened without
// blocking, and one that nothing reads within a second is refused.

#include <string>
#include <string_view>
#include <vector>

class OutputPlan {
 public:
  OutputPlan() = default;
  OutputPlan(const OutputPlan&) = delete;
  OutputPlan& operator=(const OutputPlan&) = delete;
  ~OutputPlan();

  // Looks at the output named by option (as "--plot") and path; false,
  // with the reason, when it cannot be written or names the same file as
  // an output added before (the reason names that one's option). Its
  // number is the count of outputs added before it.
  bool Add(const std::string& option, const std::string& path, std::string& why);
  // Writes output number i whole; false with the reason.
  bool Write(size_t i, std::string_view content, std::string& why);

 private:
  struct Output {
    std::string option, path;
    std::string target;    // the file written: path, or what its links name
    std::string identity;  // the file it names, for the comparison
    int fd = -1;           // a pipe or device opened when it was added
  };
  std::vector<Output> outputs_;
};

// The file a name writes: the path itself, or for a symbolic link (even one
// to a file not there yet) the path it names at the end of its links.
std::string OutputTarget(const std::string& path);

// Writes a whole file as an output: through a temporary file and a rename
// for a regular file or a new name, into a pipe or device (opened without
// waiting: "nothing reads it" for a pipe without a reader). False with why.
bool WriteOutputFile(const std::string& path, std::string_view content, std::string& why);
