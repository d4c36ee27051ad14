// Whole fits from a data file on the command line to the verdict, read
// back from the snapshots of the script display.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "plot/PlotPixels.h"
#include "support/E2E.h"

namespace {

// Ten points near y = 1 + 0.5 x + 0.25 x^2, x = 1..10: the plot's x limits
// are the data's own extremes (a scaled range of 90), so x = 1 is column
// 100 and x = 10 column 600.
const char kQuadratic[] =
    "1 1.80 0.3\r\n2 3.05 0.3\r\n3 4.70 0.4\r\n4 7.10 0.4\r\n5 9.20 0.5\r\n"
    "6 13.1 0.5\r\n7 16.7 0.6\r\n8 21.2 0.6\r\n9 25.6 0.7\r\n10 31.2 0.8\r\n";

// y = 20 exp(-x / 3) with 5 % errors.
std::string DecayData() {
  std::string text;
  for (int x = 1; x <= 10; ++x) {
    const double y = 20 * std::exp(-x / 3.0);
    char line[64];
    std::snprintf(line, sizeof line, "%d %.4f %.4f\r\n", x, y, 0.05 * y);
    text += line;
  }
  return text;
}

// The pixels of a text drawn on the model screen with this position and
// justification all show in this colour in the snapshot.
bool TextInPng(const PngImage& png, int x, int y, int just_h, int just_v, bool vertical, const std::string& text,
               int color) {
  const plot_test::Pixels lit = plot_test::TextPixels(x, y, just_h, just_v, vertical, text);
  if (lit.empty()) return false;
  for (auto [col, row] : lit)
    if (png.At(col, row) != color) return false;
  return true;
}

int CountInBox(const PngImage& png, int color) {
  int n = 0;
  for (int y = 11; y < 439; ++y)
    for (int x = 101; x < 600; ++x) n += png.At(x, y) == color;
  return n;
}

TEST(PlotFit, PowerseriesFitOfAnExampleFileReachesTheVerdict) {
  // Given an example data file named on the command line, a Powerseries of
  // 3 terms with the default x equivalents
  const std::string smooth = ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/examples/SMOOTH.DAT");
  ASSERT_FALSE(smooth.empty());
  RunResult r = RunChifit({"SMOOTH.DAT"}, "P{Enter}{Enter}3{Enter}{Snap}", {{"SMOOTH.DAT", smooth}});
  // Then the plot is shown with the verdict blinking
  const PngImage png = r.Png(1);
  ASSERT_EQ(png.width, 640) << r.err;
  ASSERT_EQ(png.height, 480);
  // the blue background and the grey box
  EXPECT_EQ(png.At(5, 470), 1);
  for (auto [x, y] : {std::pair{100, 10}, {600, 10}, {600, 439}, {350, 10}})
    EXPECT_EQ(png.At(x, y), 7) << x << "," << y;
  // the file name in light red above the box; x labels from -1 to 1
  EXPECT_TRUE(TextInPng(png, 350, 5, kJustCenter, 1, false, "SMOOTH.DAT", 12));
  EXPECT_TRUE(TextInPng(png, 100, 447, kJustCenter, 1, false, "-1.00", 7));
  EXPECT_TRUE(TextInPng(png, 600, 447, kJustCenter, 1, false, "1.000", 7));
  // points in light red and the curve in light green inside the box
  EXPECT_GT(CountInBox(png, 12), 26 * 6);
  EXPECT_GT(CountInBox(png, 10), 400);
  // the label of the curve and the chi-square line in light green
  EXPECT_TRUE(TextInPng(png, 250, 455, kJustLeft, kJustTop, false, "Powerseries, 3 terms", 10));
  EXPECT_TRUE(TextInPng(png, 120, 467, kJustLeft, kJustTop, false, "Chisq = ", 10));
  EXPECT_TRUE(TextInPng(png, 120 + 13 * 8, 467, kJustLeft, kJustTop, false,
                        " for 23 degrees of freedom.   Accept fit? ", 10));
  // and the cursor blinks while the verdict waits
  int blinks = 0;
  for (const std::string& e : r.events) blinks += e == "pause 150";
  EXPECT_GE(blinks, 1);
}

TEST(PlotFit, NoAtTheVerdictAsksTheNumberOfTermsAgain) {
  // Given a Powerseries fit shown with its verdict
  // When it is refused with "n"
  RunResult r = RunChifit({"QUAD.DAT"}, "P{Enter}{Enter}3{Enter}n{Snap}", {{"QUAD.DAT", kQuadratic}});
  // Then the text screen asks the number of terms again, with the same x range
  const std::string screen = r.Text(1);
  ASSERT_FALSE(screen.empty()) << r.err;
  const auto rows = r.Rows(1);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], " Number of terms:") << screen;
  EXPECT_EQ(screen.find("equivalent"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Catalog"), std::string::npos) << screen;
  // A second try fits again and comes back to the verdict.
  RunResult again = RunChifit({"QUAD.DAT"}, "P{Enter}{Enter}3{Enter}n4{Enter}{Snap}", {{"QUAD.DAT", kQuadratic}});
  const PngImage png = again.Png(1);
  ASSERT_EQ(png.width, 640) << again.err;
  EXPECT_TRUE(TextInPng(png, 250, 455, kJustLeft, kJustTop, false, "Powerseries, 4 terms", 10));
  EXPECT_TRUE(TextInPng(png, 120 + 13 * 8, 467, kJustLeft, kJustTop, false,
                        " for 6 degrees of freedom.   Accept fit? ", 10));
  // x labels from 1 to 10 at the box's ends; y from 0, as 1.8 is small against 35
  EXPECT_TRUE(TextInPng(png, 100, 447, kJustCenter, 1, false, "1.000", 7));
  EXPECT_TRUE(TextInPng(png, 600, 447, kJustCenter, 1, false, "10.00", 7));
  EXPECT_TRUE(TextInPng(png, 70, 439, kJustCenter, 1, false, "0.000", 7));
  EXPECT_TRUE(TextInPng(png, 70, 10, kJustCenter, 1, false, "35.00", 7));
}

TEST(PlotFit, ExponentialFitShowsTheLogarithmicFrameAndNeedsNoVote) {
  // Given decaying data fitted as an Exponential with the default x equivalents
  RunResult r = RunChifit({"DECAY.DAT"}, "E{Enter}{Enter}{Snap}n{Snap}", {{"DECAY.DAT", DecayData()}});
  const PngImage png = r.Png(1);
  ASSERT_EQ(png.width, 640) << r.err;
  // Then the y axis is the logarithmic scale with its vertical title
  EXPECT_TRUE(TextInPng(png, 25, 214, kJustCenter, 1, true, "L O G A R I T M I C   S C A L E", 7));
  // from the smallest y (0.7134) to the upper limit 16: ticks for the steps
  // strictly inside (1, 2, 5, 10), not at the linear quarters
  int left_ticks = 0;
  for (int y = 11; y < 439; ++y) left_ticks += png.At(105, y) == 7;
  EXPECT_EQ(left_ticks, 4);
  EXPECT_TRUE(TextInPng(png, 70, 10, kJustCenter, 1, false, "16.00", 7));
  EXPECT_TRUE(TextInPng(png, 70, 439, kJustCenter, 1, false, "0.713", 7));
  // the curve label and the key prompt, with no chi-square line
  EXPECT_TRUE(TextInPng(png, 250, 455, kJustLeft, kJustTop, false, "Exponential, 2 terms", 10));
  EXPECT_TRUE(TextInPng(png, 250, 464, kJustLeft, kJustTop, false, "Press any key to continue ", 10));
  for (int y = 464; y < 480; ++y)
    for (int x = 100; x < 250; ++x) ASSERT_EQ(png.At(x, y), 1) << x << "," << y;
  for (const std::string& e : r.events) EXPECT_NE(e, "pause 150") << "no blinking cursor";
  // and "n" there goes on to the results, not back to the number of terms
  const std::string after = r.Text(2);
  EXPECT_EQ(after.find("Number of terms"), std::string::npos) << after;
}

}  // namespace
