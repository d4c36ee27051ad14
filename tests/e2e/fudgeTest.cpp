// Whole runs of "Fudge data" from the end menu: points corrected on the
// plot of the last fit, marked, and fitted again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// Five points on a straight line, x = 1..5.
const char kLine[] =
    "1 3.1 0.5\r\n"
    "2 4.9 0.5\r\n"
    "3 7.2 0.5\r\n"
    "4 8.8 0.5\r\n"
    "5 11.1 0.5\r\n";

// Five points that grow by about 1.41 a step; point 3 has y 20 and err 1.
const char kGrowth[] =
    "1 10 1\r\n"
    "2 14 1\r\n"
    "3 20 1\r\n"
    "4 28 2\r\n"
    "5 40 2\r\n";

// A Powerseries fit with 2 terms, accepted, up to the end menu.
const std::string kPowerseriesFit = "P{Enter}{Enter}2{Enter}Y";

int Row(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(FudgeDataRun, APowerseriesFudgeIsStarredInTheNextComparisonAndEndsInTheCatalog) {
  // Given a Powerseries fit, "F", point 2's y set to 30
  RunResult r = RunChifit({"LINE.DAT"},
                          kPowerseriesFit + "F" "2{Enter}Y{Enter}30{Enter}{Enter}N{Snap}" +
                              kPowerseriesFit + "{Snap}",
                          {{"LINE.DAT", kLine}});
  EXPECT_EQ(r.status, 3);
  // Then "F" ends in the catalog
  const auto catalog = r.Rows(1);
  EXPECT_GE(Row(catalog, "Catalog of Functions"), 0);
  // And the next comparison table stars point 2 and only point 2
  const auto results = r.Rows(2);
  const int title = Row(results, "COMPARISON OF DATA WITH CALCULATED VALUES");
  ASSERT_GE(title, 0);
  // 5 points in two rows: points 1, 3, 5 and 2, 4
  const std::string first = results[static_cast<size_t>(title + 2)];
  const std::string second = results[static_cast<size_t>(title + 3)];
  EXPECT_EQ(first.find('*'), std::string::npos) << first;
  ASSERT_GE(second.size(), 23u);
  EXPECT_EQ(second.substr(22, 1), "*") << second;
  EXPECT_EQ(std::count(second.begin(), second.end(), '*'), 1) << second;
  EXPECT_NE(second.find("30.00"), std::string::npos) << "the new y of point 2: " << second;
}

TEST(FudgeDataRun, AnswersThatNameNoPointAreRefused) {
  // Given a fit of 5 points, "Point to fix: " answered 0, 6 and 70000
  RunResult r = RunChifit({"LINE.DAT"},
                          kPowerseriesFit + "F" "0{Enter}{Snap}6{Enter}70000{Enter}{Snap}"
                                            "2{Enter}Y{Enter}{Enter}{Enter}N",
                          {{"LINE.DAT", kLine}});
  EXPECT_EQ(r.status, 3);
  // Then each is refused with a beep and 400 ms
  EXPECT_EQ(Count(r.events, "pause 400"), 3);
  EXPECT_EQ(Count(r.events, "beep"), 3);
  // And " No such point" stands in light red right after the answer 0:
  // "Point to fix: " from pixel 150, the 0, then the message from 270
  const PngImage shot = r.Png(1);
  ASSERT_GT(shot.width, 0);
  const int line_a = 480 - 50 + 26;
  int red = 0, red_before = 0;
  for (int y = line_a; y < line_a + 8; ++y) {
    for (int x = 270; x < 270 + 14 * 8; ++x) red += shot.At(x, y) == 12;
    for (int x = 150; x < 270; ++x) red_before += shot.At(x, y) == 12;
  }
  EXPECT_GT(red, 50) << "the message";
  EXPECT_GT(red_before, 30) << "the question and the answer";
}

TEST(FudgeDataRun, AnExponentialFudgeTakesTheTypedYAndRelativeError) {
  // Given an Exponential fit; point 3 (y 20, err 1) gets y 25 and the
  // relative error 0.1; then the catalog's data view
  RunResult r = RunChifit({"GROWTH.DAT"},
                          "E{Enter}{Enter} F" "3{Enter}Y{Enter}25{Enter}.1{Enter}N" "V{Snap}",
                          {{"GROWTH.DAT", kGrowth}});
  EXPECT_EQ(r.status, 3);
  const PngImage view = r.Png(1);
  ASSERT_GT(view.width, 0);
  // Then the fudged point is light green at x = 3, pixel column 350. The
  // view's y axis runs from 0 (the lower limit 10 is small against the upper
  // 45) to 45 over 429 pixels, so y = 25 +/- 2.5 spans rows 177 to 224 and
  // its middle is row 200; with err still 1 (or 0.1 x 20) it would span 20.
  int top = -1, bottom = -1;
  for (int y = 0; y < view.height; ++y) {
    if (view.At(350, y) == 10) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  ASSERT_GE(top, 0) << "a light green bar at column 350";
  EXPECT_NEAR(bottom - top + 1, 48, 1) << "err = 0.1 x 25";
  EXPECT_NEAR((top + bottom) / 2, 200, 1) << "y = 25";
  EXPECT_EQ(view.At(349, (top + bottom) / 2), 10) << "the 3 x 3 block";
}

}  // namespace
