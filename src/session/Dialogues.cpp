// The fit set-up dialogues: how the plot's x range maps onto the basis
// argument, and the number of terms.
//
// Every basis function takes x' = (x - xmin) / len + xequivmin. The
// families with x equivalents ask which argument values xmin and xmax stand
// for; the trigonometric families ask how many periods the range spans;
// the Gaussian takes x' = x - xmin. Answers that leave len without a value
// (equal equivalents, zero cycles) are asked again.

#include <string>

#include "data/Data.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Console.h"
#include "plot/Plot.h"
#include "ui/NumberText.h"
#include "session/Session.h"

namespace {

constexpr int kMinTerms = 2;
constexpr int kMaxTermsAsked = 12;
constexpr double kBesselArgumentLimit = 25;
// The longest answer kept for the terms question; more characters are ignored.
constexpr size_t kTermsAnswerMax = 12;

// One x equivalent question: the limit, its value, the hint, the field.
void AskEquivalent(const char* label, double limit, const char* hint, double& equiv) {
  ConWrite(label);
  ConWriteFixed(limit, 8, 2);
  ConWrite(" equivalent to: ");
  ConWrite(hint);
  ConColor(kColorYellow);
  EditNumberField(equiv);
  ConColor(kColorLightGray);
  ConWriteLn();
}

void AskXEquivalents() {
  FitSetupRecord& s = FitSetup;
  const bool bounded = s.Species == Species::Tchebychev || s.Species == Species::Legendre;
  s.xequivmin = PlotScale.xmin;
  s.xequivmax = PlotScale.xmax;
  // Equal equivalents would leave len without a value: ask again, with
  // the values typed last as the new defaults.
  do {
    AskEquivalent("xmin,", PlotScale.xmin, bounded ? "(must be >= -1.0 )" : "", s.xequivmin);
    AskEquivalent("xmax,", PlotScale.xmax, bounded ? "(must be <= +1.0 )" : "", s.xequivmax);
  } while (s.xequivmax == s.xequivmin);
  MapRange();
}

void AskCycles() {
  FitSetupRecord& s = FitSetup;
  s.xequivmin = 0;
  s.cycles = 1;
  // Zero cycles would leave len without a value: ask again.
  do {
    ConWrite("x range represents how many cycles? ");
    ConColor(kColorYellow);
    EditNumberField(s.cycles);
    ConColor(kColorLightGray);
    ConWriteLn();
  } while (s.cycles == 0);
  MapRange();
}

void AskBesselEquivalents() {
  FitSetupRecord& s = FitSetup;
  s.xequivmin = 0;
  s.xequivmax = 1;
  for (;;) {
    AskEquivalent("xmin, ", PlotScale.xmin, "(must be >= 0)", s.xequivmin);
    AskEquivalent("xmax, ", PlotScale.xmax, "", s.xequivmax);
    if (s.xequivmax > kBesselArgumentLimit) {
      // "can\"t" with a double quote is the system's own spelling of the message; kept.
      ConWriteLn("Program can\"t calculate Bessel funct for arguments this big");
    }
    if (s.xequivmax > s.xequivmin && s.xequivmax < kBesselArgumentLimit) break;
  }
  MapRange();
}

}  // namespace

void MapRange() {
  FitSetupRecord& s = FitSetup;
  if (TraitsOf(s.Species).mapping == MappingKind::Shift) s.xequivmin = 0;
  s.len = MappingLength(s.Species, PlotScale.xmin, PlotScale.xmax, s.xequivmin, s.xequivmax, s.cycles);
}

void AskRange() {
  ConColor(kColorLightGray);
  ConWriteLn();
  switch (TraitsOf(FitSetup.Species).mapping) {
    case MappingKind::Equivalents:
      AskXEquivalents();
      break;
    case MappingKind::Cycles:
      AskCycles();
      break;
    case MappingKind::BesselEquivalents:
      AskBesselEquivalents();
      break;
    case MappingKind::Shift:  // the Gaussian: x' = x - xmin
      MapRange();
      break;
  }
}

void AskTerms() {
  FitSetupRecord& s = FitSetup;
  if (TraitsOf(s.Species).fixed_terms > 0) {
    // Fixed by the form; a background is one term more.
    s.nterms = TraitsOf(s.Species).fixed_terms + (BackgroundFitChosen() ? 1 : 0);
  } else {
    const int npts = DataSet.npts;
    for (;;) {
      ConWriteLn();
      ConWrite(" Number of terms: ");
      ConColor(kColorYellow);
      const std::string answer = ConReadLine(kTermsAnswerMax);
      // A whole number within 16 bits, blanks around it allowed.
      const size_t first = answer.find_first_not_of(' ');
      const size_t last = answer.find_last_not_of(' ');
      const auto value = first == std::string::npos
                             ? std::nullopt
                             : number_text::ParseWhole(answer.substr(first, last - first + 1));
      if (!value || *value < INT16_MIN || *value > INT16_MAX) {
        Beep();  // not a whole number: the question again
        ConColor(kColorLightGray);
        continue;
      }
      s.nterms = static_cast<int>(*value);
      const bool ok = s.nterms >= kMinTerms && s.nterms <= kMaxTermsAsked && s.nterms < npts;
      if (!ok) Beep();
      if (s.nterms < kMinTerms) ConWriteLn("***** MUST HAVE AT LEAST TWO TERMS *****");
      if (s.nterms > kMaxTermsAsked) ConWriteLn("***** NO MORE THAN 12 TERMS, PLEASE *****");
      if (s.nterms >= npts) ConWriteLn("*****TOO MANY TERMS, NOT ENOUGH DATA *****");
      ConColor(kColorLightGray);
      if (ok) break;
    }
  }
  s.maxterm = s.nterms - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - s.nterms);
}
