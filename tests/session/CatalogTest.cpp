/*
 * Feeds scripted keys to the catalog dialogue and to the plot-screen view, then checks what they
 * leave behind in the text cells, the pixel buffer, FitSetup, lastkey and the recorded events. All
 * of that is global, so a test that runs a dialogue calls CatalogSetUp first and loads its whole
 * key script there. A script that runs out while a key is still awaited throws KeysExhausted;
 * several tests rely on this to stop a dialogue in mid-loop and look at the screen as it stands.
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

// Compares whole strings, so "pause" would not count an event "pause 2000".
int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// Row and column count from 1, as for ConRowText, while the cells count from 0. The mask keeps the
// foreground half of the attribute: 0x1e gives 14.
uint8_t Fg(int row, int col) { return gTextScreen.cells[row - 1][col - 1].attr & 0x0f; }

// Three points with y = base, 2 base, 3 base, limits as a load leaves them.
void CatalogSetUp(double base, const char* keys) {
  // The reset has to come first, or it could undo the values and the key script set below.
  ResetAll();
  DataFile.DataFileName = "DECAY.DAT";
  DataSet.npts = 3;
  // Points are stored from index 1 to npts; slot 0 is not filled.
  for (int i = 1; i <= 3; ++i) {
    DataSet.x[i] = i;
    DataSet.y[i] = base * i;
    DataSet.err[i] = 0.1;
    // The square of the error above: 0.1 * 0.1.
    DataSet.variance[i] = 0.01;
  }
  PlotScale.xmin = 0;
  PlotScale.xmax = 4;
  PlotScale.ymin = 0;
  PlotScale.ymax = 4 * base;
  // For a base of zero or more the first point is the smallest, so this agrees with the points.
  // Tests that need a disagreement change a point afterwards.
  PlotScale.ydatamin = base;
  // The ViewData test derives the row of its question from this height: 429 / 2 + 30 = 244.
  PlotScale.plotheight = 429;
  UseKeys(keys);
}

TEST(ChooseSpecies, DrawsTheCatalogNamesInColumnNineFormulasInColumnTwentyTwo) {
  CatalogSetUp(1, "p");
  ChooseSpecies();
  EXPECT_EQ(ConRowText(1), "Source file: DECAY.DAT");
  EXPECT_EQ(ConRowText(2), "");
  EXPECT_EQ(ConRowText(3), "                       Catalog of Functions");
  EXPECT_EQ(ConRowText(4), "");
  // Ten families and, as the eleventh entry, the view of the data.
  for (int i = 0; i < 11; ++i) {
    // For "Sines" this makes 8 + 5 = 13 characters, padded to 21, so the formula starts in column
    // 22. Family formulas begin with a blank themselves, which is why the colour check below looks
    // at column 23.
    std::string expected = std::string(8, ' ') + SpeciesNames[i];
    expected.resize(21, ' ');
    expected += FormulaTexts[i];
    // ConRowText gives rows without trailing blanks, so those at the end of a formula must go
    // before comparing.
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(ConRowText(5 + i), expected) << SpeciesNames[i];
    EXPECT_EQ(Fg(5 + i, 9), 14) << "the key letter of " << SpeciesNames[i];
    EXPECT_EQ(Fg(5 + i, 10), 7) << SpeciesNames[i];
    EXPECT_EQ(Fg(5 + i, 23), 7) << SpeciesNames[i];
  }
  EXPECT_EQ(ConRowText(16), "");
  EXPECT_EQ(ConRowText(17), " your choice:  Powerseries");
  // The row is 26 characters long: 15 up to the name and 11 for "Powerseries".
  for (int col = 1; col <= 26; ++col) EXPECT_EQ(Fg(17, col), 14) << "column " << col;
  EXPECT_EQ(ConRowText(18), "");
  EXPECT_EQ(ConWhereY(), 19) << "the name, its line end and one empty line";
  EXPECT_EQ(gTextScreen.fg, 14) << "left yellow";
  // The key is read without echo: one key event, nothing typed on the screen.
  EXPECT_EQ(TestPresenter().Events(), (std::vector<std::string>{"key 112"}));
}

TEST(ChooseSpecies, TheFormulaTexts) {
  const char* expected[11] = {
      " y = a0 + a1*x/len + a2*(x/len)^2 + . . . ",
      " y = a0 + a1*sin(x/len) + a2*sin(2*x/len) + . . . ",
      " y = a0 + a1*cos(x/len) + a2*cos(2*x/len) + . . . ",
      " y = a0 + a1*sin(x/len) + a2*cos(x/len) + . . . ",
      " y = a0*sin(x/len) + a1*sin(3*x/len) + . . .",
      " y = a0*J0(x/len) + a1*J1(x/len) + . . . ",
      " y = a0*T0(x/len) + a1*T1(x/len) + . . . ",
      " y = a0*P0(x/len) + a1*P1(x/len) + . . . .",
      " y = a0*exp(x/a1)  ",
      " y = a0*exp[-(x-a1)^2/2*a2^2]  ",
      "a plot of the data"};
  // Compares the trailing blanks too, which the screen test above has to trim and so cannot check.
  for (int i = 0; i < 11; ++i) EXPECT_STREQ(FormulaTexts[i], expected[i]);
}

TEST(ChooseSpecies, EachKeyInEitherCaseSetsItsFamily) {
  struct Case {
    char key;
    Species species;
    int row;  // catalog row 0..9
    bool logfit;
  } cases[] = {
      {'P', Species::Powerseries, 0, false}, {'S', Species::Sines, 1, false},     {'C', Species::Cosines, 2, false},
      {'F', Species::Fourier, 3, false},     {'O', Species::Oddsines, 4, false},  {'B', Species::Bessels, 5, false},
      {'T', Species::Tchebychev, 6, false},  {'L', Species::Legendre, 7, false},  {'E', Species::Exponential, 8, true},
      {'G', Species::Gaussian, 9, true},
  };
  for (const Case& c : cases) {
    // Adding 32 turns an ASCII capital into its small letter: 'P' is 80, 'p' is 112.
    for (char key : {c.key, static_cast<char>(c.key + 32)}) {
      const std::string keys(1, key);
      CatalogSetUp(1, keys.c_str());
      // Starts from the opposite value, so a choice that leaves logfit untouched fails.
      FitSetup.logfit = !c.logfit;
      ChooseSpecies();
      EXPECT_EQ(FitSetup.Species, c.species) << key;
      EXPECT_EQ(FitSetup.logfit, c.logfit) << key;
      EXPECT_EQ(FitSetup.SpeciesName, SpeciesNames[c.row]) << key;
      EXPECT_EQ(FitSetup.FormulaText, FormulaTexts[c.row]) << key;
      // Holds the capital whichever case was typed.
      EXPECT_EQ(lastkey, c.key) << key;
    }
  }
}

TEST(ChooseSpecies, KeysThatNameNoFamilyDrawTheCatalogAgainSilently) {
  // Cursor down and F8 arrive as 0 and the scan codes 80 and 66, the codes
  // of "P" and "B": they name no family either.
  CatalogSetUp(1, "x{Enter}{Esc} 7{Down}{F8}{F9}{Up}s");
  // The final "s" is the one family key in the script, so the dialogue can return only after
  // passing over all the others.
  ChooseSpecies();
  EXPECT_EQ(FitSetup.Species, Species::Sines);
  EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0);
  // Keeps the loop below from passing merely because there are no events.
  EXPECT_TRUE(TestPresenter().Events().size() > 0);
  // rfind at position 0 tests for a prefix, so a pause of any length is caught.
  for (const std::string& e : TestPresenter().Events()) EXPECT_EQ(e.rfind("pause", 0), std::string::npos);
  EXPECT_EQ(ConRowText(17), " your choice:  Sines") << "drawn anew, the name echoed once";
}

TEST(ChooseSpecies, LogLinearFamiliesAreRefusedForYBelowOneThousandth) {
  // Given the smallest y, the Exponential and the Gaussian are accepted or
  // refused (two messages, a beep, two seconds); the other families always.
  struct Case {
    // The limit itself is accepted: 0.001 passes and 0.0009 does not.
    double ydatamin;
    bool accepted;
  } cases[] = {{0.001, true}, {5, true}, {0.0009, false}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    for (const char* key : {"E", "G"}) {
      CatalogSetUp(c.ydatamin, key);
      if (c.accepted) {
        ChooseSpecies();
        EXPECT_TRUE(FitSetup.logfit) << key << " " << c.ydatamin;
        EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0);
      } else {
        // The one key is used up by the refused choice; the dialogue then waits for another and
        // the script ends.
        EXPECT_THROW(ChooseSpecies(), KeysExhausted) << "the catalog again";
        EXPECT_FALSE(FitSetup.logfit) << "every pass starts with logfit false";
        // to_string receives the character as a number, so "E" gives "key 69". Comparing the whole
        // list also fixes the order: key, beep, pause.
        EXPECT_EQ(TestPresenter().Events(),
                  (std::vector<std::string>{std::string("key ") + std::to_string(key[0]), "beep",
                                            "pause 2000"}))
            << key << " " << c.ydatamin;
        EXPECT_EQ(ConRowText(5), "        Powerseries   y = a0 + a1*x/len + a2*(x/len)^2 + . . .");
      }
    }
    for (const char* key : {"P", "S", "C", "F", "O", "B", "T", "L"}) {
      CatalogSetUp(c.ydatamin, key);
      ChooseSpecies();
      EXPECT_FALSE(FitSetup.logfit);
      EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 0) << key << " " << c.ydatamin;
    }
  }
}

TEST(ChooseSpecies, APointCorrectedBelowOneThousandthSinceTheLoadIsSeen) {
  // Given ydatamin 1 from the load but point 2 now at 0.0005 (or -3),
  // the Exponential and the Gaussian are refused as well.
  for (double y : {0.0005, -3.0, 0.0}) {
    // The "P" after the refused letter gives the dialogue a way to end.
    for (const char* keys : {"EP", "GP"}) {
      CatalogSetUp(1, keys);
      // ydatamin stays 1, so a refusal here can come only from looking at the points themselves.
      DataSet.y[2] = y;
      ChooseSpecies();
      EXPECT_EQ(FitSetup.Species, Species::Powerseries) << keys << " " << y;
      EXPECT_EQ(Count(TestPresenter().Events(), "beep"), 1);
      EXPECT_EQ(Count(TestPresenter().Events(), "pause 2000"), 1);
    }
  }
  // A point slot beyond npts does not count.
  CatalogSetUp(1, "E");
  // npts is 3, so slot 4 lies outside the data set.
  DataSet.y[4] = -1;
  ChooseSpecies();
  EXPECT_EQ(FitSetup.Species, Species::Exponential);
}

TEST(ChooseSpecies, ARefusedExponentialThenPowerseriesEchoesTheNameOnce) {
  // Base 0 makes ydatamin and all three points 0, which is below the limit.
  CatalogSetUp(0, "eP");
  ChooseSpecies();
  EXPECT_EQ(FitSetup.Species, Species::Powerseries);
  EXPECT_FALSE(FitSetup.logfit);
  EXPECT_EQ(FitSetup.SpeciesName, "Powerseries");
  EXPECT_EQ(ConRowText(17), " your choice:  Powerseries");
  int echoes = 0;
  for (int r = 1; r <= 25; ++r) {
    const std::string row = ConRowText(r);
    // Both texts are required in one row, because the catalog's own entry in row 5 also contains "
    // Powerseries".
    if (row.find(" Powerseries") != std::string::npos && row.find("your choice") != std::string::npos) ++echoes;
    EXPECT_EQ(row.find("There are negative"), std::string::npos) << "the catalog was drawn anew";
  }
  EXPECT_EQ(echoes, 1);
}

TEST(ChooseSpecies, ViewThenAFamilyLetterChoosesItAtOnce) {
  // Given "V" and then "b" on the plot screen, Bessels is chosen; the
  // catalog is not drawn again: the text screen holds only the echo.
  CatalogSetUp(1, "Vb");
  ChooseSpecies();
  EXPECT_EQ(FitSetup.Species, Species::Bessels);
  EXPECT_EQ(lastkey, 'B');
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  EXPECT_EQ(ConRowText(1), " Bessels");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(ConRowText(r), "") << r;
}

TEST(ChooseSpecies, ViewThenAKeyThatNamesNoFamilyBringsTheCatalogBack) {
  // The second key is read on the plot screen and names no family there, not even a second "V";
  // the "t" is then answered to the redrawn catalog.
  for (const char* keys : {"VVt", "Vxt", "V{Down}t", "V{Enter}t"}) {
    CatalogSetUp(1, keys);
    ChooseSpecies();
    EXPECT_EQ(FitSetup.Species, Species::Tchebychev) << keys;
    EXPECT_EQ(ConRowText(3), "                       Catalog of Functions") << keys;
    EXPECT_EQ(ConRowText(17), " your choice:  Tchebychev") << keys;
  }
}

// Colours found in the pixel rectangle x1..x2, y1..y2 (inclusive), as a 16-bit set.
unsigned ColoursIn(int x1, int y1, int x2, int y2) {
  // Bit n stands for colour n: a rectangle with colours 1 and 10 gives 0x402.
  unsigned set = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) set |= 1u << gGfx.pixels[y][x];
  return set;
}

TEST(ViewData, DrawsTheFamilyNamesAndTheQuestionAndWaitsThere) {
  // Given the plot, the ten names stand at x = 5, y = 30 .. 120, each in
  // green (2) with its first letter light green (10), on blue strips;
  // "your choice?" halfway down, the cursor blinking after it.
  CatalogSetUp(1, "");
  // With no keys the view stops while waiting, which leaves the plot screen in place for the pixel
  // checks.
  EXPECT_THROW(ViewData(), KeysExhausted);
  for (int row = 1; row <= 10; ++row) {
    // Rows are 10 pixels apart: 30 for the first name, 120 for the tenth.
    const int y = 10 * row + 20;
    const int len = static_cast<int>(std::string(SpeciesNames[row - 1]).size());
    const unsigned first = ColoursIn(5, y, 12, y + 7);
    // Letters are 8 pixels wide, so the first covers x = 5 to 12 and the rest start at 13; "Sines"
    // ends at 5 + 40 - 1 = 44.
    const unsigned rest = ColoursIn(13, y, 5 + 8 * len - 1, y + 7);
    EXPECT_TRUE(first & (1u << 10)) << SpeciesNames[row - 1];
    EXPECT_FALSE(first & (1u << 2)) << SpeciesNames[row - 1];
    EXPECT_TRUE(rest & (1u << 2)) << SpeciesNames[row - 1];
    EXPECT_FALSE(rest & (1u << 10)) << SpeciesNames[row - 1];
    // Clearing bit 1 leaves 0 when the two pixel rows under the letters hold nothing but blue.
    EXPECT_EQ(ColoursIn(5, y + 8, 5 + 8 * len, y + 9) & ~(1u << 1), 0u)
        << "the blue strip below " << SpeciesNames[row - 1];
  }
  // An eleventh name would start at y = 130, so its green letters would show here.
  EXPECT_EQ(ColoursIn(5, 131, 92, 131) & (1u << 2), 0u) << "no eleventh row: View is not drawn";
  const int qy = 429 / 2 + 30;
  EXPECT_TRUE(ColoursIn(5, qy, 5 + 12 * 8 - 1, qy + 7) & (1u << 2)) << "your choice?";
  // The question has 12 characters, which puts the cursor at 5 + 96 = 101.
  EXPECT_EQ(GfxWhereX(), 5 + 12 * 8);
  EXPECT_EQ(GfxWhereY(), qy);
  EXPECT_EQ(TestPresenter().Events(), (std::vector<std::string>{"pause 150", "pause 150"}))
      << "the cursor blinks until a key waits";
}

TEST(ViewData, TakesTheKeyUpperCasedAndReturnsToTheTextScreen) {
  CatalogSetUp(1, "g");
  EXPECT_EQ(ViewData(), 'G');
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  // The key was taken from the script and not left for the next dialogue.
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

}  // namespace
