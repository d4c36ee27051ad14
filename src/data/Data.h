#pragma once
// The data set: the measured points, reading and writing the data file,
// sorting. No prompts: the dialogues that fill the set live in session/.
//
// Owners. Only these operations write the records here:
// - DataSet: the data file reader and SortByX, keyboard entry and the point
//   editor (session/) for the points; with these exceptions: the log form
//   (ToLogForm, FromLogForm in fit/) rewrites y, err, variance and ysave in
//   place and restores them; ComputePlotLimits takes the copy ysave; the fit
//   writes ycalc (ComputeChisq, FinishFit); the data step clears fudged and
//   the point editor sets it.
// - DataFile: the reader (found, refused, left out) and the dialogues that
//   name a data set (the chooser, the command line, keyboard entry, the
//   save-name prompt) for DataFileName.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxPoints = 1024;

struct DataSetRecord {
  uint16_t npts = 0;                  // number of points, 0..1024
  double x[kMaxPoints + 1] = {};      // abscissa of each point, index 1..npts
  double y[kMaxPoints + 1] = {};      // ordinate; ln y while a log-linear fit is applied
  double err[kMaxPoints + 1] = {};    // standard error of y; err/y in log form
  double variance[kMaxPoints + 1] = {};  // err squared, the weight's denominator
  double ycalc[kMaxPoints + 1] = {};  // fitted model at x
  double ysave[kMaxPoints + 1] = {};  // copy of y taken with the limits; linear y in log form
  bool fudged[kMaxPoints + 1] = {};   // corrected on the plot after a fit
  uint8_t excluded[kMaxPoints + 1] = {};  // why the fit leaves the point out (ExcludedBy bits); 0: in use
};

// Where the data set came from and how its last load went.
struct DataFileRecord {
  std::string DataFileName;   // name as opened; "NONAME" for keyboard data; empty: none chosen
  bool FileFound = false;     // the last data load succeeded
  bool FileRefused = false;   // the file opened but was refused, and the reader said why
  uint64_t PointsLeftOut = 0; // points of the last file read after the 1024th, not loaded
  bool PointsLeftOutAtLeast = false;  // counted up to a field that is not a number: at least so many
  std::string DataFileMessage;  // what the last load has to say (lines apart at '\n'), or empty
  // The names a table file's header gives the x and y columns of the set
  // loaded; empty without a header (and for a .DAT file or typed data).
  std::string XName, YName;
};

extern DataSetRecord DataSet;
extern DataFileRecord DataFile;

// Each record back to its state at start-up.
void ResetDataSet();
void ResetDataFile();

// Loads the file named DataFileName: replaces the data set, sorts it and
// computes the plot limits. FileFound is false when it cannot be opened,
// and also (with FileRefused) when it holds a field that is not a number:
// then the previous set is kept. Says nothing: DataFileMessage holds the
// refusal, or how many points after the 1024th were left out.
void LoadDataFile();
// LoadDataFile, and DataFileMessage on the console with a beep: a refused
// .DAT file's for a second, the others until a key is pressed.
void ReadDataFile();
// Writes the data set as the file named, x, y and err right-aligned in 12
// columns with the plot's decimals (a value those decimals would change:
// its shortest exact form), CR LF line ends; false with the reason when it
// cannot be written.
bool WriteDataSet(const std::string& file, std::string& why);
// Sorts points 1..npts by x, stably (points of equal x keep their order;
// x, y, err, variance and the exclusion move together), in n log n.
void SortByX();
// The permutation that sorts x[0..n-1] ascending, stably: element i of the
// result is the index of the i-th smallest x, equal x in their given order.
std::vector<uint32_t> StableOrderByX(const double* x, size_t n);

