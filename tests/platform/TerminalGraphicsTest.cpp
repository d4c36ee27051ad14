// The terminal's graphics apart from any terminal: images fitted to the
// window, the sixel encoding, the choice of graphics, and the screen as
// symbols with its texts as terminal text.

#include <gtest/gtest.h>

#ifdef CHIFIT_HAVE_TERMINAL

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Platform.h"
#include "platform/presenters/terminal/TerminalDetect.h"
#include "platform/presenters/terminal/TerminalGlyphs.h"
#include "platform/presenters/terminal/TerminalImages.h"
#include "platform/presenters/terminal/TerminalSymbols.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

// ---- images fitted to the window ----

TEST(FitImage, IsAsLargeAsTheWindowAllowsAspectKeptAndCentred) {
  struct Case {
    const char* name;
    int cols, rows, cell_w, cell_h, src_h, keep;
    int shown_w, shown_h, col0, row0, pad_x, pad_y, img_cols, img_rows;
  };
  const Case cases[] = {
      // xterm -ti vt340 with DejaVu Sans Mono 11: cells of 9 x 19; the last row kept free
      {"80 x 25", 80, 25, 9, 19, 480, 19, 608, 456, 6, 0, 2, 0, 68, 24},
      {"120 x 40", 120, 40, 9, 19, 480, 19, 988, 741, 5, 0, 1, 0, 110, 39},
      {"a wide window", 200, 30, 10, 20, 480, 0, 800, 600, 60, 0, 0, 0, 80, 30},
      {"a tall window", 80, 60, 10, 20, 480, 0, 800, 600, 0, 15, 0, 0, 80, 30},
      {"EGA", 100, 30, 10, 20, 350, 0, 1000, 546, 0, 1, 0, 7, 100, 28},
  };
  for (const Case& c : cases) {
    const ImageLayout l = FitImage(c.cols, c.rows, c.cell_w, c.cell_h, 640, c.src_h, c.keep);
    EXPECT_EQ(l.shown_w, c.shown_w) << c.name;
    EXPECT_EQ(l.shown_h, c.shown_h) << c.name;
    EXPECT_EQ(l.col0, c.col0) << c.name;
    EXPECT_EQ(l.row0, c.row0) << c.name;
    EXPECT_EQ(l.pad_x, c.pad_x) << c.name;
    EXPECT_EQ(l.pad_y, c.pad_y) << c.name;
    EXPECT_EQ(l.cols, c.img_cols) << c.name;
    EXPECT_EQ(l.rows, c.img_rows) << c.name;
    // Inside the window and clear of the kept rows; every screen pixel shown
    EXPECT_LE(l.col0 + l.cols, c.cols) << c.name;
    EXPECT_LE((l.row0 + l.rows) * c.cell_h, c.rows * c.cell_h - c.keep) << c.name;
    EXPECT_EQ(l.xs.last[639], l.cols - 1) << c.name;
    EXPECT_EQ(l.ys.last[c.src_h - 1], l.rows - 1) << c.name;
  }
}

TEST(FitImage, NoImageIsLargerThan16384PixelsEachWay) {
  // A huge window of believed cells (512 x 512) and one of a thousand
  // columns: the image stops at the bound, in whole cells.
  for (const auto& [cols, rows, cw, ch] : {std::array<int, 4>{200, 60, 512, 512}, {1000, 300, 20, 40},
                                           {65535, 65535, 1000000, 1000000}}) {
    for (const ImageLayout& l : {FitImage(cols, rows, cw, ch, 640, 480, 0), LayoutImage(cols, rows, cw, ch, 640, 480)}) {
      EXPECT_LE(static_cast<long>(l.cols) * l.cell_w, kMaxImagePx) << cols << " x " << rows;
      EXPECT_LE(static_cast<long>(l.rows) * l.cell_h, kMaxImagePx) << cols << " x " << rows;
      EXPECT_GT(l.shown_w, 0);
      EXPECT_GT(l.shown_h, 0);
    }
  }
  // A window within the bound is used whole, as before.
  const ImageLayout small = FitImage(100, 30, 10, 20, 640, 480, 0);
  EXPECT_EQ(small.shown_h, 600);
}

TEST(ScaleRect, ShrinkingLosesNoPixelThatIsNotTheBackground) {
  // Given a plot's strokes: text, one-pixel lines and a point, on blue
  ResetAll();
  GfxGraphMode();
  GfxBackground(1);
  GfxColor(7);
  GfxRect(100, 10, 600, 439);
  GfxTextAt(120, 467, "Chisq = 7495. for 38 degrees of freedom.");
  GfxColor(12);
  GfxLine(301, 100, 301, 140);
  ShownFrame f;
  CaptureShownFrame(f);
  // When it is shrunk to 80 x 25 cells of 7 x 16 (533 x 384 pixels)
  const ImageLayout l = FitImage(80, 25, 7, 16, 640, 480, 16);
  ASSERT_LT(l.shown_w, 640);
  std::vector<uint8_t> px;
  const int w = l.cols * l.cell_w, h = l.rows * l.cell_h;
  ScaleRect(f, l, CellRect{0, 0, l.cols, l.rows}, h, 1, px);
  // Then every lit screen pixel shows in an image pixel that covers it, in its colour
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t c = f.pixels[static_cast<size_t>(y) * 640 + x];
      if (c == 1) continue;
      bool shown = false;
      for (int iy = 0; iy < h && !shown; ++iy) {
        if (l.src_y[iy] < 0 || y < l.src_y[iy] || y >= l.src_y_end[iy]) continue;
        for (int ix = 0; ix < w && !shown; ++ix) {
          if (l.src_x[ix] >= 0 && x >= l.src_x[ix] && x < l.src_x_end[ix]) shown = px[static_cast<size_t>(iy) * w + ix] == c;
        }
      }
      ASSERT_TRUE(shown) << x << "," << y;
    }
  }
}

// The digits and a word upright, a word turned, in yellow on blue.
ShownFrame ScreenWithTexts() {
  ResetAll();
  GfxGraphMode();
  GfxBackground(1);
  GfxColor(14);
  GfxTextAt(100, 200, "0123456789");
  GfxTextAt(100, 300, "Chisq");
  GfxJustify(kJustLeft, 1);
  GfxVertical(true);
  GfxMoveTo(25, 240);
  GfxText("SCALE");
  GfxVertical(false);
  ShownFrame f;
  CaptureShownFrame(f);
  return f;
}

uint64_t Column(const ScaledGlyph& g, int x) {
  uint64_t bits = 0;
  for (int y = 0; y < g.h; ++y) bits |= ((g.bits >> (y * g.w + x)) & 1) << y;
  return bits;
}

TEST(ShrinkTexts, CharactersOfAShrunkImageStayApartWholeAndDistinct) {
  const ShownFrame f = ScreenWithTexts();
  const std::vector<TextRun> runs = TextRuns(FindAllGlyphs(f));
  ASSERT_EQ(runs.size(), 3u);
  struct Case {
    int cell_w, cell_h;
    int least, pitch;  // the glyphs' least size; the pitch of the upright ones, 0: their own places
  };
  // 80 x 25 cells of 7 x 14 (the screen at 0.7: 448 x 336), of 8 x 17
  // (0.85), of 9 x 19 (0.95: some characters keep all 8 x 8 pixels)
  for (const Case c : {Case{7, 14, 6, 6}, Case{8, 17, 6, 0}, Case{9, 19, 7, 0}}) {
    const ImageLayout l = FitImage(80, 25, c.cell_w, c.cell_h, 640, 480, c.cell_h);
    ASSERT_LT(l.shown_w, 640);
    const std::vector<ScaledGlyph> glyphs = ShrinkTexts(runs, l);
    // One glyph a character: the digits, "Chisq", then "SCALE" bottom to top
    ASSERT_EQ(glyphs.size(), 20u) << c.cell_w;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const ScaledGlyph& g = glyphs[i];
      EXPECT_GE(std::min(g.w, g.h), c.least) << i;
      EXPECT_EQ(g.color, 14);
      if (i >= 15) continue;
      // Upright: a blank column parts each character from the next, and
      // none is drawn over another
      EXPECT_EQ(Column(g, g.w - 1), 0u) << c.cell_w << " char " << i;
      if (i + 1 < 15 && i != 9) {
        EXPECT_LE(g.u + g.w, glyphs[i + 1].u) << i;
        if (c.pitch > 0) {
          EXPECT_EQ(glyphs[i + 1].u - g.u, c.pitch) << i;
        }
      }
    }
    // The turned word reads upwards, its letters a blank row apart
    for (size_t i = 15; i + 1 < glyphs.size(); ++i) EXPECT_GE(glyphs[i].v, glyphs[i + 1].v + glyphs[i + 1].h) << i;
    // and, six pixels wide, keeps every column of its strokes
    const std::string upright = "0123456789Chisq";
    for (size_t i = 0; i < upright.size(); ++i) {
      const ScaledGlyph& g = glyphs[i];
      if (g.w != 6) continue;
      int strokes = 0, kept = 0;
      for (int x = 0; x < 8; ++x) {
        uint8_t any = 0;
        for (int y = 0; y < 8; ++y) any |= Font8x8Glyph(static_cast<uint8_t>(upright[i]))[y] & (0x80 >> x);
        strokes += any != 0;
      }
      for (int x = 0; x < g.w; ++x) kept += Column(g, x) != 0;
      EXPECT_EQ(kept, strokes) << upright[i];
    }
    // and the ten digits stay ten different pictures
    for (size_t i = 0; i < 10; ++i) {
      for (size_t j = i + 1; j < 10; ++j) EXPECT_NE(glyphs[i].bits, glyphs[j].bits) << i << " and " << j;
    }
    // A spread run keeps its centre
    const double centre = (l.pad_x + (100 + 40) * l.shown_w / 640.0);
    EXPECT_NEAR((glyphs[0].u + glyphs[9].u + glyphs[9].w) / 2.0, centre, 1.5) << c.cell_w;
  }
  // An image as large as the screen or larger draws its texts as pictures
  EXPECT_TRUE(ShrinkTexts(runs, FitImage(80, 25, 10, 20, 640, 480, 20)).empty());
}

TEST(ScaleRect, AShrunkImageShowsItsTextsByTheirGlyphsAlone) {
  const ShownFrame f = ScreenWithTexts();
  const std::vector<TextRun> runs = TextRuns(FindAllGlyphs(f));
  const ImageLayout l = FitImage(80, 25, 7, 14, 640, 480, 14);
  const std::vector<ScaledGlyph> glyphs = ShrinkTexts(runs, l);
  ShownFrame picture = f;
  EraseTexts(runs, picture);
  std::vector<uint8_t> px;
  const int w = l.cols * l.cell_w, h = l.rows * l.cell_h;
  ScaleRect(picture, l, CellRect{0, 0, l.cols, l.rows}, h, 1, px, &glyphs);
  // Every yellow image pixel is a lit pixel of a glyph, and every lit pixel is yellow
  std::vector<uint8_t> lit(static_cast<size_t>(w) * h, 0);
  for (const ScaledGlyph& g : glyphs) {
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) {
        if ((g.bits >> (y * g.w + x)) & 1) lit[static_cast<size_t>(g.v + y) * w + g.u + x] = 1;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      ASSERT_EQ(px[i] == 14, lit[i] == 1) << x << "," << y;
    }
  }
}

TEST(SixelOfPixels, WritesBandsOfSixRowsByColourWithRunsAndACutLastBand) {
  // Three pixels wide, seven high: blue, one white pixel in the last row
  std::vector<uint8_t> px(3 * 7, 1);
  px[6 * 3 + 1] = 15;
  EXPECT_EQ(SixelOfPixels(px.data(), 3, 7),
            "\033P0;1;0q\"1;1;3;7#1;2;0;0;67#15;2;100;100;100#1~~~-#1@?@$#15?@-\033\\");
  // Four or more equal columns are one run
  std::vector<uint8_t> row(10 * 6, 4);
  EXPECT_EQ(SixelOfPixels(row.data(), 10, 6), "\033P0;1;0q\"1;1;10;6#4;2;67;0;0#4!10~-\033\\");
}

// ---- which graphics ----

TEST(GraphicsChoice, FollowsTheTerminalsAnswersTheEnvironmentAndTmux) {
  auto report = [](bool answered, bool sixel, bool kitty, const std::string& name) {
    TerminalReport r;
    r.answered = answered;
    r.sixel = sixel;
    r.kitty = kitty;
    r.name = name;
    return r;
  };
  struct Case {
    const char* name;
    TerminalEnv env;
    bool passthrough;
    TerminalReport report;
    bool have_cell;
    Ask ask;
    TerminalGraphics graphics;
  };
  const TerminalEnv xterm{"xterm-256color", "", "", false, false};
  const TerminalEnv tmux33{"screen", "tmux", "3.3a", true, false};
  const TerminalEnv tmux34{"tmux-256color", "tmux", "3.4", true, false};
  const Case cases[] = {
      {"xterm -ti vt340", xterm, false, report(true, true, false, "XTerm(379)"), true, Ask::Terminal,
       TerminalGraphics::Sixel},
      {"xterm without sixel", xterm, false, report(true, false, false, "XTerm(379)"), true, Ask::Terminal,
       TerminalGraphics::Symbols},
      {"kitty answers OK", {"xterm-kitty", "", "", false, false}, false, report(true, false, true, "kitty(0.26)"),
       true, Ask::Terminal, TerminalGraphics::Kitty},
      {"Konsole answers OK and has sixel", xterm, false, report(true, true, true, ""), true, Ask::Terminal,
       TerminalGraphics::Kitty},
      {"a kitty TERM alone is not enough", {"xterm-kitty", "", "", false, false}, false,
       report(true, false, false, ""), true, Ask::Terminal, TerminalGraphics::Symbols},
      {"iTerm2 by TERM_PROGRAM", {"xterm-256color", "iTerm.app", "3.5", false, false}, false,
       report(true, true, false, ""), true, Ask::Terminal, TerminalGraphics::Iterm},
      {"WezTerm by its name", xterm, false, report(true, true, false, "WezTerm 20240203"), true, Ask::Terminal,
       TerminalGraphics::Iterm},
      {"sixel without a cell size", xterm, false, report(true, true, false, ""), false, Ask::Terminal,
       TerminalGraphics::Symbols},
      {"no answer", xterm, false, report(false, false, false, ""), true, Ask::Terminal, TerminalGraphics::Symbols},
      {"tmux 3.4 draws sixel itself", tmux34, false, report(true, true, false, "tmux 3.4"), true, Ask::Terminal,
       TerminalGraphics::Sixel},
      {"tmux 3.4 without sixel", tmux34, false, report(true, false, false, "tmux 3.4"), true, Ask::Terminal,
       TerminalGraphics::Symbols},
      {"tmux 3.3 passing sixel through", tmux33, true, report(true, true, false, "XTerm(379)"), true,
       Ask::ThroughTmux, TerminalGraphics::Sixel},
      {"tmux 3.3 passing iTerm2 images through", tmux33, true, report(true, false, false, "iTerm2 3.5.0"), true,
       Ask::ThroughTmux, TerminalGraphics::Iterm},
      {"no kitty images through tmux", tmux33, true, report(true, false, true, "kitty(0.26)"), true,
       Ask::ThroughTmux, TerminalGraphics::Symbols},
      {"tmux 3.3 without passthrough", tmux33, false, report(false, false, false, ""), true, Ask::Nobody,
       TerminalGraphics::Symbols},
      {"a tmux of unknown version", {"screen", "", "", true, false}, true, report(false, false, false, ""), true,
       Ask::Nobody, TerminalGraphics::Symbols},
      {"GNU screen", {"screen", "", "", false, true}, false, report(false, false, false, ""), true, Ask::Nobody,
       TerminalGraphics::Symbols},
      {"the Linux console", {"linux", "", "", false, false}, false, report(false, false, false, ""), true,
       Ask::Nobody, TerminalGraphics::Symbols},
  };
  for (const Case& c : cases) {
    const Ask ask = WhomToAsk(c.env, c.passthrough);
    EXPECT_EQ(ask, c.ask) << c.name;
    EXPECT_EQ(GraphicsFor(c.env, ask, c.report, c.have_cell), c.graphics) << c.name;
  }
  EXPECT_TRUE(PassthroughMatters(tmux33));
  EXPECT_FALSE(PassthroughMatters(tmux34));
  EXPECT_FALSE(PassthroughMatters(xterm));
}

TEST(GraphicsChoice, ChifitGraphicsNamesEveryKind) {
  struct Case {
    const char* value;
    bool known;
    TerminalGraphics graphics;
    SymbolSet symbols;
  };
  const Case cases[] = {
      {"sixel", true, TerminalGraphics::Sixel, SymbolSet::Auto},
      {"kitty", true, TerminalGraphics::Kitty, SymbolSet::Auto},
      {"iterm", true, TerminalGraphics::Iterm, SymbolSet::Auto},
      {"symbols", true, TerminalGraphics::Symbols, SymbolSet::Auto},
      {"braille", true, TerminalGraphics::Symbols, SymbolSet::Braille},
      {"blocks", true, TerminalGraphics::Symbols, SymbolSet::Quadrants},
      {"sextants", true, TerminalGraphics::Symbols, SymbolSet::Sextants},
      {"", false, TerminalGraphics::Auto, SymbolSet::Auto},
      {"Sixel", false, TerminalGraphics::Auto, SymbolSet::Auto},
  };
  for (const Case& c : cases) {
    TerminalGraphics g = TerminalGraphics::Auto;
    SymbolSet s = SymbolSet::Auto;
    EXPECT_EQ(ParseGraphicsChoice(c.value, g, s), c.known) << c.value;
    EXPECT_EQ(g, c.graphics) << c.value;
    EXPECT_EQ(s, c.symbols) << c.value;
  }
}

TEST(GraphicsChoice, ThroughTmuxACellOutOfAnyTerminalsRangeIsNotBelieved) {
  TerminalReport huge;
  huge.cell_w = huge.cell_h = 1000000;
  int w = -1, h = -1;
  CellSizeThroughTmux(huge, 0, 0, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  CellSizeThroughTmux(huge, 9, 18, w, h);  // the pane's own, believed
  EXPECT_EQ(w, 9);
  EXPECT_EQ(h, 18);
}

TEST(GraphicsChoice, ThroughTmuxTheCellIsTheTerminalsOrThePanesButNotTmuxsStandIn) {
  struct Case {
    int said_w, said_h, pane_w, pane_h, w, h;
  };
  const Case cases[] = {
      {9, 18, 9, 19, 9, 18},  // the terminal says
      {0, 0, 9, 19, 9, 19},   // xterm does not (no window reports): the pane has it from xterm
      {0, 0, 16, 32, 0, 0},   // tmux's stand-in where the terminal gives no pixels
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TerminalReport report;
    report.cell_w = c.said_w;
    report.cell_h = c.said_h;
    int w = -1, h = -1;
    CellSizeThroughTmux(report, c.pane_w, c.pane_h, w, h);
    EXPECT_EQ(w, c.w) << c.said_w << " " << c.pane_w;
    EXPECT_EQ(h, c.h) << c.said_w << " " << c.pane_w;
  }
}

TEST(ThroughTmux, WrapsASequenceDoublingItsEscapes) {
  EXPECT_EQ(ThroughTmux("\033[c"), "\033Ptmux;\033\033[c\033\\");
}

// ---- symbols ----

TEST(SymbolOf, MapsLitDotsToBrailleSextantsAndQuadrants) {
  struct Case {
    SymbolSet set;
    unsigned bits;
    bool utf8;
    char32_t ch;
  };
  const Case cases[] = {
      {SymbolSet::Braille, 0, true, U'\u2800'},     {SymbolSet::Braille, 1, true, U'\u2801'},
      {SymbolSet::Braille, 2, true, U'\u2808'},     {SymbolSet::Braille, 1 << 6, true, U'\u2840'},
      {SymbolSet::Braille, 1 << 7, true, U'\u2880'}, {SymbolSet::Braille, 255, true, U'\u28ff'},
      {SymbolSet::Sextants, 1, true, U'\U0001FB00'}, {SymbolSet::Sextants, 22, true, U'\U0001FB14'},
      {SymbolSet::Sextants, 21, true, U'▌'},         {SymbolSet::Sextants, 42, true, U'▐'},
      {SymbolSet::Sextants, 63, true, U'█'},         {SymbolSet::Sextants, 62, true, U'\U0001FB3B'},
      {SymbolSet::Quadrants, 9, true, U'▚'},         {SymbolSet::Braille, 0x55, false, U'|'},
      {SymbolSet::Braille, 0x03, false, U'"'},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolOf(c.set, c.bits, c.utf8), c.ch) << int(c.set) << " " << c.bits;
}

std::string RowText(const std::vector<BlockCell>& cells, int cols, int row) {
  std::string s;
  for (int c = 0; c < cols; ++c) {
    const char32_t ch = cells[static_cast<size_t>(row) * cols + c].ch;
    s += ch < 128 ? static_cast<char>(ch) : '#';
  }
  return s;
}

bool IsDots(char32_t ch) { return ch >= 0x2800 && ch <= 0x28ff; }

// A plot at its places: the frame, ticks, error bars with their points,
// the curve, the labels under the axis, the title and the verdict.
void DrawPlot() {
  ResetAll();
  GfxGraphMode();
  GfxBackground(1);
  GfxColor(7);
  GfxRect(100, 10, 600, 439);
  for (int x = 100; x <= 600; x += 100) GfxLine(x, 439, x, 432);
  GfxJustify(kJustCenter, 1);
  for (int x = 100, v = 0; x <= 600; x += 100, v += 2) {
    GfxMoveTo(x, 447);
    GfxText(std::to_string(v) + ".000");
  }
  GfxMoveTo(70, 439);
  GfxText("-3.00");
  GfxJustify(kJustLeft, kJustTop);
  GfxColor(12);
  for (int x = 140; x < 600; x += 60) {
    GfxLine(x, 200, x, 230);
    GfxFill(12);
    GfxBar(x - 1, 214, x + 1, 216);
  }
  GfxColor(10);
  GfxLine(100, 400, 600, 40);
  GfxTextAt(250, 455, "Powerseries, 3 terms");
  GfxTextAt(120, 467, "Chisq = 1.234 for 7 degrees of freedom.   Accept fit? _");
}

TEST(RenderSymbols, DrawsThePictureInBrailleAndItsTextsAsTextOnFreeCells) {
  DrawPlot();
  ShownFrame f;
  CaptureShownFrame(f);
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Braille, true, 1, cells);
  ASSERT_EQ(cells.size(), 80u * 25u);
  // The frame's left edge (x = 100, column 12) is dots in every row of the box
  for (int r = 1; r <= 22; ++r) EXPECT_TRUE(IsDots(cells[static_cast<size_t>(r) * 80 + 12].ch)) << r;
  // every error bar shows, in its colour
  for (int x = 140; x < 600; x += 60) {
    const BlockCell& bar = cells[static_cast<size_t>(214 * 25 / 480) * 80 + x / 8];
    EXPECT_TRUE(IsDots(bar.ch)) << x;
    EXPECT_EQ(bar.fg, 12) << x;
  }
  // The x labels stand together on the row under the axis, each in the
  // cells under its pixels
  std::string labels(80, ' ');
  for (int x = 100, v = 0; x <= 600; x += 100, v += 2) {
    const std::string text = std::to_string(v) + ".000";
    const int left = x - 4 * static_cast<int>(text.size());
    labels.replace(static_cast<size_t>((2 * left + 8) * 80 / 1280), text.size(), text);
  }
  EXPECT_EQ(RowText(cells, 80, 23), labels);
  // the verdict on the last row, whole
  EXPECT_EQ(RowText(cells, 80, 24), std::string(15, ' ') +
                                        "Chisq = 1.234 for 7 degrees of freedom.   Accept fit? _" +
                                        std::string(10, ' '));
  // and the title, which has no room below the axis, in the nearest free cells above it
  int title_row = -1;
  for (int r = 0; r < 25; ++r) {
    if (RowText(cells, 80, r).find("Powerseries, 3 terms") != std::string::npos) title_row = r;
  }
  EXPECT_EQ(title_row, 21);
  // The y label beside the axis
  EXPECT_EQ(RowText(cells, 80, 22).substr(6, 5), "-3.00");
  // Every text cell holds a character and none is left as dots of its glyphs
  for (int r = 21; r < 25; ++r) {
    const std::string row = RowText(cells, 80, r);
    for (const char* text : {"0.000", "Chisq", "Powerseries", "-3.00"}) {
      const size_t at = row.find(text);
      if (at == std::string::npos) continue;
      for (size_t k = at; k < at + std::strlen(text); ++k) {
        EXPECT_FALSE(IsDots(cells[static_cast<size_t>(r) * 80 + k].ch)) << text;
      }
    }
  }
  // Without its texts nothing of their glyphs is left: the rows under the axis hold no dots
  for (int r = 23; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) EXPECT_FALSE(IsDots(cells[static_cast<size_t>(r) * 80 + c].ch)) << r << "," << c;
  }
}

TEST(RenderSymbols, ALabelThePictureCoversMovesToTheNearestFreeCellsOfItsRow) {
  // Given dense strokes over columns 33..37 of row 12, and a label that
  // wants to stand in columns 35..39 of it
  ResetAll();
  GfxGraphMode();
  GfxColor(14);
  for (int x = 264; x < 304; x += 2) GfxLine(x, 232, x, 248);
  GfxColor(15);
  GfxTextAt(280, 240, "12.50");
  ShownFrame f;
  CaptureShownFrame(f);
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Braille, true, 0, cells);
  // Then it stands right of the strokes, whole, on its row
  const std::string text = RowText(cells, 80, 12);
  EXPECT_EQ(text.substr(33, 10), "#####12.50") << text;
  EXPECT_EQ(cells[12 * 80 + 38], (BlockCell{U'1', 15, 0}));
}

TEST(RenderSymbols, ALabelAStrokeCrossesMovesWholeToFreeCells) {
  // Given the last x label under the frame's corner, and an error bar of
  // another colour that runs down through one of its characters
  struct Case {
    const char* name;
    int bar_x;
  };
  for (const Case c : {Case{"its first character", 583}, Case{"its middle", 598}, Case{"its last", 614}}) {
    ResetAll();
    GfxGraphMode();
    GfxBackground(1);
    GfxColor(7);
    GfxRect(100, 10, 600, 439);
    GfxJustify(kJustCenter, 1);
    GfxMoveTo(600, 447);
    GfxText("555.0");
    GfxColor(12);
    GfxLine(c.bar_x, 400, c.bar_x, 460);
    ShownFrame f;
    CaptureShownFrame(f);
    std::vector<BlockCell> cells;
    RenderSymbols(f, 100, 30, SymbolSet::Braille, true, 1, cells);
    // Then the label stands whole, in one piece, on cells the bar leaves free
    int found = 0;
    for (int r = 0; r < 30; ++r) {
      const std::string row = RowText(cells, 100, r);
      const size_t at = row.find("555.0");
      if (at == std::string::npos) continue;
      ++found;
      for (size_t k = at; k < at + 5; ++k) EXPECT_FALSE(IsDots(cells[static_cast<size_t>(r) * 100 + k].ch)) << c.name;
    }
    EXPECT_EQ(found, 1) << c.name;
    // and nothing of its glyphs is left as dots: only the bar's colour shows as dots below the frame
    for (int r = 28; r < 30; ++r) {
      for (int col = 0; col < 100; ++col) {
        const BlockCell& cell = cells[static_cast<size_t>(r) * 100 + col];
        if (IsDots(cell.ch)) {
          EXPECT_EQ(cell.fg, 12) << c.name << " " << r << "," << col;
        }
      }
    }
  }
}

TEST(RenderSymbols, TheXLabelsOfALogScalePlotStayOnTheirRowUnderTheAxis) {
  // Given the plot of a decay on the logarithmic scale whose points near
  // zero have bars that reach far below the box, and whose curve leaves it
  // through its bottom (the plot cuts both at the box's rows)
  ResetAll();
  PlotScale.plotheight = 429;
  PlotScale.xmin = 0;
  PlotScale.xmax = 10;
  FitSetup.Species = Species::Exponential;
  FitSetup.logfit = true;
  FitSetup.maxterm = 1;
  FitSetup.nterms = 2;
  PlotScale.ymin = std::log(0.5);
  PlotScale.ymax = std::log(250.0);
  FitResult.a[0] = std::log(200.0);
  FitResult.a[1] = -0.7;
  for (int k = 0; k <= 10; ++k) {
    const uint16_t n = ++DataSet.npts;
    DataSet.x[n] = k;
    DataSet.y[n] = k < 6 ? std::log(200.0) - 0.7 * k : 0.0;
    DataSet.err[n] = k < 6 ? 0.1 : 2.5;
  }
  DrawPlotFrame();
  DrawAllPoints();
  DrawFittedCurve();
  // When it is drawn in braille dots at 80 x 25
  ShownFrame f;
  CaptureShownFrame(f);
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Braille, true, 1, cells);
  // Then the x labels stand together on the row under the axis, each under its tick
  std::string labels(80, ' ');
  for (int x = 100, v = 0; x <= 600; x += 100, v += 2) {
    const std::string text = (std::to_string(v) + ".000").substr(0, 5);
    const int left = x - 4 * static_cast<int>(text.size());
    labels.replace(static_cast<size_t>((2 * left + 8) * 80 / 1280), text.size(), text);
  }
  EXPECT_EQ(RowText(cells, 80, 23), labels);
  // and the rows under the axis hold no dots of a bar or of the curve
  for (int r = 23; r < 25; ++r)
    for (int c = 0; c < 80; ++c) EXPECT_FALSE(IsDots(cells[static_cast<size_t>(r) * 80 + c].ch)) << r << "," << c;
}

TEST(RenderSymbols, VerticalTextIsWrittenOneLetterARow) {
  ResetAll();
  GfxGraphMode();
  GfxColor(7);
  GfxJustify(kJustLeft, 1);
  GfxVertical(true);
  GfxMoveTo(25, 240);
  GfxText("L O G   S C A L E");
  GfxVertical(false);
  ShownFrame f;
  CaptureShownFrame(f);
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Braille, true, 0, cells);
  std::string column;
  for (int r = 0; r < 25; ++r) {
    const char32_t ch = cells[static_cast<size_t>(r) * 80 + 3].ch;
    column += ch < 128 ? static_cast<char>(ch) : '#';
  }
  // Read top to bottom, the letters' spacing dropped, the words a row apart,
  // centred where the text was
  EXPECT_EQ(column, std::string(8, ' ') + "LOG SCALE" + std::string(8, ' '));
  for (const BlockCell& c : cells) EXPECT_FALSE(IsDots(c.ch));
}

TEST(RenderSymbols, LinesOfTextCloserThanRowsKeepTheirOrderOneARow) {
  ResetAll();
  GfxGraphMode();
  const char* names[] = {"Powerseries", "Sines", "Cosines", "Fourier", "Oddsines",
                         "Bessels", "Tchebychev", "Legendre", "Exponential", "Gaussian"};
  GfxColor(2);
  for (int row = 1; row <= 10; ++row) GfxTextAt(5, 10 * row + 20, names[row - 1]);
  ShownFrame f;
  CaptureShownFrame(f);
  std::vector<BlockCell> cells;
  RenderSymbols(f, 80, 25, SymbolSet::Sextants, true, 0, cells);
  std::vector<std::string> shown;
  for (int r = 0; r < 25; ++r) {
    std::string text = RowText(cells, 80, r);
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    if (!text.empty()) shown.push_back(text);
  }
  EXPECT_EQ(shown, std::vector<std::string>(std::begin(names), std::end(names)));
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
