#pragma once
// The points of a data file a fit leaves out: those outside an x range
// (--xrange=A..B, either end open) and those a list names (--exclude:
// point numbers in file order, 3,7,10-12, or x values, x=2.5). Excluded
// points stay in the data set, drawn and listed but not fitted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Why a point is left out of the fit: a set of these bits, 0 when it is in use.
enum ExcludedBy : uint8_t {
  kExcludedByRange = 1,  // outside --xrange
  kExcludedByList = 2,   // named by --exclude
  kExcludedByKey = 4,    // toggled on the check plot
};

struct PointSelection {
  bool has_low = false, has_high = false;  // the ends of the x range given
  double low = 0, high = 0;
  std::vector<std::pair<long long, long long>> numbers;  // point numbers from 1, first..last
  std::vector<double> xs;                                // x values, matched exactly
  std::vector<std::string> x_texts;                      // each as given, for the notes
  bool Any() const { return has_low || has_high || !numbers.empty() || !xs.empty(); }
};

// --xrange=A..B into s: A and B numbers, either one empty, A not above B.
// False with a sentence for the usage message.
bool ParseXRange(const std::string& text, PointSelection& s, std::string& why);
// --exclude=ITEM,ITEM... into s (added to what it holds): N, N-M (N <= M,
// from 1) or x=VALUE. False with a sentence for the usage message.
bool ParseExcludeList(const std::string& text, PointSelection& s, std::string& why);

// The reasons of points 1..n (x in file order, index 1..n) into excluded[1..n].
void MarkExcluded(const PointSelection& s, const double* x, int n, uint8_t* excluded);
// The items of the list that name no point of the n (x index 1..n), as
// given ("12", "10-12", "x=2.6"), for a note.
std::vector<std::string> UnmatchedItems(const PointSelection& s, const double* x, int n);
// The sentences that say them for the file named, lines apart at '\n'
// (empty when every item names a point).
std::string UnmatchedSentences(const PointSelection& s, const double* x, int n, const std::string& file);
// The reasons as words: "range", "list", "plot", apart by ", ".
std::string ExcludedWhy(uint8_t reasons);
