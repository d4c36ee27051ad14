/*
 * Draws through the Gfx calls and checks what they leave in the global gGfx: pixels, position,
 * height and background. Pixels, colours and the text position outlive a call, so each test starts
 * with ResetAll, and some repeat it between drawings. Drawing tests use a colour index of their
 * own and then scan the pixel array for it, either counting the pixels or taking their bounds. The
 * mode tests also follow gDisplayMode and the text console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/Platform.h"
#include "support/TestPlatform.h"

namespace {

struct Box {
  // Starts inside out, so the first matching pixel sets all four sides. If no pixel matches, the
  // minimums stay above the maximums.
  int min_x = 640, max_x = -1, min_y = 480, max_y = -1;
};

// The smallest rectangle holding every pixel of a colour.
Box BoundsOf(uint8_t color) {
  Box b;
  for (int y = 0; y < gGfx.height; ++y)
    for (int x = 0; x < kGfxWidth; ++x)
      if (gGfx.pixels[y][x] == color) {
        b.min_x = std::min(b.min_x, x), b.max_x = std::max(b.max_x, x);
        b.min_y = std::min(b.min_y, y), b.max_y = std::max(b.max_y, y);
      }
  return b;
}

int CountColor(uint8_t color) {
  int n = 0;
  for (int y = 0; y < gGfx.height; ++y)
    for (int x = 0; x < kGfxWidth; ++x) n += gGfx.pixels[y][x] == color;
  // Each comparison adds 0 or 1, over the current height only, so a 350-line screen is counted as
  // 350 rows.
  return n;
}

TEST(GfxLine, DrawsEndPointsAndEveryColumnOfAShallowLine) {
  ResetAll();
  GfxColor(10);
  GfxLine(100, 50, 600, 60);
  EXPECT_EQ(gGfx.pixels[50][100], 10);
  EXPECT_EQ(gGfx.pixels[60][600], 10);
  // Columns 100 to 600 inclusive, one pixel in each: a gap or a doubled pixel would change the
  // count.
  EXPECT_EQ(CountColor(10), 501);
}

TEST(GfxLine, FarEndPointsAreClippedWithoutWritingOutsideOrHanging) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 0}, {320, INT_MIN, 320, INT_MAX},
      {-1000000, 240, 1000000, 240},        {700, 500, 2000000000, 2000000000}, {-5, -5, -5, 100},
  };
  // Nothing is expected of the pixels here; the point is that each call returns, even where x2 -
  // x1 does not fit in an int.
  for (const Case& c : cases) {
    ResetAll();
    GfxColor(12);
    GfxLine(c.x1, c.y1, c.x2, c.y2);
  }
  // A horizontal line across the screen at row 240 covers the whole row.
  ResetAll();
  GfxColor(12);
  GfxLine(-1000000, 240, 1000000, 240);
  EXPECT_EQ(CountColor(12), 640);
  // A vertical one through column 320.
  ResetAll();
  GfxColor(12);
  GfxLine(320, INT_MIN, 320, INT_MAX);
  EXPECT_EQ(CountColor(12), 480);
  // Entirely off screen: nothing.
  ResetAll();
  GfxColor(12);
  GfxLine(700, 500, 2000000000, 2000000000);
  EXPECT_EQ(CountColor(12), 0);
}

TEST(GfxBar, FillsInclusiveRectangleInFillColourClipped) {
  ResetAll();
  GfxFill(1);
  GfxBar(150, 100, 450, 108);
  // Both corners belong to the bar: 450 - 150 + 1 = 301 columns and 108 - 100 + 1 = 9 rows.
  EXPECT_EQ(CountColor(1), 301 * 9);
  GfxReset(350);
  GfxFill(3);
  GfxBar(-100, -100, 10000, 10000);
  EXPECT_EQ(CountColor(3), 640 * 350);
}

TEST(GfxText, LeftJustifiedTextAdvancesPositionOthersDoNot) {
  ResetAll();
  GfxJustify(kJustLeft, kJustTop);
  GfxMoveTo(120, 400);
  GfxText("Chisq = ");
  // Eight characters of 8 pixels each, the trailing blank included.
  EXPECT_EQ(GfxWhereX(), 120 + 64);
  EXPECT_EQ(GfxWhereY(), 400);
  GfxJustify(kJustCenter, 1);
  GfxMoveTo(350, 5);
  GfxText("DATA");
  EXPECT_EQ(GfxWhereX(), 350);
  GfxTextAt(10, 10, "x");
  EXPECT_EQ(GfxWhereX(), 350);
}

TEST(GfxText, CentredTextStandsAroundThePointAndVerticalTextRunsUpward) {
  ResetAll();
  GfxColor(7);
  GfxJustify(kJustCenter, 1);
  GfxMoveTo(320, 240);
  GfxText("WWWW");  // 32 x 8 box centred: columns 304..335, rows 236..243
  Box h = BoundsOf(7);
  EXPECT_GE(h.min_x, 304);
  EXPECT_LE(h.max_x, 335);
  EXPECT_GE(h.min_y, 236);
  EXPECT_LE(h.max_y, 243);

  ResetAll();
  GfxColor(7);
  GfxJustify(kJustCenter, 1);
  GfxVertical(true);
  GfxMoveTo(25, 200);
  GfxText("WWWW");  // 8 wide, 32 high around (25, 200)
  Box v = BoundsOf(7);
  EXPECT_GE(v.min_x, 21);
  EXPECT_LE(v.max_x, 28);
  EXPECT_GE(v.min_y, 184);
  EXPECT_LE(v.max_y, 215);
  // Upright text would span at most 8 rows, so a difference above 20 shows that the text was
  // turned.
  EXPECT_GT(v.max_y - v.min_y, 20) << "vertical text is taller than wide";
}

TEST(GfxModes, GraphModeClearsAndTextModeClearsTextScreen) {
  ResetAll();
  ConWrite("hello");
  GfxGraphMode();
  EXPECT_EQ(gDisplayMode, DisplayMode::Graphics);
  // A marker pixel: the second GfxGraphMode below must wipe it and set the background back to 0.
  GfxPixel(5, 5, 9);
  GfxBackground(1);
  // The pixel still holds index 0; only the colour it is shown in changes.
  EXPECT_EQ(GfxShownColor(gGfx.pixels[0][0]), 1) << "index 0 shows as the background";
  GfxTextMode();
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  EXPECT_EQ(ConRowText(1), "");
  EXPECT_EQ(ConWhereX(), 1);
  GfxGraphMode();
  EXPECT_EQ(gGfx.pixels[5][5], 0);
  EXPECT_EQ(gGfx.bk_color, 0);
}

TEST(GfxOpen, ForcedEgaGives350LinesAndAutoDetect480) {
  ResetAll();
  EXPECT_EQ(GfxOpen(true), 0);
  EXPECT_EQ(GfxMaxY(), 349);
  EXPECT_EQ(GfxOpen(false), 0);
  EXPECT_EQ(GfxMaxY(), 479);
}

}  // namespace
