// The 8 x 8 font: every printable character visible and distinct, the
// underscore on the bottom row, a substitute box for the other codes, and
// text that renders as separate characters on separate lines.

#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool IsBlank(const uint8_t* g) {
  for (int r = 0; r < 8; ++r)
    if (g[r] != 0) return false;
  return true;
}

bool SameGlyph(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 8) == 0; }

std::string Printable(int ch) { return std::string("'") + static_cast<char>(ch) + "' (" + std::to_string(ch) + ")"; }

// A text line rendered with the font: 8 pixel rows, 8 pixels a character.
template <size_t N>
std::array<std::array<bool, 8 * N>, 8> Render(const char (&text)[N + 1]) {
  std::array<std::array<bool, 8 * N>, 8> px{};
  for (size_t i = 0; i < N; ++i) {
    const uint8_t* g = Font8x8Glyph(static_cast<uint8_t>(text[i]));
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) px[static_cast<size_t>(r)][i * 8 + static_cast<size_t>(c)] = (g[r] & (0x80 >> c)) != 0;
  }
  return px;
}

// Whether any pixel of row r is lit in character cell i.
template <size_t W>
bool CellRowLit(const std::array<std::array<bool, W>, 8>& px, size_t i, int r) {
  for (size_t c = 0; c < 8; ++c)
    if (px[static_cast<size_t>(r)][i * 8 + c]) return true;
  return false;
}

}  // namespace

TEST(Font8x8Glyph, EveryPrintableCharacterIsVisibleExceptTheBlank) {
  // Given codes 33..126, then each glyph lights some pixel; code 32 and
  // code 0 light none.
  for (int ch = 33; ch <= 126; ++ch) {
    EXPECT_FALSE(IsBlank(Font8x8Glyph(static_cast<uint8_t>(ch)))) << Printable(ch);
  }
  EXPECT_TRUE(IsBlank(Font8x8Glyph(' ')));
  EXPECT_TRUE(IsBlank(Font8x8Glyph(0)));
}

TEST(Font8x8Glyph, DistinctCharactersHaveDistinctGlyphs) {
  // Given any two different printable characters (letters, digits and
  // marks alike, so O and 0, l, I, 1 and | stay apart), then their glyphs differ.
  for (int a = 33; a <= 126; ++a) {
    for (int b = a + 1; b <= 126; ++b) {
      EXPECT_FALSE(SameGlyph(Font8x8Glyph(static_cast<uint8_t>(a)), Font8x8Glyph(static_cast<uint8_t>(b))))
          << Printable(a) << " and " << Printable(b);
    }
  }
}

TEST(Font8x8Glyph, UnderscoreLiesOnTheBottomRow) {
  // The underscore is the blinking cursor of the graphic fields: it must sit
  // under the text, clear of the rows a character's body uses.
  const uint8_t* g = Font8x8Glyph('_');
  for (int r = 0; r < 7; ++r) EXPECT_EQ(g[r], 0) << "row " << r;
  EXPECT_NE(g[7], 0);
}

TEST(Font8x8Glyph, OnlyDescendersReachTheBottomRowAndNoGlyphTouchesTheNextCell) {
  // Given every code, then the rightmost column is blank (characters never
  // join), and among the printable characters only the descenders and the
  // underscore use row 7 (lines of text never join).
  const std::string descenders = "gjpqy,;_";
  for (int ch = 0; ch < 256; ++ch) {
    const uint8_t* g = Font8x8Glyph(static_cast<uint8_t>(ch));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r] & 0x01, 0) << "code " << ch << " row " << r;
  }
  for (int ch = 33; ch <= 126; ++ch) {
    bool descends = Font8x8Glyph(static_cast<uint8_t>(ch))[7] != 0;
    EXPECT_EQ(descends, descenders.find(static_cast<char>(ch)) != std::string::npos) << Printable(ch);
  }
}

TEST(Font8x8Glyph, OtherCodesShowAVisibleSubstitute) {
  // Given control codes and codes above 126, then each shows the same
  // visible substitute, unlike any printable character.
  const uint8_t* box = Font8x8Glyph(1);
  ASSERT_FALSE(IsBlank(box));
  for (int ch = 1; ch < 256; ++ch) {
    if (ch >= 32 && ch <= 126) continue;
    EXPECT_TRUE(SameGlyph(Font8x8Glyph(static_cast<uint8_t>(ch)), box)) << "code " << ch;
  }
  for (int ch = 33; ch <= 126; ++ch) {
    EXPECT_FALSE(SameGlyph(Font8x8Glyph(static_cast<uint8_t>(ch)), box)) << Printable(ch);
  }
}

TEST(Font8x8Glyph, RendersTheVerdictQuestionAsSeparateReadableCharacters) {
  // Given the verdict question rendered into a pixel line.
  const auto px = Render<11>("Accept fit?");
  const size_t width = 11 * 8;

  // Then the 10 non-blank characters form 10 separate runs of lit columns,
  // and the blank cell is empty.
  int runs = 0;
  bool inRun = false;
  for (size_t c = 0; c < width; ++c) {
    bool lit = false;
    for (int r = 0; r < 8; ++r) lit = lit || px[static_cast<size_t>(r)][c];
    if (lit && !inRun) ++runs;
    inRun = lit;
  }
  EXPECT_EQ(runs, 10);
  for (int r = 0; r < 8; ++r) EXPECT_FALSE(CellRowLit(px, 6, r)) << "blank cell row " << r;

  // Then the capital and the tall letters reach the top row, the small
  // letters without ascenders (c, e, p) stay below it, only p goes below
  // the baseline, and the question mark ends on the baseline with its dot.
  EXPECT_TRUE(CellRowLit(px, 0, 0));   // A
  EXPECT_TRUE(CellRowLit(px, 7, 0));   // f
  EXPECT_TRUE(CellRowLit(px, 9, 0));   // t
  for (size_t i : {1u, 2u, 3u, 4u}) {  // c c e p
    EXPECT_FALSE(CellRowLit(px, i, 0)) << "cell " << i;
    EXPECT_FALSE(CellRowLit(px, i, 1)) << "cell " << i;
    EXPECT_TRUE(CellRowLit(px, i, 2)) << "cell " << i;
  }
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(CellRowLit(px, i, 7), i == 4) << "cell " << i;
  EXPECT_TRUE(CellRowLit(px, 10, 6));
  EXPECT_FALSE(CellRowLit(px, 10, 5));
  // The dot of the i stands apart from its stem.
  EXPECT_TRUE(CellRowLit(px, 8, 0));
  EXPECT_FALSE(CellRowLit(px, 8, 1));
}
