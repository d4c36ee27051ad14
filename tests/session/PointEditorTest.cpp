#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

constexpr int kPlotHeight = 429;
constexpr int kLineA = kPlotHeight + 26;
constexpr int kLineB = kPlotHeight + 38;

// Five points (x = 1..5, y = 10, 20, .., 50, err = 1, 2, .., 5) on a blue
// graphics screen, text left/top, as the plot frame leaves it.
void FivePoints() {
  ResetAll();
  DataSetRecord& d = DataSet;
  d.npts = 5;
  for (int i = 1; i <= 5; ++i) {
    d.x[i] = i;
    d.y[i] = 10.0 * i;
    d.ysave[i] = d.y[i];
    d.err[i] = i;
    d.variance[i] = 1.0 * i * i;
  }
  PlotScale.xmin = 0;
  PlotScale.xmax = 6;
  PlotScale.ymin = 0;
  PlotScale.ymax = 60;
  PlotScale.plotheight = kPlotHeight;
  GfxGraphMode();
  GfxBackground(1);
  GfxFill(1);
  GfxBar(0, 0, 639, 479);
  GfxJustify(kJustLeft, kJustTop);
}

// Runs the editor with these keys; keys that run out stop it where it waits.
void Edit(const std::string& keys) {
  UseKeys(keys);
  try {
    EditPoints();
  } catch (const KeysExhausted&) {
  }
}

TEST(EditPoints, RefusesAnswersThatNameNoPoint) {
  // "Point to fix: " answered with a number outside 1..npts, a text that is
  // no whole number, or nothing before any point was chosen
  const char* answers[] = {"0", "6", "70000", "99999999999", "-", "1-", "-3", ""};
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    FivePoints();
    Edit(std::string(answer) + "{Enter}2{Enter}Y{Enter}{Enter}{Enter}N");
    const auto& ev = TestPresenter().Events();
    EXPECT_EQ(CountEvent(ev, "beep"), 1);
    EXPECT_EQ(CountEvent(ev, "pause 400"), 1);
    EXPECT_EQ(k, 2) << "the next answer was taken";
    EXPECT_FALSE(TestPresenter().KeysLeft());
    EXPECT_EQ(gDisplayMode, DisplayMode::Text) << "the editor ends on the text screen";
  }
}

TEST(EditPoints, EnterInTheValueFieldsKeepsThePointAndMarksItOnlyAfterAFit) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "after a fit" : "before a fit");
    FivePoints();
    Session.fitshown = shown;
    Edit("3{Enter}Y{Enter}{Enter}{Enter}N");
    const DataSetRecord& d = DataSet;
    EXPECT_EQ(d.x[3], 3);
    EXPECT_EQ(d.y[3], 30);
    EXPECT_EQ(d.err[3], 3);
    EXPECT_EQ(d.variance[3], 9);
    EXPECT_EQ(d.fudged[3], shown);
    EXPECT_EQ(std::count(d.fudged + 1, d.fudged + 6, true), shown ? 1 : 0);
  }
}

TEST(EditPoints, TypedValuesAreStoredWithTheirVariance) {
  FivePoints();
  Edit("2{Enter}Y1.5{Enter}-4{Enter}.25{Enter}N");
  const DataSetRecord& d = DataSet;
  EXPECT_EQ(d.x[2], 1.5);
  EXPECT_EQ(d.y[2], -4);
  EXPECT_EQ(d.ysave[2], -4);
  EXPECT_EQ(d.err[2], 0.25);
  EXPECT_EQ(d.variance[2], 0.0625);
  EXPECT_EQ(d.x[1], 1) << "the other points stay";
  EXPECT_EQ(d.x[3], 3);
}

TEST(EditPoints, AnEmptyAnswerTakesThePointChosenLast) {
  struct Case {
    const char* what;
    const char* keys;
    double x4, y4;
  } cases[] = {
      {"after \"This it?\" refused", "4{Enter}N{Enter}Y7{Enter}{Enter}{Enter}N", 7, 40},
      {"after \"More?\"", "4{Enter}Y7{Enter}{Enter}{Enter}Y{Enter}Y{Enter}8{Enter}{Enter}N", 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FivePoints();
    Edit(c.keys);
    EXPECT_EQ(DataSet.x[4], c.x4);
    EXPECT_EQ(DataSet.y[4], c.y4);
    EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), 0);
    EXPECT_FALSE(TestPresenter().KeysLeft());
  }
}

TEST(EditPoints, AnEmptyAnswerAfterARefusedNumberIsRefusedAgain) {
  // Given point 4 edited, then "More?" Y and the answer 9, which names no
  // point: the number typed last stands, so Enter alone names it again
  FivePoints();
  Edit("4{Enter}Y{Enter}{Enter}{Enter}Y9{Enter}{Enter}2{Enter}Y7{Enter}{Enter}{Enter}N");
  const auto& ev = TestPresenter().Events();
  EXPECT_EQ(CountEvent(ev, "beep"), 2) << "9, then the empty answer";
  EXPECT_EQ(CountEvent(ev, "pause 400"), 2);
  EXPECT_EQ(DataSet.x[2], 7) << "the next number was taken";
  EXPECT_EQ(DataSet.x[4], 4) << "point 4 was not chosen by the empty answer";
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST(EditPoints, KeysOtherThanYOrNAreIgnoredAtTheQuestions) {
  FivePoints();
  Edit("1{Enter}x{Enter} y{Enter}{Enter}{Enter}q{Esc}n");
  EXPECT_FALSE(TestPresenter().KeysLeft());
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
}

TEST(EditPoints, RefusesAZeroErrorAndTypesItAgain) {
  FivePoints();
  Edit("1{Enter}Y{Enter}0{Enter}0{Enter}.5{Enter}N");
  const DataSetRecord& d = DataSet;
  EXPECT_EQ(d.y[1], 0) << "a zero y is fine in a linear fit";
  EXPECT_EQ(d.err[1], 0.5);
  EXPECT_EQ(d.variance[1], 0.25);
  EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), 1);
}

// A point of y = 20 and err = 1 in log form: ln y, the relative error.
void LogFormPoint() {
  FivePoints();
  FitSetup.logfit = true;
  DataSet.ysave[1] = 20;
  DataSet.y[1] = std::log(20.0);
  DataSet.err[1] = 0.05;
  DataSet.variance[1] = 0.0025;
}

TEST(EditPoints, LogFormEnterAloneKeepsYExactly) {
  LogFormPoint();
  Edit("1{Enter}Y{Enter}{Enter}{Enter}N");
  EXPECT_EQ(DataSet.y[1], std::log(20.0));
  EXPECT_EQ(DataSet.ysave[1], 20);
  EXPECT_EQ(DataSet.err[1], 0.05);
}

TEST(EditPoints, LogFormTakesTheLinearYAndTheRelativeError) {
  LogFormPoint();
  Edit("1{Enter}Y{Enter}25{Enter}.1{Enter}N");
  EXPECT_DOUBLE_EQ(DataSet.y[1], std::log(25.0));
  EXPECT_EQ(DataSet.ysave[1], 25);
  EXPECT_EQ(DataSet.err[1], 0.1);
  EXPECT_DOUBLE_EQ(DataSet.variance[1], 0.01);
}

TEST(EditPoints, LogFormRefusesAYWithoutALogarithm) {
  LogFormPoint();
  Edit("1{Enter}Y{Enter}0{Enter}-3{Enter}25{Enter}0{Enter}.1{Enter}N");
  EXPECT_EQ(DataSet.ysave[1], 25);
  EXPECT_EQ(DataSet.err[1], 0.1);
  EXPECT_EQ(CountEvent(TestPresenter().Events(), "beep"), 3) << "y 0, y -3 and err 0";
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST(EditPoints, TheTextsTakeTheirColours) {
  // Colours of the text drawn on line A from column 150 (the question) or
  // 300 ("This it? "), and on line B, when the keys stop at that point.
  struct Case {
    const char* what;
    const char* keys;
    int x1, x2, y;
    unsigned colours;
  } cases[] = {
      {"first question light red", "", 150, 261, kLineA, 1u << 1 | 1u << 12},
      {"\"This it? \" white", "2{Enter}", 300, 371, kLineA, 1u << 1 | 1u << 15},
      {"after a refusal light red", "2{Enter}N", 150, 261, kLineA, 1u << 1 | 1u << 12},
      {"the value line white", "2{Enter}Y", 150, 349, kLineB, 1u << 1 | 1u << 15},
      {"\"More?\" light magenta", "2{Enter}Y{Enter}{Enter}{Enter}", 450, 489, kLineB,
       1u << 1 | 1u << 13},
      {"after \"More?\" light magenta", "2{Enter}Y{Enter}{Enter}{Enter}Y", 150, 261, kLineA,
       1u << 1 | 1u << 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FivePoints();
    Edit(c.keys);
    EXPECT_EQ(ColoursIn(c.x1, c.y, c.x2, c.y + 7), c.colours);
  }
}

TEST(EditPoints, MoreYesBlanksLineB) {
  FivePoints();
  Edit("2{Enter}Y{Enter}{Enter}{Enter}Y");
  EXPECT_EQ(ColoursIn(150, kLineB, 530, kLineB + 8), 1u << 1) << "the value line and \"More?\" are gone";
}

TEST(EditPoints, TheNoSuchPointMessageIsErasedAfterItsPause) {
  // A long answer puts the message past the strip that the question blanks
  FivePoints();
  Edit("12345678901{Enter}");
  EXPECT_EQ(ColoursIn(451, kLineA, 639, kLineA + 8), 1u << 1);
}

TEST(EditPoints, ALongValueIsErasedByTheNextValueLine) {
  // Given a 14-character x and y, which reach past the strip the next line blanks
  FivePoints();
  // When the err line is shown
  Edit("2{Enter}Y-1234567890123{Enter}-1234567890123{Enter}");
  // Then only the err line stands on line B: nothing is left past its end
  const int err_line_end = 150 + 8 * static_cast<int>(std::string("err[k] now =2.000 set to: ").size());
  EXPECT_EQ(ColoursIn(err_line_end + 11, kLineB, 639, kLineB + 8), 1u << 1);
}

TEST(EditPoints, PointColoursFollowTheDialogue) {
  // Point 2 (x 2, y 20, err 2) is drawn at column 100 + 500 * 2 / 6 = 267,
  // rows 10 + (60 - 22) * 429 / 60 = 282 to 10 + (60 - 18) * 429 / 60 = 310
  const int px = 267, top = 282, bottom = 310;
  struct Case {
    const char* what;
    const char* keys;
    int colour;
  } cases[] = {
      {"white while \"This it? \" waits", "2{Enter}", 15},
      {"light red after \"This it? \" is refused, also when it was green", "2{Enter}N", 12},
      {"white while its values are typed", "2{Enter}Y", 15},
      {"light green once corrected", "2{Enter}Y{Enter}{Enter}{Enter}", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FivePoints();
    DrawPoint(2, 10);
    Edit(c.keys);
    EXPECT_EQ(ColoursIn(px, top, px, bottom), 1u << c.colour);
    EXPECT_EQ(ColoursIn(px - 1, 295, px + 1, 297), 1u << c.colour) << "the 3 x 3 block";
  }
}

TEST(EditPoints, ACorrectedPointIsErasedAtItsOldPlace) {
  FivePoints();
  DrawPoint(2, 12);
  Edit("2{Enter}Y4.5{Enter}{Enter}{Enter}");
  EXPECT_EQ(ColoursIn(266, 282, 268, 310), 1u << 1) << "nothing left at x = 2";
  // x 4.5 is column 100 + 500 * 4.5 / 6 = 475
  EXPECT_EQ(ColoursIn(475, 282, 475, 310), 1u << 10);
}

// A fit shown on five points: the editor reached through the end menu.
void AfterAFit(Species species) {
  FivePoints();
  GfxTextMode();
  Session.fitshown = true;
  FitSetup.Species = species;
  FitSetup.logfit = species == Species::Exponential || species == Species::Gaussian;
  FitSetup.nterms = species == Species::Gaussian ? 3 : 2;
  FitSetup.maxterm = FitSetup.nterms - 1;
  FitSetup.SpeciesName = "Test";
  PlotScale.ydatamin = 10;
}

TEST(FudgeData, PowerseriesPointIsCorrectedAndMarked) {
  AfterAFit(Species::Powerseries);
  FitResult.a[0] = 1;
  FitResult.a[1] = 2;
  UseKeys("2{Enter}Y{Enter}30{Enter}{Enter}N");
  FudgeData();
  EXPECT_EQ(DataSet.y[2], 30);
  EXPECT_TRUE(DataSet.fudged[2]);
  EXPECT_EQ(FitResult.a[0], 1);
  EXPECT_EQ(FitResult.a[1], 2);
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
}

TEST(FudgeData, ExponentialPointTakesTheTypedYAndRelativeError) {
  // Given the results of an Exponential fit: a0 = e^c0, a1 = 1 / c1, the ln y
  // coefficients c0 = 0.5, c1 = 0.25 kept beside them
  AfterAFit(Species::Exponential);
  DataSet.y[1] = 20;
  DataSet.err[1] = 1;
  DataSet.variance[1] = 1;
  FitResult.a[0] = std::exp(0.5);
  FitResult.a[1] = 1 / 0.25;
  FitResult.lna[0] = 0.5;
  FitResult.lna[1] = 0.25;
  // When point 1 gets y 25 and the relative error 0.1
  UseKeys("1{Enter}Y{Enter}25{Enter}.1{Enter}N");
  FudgeData();
  // Then the coefficients of ln y are back, and the point is linear again
  EXPECT_DOUBLE_EQ(FitResult.a[0], 0.5);
  EXPECT_DOUBLE_EQ(FitResult.a[1], 0.25);
  EXPECT_EQ(DataSet.y[1], 25);
  EXPECT_DOUBLE_EQ(DataSet.err[1], 2.5);
  EXPECT_DOUBLE_EQ(DataSet.variance[1], 6.25);
  EXPECT_TRUE(DataSet.fudged[1]);
  EXPECT_EQ(DataSet.y[2], 20) << "the other points come back as they were";
  EXPECT_DOUBLE_EQ(DataSet.err[2], 2);
  EXPECT_DOUBLE_EQ(PlotScale.ymin, 10) << "ymin comes back as ydatamin";
}

TEST(FudgeData, GaussianTakesTheSavedPolynomial) {
  AfterAFit(Species::Gaussian);
  FitResult.lna[0] = 3;
  FitResult.lna[1] = 0.4;
  FitResult.lna[2] = -0.02;
  FitResult.a[0] = 73.9;
  FitResult.a[1] = 12;
  FitResult.a[2] = 5;
  UseKeys("3{Enter}Y{Enter}{Enter}{Enter}N");
  FudgeData();
  EXPECT_EQ(FitResult.a[0], 3);
  EXPECT_EQ(FitResult.a[1], 0.4);
  EXPECT_EQ(FitResult.a[2], -0.02);
  EXPECT_EQ(DataSet.y[3], 30);
  EXPECT_DOUBLE_EQ(DataSet.err[3], 3);
  EXPECT_TRUE(DataSet.fudged[3]);
}

}  // namespace
