/*
 * Answers the range and terms questions with scripted keys and checks both the numbers they
 * produce and the rows, colours and beeps on the way. The range dialogue turns the plot range and
 * the answers into len: the width of the plot range divided by the width of the equivalent range,
 * or by 2 pi times the cycles. The terms dialogue yields nterms, maxterm one below it, and dof as
 * points minus terms. The set-up functions reset the globals and load the keys, so a test changes
 * further fields after them and before the dialogue runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

// An event that never happened gives 0, which is how the tests state that a dialogue stayed
// silent.
int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// Both ends are included and count from 1, so Rows(2, 3) gives two rows.
std::vector<std::string> Rows(int from, int to) {
  std::vector<std::string> rows;
  for (int r = from; r <= to; ++r) rows.push_back(ConRowText(r));
  return rows;
}

// A plot range of 2 .. 12 and the keys for the dialogue.
void RangeSetUp(Species species, const char* keys) {
  // The reset comes before the assignments so that it cannot undo them.
  ResetAll();
  PlotScale.xmin = 2;
  PlotScale.xmax = 12;
  FitSetup.Species = species;
  // Starting in yellow makes the change to grey for the questions visible.
  ConColor(14);  // as the catalog leaves it
  UseKeys(keys);
}

TEST(AskRange, XEquivalentsWithDefaultsKeptGiveLenOne) {
  for (Species species : {Species::Powerseries, Species::Tchebychev, Species::Legendre, Species::Exponential}) {
    RangeSetUp(species, "{Enter}{Enter}");
    AskRange();
    // The defaults are the ends of the plot range itself, so len is (12 - 2) / (12 - 2) = 1.
    EXPECT_EQ(FitSetup.xequivmin, 2) << int(species);
    EXPECT_EQ(FitSetup.xequivmax, 12) << int(species);
    EXPECT_EQ(FitSetup.len, 1) << int(species);
    EXPECT_EQ(ConRowText(1), "");
    EXPECT_EQ(ConWhereY(), 4) << "two question lines below an empty one";
  }
}

TEST(AskRange, XEquivalentQuestionsAndTheirHints) {
  RangeSetUp(Species::Tchebychev, "-1{Enter}1{Enter}");
  AskRange();
  EXPECT_EQ(Rows(1, 3), (std::vector<std::string>{
                            "",
                            "xmin,    2.00 equivalent to: (must be >= -1.0 )-1.0000",
                            "xmax,   12.00 equivalent to: (must be <= +1.0 ) 1.0000"}));
  // The plot range is 10 wide and the answers span 2, from -1 to 1.
  EXPECT_EQ(FitSetup.len, 5);
  // The question in grey, the answer in yellow, grey after the dialogue.
  EXPECT_EQ(gTextScreen.cells[1][0].attr & 0x0f, 7);
  // The question and its hint take 47 characters, so index 47 is the first character of the
  // answer.
  EXPECT_EQ(gTextScreen.cells[1][47].attr & 0x0f, 14);
  EXPECT_EQ(gTextScreen.fg, 7);

  RangeSetUp(Species::Powerseries, "0{Enter}1{Enter}");
  AskRange();
  EXPECT_EQ(Rows(2, 3), (std::vector<std::string>{"xmin,    2.00 equivalent to:  0.0000",
                                                  "xmax,   12.00 equivalent to:  1.0000"}));
  // 10 / (1 - 0).
  EXPECT_EQ(FitSetup.len, 10);
}

TEST(AskRange, HintsAreNotLimits) {
  // Given Legendre, when 5 and 30 are typed, they are accepted.
  RangeSetUp(Species::Legendre, "5{Enter}30{Enter}");
  AskRange();
  EXPECT_EQ(FitSetup.xequivmin, 5);
  EXPECT_EQ(FitSetup.xequivmax, 30);
  // 10 / (30 - 5).
  EXPECT_EQ(FitSetup.len, 0.4);
}

TEST(AskRange, EqualXEquivalentsAreAskedAgainWithTheLastValuesAsDefaults) {
  // Given 5 and 5, the two questions come again; Enter keeps 5, then 7.
  RangeSetUp(Species::Powerseries, "5{Enter}5{Enter}{Enter}7{Enter}");
  AskRange();
  // Equal ends would make the divisor of len zero. The second round starts from the 5 just typed
  // and ends with 5 and 7, so len is 10 / 2 = 5.
  EXPECT_EQ(FitSetup.xequivmin, 5);
  EXPECT_EQ(FitSetup.xequivmax, 7);
  EXPECT_EQ(FitSetup.len, 5);
  EXPECT_EQ(Rows(4, 5), (std::vector<std::string>{"xmin,    2.00 equivalent to:  5.0000",
                                                  "xmax,   12.00 equivalent to:  7.0000"}));
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0);

  // Defaults kept on a range whose ends are equal would loop: it keeps asking.
  RangeSetUp(Species::Exponential, "3{Enter}{Enter}{Enter}{Enter}");
  // The default upper value is now 3, equal to the lower one typed. Two rounds of 3 and 3 use up
  // the four Enters, and the third round finds no key.
  PlotScale.xmax = 3;
  EXPECT_THROW(AskRange(), KeysExhausted);
}

TEST(AskRange, CyclesWithTheDefaultSpanTwoPi) {
  for (Species species : {Species::Sines, Species::Cosines, Species::Fourier, Species::Oddsines}) {
    RangeSetUp(species, "{Enter}");
    // Values from an earlier dialogue: the lower one must be replaced by 0, while the upper one
    // must survive.
    FitSetup.xequivmin = 3;
    FitSetup.xequivmax = 42;
    AskRange();
    EXPECT_EQ(Rows(1, 2), (std::vector<std::string>{"", "x range represents how many cycles?  1.0000"}));
    EXPECT_EQ(FitSetup.cycles, 1);
    EXPECT_EQ(FitSetup.xequivmin, 0);
    EXPECT_EQ(FitSetup.xequivmax, 42) << "left as it was";
    // 2 pi has no exact binary value, so a tiny tolerance replaces the exact comparison used for
    // the other families.
    EXPECT_NEAR(FitSetup.len, 10 / 6.283185307179586, 1e-15);
  }
}

TEST(AskRange, ZeroCyclesAreAskedAgain) {
  RangeSetUp(Species::Sines, "0{Enter}2.5{Enter}");
  // Zero cycles would make the divisor of len zero.
  AskRange();
  EXPECT_EQ(FitSetup.cycles, 2.5);
  // 2.5 cycles are about 15.708 radians, so len is about 0.637.
  EXPECT_NEAR(FitSetup.len, 10 / (2.5 * 6.283185307179586), 1e-15);
  EXPECT_EQ(Rows(2, 3), (std::vector<std::string>{"x range represents how many cycles?  0.0000",
                                                  "x range represents how many cycles?  2.5000"}));
}

TEST(AskRange, BesselDefaultsAndTheirQuestions) {
  RangeSetUp(Species::Bessels, "{Enter}{Enter}");
  // Leftovers that must not appear as defaults: this family starts from 0 and 1, whatever the plot
  // range or earlier answers were.
  FitSetup.xequivmin = 7;
  FitSetup.xequivmax = 9;
  AskRange();
  EXPECT_EQ(Rows(1, 3), (std::vector<std::string>{
                            "", "xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
                            "xmax,    12.00 equivalent to:  1.0000"}));
  EXPECT_EQ(FitSetup.xequivmin, 0);
  EXPECT_EQ(FitSetup.xequivmax, 1);
  // 10 / (1 - 0).
  EXPECT_EQ(FitSetup.len, 10);
}

TEST(AskRange, BesselArgumentsOfTwentyFiveAndMoreAreAskedAgain) {
  const std::string message = "Program can\"t calculate Bessel funct for arguments this big";
  struct Case {
    // Each pair of answers is one round. In the second case the rounds are 0 and 30, 0 and 30
    // again by two Enters, then 0 and 20, which is accepted with len 10 / 20 = 0.5.
    const char* keys;
    double xequivmin, xequivmax;
    // The empty string at the end of each list checks that nothing was written below the last
    // question.
    std::vector<std::string> rows;  // rows 2.. as left
  } cases[] = {
      // 25: again, without the message
      {"{Enter}25{Enter}{Enter}10{Enter}", 0, 10,
       {"xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
        "xmax,    12.00 equivalent to:  25.000",
        "xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
        "xmax,    12.00 equivalent to:  10.000", ""}},
      // 30: the message, then again; the values typed last are the defaults
      {"{Enter}30{Enter}{Enter}{Enter}{Enter}20{Enter}", 0, 20,
       {"xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
        "xmax,    12.00 equivalent to:  30.000", message,
        "xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
        "xmax,    12.00 equivalent to:  30.000", message,
        "xmin,     2.00 equivalent to: (must be >= 0) 0.0000",
        "xmax,    12.00 equivalent to:  20.000", ""}},
      // not increasing: again, without the message
      {"4{Enter}4{Enter}{Enter}5{Enter}", 4, 5,
       {"xmin,     2.00 equivalent to: (must be >= 0) 4.0000",
        "xmax,    12.00 equivalent to:  4.0000",
        "xmin,     2.00 equivalent to: (must be >= 0) 4.0000",
        "xmax,    12.00 equivalent to:  5.0000", ""}},
      // a negative lower value is accepted
      {"-2{Enter}3{Enter}", -2, 3,
       {"xmin,     2.00 equivalent to: (must be >= 0)-2.0000",
        "xmax,    12.00 equivalent to:  3.0000", ""}},
  };
  for (const Case& c : cases) {
    RangeSetUp(Species::Bessels, c.keys);
    AskRange();
    EXPECT_EQ(FitSetup.xequivmin, c.xequivmin) << c.keys;
    EXPECT_EQ(FitSetup.xequivmax, c.xequivmax) << c.keys;
    // For -2 and 3 this is 10 / 5 = 2.
    EXPECT_EQ(FitSetup.len, 10 / (c.xequivmax - c.xequivmin)) << c.keys;
    // The list starts at screen row 2, so five entries cover rows 2 to 6.
    EXPECT_EQ(Rows(2, 1 + static_cast<int>(c.rows.size())), c.rows) << c.keys;
    EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0) << c.keys;
  }
}

TEST(AskRange, GaussianHasNoDialogue) {
  RangeSetUp(Species::Gaussian, "");
  // Values that show which fields change: xequivmin is set to 0, while xequivmax and cycles stay
  // as they are.
  FitSetup.xequivmin = 5;
  FitSetup.xequivmax = 6;
  FitSetup.cycles = 3;
  AskRange();
  EXPECT_EQ(FitSetup.xequivmin, 0);
  EXPECT_EQ(FitSetup.len, 1);
  EXPECT_EQ(FitSetup.xequivmax, 6);
  EXPECT_EQ(FitSetup.cycles, 3);
  EXPECT_EQ(ConWhereY(), 2) << "only the empty line";
  EXPECT_TRUE(TestPresenter().Events().empty());
}

// A data set of npts points and the answers to the terms question.
void TermsSetUp(int npts, const char* keys) {
  ResetAll();
  // The dialogue needs just the number of points, so no point values are filled in.
  DataSet.npts = static_cast<uint16_t>(npts);
  FitSetup.Species = Species::Powerseries;
  UseKeys(keys);
}

TEST(AskTerms, OutOfRangeAnswersDrawTheirMessagesAndOneBeep) {
  const std::string two = "***** MUST HAVE AT LEAST TWO TERMS *****";
  const std::string twelve = "***** NO MORE THAN 12 TERMS, PLEASE *****";
  const std::string data = "*****TOO MANY TERMS, NOT ENOUGH DATA *****";
  // An answer is accepted from 2 to 12 if it is also below npts, which leaves dof at 1 or more:
  // with 5 points, 5 is refused and 4 is taken.
  struct Case {
    int npts;
    const char* keys;
    // Beeps count refused answers, not messages: 13 terms for 10 points breaks two limits and
    // draws two messages, but one beep.
    int nterms, beeps;
    std::vector<std::string> rows;
  } cases[] = {
      {10, "1{Enter}3{Enter}", 3, 1,
       {"", " Number of terms: 1", two, "", " Number of terms: 3", ""}},
      {10, "13{Enter}4{Enter}", 4, 1,
       {"", " Number of terms: 13", twelve, data, "", " Number of terms: 4", ""}},
      {5, "5{Enter}4{Enter}", 4, 1,
       {"", " Number of terms: 5", data, "", " Number of terms: 4", ""}},
      {3, "3{Enter}12{Enter}2{Enter}", 2, 2,
       {"", " Number of terms: 3", data, "", " Number of terms: 12", data, "",
        " Number of terms: 2", ""}},
      {20, "-5{Enter}12{Enter}", 12, 1,
       {"", " Number of terms: -5", two, "", " Number of terms: 12", ""}},
      {20, "2{Enter}", 2, 0, {"", " Number of terms: 2", ""}},
  };
  for (const Case& c : cases) {
    TermsSetUp(c.npts, c.keys);
    AskTerms();
    EXPECT_EQ(FitSetup.nterms, c.nterms) << c.keys;
    EXPECT_EQ(FitSetup.maxterm, c.nterms - 1) << c.keys;
    // In the first case 10 points and 3 terms leave 7.
    EXPECT_EQ(FitResult.dof, c.npts - c.nterms) << c.keys;
    EXPECT_EQ(Count(TestPresenter().Events(), "beep"), c.beeps) << c.keys;
    EXPECT_EQ(Rows(1, static_cast<int>(c.rows.size())), c.rows) << c.keys;
  }
}

TEST(AskTerms, ColoursOfQuestionAnswerAndMessages) {
  TermsSetUp(10, "1{Enter}3{Enter}");
  AskTerms();
  EXPECT_EQ(gTextScreen.cells[1][1].attr & 0x0f, 7) << "the question";
  // The question takes 18 characters with its blanks, so index 18 is the first character of the
  // answer.
  EXPECT_EQ(gTextScreen.cells[1][18].attr & 0x0f, 14) << "the answer";
  EXPECT_EQ(gTextScreen.cells[2][0].attr & 0x0f, 14) << "the message";
  // Row 5: the message in row 3 is followed by an empty row before the question returns.
  EXPECT_EQ(gTextScreen.cells[4][1].attr & 0x0f, 7) << "the question again";
  EXPECT_EQ(gTextScreen.fg, 7);
}

TEST(AskTerms, AnswersThatAreNoWholeNumberDrawABeepAndTheQuestionAgain) {
  // Letters, an empty line, "3.5", numbers beyond 16 bits, a lone sign:
  // a beep each, no message, and the question again.
  TermsSetUp(10, "abc{Enter}{Enter}3.5{Enter}70000{Enter}32768{Enter}-{Enter}4 x{Enter} 6 {Enter}");
  AskTerms();
  EXPECT_EQ(FitSetup.nterms, 6) << "blanks around a number are allowed";
  // 10 points less 6 terms.
  EXPECT_EQ(FitResult.dof, 4);
  // One for each answer before " 6 ". 32768 is among them because the largest signed 16-bit number
  // is 32767.
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 7);
  // The range messages all begin with five asterisks, so their absence from all 25 rows shows that
  // none was drawn.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(ConRowText(r).find("*****"), std::string::npos);

  // -32768 is a 16-bit number: too few terms, with the message.
  TermsSetUp(10, "-32768{Enter}2{Enter}");
  // The number can be read, so it goes on to the range check and gets a message as well.
  AskTerms();
  EXPECT_EQ(ConRowText(3), "***** MUST HAVE AT LEAST TWO TERMS *****");
}

TEST(AskTerms, AnAnswerKeepsAtMostTwelveCharacters) {
  // Given 13 characters "0000000000005", the 5 is not kept: 0 terms.
  TermsSetUp(10, "0000000000005{Enter}3{Enter}");
  AskTerms();
  // Twelve zeros are shown; the 5 did not reach the screen either.
  EXPECT_EQ(ConRowText(2), " Number of terms: 000000000000");
  EXPECT_EQ(ConRowText(3), "***** MUST HAVE AT LEAST TWO TERMS *****");
  EXPECT_EQ(FitSetup.nterms, 3);
}

TEST(AskTerms, LogLinearFormsTakeTheirTermsWithoutAQuestion) {
  struct Case {
    Species species;
    // The Gaussian takes 3 terms even with 3 points, leaving dof 0, although a typed answer equal
    // to npts would be refused.
    int npts, nterms;
  } cases[] = {{Species::Exponential, 3, 2}, {Species::Gaussian, 3, 3}, {Species::Gaussian, 8, 3}};
  for (const Case& c : cases) {
    TermsSetUp(c.npts, "");
    FitSetup.Species = c.species;
    // Set by hand here; in a session ChooseSpecies sets it along with the family.
    FitSetup.logfit = true;
    AskTerms();
    EXPECT_EQ(FitSetup.nterms, c.nterms);
    EXPECT_EQ(FitSetup.maxterm, c.nterms - 1);
    EXPECT_EQ(FitResult.dof, c.npts - c.nterms);
    // Not even the empty line that precedes a question is written, so the cursor stays in the
    // first cell.
    EXPECT_EQ(ConWhereY(), 1) << "nothing written";
    EXPECT_EQ(ConWhereX(), 1);
    EXPECT_TRUE(TestPresenter().Events().empty());
  }
}

}  // namespace
