#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "plot/PlotPixels.h"
#include "support/TestPlatform.h"

namespace {

using plot_test::CountColor;
using plot_test::TextShown;

// x from 0 to 13 (the scaled range truncates to 13: four tick intervals of
// 3 units, 115.38 pixels each), y from 2 to 5, a 480-line screen.
void SetUpThirteenByThree() {
  ResetAll();
  PlotScale.plotheight = 429;
  PlotScale.xmin = 0;
  PlotScale.xmax = 13;
  PlotScale.ymin = 2;
  PlotScale.ymax = 5;
  PlotScale.ydatamin = 2;
  DataFile.DataFileName = "TEST.DAT";
  // What the tick computation gives for this range.
  PlotScale.xticks = 4;
  PlotScale.xtickstep = 1500.0 / 13;
}

TEST(DrawPlotFrame, DrawsTheBoxWithItsCornersOnTheLayout) {
  // Given a data set with known limits
  SetUpThirteenByThree();
  // When the frame is drawn
  DrawPlotFrame();
  // Then the box runs from (100, 10) to (600, plotheight + 10) in colour 7
  EXPECT_EQ(gDisplayMode, DisplayMode::Graphics);
  EXPECT_EQ(gGfx.bk_color, 1);
  for (auto [x, y] : {std::pair{100, 10}, {600, 10}, {100, 439}, {600, 439}, {350, 10}, {350, 439}, {100, 200},
                      {600, 200}})
    EXPECT_EQ(gGfx.pixels[y][x], 7) << x << "," << y;
  for (auto [x, y] : {std::pair{99, 10}, {100, 9}, {601, 439}, {600, 440}, {99, 439}})
    EXPECT_EQ(gGfx.pixels[y][x], 0) << x << "," << y;
  // and it leaves colour 12 and left/top justification for what follows
  EXPECT_EQ(gGfx.color, 12);
  EXPECT_EQ(gGfx.just_h, kJustLeft);
  EXPECT_EQ(gGfx.just_v, kJustTop);
  EXPECT_FALSE(gGfx.vertical);
}

TEST(DrawPlotFrame, FitsTheBoxToAnEgaScreen) {
  SetUpThirteenByThree();
  GfxReset(350);
  PlotScale.plotheight = 299;
  DrawPlotFrame();
  for (auto [x, y] : {std::pair{100, 309}, {600, 309}, {215, 299}, {215, 304}})
    EXPECT_EQ(gGfx.pixels[y][x], 7) << x << "," << y;
  EXPECT_EQ(gGfx.pixels[310][100], 0);
  EXPECT_EQ(gGfx.pixels[298][215], 0);
  // y ticks at (4 - i) * 299 div 4 + 10
  for (int py : {309, 234, 159, 84, 10}) EXPECT_EQ(gGfx.pixels[py][105], 7) << py;
  EXPECT_TRUE(TextShown(215, 317, kJustCenter, 1, false, "3.000", 7));
}

TEST(DrawPlotFrame, PutsXTicksAtRoundedTickStepsWithTheirLabels) {
  SetUpThirteenByThree();
  DrawPlotFrame();
  ASSERT_EQ(PlotScale.xticks, 4);
  ASSERT_NEAR(PlotScale.xtickstep, 1500.0 / 13, 1e-12);
  // Ticks at round(j * 115.38) + 100; the last falls short of the right edge.
  const int columns[] = {100, 215, 331, 446, 562};
  const char* labels[] = {"0.000", "3.000", "6.000", "9.000", "12.00"};
  for (int j = 0; j <= 4; ++j) {
    const int px = columns[j];
    for (int y = 429; y <= 439; ++y) EXPECT_EQ(gGfx.pixels[y][px], 7) << "bottom tick " << j << " row " << y;
    for (int y = 10; y <= 20; ++y) EXPECT_EQ(gGfx.pixels[y][px], 7) << "top tick " << j << " row " << y;
    if (j > 0) {
      EXPECT_EQ(gGfx.pixels[428][px], 0) << "bottom tick " << j << " is 10 pixels long";
      EXPECT_EQ(gGfx.pixels[21][px], 0) << "top tick " << j << " is 10 pixels long";
      EXPECT_EQ(gGfx.pixels[435][px - 1], 0);
      EXPECT_EQ(gGfx.pixels[435][px + 1], 0);
    }
    EXPECT_TRUE(TextShown(px, 447, kJustCenter, 1, false, labels[j], 7)) << labels[j];
  }
  // No tick between the last one and the right edge.
  for (int x = 563; x < 600; ++x) EXPECT_EQ(gGfx.pixels[435][x], 0) << x;
}

TEST(DrawPlotFrame, LabelsTheLinearYAxisInFourIntervals) {
  SetUpThirteenByThree();
  DrawPlotFrame();
  // ymax / (ymin + 0.001) = 2.499: the axis keeps its lower limit of 2.
  EXPECT_EQ(PlotScale.ymin, 2);
  const int rows[] = {439, 331, 224, 117, 10};  // (4 - i) * 429 div 4 + 10
  const char* labels[] = {"2.000", "2.750", "3.500", "4.250", "5.000"};
  for (int i = 0; i <= 4; ++i) {
    const int py = rows[i];
    for (int x = 100; x <= 110; ++x) EXPECT_EQ(gGfx.pixels[py][x], 7) << "left tick " << i;
    for (int x = 590; x <= 600; ++x) EXPECT_EQ(gGfx.pixels[py][x], 7) << "right tick " << i;
    if (i > 0 && i < 4) {
      EXPECT_EQ(gGfx.pixels[py][111], 0);
      EXPECT_EQ(gGfx.pixels[py][589], 0);
    }
    EXPECT_TRUE(TextShown(70, py, kJustCenter, 1, false, labels[i], 7)) << labels[i];
  }
  // Nothing of the logarithmic frame.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(gGfx.pixels[y][x], 0) << "no title at " << x << "," << y;
}

TEST(DrawPlotFrame, WritesTheDataFileNameCentredAboveTheBoxInColour12) {
  SetUpThirteenByThree();
  DrawPlotFrame();
  EXPECT_TRUE(TextShown(350, 5, kJustCenter, 1, false, "TEST.DAT", 12));
  EXPECT_EQ(CountColor(12), static_cast<int>(plot_test::TextPixels(350, 5, kJustCenter, 1, false, "TEST.DAT").size()));
}

TEST(DrawPlotFrame, StartsTheYAxisAtZeroWhenTheLowerLimitIsSmallAgainstTheUpper) {
  struct Case {
    double ymin, ymax, expected_ymin;
  } cases[] = {
      {1, 3, 0},       // 3 / 1.001 = 2.997
      {2, 5, 2},       // 5 / 2.001 = 2.499
      {-3, 4, -3},     // negative ratio: unchanged
      {0.5, 1, 0.5},   // 1.996
      {0.001, 1, 0},   // 500
      {-5, -1, -5},    // both negative: 0.2
  };
  for (const Case& c : cases) {
    SetUpThirteenByThree();
    PlotScale.ymin = c.ymin;
    PlotScale.ymax = c.ymax;
    DrawPlotFrame();
    EXPECT_EQ(PlotScale.ymin, c.expected_ymin) << c.ymin << ".." << c.ymax;
  }
  // The bottom label shows the new lower limit.
  SetUpThirteenByThree();
  PlotScale.ymin = 1;
  PlotScale.ymax = 3;
  DrawPlotFrame();
  EXPECT_TRUE(TextShown(70, 439, kJustCenter, 1, false, "0.000", 7));
  EXPECT_TRUE(TextShown(70, 224, kJustCenter, 1, false, "1.500", 7));
}

struct LogCase {
  double low, high;          // linear limits; the frame gets their logarithms
  std::vector<int> rows;     // rows of the ticks strictly inside the range
  std::vector<std::string> labels;
};

TEST(DrawLogScale, TicksOnlyTheStepsStrictlyInsideTheRangeAndLabelsBothEnds) {
  const LogCase cases[] = {
      {3, 150, {383, 307, 231, 130, 54}, {"5.000", "10.00", "20.00", "50.00", "100.0"}},
      // Ends that lie on steps themselves get labels but no ticks.
      {2, 100, {339, 263, 186, 86}, {"5.000", "10.00", "20.00", "50.00"}},
  };
  for (const LogCase& c : cases) {
    SetUpThirteenByThree();
    FitSetup.logfit = true;
    PlotScale.ymin = static_cast<double>(std::log(static_cast<long double>(c.low)));
    PlotScale.ymax = static_cast<double>(std::log(static_cast<long double>(c.high)));
    const double ymin = PlotScale.ymin;
    DrawPlotFrame();
    EXPECT_EQ(PlotScale.ymin, ymin) << "no zero rule on the log scale";
    std::vector<int> left_ticks, right_ticks;
    for (int y = 11; y < 439; ++y) {
      if (gGfx.pixels[y][105] == 7) left_ticks.push_back(y);
      if (gGfx.pixels[y][595] == 7) right_ticks.push_back(y);
    }
    std::vector<int> expected(c.rows.rbegin(), c.rows.rend());
    EXPECT_EQ(left_ticks, expected) << c.low << ".." << c.high;
    EXPECT_EQ(right_ticks, expected) << c.low << ".." << c.high;
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_TRUE(TextShown(70, c.rows[i], kJustCenter, 1, false, c.labels[i], 7)) << c.labels[i];
    // The ends: e to the power ymax at the top, e to the power ymin at the bottom.
    char top[16], bottom[16];
    std::snprintf(top, sizeof top, "%.1f", c.high);
    std::snprintf(bottom, sizeof bottom, "%.3f", c.low);
    EXPECT_TRUE(TextShown(70, 10, kJustCenter, 1, false, top, 7)) << top;
    EXPECT_TRUE(TextShown(70, 439, kJustCenter, 1, false, bottom, 7)) << bottom;
    // The vertical title centred on (25, plotheight div 2).
    EXPECT_TRUE(TextShown(25, 214, kJustCenter, 1, true, "L O G A R I T M I C   S C A L E", 7));
    // The frame still leaves left/top horizontal text.
    EXPECT_FALSE(gGfx.vertical);
    EXPECT_EQ(gGfx.just_h, kJustLeft);
  }
}

TEST(DrawNumberLabel, WritesFiveCharactersCutWithoutRounding) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {150, "150.0"}, {50, "50.00"}, {5, "5.000"},      {0.25, "0.250"},  {0, "0.000"},
      {-3, "-3.00"},  {1234.5, "1234."}, {100000, "10000"}, {1, "1.000"}, {0.99996, "1.000"},
  };
  for (const Case& c : cases) {
    // Given left/top text at (200, 100)
    ResetAll();
    GfxJustify(kJustLeft, kJustTop);
    GfxColor(7);
    GfxMoveTo(200, 100);
    // When the number is drawn
    DrawNumberLabel(c.v);
    // Then exactly the expected five characters were written
    EXPECT_EQ(GfxWhereX(), 240) << c.v;
    auto drawn = std::make_unique<GfxScreenModel>(gGfx);
    ResetAll();
    GfxColor(7);
    GfxTextAt(200, 100, c.text);
    EXPECT_EQ(std::memcmp(drawn->pixels, gGfx.pixels, sizeof gGfx.pixels), 0) << c.v << " as " << c.text;
  }
}

}  // namespace
