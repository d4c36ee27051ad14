#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Platform.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

// The plot's graphics state: a screen painted grey (7), so that erasing
// in blue shows, text left/top, drawing colour 15.
void PaintedScreen() {
  GfxGraphMode();
  GfxFill(7);
  GfxBar(0, 0, 639, 479);
  GfxJustify(kJustLeft, kJustTop);
  GfxColor(15);
}

TEST(BlankField, ClearsWPlusOnePixelsByNineRowsAndKeepsThePosition) {
  ResetAll();
  PaintedScreen();
  GfxMoveTo(150, 200);
  BlankField(300);
  EXPECT_EQ(ColoursIn(150, 200, 450, 208), 1u << 1) << "columns 150..450, rows 200..208 blue";
  EXPECT_EQ(ColoursIn(149, 200, 149, 208), 1u << 7);
  EXPECT_EQ(ColoursIn(451, 200, 451, 208), 1u << 7);
  EXPECT_EQ(ColoursIn(150, 199, 450, 199), 1u << 7);
  EXPECT_EQ(ColoursIn(150, 209, 450, 209), 1u << 7);
  EXPECT_EQ(GfxWhereX(), 150);
  EXPECT_EQ(GfxWhereY(), 200);
}

TEST(BlinkCursor, BlinksUntilAKeyWaitsAndLeavesItUnread) {
  // Given a key about to arrive, one blink (cursor 150 ms, blank 150 ms)
  // happens, the cursor's place ends blue and the key is still to be read.
  ResetAll();
  PaintedScreen();
  UseKeys("x");
  GfxMoveTo(300, 100);
  BlinkCursor();
  EXPECT_EQ(TestPresenter().Events(), (std::vector<std::string>{"pause 150", "pause 150"}));
  EXPECT_EQ(ColoursIn(300, 100, 310, 110), 1u << 1);
  EXPECT_EQ(ColoursIn(311, 100, 311, 110), 1u << 7);
  EXPECT_EQ(GfxWhereX(), 300);
  EXPECT_EQ(GfxWhereY(), 100);
  EXPECT_EQ(ConReadKey(), 'x') << "the key is left for the caller";
}

TEST(ReadGfxReal, KeySequencesGiveTheValueAndTheBeeps) {
  struct Case {
    const char* keys;
    double start, v;
    int beeps;
  } cases[] = {
      {"{Enter}", 2.5, 2.5, 0},              // nothing typed: unchanged
      {"{Bksp}{Bksp}{Enter}", 2.5, 2.5, 0},  // Backspace on nothing does nothing
      {"12{Bksp}3{Enter}", 0, 13, 0},
      {"1,5{Enter}2{Enter}", 0, 2, 1},       // comma refused
      {"1/5{Enter}{Enter}", 7, 7, 1},        // slash refused, then nothing typed
      {"1..2{Enter}-{Enter}.{Enter}9{Enter}", 0, 9, 3},
      {"4-{Enter}+-4{Enter}-4{Enter}", 0, -4, 2},  // a sign inside the number
      {"+2.5{Enter}", 0, 2.5, 0},
      {"5.{Enter}", 0, 5, 0},
      {".5{Enter}", 0, 0.5, 0},
      {"1{Up}{Down}{Left}{Right}{Esc}{F1}{F10}{Tab}x2{Enter}", 0, 12, 0},  // only Enter ends it
      {"123456789012345{Enter}", 0, 12345678901234, 0},  // a 15th character is ignored
  };
  for (const Case& c : cases) {
    ResetAll();
    PaintedScreen();
    UseKeys(c.keys);
    GfxMoveTo(200, 300);
    double v = c.start;
    ReadGfxReal(v);
    EXPECT_EQ(v, c.v) << c.keys;
    EXPECT_EQ(lastkey, 13) << c.keys;
    EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), c.beeps) << c.keys;
    EXPECT_FALSE(TestPresenter().KeysLeft()) << c.keys;
  }
}

TEST(ReadGfxReal, DrawsWhatIsTypedAndBackspaceErasesIt) {
  // Given "12" typed at (200, 300) after a prompt, the digits are drawn in
  // the current colour; Backspace on nothing leaves the prompt intact.
  ResetAll();
  PaintedScreen();
  GfxFill(1);
  GfxBar(0, 290, 639, 320);
  GfxMoveTo(100, 300);
  GfxText("set to: ");  // ends at x = 164
  const unsigned prompt = ColoursIn(100, 300, 163, 307);
  UseKeys("{Bksp}{Bksp}12");
  double v = 0;
  EXPECT_THROW(ReadGfxReal(v), KeysExhausted);
  EXPECT_EQ(ColoursIn(100, 300, 163, 307), prompt);
  EXPECT_EQ(GfxWhereX(), 164 + 16);
  EXPECT_EQ(ColoursIn(164, 300, 171, 307), (1u << 1) | (1u << 15)) << "the 1";
  EXPECT_EQ(ColoursIn(172, 300, 179, 307), (1u << 1) | (1u << 15)) << "the 2";

  // When both are taken back, the field is blue again and the prompt intact.
  UseKeys("12{Bksp}{Bksp}");
  GfxMoveTo(164, 300);
  EXPECT_THROW(ReadGfxReal(v), KeysExhausted);
  EXPECT_EQ(GfxWhereX(), 164);
  EXPECT_EQ(ColoursIn(164, 300, 179, 308), 1u << 1) << "typed text erased";
  EXPECT_EQ(ColoursIn(100, 300, 163, 307), prompt);
}

TEST(ReadGfxReal, ARefusedTextIsBlankedAndTheFieldStartsAgainAtItsStart) {
  ResetAll();
  PaintedScreen();
  GfxFill(1);
  GfxBar(0, 290, 639, 320);
  UseKeys("1,5{Enter}");
  GfxMoveTo(200, 300);
  double v = 4;
  EXPECT_THROW(ReadGfxReal(v), KeysExhausted);
  EXPECT_EQ(ColoursIn(200, 300, 230, 310), 1u << 1);
  EXPECT_EQ(GfxWhereX(), 200);
  EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), 1);
  EXPECT_EQ(v, 4);
}

TEST(ReadGfxReal, AFifteenthCharacterIsNeitherKeptNorDrawn) {
  ResetAll();
  PaintedScreen();
  UseKeys("123456789012345");
  GfxMoveTo(100, 300);
  double v = 0;
  EXPECT_THROW(ReadGfxReal(v), KeysExhausted);
  EXPECT_EQ(GfxWhereX(), 100 + 14 * 8);
}

TEST(ReadGfxInteger, WholeNumbersAndZeroForTextsThatAreNone) {
  struct Case {
    const char* keys;
    int32_t start, n;
  } cases[] = {
      {"42{Enter}", 7, 42},
      {"{Enter}", 7, 7},          // nothing typed: unchanged
      {"-12{Enter}", 7, -12},
      {"007{Enter}", 0, 7},
      {"-{Enter}", 7, 0},         // a lone minus
      {"5-3{Enter}", 7, 0},       // a minus after a digit
      {"2147483647{Enter}", 0, 2147483647},
      {"-2147483648{Enter}", 0, INT32_MIN},
      {"2147483648{Enter}", 7, 0},   // beyond 32 bits
      {"70000000000000{Enter}", 7, 0},
      {"1.5{Enter}", 0, 15},      // the point is not a key of this field
      {"+5,{Enter}", 0, 5},       // nor plus or comma
      {"3{Up}{Esc}{Enter}", 0, 3},
      {"19{Bksp}2{Enter}", 0, 12},
  };
  for (const Case& c : cases) {
    ResetAll();
    PaintedScreen();
    UseKeys(c.keys);
    GfxMoveTo(200, 300);
    int32_t n = c.start;
    ReadGfxInteger(n);
    EXPECT_EQ(n, c.n) << c.keys;
    EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), 0) << c.keys;
    EXPECT_FALSE(TestPresenter().KeysLeft()) << c.keys;
  }
}

}  // namespace
