#pragma once
// The data set: the measured points, reading and writing the data file,
// sorting. No prompts: the dialogues that fill the set live in session/.

#include <cstdint>
#include <string>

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
};

extern DataSetRecord DataSet;
extern std::string DataFileName;  // name as opened; "NONAME" for keyboard data; empty: none chosen
extern bool FileFound;            // the last data load succeeded
extern bool FileRefused;          // the file opened but was refused, and the reader said why
extern uint64_t PointsLeftOut;    // points of the last file read after the 1024th, not loaded
extern uint16_t k;                // the current point, shared by the point editor and DrawPoint

// Loads the file named DataFileName: replaces the data set, sorts it and
// computes the plot limits; FileFound false when it cannot be opened (or
// holds a field that is not a number: then the previous set is kept).
void ReadDataFile();
// Writes the data set as the file named, x, y and err right-aligned in 12
// columns with the plot's decimals (a value those decimals would change:
// its shortest exact form), CR LF line ends; false with the reason when it
// cannot be written.
bool WriteDataSet(const std::string& file, std::string& why);
// Stable insertion sort of points 1..npts by x (x, y, err, variance move together).
void SortByX();

