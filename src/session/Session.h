#pragma once
// Session control: the session driver and its end menu, and every
// interactive dialogue: the function catalog, the fit set-up dialogues, the
// data file chooser, keyboard entry, the point editor, the save-name prompt
// and the verdict's key.

#include <cstdint>
#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/ModelFit.h"
#include "ui/Ui.h"

// The driver's own state.
// Owner: the driver (start-up, the data step) and the verdict (fitshown).
struct SessionRecord {
  std::string graphoption;  // the option word of the command line
  int16_t grapherror = 0;   // the graphics error code FatalGraphicsError shows
  bool fitshown = false;    // set by the first verdict after a data set is loaded
};
extern SessionRecord Session;
// The current point of the point editor, the one it draws and corrects.
extern uint16_t k;
// The session's state and the editor's point back to their start-up values.
void ResetSession();

// Runs chifit on the system's command line words (long options already
// taken out). Returns only through Quit or a fatal path.
[[noreturn]] void RunSession(const std::vector<std::string>& words);
// Reads the command line words into DataFileName and graphoption.
void ReadCommandLine(const std::vector<std::string>& words);

[[noreturn]] void FatalGraphicsError(const std::string& text);

// The user's own model in a session (--model): one more catalog row, U.
// Owner: the entry point (given, text, settings) and the catalog (chosen).
struct ModelRequestRecord {
  bool given = false;                       // --model was given: the catalog has the row
  std::string text;                         // the formula as given (it parses)
  std::vector<ModelParamSetting> settings;  // --start, --fix, --bounds, by the formula's numbering
  bool chosen = false;                      // the catalog's last choice was the row
};
extern ModelRequestRecord ModelRequest;
// The catalog row's name and its formula, cut to the row.
inline constexpr const char* kModelRowName = "User model";
std::string ModelRowFormula();
// Fits the user's model to the data set (session/ModelSession.cpp): the
// shared records then show it (fit/UserModel.h), with the chi-square and
// the confidence level. False, said on the console with a beep and a
// pause, when the fit found no minimum.
bool FitUserModelInSession();

extern const char* const SpeciesNames[11];
extern const char* const FormulaTexts[11];
// The Species of each family row of the catalog, in catalog order.
inline constexpr int kCatalogFamilies = 10;
extern const Species CatalogSpecies[kCatalogFamilies];
// False when the data hold a y below 0.001, which the log-linear families refuse.
bool DataFitForLogForm();
void ChooseSpecies();
// The data on the plot with the family names; the key typed there,
// upper-cased (0 for a special key).
uint8_t ViewData();

void AskRange();
// len from the plot's x range and the equivalents or cycles in FitSetup, as
// the range dialogue leaves it for the current Species (the Gaussian: x' = x - xmin).
void MapRange();
void AskTerms();

// Lists the .DAT files and sets DataFileName from the user's answer.
void ChooseDataFile();
// The table for typing points at the keyboard.
void KeyboardEntry();
// Keyboard entry's end: the typed points checked on the plot, corrected
// there when they are not OK, and saved when the user wants them saved.
void CheckAndSaveEntry();
// Asks for a name and writes the data set as NAME.DAT.
void WriteDataFile();
// Picks points on the plot and corrects them; E at "This it?" toggles the
// point's exclusion from the fit instead (at least 3 points stay in use).
void EditPoints();
// Whether the last EditPoints toggled an exclusion.
bool EditPointsToggled();
// The end menu's "Fudge data": redraws the last fit and runs the editor.
// True when it toggled an exclusion: the same fit is then made again.
bool FudgeData();

// Excluded points (--xrange, --exclude, E in the point editor): the fit
// sees only the points in use. While a fit is made the data set holds
// them first, 1..m in x order, the excluded ones after them, m+1..n; npts
// says how many the fit's operations see. With no point excluded every
// one of these does nothing.
// The points in use first (and npts all of them); kept until PointsInXOrder.
void PointsInUseFirst();
// npts: the points in use (the fit's operations see them alone), or all.
void SeeFittedPointsOnly();
void SeeAllPoints();
// ycalc of the excluded points: the model drawn (ModelValue), after the
// solve; and after FinishFit in y units as it computes them for the others.
void ExcludedPointsModel();
void ExcludedPointsFinished();
// The data set back in x order (npts all of them).
void PointsInXOrder();
// The points the fit leaves out, and those it uses.
int ExcludedCount();
int PointsInUseCount();
// The verdict line under the plot and its key, in lastkey; back to the
// text screen. Sets fitshown.
void ShowVerdict();
