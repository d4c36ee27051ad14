// The terminal presenter's parts that need no terminal: the glyphs of text
// cells, block symbols, text found on the graphics screen, the rectangles
// a change touches and the layout of a sixel image.

#include <gtest/gtest.h>

#ifdef CHIFIT_HAVE_TERMINAL

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/presenters/terminal/TerminalBlocks.h"
#include "platform/presenters/terminal/TerminalGlyphs.h"
#include "platform/presenters/terminal/TerminalImages.h"
#include "platform/presenters/terminal/TerminalSymbols.h"
#include "platform/presenters/terminal/TerminalText.h"
#include "support/TestPlatform.h"

namespace {

TEST(CellGlyph, ShowsEveryByteAsAVisibleCharacter) {
  struct Case {
    uint8_t byte;
    char32_t utf8, ascii;
  };
  const Case cases[] = {
      {'A', U'A', U'A'},       {' ', U' ', U' '},       {0, U' ', U' '},
      {7, U'\u2407', U'?'},    {27, U'\u241b', U'?'},   {127, U'\u2421', U'?'},
      {0x82, U'é', U'?'},      {0xB3, U'│', U'?'},      {0xDB, U'█', U'?'},
      {0x9B, U'¢', U'?'},      {0xFF, U'\u00a0', U'?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellGlyph(c.byte, true), c.utf8) << int(c.byte);
    EXPECT_EQ(CellGlyph(c.byte, false), c.ascii) << int(c.byte);
  }
}

TEST(PcByteOfChar, IsTheInverseOfTheCellGlyphsAbove127) {
  for (int b = 128; b < 256; ++b) {
    EXPECT_EQ(PcByteOfChar(CellGlyph(static_cast<uint8_t>(b), true)), b);
  }
  EXPECT_EQ(PcByteOfChar(U'€'), std::nullopt);
  EXPECT_EQ(PcByteOfChar(U'a'), std::nullopt);
}

TEST(AnsiColor, MapsThePcColoursToTheTerminalsNumbers) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColor(pc), expected[pc]) << pc;
}

// ---- block symbols (quadrants) ----

// A 640 x 480 frame of colour 0 with some pixels set.
struct Frame {
  std::vector<uint8_t> px = std::vector<uint8_t>(640 * 480, 0);
  void Set(int x, int y, uint8_t c) { px[static_cast<size_t>(y) * 640 + x] = c; }
  void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
};

// The top 640 x height pixels of the frame in cols x rows quadrant cells.
void RenderQuadrants(const Frame& f, int height, int cols, int rows, bool utf8, std::vector<BlockCell>& cells) {
  ShownFrame shown;
  shown.width = 640;
  shown.height = height;
  shown.pixels.assign(f.px.begin(), f.px.begin() + 640 * height);
  RenderSymbols(shown, cols, rows, SymbolSet::Quadrants, utf8, 0, cells);
}

TEST(QuadrantSymbols, OnePixelLightsItsQuadrant) {
  // 80 x 25 cells over 640 x 480: a cell is 8 x 19 or 20 pixels, its
  // quadrants 4 pixels wide.
  struct Case {
    int x, y;
    char32_t ch;
  };
  const Case cases[] = {{0, 0, U'▘'}, {4, 0, U'▝'}, {3, 12, U'▖'}, {7, 18, U'▗'}};
  for (const Case& c : cases) {
    Frame f;
    f.Set(c.x, c.y, 12);
    std::vector<BlockCell> cells;
    RenderQuadrants(f, 480, 80, 25, true, cells);
    ASSERT_EQ(cells.size(), 80u * 25u);
    EXPECT_EQ(cells[0], (BlockCell{c.ch, 12, 0})) << c.x << "," << c.y;
    EXPECT_EQ(cells[1], (BlockCell{U' ', 0, 0}));
  }
}

TEST(QuadrantSymbols, ThinLinesStayWholeAndCellsTakeTheirMainColourAsBackground) {
  Frame f;
  f.Fill(4, 0, 4, 479, 15);     // a vertical line in the right half of column 0
  f.Fill(16, 0, 23, 479, 1);    // column 2: a blue bar ...
  f.Set(23, 479, 14);           // ... with one yellow pixel at its lower right
  std::vector<BlockCell> cells;
  RenderQuadrants(f, 480, 80, 25, true, cells);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(cells[r * 80], (BlockCell{U'▐', 15, 0})) << r;
  EXPECT_EQ(cells[2], (BlockCell{U' ', 1, 1}));
  EXPECT_EQ(cells[24 * 80 + 2], (BlockCell{U'▗', 14, 1}));
}

TEST(QuadrantSymbols, TheBackgroundWinsATieAndAsciiStandsInWithoutUtf8) {
  Frame f;
  f.Fill(0, 0, 3, 479, 4);  // the left half of column 0, red
  std::vector<BlockCell> cells;
  RenderQuadrants(f, 480, 80, 25, true, cells);
  EXPECT_EQ(cells[0], (BlockCell{U'▌', 4, 0}));
  RenderQuadrants(f, 480, 80, 25, false, cells);
  EXPECT_EQ(cells[0], (BlockCell{U'|', 4, 0}));
}

TEST(QuadrantSymbols, FillsAnyTerminalSizeAndTheShortEgaScreen) {
  Frame f;
  f.Fill(0, 349, 639, 349, 10);  // the last row of a 350-line screen
  std::vector<BlockCell> cells;
  RenderQuadrants(f, 350, 133, 41, true, cells);
  ASSERT_EQ(cells.size(), 133u * 41u);
  for (int c = 0; c < 133; ++c) EXPECT_EQ(cells[40 * 133 + c].ch, U'▄') << c;
}

// ---- text on the graphics screen ----

ShownFrame Shown() {
  ShownFrame f;
  CaptureShownFrame(f);
  return f;
}

std::string RowText(const std::vector<BlockCell>& cells, int cols, int row) {
  std::string s;
  for (int c = 0; c < cols; ++c) {
    const char32_t ch = cells[static_cast<size_t>(row) * cols + c].ch;
    s += ch < 128 ? static_cast<char>(ch) : '#';
  }
  return s;
}

TEST(FindGlyphs, FindsTextOfAnyColourAtAnyPlace) {
  ResetAll();
  GfxGraphMode();
  GfxColor(10);
  GfxTextAt(121, 437, "Chisq = 38.2");
  GfxColor(14);
  GfxTextAt(5, 30, "Wq");
  const std::vector<GlyphHit> hits = FindGlyphs(Shown());
  // Every character is found where it was drawn (parts of characters that
  // look like others, such as '_' in the foot of a 'q', may be found too)
  auto expect_text = [&](int x, int y, const std::string& text, uint8_t color) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      const GlyphHit want{x + 8 * static_cast<int>(i), y, static_cast<uint8_t>(text[i]), color};
      EXPECT_NE(std::find(hits.begin(), hits.end(), want), hits.end()) << text[i] << " at " << want.x;
    }
  };
  expect_text(121, 437, "Chisq = 38.2", 10);
  expect_text(5, 30, "Wq", 14);
}

TEST(QuadrantSymbols, WritesTheTextOverTheBlocksAndNothingElse) {
  // Given a plot: a frame, a diagonal curve, short error bars, and its texts
  ResetAll();
  GfxGraphMode();
  GfxColor(15);
  GfxRect(100, 10, 600, 429);
  GfxColor(12);
  for (int x = 120; x < 600; x += 40) GfxLine(x, 200, x, 206);  // bars of 7 pixels, like '|'
  GfxColor(10);
  GfxLine(100, 400, 600, 40);
  GfxTextAt(250, 455, "Powerseries, 3 terms");
  GfxTextAt(120, 468, "Chisq = 1.234 for 7 degrees of freedom.   Accept fit? ");
  const ShownFrame f = Shown();
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Quadrants, true, 0, cells);
  // Then the two lines of text read in rows 24 and 25, in their places
  EXPECT_EQ(RowText(cells, 80, 23), std::string(31, ' ') + "Powerseries, 3 terms" + std::string(29, ' '));
  EXPECT_EQ(RowText(cells, 80, 24),
            std::string(15, ' ') + "Chisq = 1.234 for 7 degrees of freedom.   Accept fit?" + std::string(12, ' '));
  EXPECT_EQ(cells[23 * 80 + 31], (BlockCell{U'P', 10, 0}));
  // and no stroke of the plot became a character
  for (int r = 0; r < 23; ++r) {
    for (int c = 0; c < 80; ++c) {
      const char32_t ch = cells[static_cast<size_t>(r) * 80 + c].ch;
      EXPECT_TRUE(ch == U' ' || ch >= 0x2580) << "row " << r << " col " << c << ": " << int(ch);
    }
  }
}

TEST(QuadrantSymbols, LinesOfTextCloserThanTerminalRowsMoveToFreeRows) {
  // Given the catalog's names on the plot, 10 pixels apart (a terminal row
  // is 19 or 20 pixels at 25 rows)
  ResetAll();
  GfxGraphMode();
  const char* names[] = {"Powerseries", "Sines", "Cosines", "Fourier", "Oddsines",
                         "Bessels", "Tchebychev", "Legendre", "Exponential", "Gaussian"};
  GfxColor(2);
  for (int row = 1; row <= 10; ++row) GfxTextAt(5, 10 * row + 20, names[row - 1]);
  const ShownFrame f = Shown();
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Quadrants, true, 0, cells);
  // Then every name is shown, in order, one to a row
  std::vector<std::string> shown;
  for (int r = 0; r < 25; ++r) {
    std::string text = RowText(cells, 80, r);
    text.erase(text.find_last_not_of(" #") + 1);
    text.erase(0, text.find_first_not_of(" #"));
    if (!text.empty()) shown.push_back(text);
  }
  EXPECT_EQ(shown, std::vector<std::string>(std::begin(names), std::end(names)));
}

// ---- what a change touches ----

TEST(ChangedRects, GathersNeighboursAndKeepsDistantChangesApart) {
  ShownFrame a;
  a.width = 64;
  a.height = 32;
  a.pixels.assign(64 * 32, 0);
  const AxisMap xs = TileAxis(64, 8), ys = TileAxis(32, 8);  // a grid of 8 x 4 tiles
  ShownFrame b = a;
  EXPECT_TRUE(ChangedRects(a, b, xs, ys, 8, 4).empty());
  // Two pixels in neighbouring tiles, one far away
  b.pixels[0 * 64 + 1] = 14;
  b.pixels[9 * 64 + 9] = 14;
  b.pixels[31 * 64 + 63] = 14;
  const std::vector<CellRect> rects = ChangedRects(a, b, xs, ys, 8, 4);
  EXPECT_EQ(rects, (std::vector<CellRect>{{0, 0, 2, 2}, {7, 3, 1, 1}}));
}

TEST(LayoutImage, ScalesByWholeFactorsAndKeepsOffTheLastTwoRows) {
  struct Case {
    int cols, rows, cell_w, cell_h, src_h;
    int shown_w, shown_h, img_cols, img_rows;
  };
  const Case cases[] = {
      {100, 30, 10, 20, 480, 640, 480, 64, 24},    // room for 1x
      {200, 60, 10, 20, 480, 1280, 960, 128, 48},  // room for 2x
      {80, 25, 8, 16, 480, 490, 368, 62, 23},      // too small: shrunk to 23 rows
      {100, 30, 10, 20, 350, 640, 350, 64, 18},    // EGA
  };
  for (const Case& c : cases) {
    const ImageLayout l = LayoutImage(c.cols, c.rows, c.cell_w, c.cell_h, 640, c.src_h);
    EXPECT_EQ(l.shown_w, c.shown_w) << c.cols << "x" << c.rows;
    EXPECT_EQ(l.shown_h, c.shown_h) << c.cols << "x" << c.rows;
    EXPECT_EQ(l.cols, c.img_cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(l.rows, c.img_rows) << c.cols << "x" << c.rows;
    EXPECT_LE(l.rows, c.rows - 2);
    // Every screen pixel falls in some cell, first to last
    EXPECT_EQ(l.xs.first[0], 0);
    EXPECT_EQ(l.xs.last[639], l.cols - 1);
    EXPECT_EQ(l.ys.last[c.src_h - 1], l.rows - 1);
  }
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
