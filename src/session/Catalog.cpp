// The catalog of functions: the ten families and the data view, one key
// each, the capital of the family's name.
//
// The catalog's row order is not the Species numbering: the sixth row
// (Bessels) is Species 7, the seventh (Tchebychev) 5, the eighth
// (Legendre) 6. The Exponential and the Gaussian are fitted on ln y, so
// they are refused when a y the fit uses is below 0.001 — unless they are
// fitted with a background (--refine --background), in y units throughout,
// where any y will do.

#include <string>

#include "data/Data.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

ModelRequestRecord ModelRequest;

std::string ModelRowFormula() {
  std::string f = " y = " + ModelRequest.text;
  for (char& c : f)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  constexpr size_t kRoom = 80 - 22;  // from the formula column to the row's end
  if (f.size() > kRoom) f = f.substr(0, kRoom - 4) + " ...";
  return f;
}

const char* const SpeciesNames[11] = {
    kFamilies[0].name, kFamilies[1].name, kFamilies[2].name, kFamilies[3].name, kFamilies[4].name, kFamilies[5].name,
    kFamilies[6].name, kFamilies[7].name, kFamilies[8].name, kFamilies[9].name, "View . . ."};

const char* const FormulaTexts[11] = {
    kFamilies[0].formula, kFamilies[1].formula, kFamilies[2].formula, kFamilies[3].formula,
    kFamilies[4].formula, kFamilies[5].formula, kFamilies[6].formula, kFamilies[7].formula,
    kFamilies[8].formula, kFamilies[9].formula, "a plot of the data"};

namespace {

constexpr int kFamilyRows = kCatalogFamilies;  // the rows before "View . . ."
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
  for (int row = 0; row < kFamilyRows; ++row) {
    if (static_cast<uint8_t>(kFamilies[row].letter) == key) return row;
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
    if (row == kFamilyRows && ModelRequest.given) {  // the user's own model, before the data view
      ConWrite("        ");
      WriteMenuLine(kModelRowName);
      ConGoto(22, ConWhereY());
      ConWrite(ModelRowFormula());
      ConWriteLn();
    }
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
    kFamilies[0].Species, kFamilies[1].Species, kFamilies[2].Species, kFamilies[3].Species, kFamilies[4].Species,
    kFamilies[5].Species, kFamilies[6].Species, kFamilies[7].Species, kFamilies[8].Species, kFamilies[9].Species};

// The log form takes ln y: no y of a point the fit uses may be below
// 0.001 (points left out may have any y). ydatamin is the smallest y of
// the load; points corrected on the plot since then are looked at as they
// are now. With points left out, those in use are looked at as they are.
bool DataFitForLogForm() {
  if (ExcludedCount() == 0 && PlotScale.ydatamin < kLogFitYMin) return false;
  for (int i = 1; i <= DataSet.npts; ++i) {
    if (DataSet.excluded[i] == 0 && !(DataSet.y[i] >= kLogFitYMin)) return false;
  }
  return true;
}

void ChooseSpecies() {
  for (;;) {
    DrawCatalog();
    uint8_t key = ReadCatalogKey();
    if (key == 'V') key = ViewData();  // the families on the plot, and the choice made there
    lastkey = key;
    ModelRequest.chosen = key == 'U' && ModelRequest.given;
    if (ModelRequest.chosen) {
      FitSetup.logfit = false;
      FitSetup.SpeciesName = kModelRowName;
      FitSetup.FormulaText = ModelRowFormula();
      ConWrite(" ");
      ConWrite(FitSetup.SpeciesName);
      ConWriteLn();
      ConWriteLn();
      return;
    }
    const int row = FamilyRow(key);
    if (row < 0) continue;  // no family: the catalog again, without a sound
    FitSetup.Species = CatalogSpecies[row];
    FitSetup.logfit = kFamilies[row].log_linear;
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
  for (int row = 1; row <= kFamilyRows; ++row) {
    const std::string name = SpeciesNames[row - 1];
    GfxMoveTo(5, 10 * row + 21);
    BlankField(static_cast<int16_t>(8 * name.size()));
    GfxTextAt(5, 10 * row + 20, name);
    GfxColor(kColorLightGreen);
    GfxTextAt(5, 10 * row + 20, name.substr(0, 1));
    GfxColor(kColorGreen);
  }
  if (ModelRequest.given) {
    const std::string name = kModelRowName;
    GfxMoveTo(5, 10 * (kFamilyRows + 1) + 21);
    BlankField(static_cast<int16_t>(8 * name.size()));
    GfxTextAt(5, 10 * (kFamilyRows + 1) + 20, name);
    GfxColor(kColorLightGreen);
    GfxTextAt(5, 10 * (kFamilyRows + 1) + 20, name.substr(0, 1));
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
