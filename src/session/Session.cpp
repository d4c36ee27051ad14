// The session driver: start-up, then one fit after another. The loop has
// four entry points — the data step, the species step, the range step and
// the terms step — and the end menu sends the user back to one of them or
// quits, offering a printed record of the last fit.

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "report/Report.h"
#include "session/Session.h"
#include "session/FitFigure.h"

namespace {

// Refit: the same function fitted again after the point editor toggled an
// exclusion (the range step without its dialogue).
enum class Step { Data, Species, Range, Refit, Terms, Quit };

constexpr int kRefineFailure_ms = 2000;  // the pause after a refinement that failed

const char kEndMenu[] = "new Data  new function Species  new Range in x   Fudge data  Quit program ";

// A refinement that did not converge, said before the plot: what went
// wrong and what is shown instead; a beep and a pause to read it.
void SayRefinementFailed() {
  ConWriteLn(RefinementFailedReason());
  // Nothing to show: the catalog comes again.
  const bool nothing = !Refinement.shown && BackgroundFitChosen();
  ConWriteLn(RefinementFailedOutcome() + (nothing ? ": choose another function." : ""));
  Beep();
  Pause(kRefineFailure_ms);
}

Step DataStep() {
  PointsInXOrder();
  Session.fitshown = false;
  FitSetup.logfit = false;
  for (int i = 1; i <= kMaxPoints; ++i) DataSet.fudged[i] = false;
  for (int i = 1; i <= kMaxPoints; ++i) DataSet.excluded[i] = 0;  // the file read marks its own
  if (DataFile.DataFileName.empty())
    ChooseDataFile();
  else
    UpcaseName(DataFile.DataFileName);
  if (DataFile.DataFileName == "NONAME")
    KeyboardEntry();
  else
    ReadDataFile();
  if (!DataFile.FileFound) {
    // A file refused for its content has had its own message, beep and pause.
    if (!DataFile.FileRefused) {
      ConWriteLn("******* file not found *******");
      Beep();
      Pause(1000);
    }
    DataFile.FileRefused = false;
    DataFile.DataFileName.clear();
    return Step::Data;
  }
  if (DataSet.npts < 3 || PointsInUseCount() < 3) {  // (only --xrange or --exclude leave fewer in use)
    ConWrite("Not enough valid points");
    Beep();
    Pause(1000);
    if (DataFile.DataFileName != "NONAME") DataFile.DataFileName.clear();
    return Step::Data;
  }
  return Step::Species;
}

Step SpeciesStep() {
  FitSetup.logfit = false;
  ChooseSpecies();
  return Step::Range;
}

// The basis of the points the fit uses.
void PrecalculateFittedBasis() {
  PointsInUseFirst();
  SeeFittedPointsOnly();
  PrecalculateBasis();
  SeeAllPoints();
}

Step RangeStep() {
  if (ModelRequest.chosen) {  // the user's model has no range nor terms to ask
    PointsInUseFirst();
    return Step::Terms;
  }
  if (FitSetup.logfit) ToLogForm();
  AskRange();
  PrecalculateFittedBasis();
  return Step::Terms;
}

Step RefitStep() {
  if (ModelRequest.chosen) return RangeStep();
  if (FitSetup.logfit) ToLogForm();
  PrecalculateFittedBasis();
  return Step::Terms;
}

// The terms step, the fit display, the results and the end menu.
Step TermsStep() {
  SeeFittedPointsOnly();  // from here to the plot the fit sees the points in use alone
  const bool model = ModelRequest.chosen;  // the user's own model: no terms to ask
  if (!model) AskTerms();
  UserModel.shown = false;
  ForgetRefinement();
  const bool background = !model && BackgroundFitChosen();
  if (model) {
    if (!FitUserModelInSession()) {
      SeeAllPoints();
      return Step::Species;
    }
  } else if (background) {
    FitResult.warning.clear();  // no normal equations here: nothing to warn of
    if (!FitWithBackground()) {
      SeeAllPoints();
      SayRefinementFailed();
      return Step::Species;  // nothing to show: the catalog again, as after a failed solve
    }
    if (Refinement.outcome.status != RefineStatus::Converged) SayRefinementFailed();
  } else {
    SolveAndCheckFit();
    if (FitResult.MatrixFailed) {
      SeeAllPoints();
      // Its reason, or the remedy for a rank lost to rounding, is on the
      // console: time to read it.
      if (!FitResult.refusal.empty() || !FitResult.warning.empty()) {
        Beep();
        Pause(2000);
      }
      if (FitSetup.nterms == 2 || FitSetup.logfit) {
        if (FitSetup.logfit) FromLogForm();
        return Step::Species;
      }
      return Step::Terms;
    }
    if (!FitResult.warning.empty()) {  // fewer correct digits than the screens show
      ConWriteLn(FitResult.warning);
      Beep();
      Pause(2000);
    }
    if (RefinementChosen()) {
      RefineLogLinearFit();
      if (!Refinement.shown) SayRefinementFailed();
    }
  }

  ExcludedPointsModel();
  SeeAllPoints();
  DrawPlotFrame();
  DrawAllPoints();
  DrawFittedCurve();
  ShowVerdict();
  if (FitSetup.logfit) {
    FromLogForm();  // a log-linear fit is not put to the vote
  } else if (UpcaseKey(lastkey) == 'N') {
    // The Exponential and the Gaussian have no other number of terms.
    return background || model ? Step::Species : Step::Terms;
  }

  SeeFittedPointsOnly();
  if (!model) FinishFit();  // the model's fit is finished by its own road
  ExcludedPointsFinished();
  PointsInXOrder();
  if (!SessionFigure.file.empty()) {
    // --figure: each accepted fit's figure; a failure is said before the results.
    // What a figure leaves out is said on standard error at the end, as
    // the batch fit says it.
    std::string why, note;
    if (!WriteFitFigure(SessionFigure, why, note)) {
      ConWriteLn("Figure not written: " + why);
      Beep();
      Pause(2000);
    } else if (!note.empty()) {
      PlatformExitNote("chifit: " + PrintableText(note));
    }
  }
  ShowResults();
  WriteMenuLine(kEndMenu);
  ConWriteLn();
  ConColor(kColorYellow);
  ConWrite("your choice:");
  ConColor(kColorLightGray);
  for (;;) {
    if (IsSpecialKey(ReadKey())) continue;  // a special key names no menu entry
    lastkey = UpcaseKey(lastkey);
    switch (lastkey) {
      case 'D': DataFile.DataFileName.clear(); return Step::Data;
      case 'S': return Step::Species;
      case 'R': return Step::Range;
      case 'F': return FudgeData() ? Step::Refit : Step::Species;
      case 'Q': return Step::Quit;
      default: break;
    }
  }
}

[[noreturn]] void Quit() {
  GfxClose();
  ConWrite(" Do you want a printed record of your last fit?");
  if (AskYesNo()) {
    PrintRecord();
    std::string where = PrinterFinish();
    ConWriteLn();
    if (!where.empty()) {
      ConWriteLn(where);
      PlatformExitMessage(where);
    }
  }
  PlatformExit(0);
}

}  // namespace

void FatalGraphicsError(const std::string& text) {
  std::string line = text + ":" + GfxErrorText(Session.grapherror);
  ConWriteLn(line);
  PlatformExitMessage(line);
  PlatformExit(1);
}

void ReadCommandLine(const std::vector<std::string>& words) {
  DataFile.DataFileName.clear();
  Session.graphoption.clear();
  if (!words.empty() && words[0].size() > 2) {
    // A long name is kept whole: a path or a long file name must still open.
    DataFile.DataFileName = words[0];
    if (words.size() > 1) Session.graphoption = words[1].substr(0, 14);
  } else if (!words.empty()) {
    Session.graphoption = words[0].substr(0, 14);
  }
}

void RunSession(const std::vector<std::string>& words) {
  PrinterOpen();
  ReadCommandLine(words);
  int registered = GfxRegisterDriver();
  if (registered < 0) {
    Session.grapherror = static_cast<int16_t>(registered);
    FatalGraphicsError("EGA/VGA");
  }
  bool ega = Session.graphoption == "/e" || Session.graphoption == "/E";
  Session.grapherror = static_cast<int16_t>(GfxOpen(ega));
  if (Session.grapherror != 0) FatalGraphicsError("No Graphics");
  PlotScale.plotheight = static_cast<int16_t>(GfxMaxY() - 50);
  GfxTextMode();

  Step step = Step::Data;
  for (;;) {
    switch (step) {
      case Step::Data: step = DataStep(); break;
      case Step::Species: step = SpeciesStep(); break;
      case Step::Range: step = RangeStep(); break;
      case Step::Refit: step = RefitStep(); break;
      case Step::Terms: step = TermsStep(); break;
      case Step::Quit: Quit();
    }
  }
}
