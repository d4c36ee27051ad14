// The catalog of functions: the ten families and the data view, one key
// each, the capital of the family's name.
//
// The catalog's row order is not the Species numbering: the sixth row
// (Bessels) is Species 7, the seventh (Tchebychev) 5, the eighth
// (Legendre) 6. The Exponential and the Gaussian are fitted on ln y, so
// they are refused when any y is below 0.001 — unless they are fitted with
// a background (--refine --background), in y units throughout, where any y
// will do.

#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

const char* const SpeciesNames[11] = {
    "Powerseries", "Sines",   "Cosines",    "Fourier",  "Oddsines",   "Bessels",
    "Tchebychev",  "Legendre", "Exponential", "Gaussian", "View . . ."};

const char* const FormulaTexts[11] = {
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

namespace {

constexpr int kFamilies = kCatalogFamilies;  // the rows before "View . . ."
constexpr double kLogFitYMin = 0.001;
constexpr int kRefusal_ms = 2000;



// One catalog key, upper-cased. A special key (0 and a scan code) is read
// whole and gives 0, which names no family: its scan code must not count
// as a letter (cursor down is 80, the code of "P").
uint8_t ReadCatalogKey() {
  const KeyWord key = ConReadKeyWord();
  return IsSpecialKey(key) ? 0 : UpcaseKey(static_cast<uint8_t>(key));
}

// The family row a key names, or -1.
int FamilyRow(uint8_t key) {
  for (int row = 0; row < kFamilies; ++row) {
    if (static_cast<uint8_t>(SpeciesNames[row][0]) == key) return row;
  }
  return -1;
}


void DrawCatalog() {
  ConClear();
  FitSetup.logfit = false;
  ConWrite("Source file: ");
  ConWrite(DataFile.DataFileName);
  ConWriteLn();
  ConWriteLn();
  ConWriteLn("                       Catalog of Functions");
  ConWriteLn();
  for (int row = 0; row < 11; ++row) {
    ConWrite("        ");
    WriteMenuLine(SpeciesNames[row]);
    ConGoto(22, ConWhereY());
    ConWrite(FormulaTexts[row]);
    ConWriteLn();
  }
  ConWriteLn();
  ConColor(kColorYellow);
  ConWrite(" your choice: ");
}

}  // namespace

const Species CatalogSpecies[kCatalogFamilies] = {
    Species::Powerseries, Species::Sines,      Species::Cosines,  Species::Fourier,     Species::Oddsines,
    Species::Bessels,     Species::Tchebychev, Species::Legendre, Species::Exponential, Species::Gaussian};

// The log form takes ln y: no y may be below 0.001. ydatamin is the
// smallest y of the load; points corrected on the plot since then are
// looked at as they are now.
bool DataFitForLogForm() {
  if (PlotScale.ydatamin < kLogFitYMin) return false;
  for (int i = 1; i <= DataSet.npts; ++i) {
    if (!(DataSet.y[i] >= kLogFitYMin)) return false;
  }
  return true;
}

void ChooseSpecies() {
  for (;;) {
    DrawCatalog();
    uint8_t key = ReadCatalogKey();
    if (key == 'V') key = ViewData();  // the families on the plot, and the choice made there
    lastkey = key;
    const int row = FamilyRow(key);
    if (row < 0) continue;  // no family: the catalog again, without a sound
    FitSetup.Species = CatalogSpecies[row];
    FitSetup.logfit = FitSetup.Species == Species::Exponential || FitSetup.Species == Species::Gaussian;
    FitSetup.SpeciesName = SpeciesNames[row];
    FitSetup.FormulaText = FormulaTexts[row];
    if (BackgroundFitChosen()) {
      FitSetup.logfit = false;
      FitSetup.FormulaText = BackgroundFormulaText(FitSetup.Species);
    }
    if (FitSetup.logfit && !DataFitForLogForm()) {
      ConWriteLn("There are negative or zero values of y in your data.");
      // "Can\"t" with a double quote is the system's own spelling of the message; kept.
      ConWriteLn("Can\"t use this species of function with your data");
      Beep();
      Pause(kRefusal_ms);
      continue;
    }
    ConWrite(" ");
    ConWrite(FitSetup.SpeciesName);
    ConWriteLn();
    ConWriteLn();
    return;
  }
}

uint8_t ViewData() {
  DrawPlotFrame();
  DrawAllPoints();
  GfxColor(kColorGreen);
  for (int row = 1; row <= kFamilies; ++row) {
    const std::string name = SpeciesNames[row - 1];
    GfxMoveTo(5, 10 * row + 21);
    BlankField(static_cast<int16_t>(8 * name.size()));
    GfxTextAt(5, 10 * row + 20, name);
    GfxColor(kColorLightGreen);
    GfxTextAt(5, 10 * row + 20, name.substr(0, 1));
    GfxColor(kColorGreen);
  }
  GfxMoveTo(5, PlotScale.plotheight / 2 + 30);
  GfxText("your choice?");
  GfxColor(kColorLightGreen);
  BlinkCursor();
  const uint8_t key = ReadCatalogKey();
  GfxTextMode();
  return key;
}
