#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/Data.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

// The keys that answer the two questions: no uniform steps, no counts.
const std::string kPlain = "NN";
// After Esc with 3 or more points: the data are OK, not saved.
const std::string kAccept = "YN";

int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// The text of the table window (columns 4..52, rows 10..24 of the screen)
// at window column col of window row row, len characters.
std::string TableText(int col, int row, int len) {
  std::string line = ConRowText(row + 9);
  line.resize(80, ' ');
  return line.substr(static_cast<size_t>(col + 2), static_cast<size_t>(len));
}

// The background colour of the cell at window column col, row row.
int TableBackground(int col, int row) {
  return (gTextScreen.cells[row + 8][col + 2].attr >> 4) & 7;
}

// Runs the entry with these keys; the keys may run out inside the table,
// which stops it there with the screen as it was.
void Enter(const std::string& keys) {
  ResetAll();
  UseKeys(keys);
  try {
    KeyboardEntry();
  } catch (const KeysExhausted&) {
  }
}

TEST(KeyboardEntry, TypedPointsEndSortedByXAndEscDropsTheNewestPoint) {
  // Given (3, 1, 0.1), (1, 2, 0.1), (2, 3, 0.1) typed and Esc on the fourth x
  Enter(kPlain + "3{Enter}1{Enter}.1{Enter}1{Enter}2{Enter}.1{Enter}2{Enter}3{Enter}.1{Enter}{Esc}" +
        kAccept);
  // Then the data set holds the three points sorted by x, with their variances
  const DataSetRecord& d = DataSet;
  ASSERT_EQ(d.npts, 3);
  EXPECT_EQ((std::vector<double>{d.x[1], d.x[2], d.x[3]}), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ((std::vector<double>{d.y[1], d.y[2], d.y[3]}), (std::vector<double>{2, 3, 1}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(d.err[i], 0.1);
    EXPECT_DOUBLE_EQ(d.variance[i], 0.01);
  }
  EXPECT_TRUE(DataFile.FileFound);
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST(KeyboardEntry, FieldKeysGiveThesePoints) {
  struct Case {
    const char* what;
    std::string keys;  // after the questions
    std::vector<double> x, y, err;
  } cases[] = {
      {"an empty, zero or negative error of point 1 gives 1.0; later ones copy the previous",
       "1{Enter}5{Enter}{Enter}2{Enter}6{Enter}0{Enter}3{Enter}7{Enter}-2{Enter}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {1, 1, 1}},
      {"a later point's empty error copies a typed one",
       "1{Enter}5{Enter}.5{Enter}2{Enter}6{Enter}{Enter}3{Enter}7{Enter}.25{Enter}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {0.5, 0.5, 0.25}},
      {"cursor down from y gives the previous error and starts the next point in its y field",
       "1{Enter}5{Down}6{Down}7{Down}{Esc}", {0, 0, 1}, {6, 7, 5}, {1, 1, 1}},
      {"an error at or below 1e-10 is replaced",
       "1{Enter}5{Enter}.2{Enter}2{Enter}6{Enter}.0000000001{Enter}3{Enter}7{Enter}.3{Enter}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {0.2, 0.2, 0.3}},
      {"going back up and retyping a y keeps the other fields",
       "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.2{Enter}3{Enter}7{Enter}.3{Enter}"
       "{Up}{Up}{Right}9{Enter}{Enter}{Down}{Down}{Esc}",
       {1, 2, 3}, {5, 9, 7}, {0.1, 0.2, 0.3}},
      {"cursor down through the y column of earlier points keeps their own errors",
       "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.2{Enter}3{Enter}7{Enter}.3{Enter}"
       "{Up}{Up}{Up}{Right}{Down}{Down}{Down}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {0.1, 0.2, 0.3}},
      {"fields of the newest point keep what they show when left untyped",
       "1{Enter}5{Left}{Enter}{Enter}.1{Enter}2{Enter}6{Enter}{Left}{Left}{Right}{Right}{Enter}"
       "3{Enter}7{Enter}{Enter}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {0.1, 0.1, 0.1}},
      {"cursor left from y goes back to x; cursor left in x only beeps",
       "1{Enter}5{Left}{Left}4{Right}{Right}.1{Enter}2{Enter}6{Enter}{Enter}3{Enter}7{Enter}{Enter}{Esc}",
       {2, 3, 4}, {6, 7, 5}, {0.1, 0.1, 0.1}},
      {"Esc in an err field drops that point; the points before it stay",
       "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.1{Enter}3{Enter}7{Enter}.1{Enter}4{Enter}8{Enter}{Esc}",
       {1, 2, 3}, {5, 6, 7}, {0.1, 0.1, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(kPlain + c.keys + kAccept);
    const DataSetRecord& d = DataSet;
    ASSERT_EQ(d.npts, c.x.size());
    for (size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_EQ(d.x[i + 1], c.x[i]) << "point " << i + 1;
      EXPECT_EQ(d.y[i + 1], c.y[i]) << "point " << i + 1;
      EXPECT_EQ(d.err[i + 1], c.err[i]) << "point " << i + 1;
    }
  }
}

TEST(KeyboardEntry, UniformStepsSupplyXAndKeepTheXColumnClosed) {
  // Given uniform steps with first x 2 and step 0.5
  Enter("Y2{Enter}.5{Enter}N" "1{Enter}.1{Enter}2{Left}{Enter}.1{Enter}3{Enter}.1{Enter}{Snap}{Esc}" +
        kAccept);
  // Then points 1, 2, 3 have x = 2, 2.5, 3; cursor left in y only beeped
  const DataSetRecord& d = DataSet;
  ASSERT_EQ(d.npts, 3);
  EXPECT_EQ(d.x[1], 2);
  EXPECT_EQ(d.x[2], 2.5);
  EXPECT_EQ(d.x[3], 3);
  EXPECT_EQ(d.y[2], 2);
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 1);
}

TEST(KeyboardEntry, UniformStepsShowTheQuestionsAndTheSuppliedX) {
  Enter("Y2{Enter}.5{Enter}N" "1{Enter}.1{Enter}2{Enter}.1{Enter}");
  EXPECT_EQ(ConRowText(1), "                        OK, Input from Keyboard");
  EXPECT_EQ(ConRowText(2), "Uniform steps in x ? Yes");
  EXPECT_EQ(ConRowText(3),
            "     First x =  2.0000  step =  0.5000   Program will supply the x coodinates");
  EXPECT_EQ(ConRowText(5), "Is y a count?");
  EXPECT_EQ(ConRowText(8), "   Use cursor keys to correct mistakes, <Esc> to exit");
  EXPECT_EQ(ConRowText(9), "    Point #      x[k]        y[k]       err[k]");
  // The rows: points 1 and 2 with their numbers, the newest point 3 with its x
  EXPECT_EQ(TableText(1, 1, 42), "    1       2.0000      1.0000      0.1000");
  EXPECT_EQ(TableText(1, 2, 42), "    2       2.5000      2.0000      0.1000");
  EXPECT_EQ(TableText(1, 3, 42), "            3.0000                        ");
  EXPECT_EQ(TableBackground(1, 15), 4) << "the window is red";
  EXPECT_EQ(TableBackground(49, 15), 4);
}

TEST(KeyboardEntry, CountModeGivesSquareRootErrorsAndRefusesCountsUpToOne) {
  // Given count mode: 16 gives 4; 0 and 0.5 are refused with the message,
  // and a count left with cursor down keeps the error it had
  Enter("NY" "1{Enter}0{Enter}.5{Enter}16{Enter}2{Enter}25{Enter}3{Enter}9{Down}{Esc}" + kAccept);
  const DataSetRecord& d = DataSet;
  ASSERT_EQ(d.npts, 3);
  EXPECT_EQ(d.y[1], 16);
  EXPECT_EQ(d.err[1], 4);
  EXPECT_EQ(d.y[2], 25);
  EXPECT_EQ(d.err[2], 5);
  EXPECT_EQ(d.y[3], 9);
  EXPECT_EQ(d.err[3], 5) << "cursor down keeps the error the point started with";
  const auto& ev = TestPresenter().Events();
  EXPECT_EQ(Count(ev, "beep"), 2);
  EXPECT_EQ(Count(ev, "pause 1000"), 2);
}

TEST(KeyboardEntry, RefusedCountShowsTheMessageThenRestoresTheRow) {
  // Given a count of 0 refused for point 2, the keys stopping while its y
  // field is typed again
  Enter("NY" "1{Enter}16{Enter}2{Enter}0{Enter}");
  EXPECT_EQ(TableText(1, 1, 42), "    1       1.0000      16.000      4.0000");
  EXPECT_EQ(TableText(12, 2, 37), " 2.0000" + std::string(30, ' '))
      << "the message is gone and x is whole again";
  EXPECT_EQ(DataSet.y[2], 0) << "the refused count stays stored";
  EXPECT_EQ(Count(TestPresenter().Events(), "pause 1000"), 1);
}

TEST(KeyboardEntry, CountModeQuestionsText) {
  Enter("NY");
  EXPECT_EQ(ConRowText(2), "Uniform steps in x ? No");
  EXPECT_EQ(ConRowText(3), "Is y a count?  Yes  Program will supply the errors");
}

TEST(KeyboardEntry, SixteenPointsShowPointsTwoToSixteen) {
  // Given 16 points started (15 complete, the 16th being entered)
  std::string keys = kPlain;
  for (int i = 1; i <= 15; ++i) keys += std::to_string(i) + "{Enter}1{Enter}.1{Enter}";
  Enter(keys);
  EXPECT_EQ(DataSet.npts, 16);
  EXPECT_EQ(TableText(1, 1, 6), "    2 ") << "the first row holds point 2";
  EXPECT_EQ(TableText(1, 14, 6), "    15");
  EXPECT_EQ(TableText(1, 15, 42), std::string(42, ' ')) << "the newest point on the last row";
}

TEST(KeyboardEntry, MovingAboveTheFirstRowScrollsBack) {
  // Given 16 points started, then cursor up from the 16th x to point 1
  std::string keys = kPlain;
  for (int i = 1; i <= 15; ++i) keys += std::to_string(i) + "{Enter}1{Enter}.1{Enter}";
  std::string up;
  for (int i = 1; i <= 15; ++i) up += "{Up}";
  Enter(keys + "16" + up);
  // Then the table shows points 1..15 and point 1's x is highlighted on black
  EXPECT_EQ(k, 1);
  EXPECT_EQ(TableText(1, 1, 18), "    1       1.0000");
  EXPECT_EQ(TableText(1, 15, 18), "    15      15.000");
  EXPECT_EQ(TableBackground(12, 1), 0);
  EXPECT_EQ(DataSet.x[16], 16) << "the x typed for point 16 was stored";

  // And moving down again shows the newest point, with the x it shows
  std::string down;
  for (int i = 1; i <= 15; ++i) down += "{Down}";
  Enter(keys + "16" + up + down);
  EXPECT_EQ(k, 16);
  EXPECT_EQ(TableText(1, 1, 6), "    2 ");
  EXPECT_EQ(TableText(1, 15, 18), "            16.000") << "the x typed for it, no number";
}

TEST(KeyboardEntry, AnEarlierPointsFieldIsShownOnBlackWhileEdited) {
  Enter(kPlain + "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.1{Enter}{Up}{Up}{Right}");
  EXPECT_EQ(k, 1);
  EXPECT_EQ(TableText(24, 1, 7), " 5.0000");
  EXPECT_EQ(TableBackground(24, 1), 0);
  EXPECT_EQ(TableBackground(12, 1), 4) << "the x field it left is red again";
}

TEST(KeyboardEntry, EscInTheFirstFieldReturnsWithoutAPlot) {
  ResetAll();
  UseKeys(kPlain + "{Esc}");
  DataFile.FileFound = false;
  KeyboardEntry();
  EXPECT_EQ(DataSet.npts, 0);
  EXPECT_FALSE(DataFile.FileFound) << "left as it was";
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  EXPECT_EQ(gTextScreen.win_left, 0);
  EXPECT_EQ(gTextScreen.win_bottom, 24);
  EXPECT_EQ(gTextScreen.bg, 0);
}

TEST(KeyboardEntry, TwoPointsReturnWithoutAPlotAndKeepFileFound) {
  ResetAll();
  UseKeys(kPlain + "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.1{Enter}{Esc}");
  DataFile.FileFound = true;
  KeyboardEntry();
  EXPECT_EQ(DataSet.npts, 2);
  EXPECT_TRUE(DataFile.FileFound);
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST(KeyboardEntry, TheTableStopsGrowingAtPoint1024AndKeepsIt) {
  // Given uniform steps and counts, 1025 counts confirmed with Enter
  std::string keys = "Y1{Enter}1{Enter}Y";
  for (int i = 1; i <= 1025; ++i) keys += "4{Enter}";
  Enter(keys + "{Esc}" + kAccept);
  // Then the 1025th beeped and stayed on point 1024, which Esc keeps
  const DataSetRecord& d = DataSet;
  ASSERT_EQ(d.npts, 1024);
  EXPECT_EQ(d.x[1024], 1024);
  EXPECT_EQ(d.y[1024], 4);
  EXPECT_EQ(d.err[1024], 2);
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 2)
      << "the Enter that would start point 1025, and the same again";
}

TEST(KeyboardEntry, Point1024LeftIncompleteIsDroppedByEsc) {
  std::string keys = "Y1{Enter}1{Enter}Y";
  for (int i = 1; i <= 1023; ++i) keys += "4{Enter}";
  Enter(keys + "9{Esc}" + kAccept);
  EXPECT_EQ(DataSet.npts, 1023);
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0);
}

TEST(KeyboardEntry, NoAtTheCheckRunsTheEditorThenTheSaveQuestion) {
  // Given three points, "N" at "Is this data OK?", the editor correcting
  // point 2's y to 9, then "N" to the save question
  Enter(kPlain + "1{Enter}5{Enter}.1{Enter}2{Enter}6{Enter}.1{Enter}3{Enter}7{Enter}.1{Enter}{Esc}" +
        "N" "2{Enter}Y{Enter}9{Enter}{Enter}N" "N");
  EXPECT_EQ(DataSet.y[2], 9);
  EXPECT_FALSE(DataSet.fudged[2]) << "no fit shown yet: not fudged";
  EXPECT_EQ(DataSet.variance[2], DataSet.err[2] * DataSet.err[2]);
  EXPECT_TRUE(DataFile.FileFound);
  EXPECT_FALSE(TestPresenter().KeysLeft());
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  EXPECT_EQ(ConRowText(2), " Save input data to disk?");
}

}  // namespace
