/*
 * Drives the text console through scripted keys and checks the resulting screen rows, cell
 * attributes, cursor position and logged sounds. Each test, and each case of the line-input table,
 * starts with ResetAll, because screen, window, colours and cursor are shared global state. Cursor
 * calls use window coordinates, whereas ConRowText and AttrAt address the whole screen, both
 * counting from 1.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/TestPlatform.h"

namespace {

uint8_t AttrAt(int col, int row) { return gTextScreen.cells[row - 1][col - 1].attr; }

TEST(ConWrite, LastColumnMovesCursorToNextLineAtOnce) {
  ResetAll();
  ConWrite(std::string(80, 'x'));
  EXPECT_EQ(ConWhereX(), 1);
  EXPECT_EQ(ConWhereY(), 2);
  ConWriteLn("y");
  EXPECT_EQ(ConRowText(2), "y");
  EXPECT_EQ(ConWhereY(), 3);
}

TEST(ConWrite, LineEndAtBottomScrollsOnlyTheWindow) {
  ResetAll();
  ConWriteLn("above");
  ConWindow(4, 10, 52, 12);
  ConBackground(4);
  ConWriteLn("one");
  ConWriteLn("two");
  // The window holds three lines, so this line end pushes "one" out and leaves "two" on screen row
  // 10.
  ConWriteLn("three");  // on the bottom line: the window scrolls
  ConWrite("four");
  EXPECT_EQ(ConRowText(1), "above");
  EXPECT_EQ(ConRowText(10), "   two");
  EXPECT_EQ(ConRowText(11), "   three");
  EXPECT_EQ(ConRowText(12), "   four");
  EXPECT_EQ(AttrAt(4, 12) >> 4, 4) << "the scrolled-in line takes the current background";
  EXPECT_EQ(ConWhereX(), 5);
  EXPECT_EQ(ConWhereY(), 3);
}

TEST(ConGoto, OutsideTheWindowIsIgnoredAndWindowPutsCursorTopLeft) {
  ResetAll();
  ConWindow(1, 10, 80, 22);
  EXPECT_EQ(ConWhereX(), 1);
  EXPECT_EQ(ConWhereY(), 1);
  ConGoto(5, 3);
  ConGoto(5, 14);  // the window has 13 lines
  ConGoto(81, 1);
  EXPECT_EQ(ConWhereX(), 5);
  EXPECT_EQ(ConWhereY(), 3);
  ConWrite("z");
  EXPECT_EQ(ConRowText(12), "    z");
}

TEST(ConClear, ClearsWindowInCurrentColoursAndClearEolToWindowEdge) {
  ResetAll();
  ConWrite(std::string(80 * 3, '#'));
  ConWindow(11, 2, 20, 2);
  ConBackground(4);
  ConClear();
  EXPECT_EQ(ConRowText(2), std::string(10, '#') + std::string(10, ' ') + std::string(60, '#'));
  // Background 4 fills the high four bits, foreground 7 the low ones.
  EXPECT_EQ(AttrAt(11, 2), 0x47);
  ConWindow(1, 1, 80, 25);
  ConGoto(75, 1);
  ConClearEol();
  EXPECT_EQ(ConRowText(1), std::string(74, '#'));
}

// Backspace on an empty line must leave the prompt intact, characters past the limit are dropped,
// and special keys add nothing.
TEST(ConReadLine, EchoesEditsAndKeepsAtMostMaxLength) {
  struct Case {
    const char* keys;
    size_t max_len;
    const char* line;
  } cases[] = {
      {"12{Bksp}3{Enter}", 14, "13"},
      {"00002{Enter}", 4, "0000"},
      {"{Bksp}{Bksp}7{Enter}", 4, "7"},
      {"{Up}a{F10}b{Esc}{Enter}", 10, "ab"},
      {"{Enter}", 4, ""},
  };
  for (const Case& c : cases) {
    ResetAll();
    ConWrite("Prompt: ");
    UseKeys(c.keys);
    EXPECT_EQ(ConReadLine(c.max_len), c.line) << c.keys;
    std::string shown = std::string("Prompt: ") + c.line;
    // ConRowText drops trailing blanks, so an empty entry must compare as "Prompt:" without its
    // space.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(ConRowText(1), shown) << c.keys;
    EXPECT_EQ(ConWhereY(), 2) << "Enter echoes the line end";
  }
}

TEST(ConReadKey, SpecialKeyArrivesAsZeroThenScanCode) {
  ResetAll();
  UseKeys("a{Down}{F1}");
  EXPECT_EQ(ConReadKey(), 'a');
  EXPECT_EQ(ConReadKey(), 0);
  // The scan code still waits after the zero, so a key counts as pressed between the two reads.
  EXPECT_TRUE(ConKeyPressed());
  EXPECT_EQ(ConReadKey(), 80);
  EXPECT_EQ(ConReadKey(), 0);
  EXPECT_EQ(ConReadKey(), 59);
  EXPECT_THROW(ConReadKey(), KeysExhausted);
}

TEST(Beep, CharacterSevenBeepsAndPausesAreLogged) {
  ResetAll();
  ConWrite("\a");
  Pause(400);
  Beep();
  EXPECT_EQ(TestPresenter().Events(), (std::vector<std::string>{"beep", "pause 400", "beep"}));
  EXPECT_EQ(ConRowText(1), "");
}

}  // namespace
