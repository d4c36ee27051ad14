#pragma once
// Reading the points of a data file, without the console: the .DAT form
// (three numbers per point as a stream) and the table forms (.csv, .tsv:
// rows of fields; .txt and any file given with --columns or --err: rows of
// fields apart by blanks). A file is read as a stream in a fixed buffer, never
// whole, so a file of any size takes the same memory beside its points.
// At most 1024 points are kept for a session (PointFileResult::cap); the
// points after them are counted, not kept. The batch fit keeps every point.
//
// ReadDataFile (the session's data step) and the command-line fit both
// read through LoadPointFile; ReadPoints is the same reader on any source
// of bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/Data.h"
#include "data/Selection.h"

class FolderListings;  // platform/Services.h

// How a file is to be read: kText is a table whose fields are apart by
// blanks and tabs.
enum class PointFileForm { kDat, kCsv, kTsv, kText };
// .csv, .tsv or .txt at the end of the name (any case); every other name is a .DAT file.
PointFileForm FormOfName(std::string_view name);

// Where each point's error comes from in a table file: a column, one
// value, the square root of a count of at least 1 (kSqrt), or of
// max(count, 1) (kPoisson).
enum class ErrSource { kColumn, kValue, kSqrt, kPoisson };

// The command line's choices for table files (--columns, --err). A file
// whose name makes it a .DAT file is read as a kText table when either is
// given.
struct PointFileOptions {
  // X, Y and (with ErrSource::kColumn) ERR: a 1-based column number or a
  // header name.
  std::vector<std::string> columns = {"1", "2", "3"};
  ErrSource err_from = ErrSource::kColumn;
  double err_value = 0;  // kValue: every point's error
  bool given = false;    // --columns or --err was given
  // --xrange and --exclude: the points of every file read that the fit
  // leaves out (marked in DataSet.excluded, numbers counting the points
  // read in file order).
  PointSelection selection;
  // The folders a run over many files has listed (platform/Services.h), or
  // none: each lookup of a name by any case lists its folders.
  FolderListings* listings = nullptr;
};
extern PointFileOptions DataFileOptions;

// The form a file is read in: its name's, but kText for a .DAT name when
// options.given.
PointFileForm FormOfFile(std::string_view name, const PointFileOptions& options);

// Reads --columns=X,Y[,ERR] and --err=VALUE|sqrt|poisson into options
// (either may be empty: not given). False with a sentence for the usage
// message.
bool ParsePointFileOptions(const std::string& columns, const std::string& err,
                           PointFileOptions& options, std::string& why);

enum class PointFileStatus { kRead, kNotOpened, kRefused };

struct PointFileResult {
  // Set by the caller: the most points kept, the session's 1024; 0 keeps
  // every point (the batch fit's default).
  uint64_t cap = kMaxPoints;
  PointFileStatus status = PointFileStatus::kNotOpened;
  int npts = 0;  // points 1..npts in file order, err 0 left out
  // Index 1..npts (slot 0 unused), as many as the file gives.
  std::vector<double> x, y, err, variance;
  // Points after the cap: counted to the end of the file, or up to a
  // field that is not a number (left_out_at_least).
  uint64_t left_out = 0;
  bool left_out_at_least = false;
  // kRefused: why, in sentences that name the file and the line, one per
  // line of text.
  std::string refusal;
  // The file as LoadPointFile found it (its spelling on disk), for the
  // sentences that name it.
  std::string file;
  // The header's names of the x and y columns, blanks around them taken
  // off; empty for a file without a header.
  std::string x_name, y_name;

  // The cap is reached: further points are only counted.
  bool Full() const { return cap != 0 && static_cast<uint64_t>(npts) >= cap; }
  // Point n into its slot, the arrays grown to hold it.
  void Put(int n, double xv, double yv, double errv) {
    const size_t need = static_cast<size_t>(n) + 1;
    if (x.size() < need) {
      x.resize(need);
      y.resize(need);
      err.resize(need);
      variance.resize(need);
    }
    x[static_cast<size_t>(n)] = xv;
    y[static_cast<size_t>(n)] = yv;
    err[static_cast<size_t>(n)] = errv;
  }
};

// A source of bytes: Read gives up to n bytes, 0 at the end, -1 on an error.
// A source that can start again from its first byte (a regular file, text
// in memory) says so; the .csv reader then reads a first row longer than
// its buffer to its end to find the separator, and starts again.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual long Read(char* buffer, size_t n) = 0;
  virtual bool CanRewind() const { return false; }
  // Back to the first byte; false when that failed.
  virtual bool Rewind() { return false; }
};

// Reads points from in in the given form; shown_name names the file in
// the refusal.
void ReadPoints(ByteSource& in, PointFileForm form, const PointFileOptions& options,
                const std::string& shown_name, PointFileResult& result);
// The same on text in memory.
void ReadPointsFromText(std::string_view text, PointFileForm form, const PointFileOptions& options,
                        const std::string& shown_name, PointFileResult& result);
// Opens the file for a name (ignoring case as ReadDataFile does) and reads
// it in the form its name gives.
void LoadPointFile(const std::string& name, const PointFileOptions& options, PointFileResult& result);

// The sentences that tell how many points were left out (empty when none).
std::string LeftOutSentence(const std::string& shown_name, const PointFileResult& result);
