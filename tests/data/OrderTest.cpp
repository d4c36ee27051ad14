// The order of the points by x: the same order as the insertion sort the
// data set was sorted with before (points of equal x, 0 and -0 among them,
// in the order they were read), for random sets full of ties.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "data/Data.h"
#include "support/TestPlatform.h"

namespace {

// The insertion sort SortByX was, on indices: an element moves left past
// every element of larger x.
std::vector<uint32_t> InsertionOrder(const std::vector<double>& x) {
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < x.size(); ++i) {
    size_t j = order.size();
    order.push_back(i);
    while (j > 0 && x[order[j - 1]] > x[i]) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = i;
  }
  return order;
}

TEST(StableOrderByX, GivesTheInsertionSortsOrderWithTies) {
  std::mt19937 random(23);
  for (size_t n : {0, 1, 2, 3, 7, 8, 9, 31, 64, 100, 257, 1000}) {
    for (int distinct : {1, 2, 5, 1000000}) {
      std::vector<double> x(n);
      std::uniform_int_distribution<int> value(0, distinct - 1);
      for (double& v : x) v = value(random) * 0.5 - 3;
      // Zeros of both signs are equal x: they keep their order.
      for (size_t i = 0; i < n; i += 3)
        if (x[i] == 0) x[i] = -0.0;
      EXPECT_EQ(StableOrderByX(x.data(), n), InsertionOrder(x)) << n << " points, " << distinct << " values";
    }
  }
}

TEST(StableOrderByX, SortsReversedAndSortedRuns) {
  std::vector<double> reversed, sorted;
  for (int i = 0; i < 50000; ++i) reversed.push_back(50000 - i), sorted.push_back(i);
  const std::vector<uint32_t> r = StableOrderByX(reversed.data(), reversed.size());
  for (uint32_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], 49999 - i);
  const std::vector<uint32_t> s = StableOrderByX(sorted.data(), sorted.size());
  for (uint32_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], i);
}

TEST(SortByX, MovesEachPointWholeAndKeepsTiesInTheirOrder) {
  // Given points read with ties in x (y tells them apart)
  UsePoints({{2, 20, 0.2}, {1, 10, 0.1}, {2, 21, 0.3}, {0, 5, 0.4}, {1, 11, 0.5}, {2, 22, 0.6}});
  // When sorted
  SortByX();
  // Then x ascends, equal x keep their order, and y, err and variance went with their x
  const double x[] = {0, 1, 1, 2, 2, 2}, y[] = {5, 10, 11, 20, 21, 22}, err[] = {0.4, 0.1, 0.5, 0.2, 0.3, 0.6};
  ASSERT_EQ(DataSet.npts, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(DataSet.x[i + 1], x[i]) << i;
    EXPECT_EQ(DataSet.y[i + 1], y[i]) << i;
    EXPECT_EQ(DataSet.err[i + 1], err[i]) << i;
    EXPECT_EQ(DataSet.variance[i + 1], err[i] * err[i]) << i;
  }
}

}  // namespace
