// The refinement in the shared records: which fits are refined, the
// problem taken from the data set (in y units, also while it is in log
// form), the start taken from the log-linear fit, and what the curve, the
// finished fit and the labels show afterwards.

#include <algorithm>
#include <cmath>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/SessionRoad.h"
#include "platform/Console.h"

RefinementRecord Refinement;

void ResetRefinement() { Refinement = RefinementRecord{}; }

namespace {

double Ld(long double v) { return static_cast<double>(v); }

bool LogLinearFamily() { return TraitsOf(FitSetup.Species).log_linear; }

// The points in y units into the record's arrays, and the model as set up.
void TakeProblem() {
  RefinementRecord& r = Refinement;
  const int npts = std::min<int>(DataSet.npts, kMaxPoints);
  const bool log_form = FitSetup.logfit;
  r.x.resize(static_cast<size_t>(npts));
  r.y.resize(static_cast<size_t>(npts));
  r.err.resize(static_cast<size_t>(npts));
  for (int k = 1; k <= npts; ++k) {
    r.x[k - 1] = DataSet.x[k];
    // In log form ysave holds y and err the relative error.
    r.y[k - 1] = log_form ? DataSet.ysave[k] : DataSet.y[k];
    r.err[k - 1] = log_form ? Ld(static_cast<long double>(DataSet.err[k]) * DataSet.ysave[k]) : DataSet.err[k];
  }
  RefineProblem& pr = r.problem;
  pr = RefineProblem{};
  pr.Species = FitSetup.Species;
  pr.background = BackgroundFitChosen();
  pr.npts = npts;
  pr.x = r.x.data();
  pr.y = r.y.data();
  pr.err = r.err.data();
  pr.xmin = PlotScale.xmin;
  pr.len = FitSetup.len;
  pr.xequivmin = FitSetup.xequivmin;
}

}  // namespace

bool RefinementChosen() { return FitSetup.refine && LogLinearFamily(); }

bool BackgroundFitChosen() { return FitSetup.refine && FitSetup.background && LogLinearFamily(); }

const char* BackgroundFormulaText(Species species) { return TraitsOf(species).background_formula; }

void LogLinearStart(Species species, const double* c, double xmin, double* start) {
  const long double cl[3] = {c[0], c[1], species == Species::Gaussian ? c[2] : 0}, none[3] = {};
  const long double no_cov[3][3] = {};
  double unused[kMaxRefineParams];
  if (species == Species::Exponential)
    ExponentialFromPolynomial(cl, none, start, unused);
  else
    GaussianFromPolynomial(cl, no_cov, xmin, false, start, unused);
}

void ForgetRefinement() {
  Refinement.shown = false;
  Refinement.tried = false;
}

void RefineLogLinearFit() {
  ForgetRefinement();
  if (!RefinementChosen()) return;
  TakeProblem();
  ConsoleSink console;
  Refinement.tried = true;
  Refinement.shown = RefineLogLinear(Refinement.problem, FitResult.a, PlotScale.xmin, Refinement.outcome, &console);
}

bool FitWithBackground() {
  ForgetRefinement();
  TakeProblem();
  RefinementRecord& r = Refinement;
  ConsoleSink console;
  r.tried = true;
  if (!RefineWithBackground(r.problem, r.start_err, r.outcome, &console)) return false;
  r.shown = true;  // the refined fit, or the log-linear start it kept
  ComputeChisq();
  return true;
}

std::string FitSpeciesLabel() {
  const bool refined = Refinement.shown && Refinement.outcome.status == RefineStatus::Converged;
  return FitSetup.SpeciesName + (refined ? " refined" : "");
}

const char* RefinementMark() {
  if (!Refinement.tried) return "";
  return Refinement.outcome.status == RefineStatus::Converged ? "refined" : "log-linear";
}

std::string RefinementFailedReason() {
  return std::string("Refinement failed: ") + RefineStatusText(Refinement.outcome.status) + ".";
}

std::string RefinementFailedOutcome() {
  if (Refinement.shown || !BackgroundFitChosen()) return "The log-linear fit is kept.";
  return "Too few points above the background, or no peak there";
}
