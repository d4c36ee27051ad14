#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Platform.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// The field stands at column 8 of row 3, after the prompt "value: ".
void OpenField() {
  ConGoto(1, 3);
  ConWrite("value: ");
}

TEST(WriteFieldNumber, DecimalsBySizeRightAlignedInSevenColumns) {
  struct Case {
    double v;
    const char* shown;
  } cases[] = {
      {1234.5, " 1234.5"}, {12.3, " 12.300"},  {0.5, " 0.5000"},   {-0.5, "-0.5000"},
      {-12.3, "-12.300"},  {100, " 100.00"},   {10, " 10.000"},    {1000, " 1000.0"},
      {9.99, " 9.9900"},   {0, " 0.0000"},     {-1234.5, "-1234.5"},
      // a number that needs more than 7 characters takes the room it needs
      {123456789, "123456789.0"}, {-100, "-100.00"},
  };
  for (const Case& c : cases) {
    ResetAll();
    WriteFieldNumber(c.v);
    EXPECT_EQ(ConRowText(1), std::string(c.shown)) << c.v;
    EXPECT_EQ(ConWhereX(), static_cast<int>(std::string(c.shown).size()) + 1) << "cursor after it";
  }
}

TEST(EditNumberField, KeySequencesGiveTheValueTheEndingKeyAndTheBeeps) {
  // Given a field holding `start`, when the keys are typed, then v, lastkey,
  // the beeps and the row as shown afterwards are these.
  struct Case {
    const char* keys;
    double start, v;
    uint8_t lastkey;
    int beeps;
    const char* row;
  } cases[] = {
      {"12{Bksp}{Enter}", 7, 1, 13, 0, "value:  1.0000"},
      {"{Enter}", 2.5, 2.5, 13, 0, "value:  2.5000"},          // empty: v kept, shown
      {"{Bksp}{Enter}", 2.5, 2.5, 13, 0, "value:  2.5000"},    // Backspace on nothing
      {"1-2{Enter}3{Enter}", 0, 3, 13, 1, "value:  3.0000"},   // minus inside the number
      {"1.2.3{Enter}{Enter}", 4, 4, 13, 1, "value:  4.0000"},  // two points; then empty
      {"1/2{Enter}8{Enter}", 0, 8, 13, 1, "value:  8.0000"},   // slash
      {"123456789012345{Enter}", 0, 12345678901234, 13, 0, "value: 12345678901234.0"},
      {"-42.25{Enter}", 0, -42.25, 13, 0, "value: -42.250"},
      {"5P", 0, 5, 80, 0, "value:  5.0000"},  // capital P ends the field like cursor down
      {"5H", 0, 5, 72, 0, "value:  5.0000"},
      {"5K", 0, 5, 75, 0, "value:  5.0000"},
      {"5M", 0, 5, 77, 0, "value:  5.0000"},
      {"5{Down}", 0, 5, 80, 0, "value:  5.0000"},
      {"5{Up}", 0, 5, 72, 0, "value:  5.0000"},
      {"5{Left}", 0, 5, 75, 0, "value:  5.0000"},
      {"5{Right}", 0, 5, 77, 0, "value:  5.0000"},
      {"5{Esc}", 0, 5, 27, 0, "value:  5.0000"},  // Esc ends the field and keeps the text
      {"5p{Enter}", 0, 5, 13, 0, "value:  5.0000"},  // lower-case p is an ordinary letter
      {"a5x {Tab}{F1}{Enter}", 0, 5, 13, 0, "value:  5.0000"},  // other keys ignored
      // Numbers as typed: "5." and ".5" are numbers, "-" and "." alone are not.
      {"5.{Enter}", 0, 5, 13, 0, "value:  5.0000"},
      {".5{Enter}", 0, 0.5, 13, 0, "value:  0.5000"},
      {"-.5{Enter}", 0, -0.5, 13, 0, "value: -0.5000"},
      {"-0{Enter}", 3, 0, 13, 0, "value:  0.0000"},
      {"-{Enter}{Enter}", 3, 3, 13, 1, "value:  3.0000"},
      {".{Enter}{Enter}", 3, 3, 13, 1, "value:  3.0000"},
      {"--1{Enter}{Enter}", 3, 3, 13, 1, "value:  3.0000"},
      {"1-{Enter}1.-{Enter}2{Enter}", 0, 2, 13, 2, "value:  2.0000"},
  };
  for (const Case& c : cases) {
    ResetAll();
    UseKeys(c.keys);
    OpenField();
    double v = c.start;
    EditNumberField(v);
    EXPECT_EQ(v, c.v) << c.keys;
    EXPECT_EQ(lastkey, c.lastkey) << c.keys;
    EXPECT_EQ(Count(TestPresenter().Events(), "beep"), c.beeps) << c.keys;
    EXPECT_EQ(ConRowText(3), c.row) << c.keys;
    EXPECT_EQ(ConWhereY(), 3) << c.keys;
    EXPECT_FALSE(TestPresenter().KeysLeft()) << c.keys;
  }
}

TEST(EditNumberField, BackspaceTakesTheCharacterOffTheScreen) {
  // Given 1 and 2 typed, when Backspace follows, then only 1 shows and the
  // cursor stands after it, the field still open.
  ResetAll();
  UseKeys("12{Bksp}");
  OpenField();
  double v = 0;
  EXPECT_THROW(EditNumberField(v), KeysExhausted);
  EXPECT_EQ(ConRowText(3), "value: 1");
  EXPECT_EQ(ConWhereX(), 9);
  EXPECT_EQ(v, 0) << "v changes only when the field ends";
}

TEST(EditNumberField, AFifteenthCharacterIsIgnored) {
  ResetAll();
  UseKeys("999999999999995");
  OpenField();
  double v = 0;
  EXPECT_THROW(EditNumberField(v), KeysExhausted);
  EXPECT_EQ(ConRowText(3), "value: 99999999999999");
  EXPECT_EQ(ConWhereX(), 8 + 14);
}

TEST(EditNumberField, RefusalBlanksTheFieldAndStartsAgainAtItsStart) {
  // Given "1.2.3" confirmed, then seven blanks cover the field, a beep
  // sounds and the cursor is back at the field start with an empty text.
  ResetAll();
  UseKeys("1.2.3{Enter}");
  ConGoto(1, 3);
  ConWrite("value: XXXXXXX|");  // what stood in the seven columns, a mark after them
  ConGoto(8, 3);
  double v = 6;
  EXPECT_THROW(EditNumberField(v), KeysExhausted);
  EXPECT_EQ(ConRowText(3), "value:        |");
  EXPECT_EQ(ConWhereX(), 8);
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 1);
  EXPECT_EQ(v, 6);

  // A refused text longer than seven characters is blanked over its whole width.
  ResetAll();
  UseKeys("1.2.3.4.5.6.7.{Enter}");
  OpenField();
  EXPECT_THROW(EditNumberField(v), KeysExhausted);
  EXPECT_EQ(ConRowText(3), "value:");
}

TEST(EditNumberField, ANumberShorterThanItsTextLeavesNoTypedDigitsBehind) {
  // Given "0.000001" typed (8 characters), the field shows 0.0000 and
  // nothing of the typed text beyond it.
  ResetAll();
  UseKeys("0.000001{Enter}");
  OpenField();
  double v = 0;
  EditNumberField(v);
  EXPECT_EQ(v, 0.000001);
  EXPECT_EQ(ConRowText(3), "value:  0.0000");
  EXPECT_EQ(ConWhereX(), 15);
}

TEST(EditNumberField, EchoesInTheCurrentColours) {
  ResetAll();
  UseKeys("7{Enter}");
  OpenField();
  ConColor(14);
  double v = 0;
  EditNumberField(v);
  for (int col = 8; col <= 14; ++col) {
    EXPECT_EQ(gTextScreen.cells[2][col - 1].attr & 0x0f, 14) << "column " << col;
  }
  EXPECT_EQ(gTextScreen.cells[2][0].attr & 0x0f, 7) << "the prompt keeps its colour";
}

}  // namespace
