// The order of the points by x: a bottom-up merge sort of indices, n log n
// comparisons and one scratch array of n indices. A merge takes the right
// run's element only when its x is strictly below the left's, so points of
// equal x (0 and -0 among them) keep the order they were read in, as the
// insertion sort that came before it kept them; and no comparison can make
// it misbehave (it never relies on the order being consistent).

#include <cstdint>
#include <vector>

#include "data/Data.h"

std::vector<uint32_t> StableOrderByX(const double* x, size_t n) {
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  // Points already in increasing x (no NaN: every pair compares) keep their order.
  size_t sorted = 1;
  while (sorted < n && x[sorted - 1] <= x[sorted]) ++sorted;
  if (sorted >= n) return order;
  std::vector<uint32_t> scratch(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = lo + width < n ? lo + width : n;
      const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = x[order[b]] < x[order[a]] ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    order.swap(scratch);
  }
  return order;
}
