// The x range and the exclusion list: their syntax, the points they leave
// out (numbers counting the points in file order), the reasons, and the
// items that name no point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Selection.h"

namespace {

// Checks how two option texts become a PointSelection and what that selection does to points.
// ParseXRange and ParseExcludeList each fill the selection passed in, or return false with the
// reason in why. MarkExcluded then turns the selection into one byte of reason flags per point,
// and UnmatchedItems lists the items that matched nothing. Point arrays here start at index 1, so
// element 0 is only a filler.
TEST(ParseXRange, TakesEitherEndOpenAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok, has_low, has_high;
    double low, high;
  } cases[] = {
      {"2..5", true, true, true, 2, 5},
      {"-3.5..-1e-1", true, true, true, -3.5, -0.1},
      {"..5", true, false, true, 0, 5},
      {"2..", true, true, false, 2, 0},
      {"2..2", true, true, true, 2, 2},
      {"..", false, false, false, 0, 0},
      {"5..2", false, false, false, 0, 0},
      {"2:5", false, false, false, 0, 0},
      {"a..5", false, false, false, 0, 0},
      {"2..5..7", false, false, false, 0, 0},
      {"2...5", false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    PointSelection s;
    std::string why;
    EXPECT_EQ(ParseXRange(c.text, s, why), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(why, "") << c.text;
      continue;
    }
    EXPECT_EQ(s.has_low, c.has_low) << c.text;
    EXPECT_EQ(s.has_high, c.has_high) << c.text;
    // An end is compared only when its flag is set; the 0 the table gives for an open end is a
    // filler.
    if (c.has_low) {
      EXPECT_EQ(s.low, c.low) << c.text;
    }
    if (c.has_high) {
      EXPECT_EQ(s.high, c.high) << c.text;
    }
  }
  PointSelection s;
  std::string why;
  ParseXRange("5..2", s, why);
  EXPECT_EQ(why, "--xrange=5..2: the lower end is above the upper one");
}

TEST(ParseExcludeList, TakesNumbersRangesAndXValues) {
  PointSelection s;
  std::string why;
  ASSERT_TRUE(ParseExcludeList("3,7,10-12,x=2.5,X=-1e3", s, why)) << why;
  ASSERT_EQ(s.numbers.size(), 3u);
  // A range stays one pair of its two ends, so 3, 7 and 10-12 make three entries, not five.
  EXPECT_EQ(s.numbers[2], std::make_pair(10LL, 12LL));
  EXPECT_EQ(s.xs, (std::vector<double>{2.5, -1000}));
  // a second list adds to the first
  ASSERT_TRUE(ParseExcludeList("1", s, why));
  EXPECT_EQ(s.numbers.size(), 4u);
  for (const char* bad : {"0", "3,", ",3", "12-10", "3-", "-3", "x=", "x=abc", "y=2", "1.5", "3 ,4", "1234567890"}) {
    PointSelection t;
    EXPECT_FALSE(ParseExcludeList(bad, t, why)) << bad;
    EXPECT_NE(why, "") << bad;
  }
  PointSelection t;
  ParseExcludeList("12-10", t, why);
  EXPECT_EQ(why, "--exclude: 12-10 runs backwards");
  // One bad item refuses the list even after a good one, and the message quotes that item alone.
  ParseExcludeList("3,y=2", t, why);
  EXPECT_EQ(why, "--exclude wants point numbers from 1 (3,7,10-12) or x values (x=2.5), not 'y=2'");
}

TEST(MarkExcluded, GivesEachPointItsReasons) {
  // points in file order, x not sorted
  const double x[] = {0, 5, 1, 2.5, 4, 2.5, 9};
  PointSelection s;
  std::string why;
  ASSERT_TRUE(ParseXRange("1..5", s, why));
  ASSERT_TRUE(ParseExcludeList("2,6,x=2.5", s, why));
  uint8_t excluded[7] = {};
  MarkExcluded(s, x, 6, excluded);
  // Both ends of 1..5 belong to the range: point 1 (x = 5) stays in use, and point 2 (x = 1) is
  // out only by its number. x=2.5 takes out points 3 and 5, and point 6 (x = 9) collects both
  // reasons.
  const uint8_t want[] = {0, 0, kExcludedByList, kExcludedByList, 0, kExcludedByList,
                          kExcludedByRange | kExcludedByList};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(excluded[i], want[i]) << "point " << i;
  EXPECT_EQ(ExcludedWhy(excluded[6]), "range, list");
  EXPECT_EQ(ExcludedWhy(kExcludedByKey), "plot");
  EXPECT_EQ(ExcludedWhy(0), "");
  // an empty selection leaves every point in use
  MarkExcluded(PointSelection{}, x, 6, excluded);
  // The array still holds the flags of the first call, so this passes only if MarkExcluded clears
  // old ones.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(excluded[i], 0) << "point " << i;
}

TEST(UnmatchedItems, NameWhatNoPointAnswers) {
  const double x[] = {0, 1, 2, 3};
  PointSelection s;
  std::string why;
  ASSERT_TRUE(ParseExcludeList("2,3-5,4,7-9,x=2,x=2.50,x=0.1", s, why));
  // 3-5 counts as matched because point 3 exists, though 4 and 5 do not. The rest come back in
  // list order as they were typed: x=2.50, not x=2.5.
  EXPECT_EQ(UnmatchedItems(s, x, 3), (std::vector<std::string>{"4", "7-9", "x=2.50", "x=0.1"}));
}

}  // namespace
