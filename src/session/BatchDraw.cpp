// The batch fit's plot and figure, and the fit left in the session's
// records for one file's run: the only part of the batch fit that writes
// shared records, under one lock.

#include "session/BatchDraw.h"

#include <algorithm>
#include <mutex>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "report/Report.h"
#include "session/FitFigure.h"

void PutBatchPoints(const BatchData& d) {
  const size_t n = std::min<size_t>(d.x.size(), kMaxPoints);
  DataSet.npts = static_cast<uint16_t>(n);
  for (size_t k = 0; k < n; ++k) {
    DataSet.x[k + 1] = d.x[k];
    DataSet.y[k + 1] = d.y[k];
    DataSet.err[k + 1] = d.err[k];
    DataSet.variance[k + 1] = d.variance[k];
    DataSet.fudged[k + 1] = false;
    DataSet.excluded[k + 1] = k < d.excluded.size() ? d.excluded[k] : 0;
  }
  DataFile.XName = d.x_name;
  DataFile.YName = d.y_name;
  ComputePlotLimits();
}

namespace {

// The fit in the session's records as the terms step leaves them when it
// draws the plot (a log-linear fit in log form).
void PutPlottedFit(const BatchData& d, const FitRequest& q, const FitOutcome& o) {
  ResetFitResult();
  ResetRefinement();
  UserModel.shown = false;
  PutBatchPoints(d);
  const size_t n = DataSet.npts;
  const FamilyTraits& family = TraitsOf(q.Species);
  FitSetup.Species = q.Species;
  FitSetup.SpeciesName = family.name;
  FitSetup.FormulaText = o.background ? family.background_formula : family.formula;
  FitSetup.logfit = o.logfit;
  FitSetup.len = q.len;
  FitSetup.xequivmin = q.xequivmin;
  FitSetup.xequivmax = q.xequivmax;
  FitSetup.cycles = q.cycles;
  FitSetup.nterms = o.nterms;
  FitSetup.maxterm = o.nterms - 1;
  FitSetup.solver = q.solver;
  FitSetup.refine = q.refine;
  FitSetup.background = q.background;
  if (o.logfit) ToLogForm();
  if (!o.background) {
    std::copy(o.coef, o.coef + kMaxTerms, FitResult.a);
    for (int i = 0; i < kMaxTerms; ++i) std::copy(o.cov[i], o.cov[i] + kMaxTerms, FitResult.InverseMatrix[i]);
  }
  FitResult.Chisq = o.chisq;
  FitResult.dof = static_cast<int16_t>(o.dof);
  FitResult.solve = o.solve;
  FitResult.condition = o.condition;
  FitResult.residual = o.residual;
  FitResult.errorbound = o.errorbound;
  FitResult.warning = o.warning;
  RefinementRecord& rr = Refinement;
  rr.tried = o.refine_tried;
  rr.shown = o.refine_shown;
  rr.outcome = o.refinement;
  std::copy(o.start_err, o.start_err + kMaxRefineParams, rr.start_err);
  rr.x.assign(d.x.begin(), d.x.begin() + static_cast<long>(n));
  rr.y.assign(d.y.begin(), d.y.begin() + static_cast<long>(n));
  rr.err.assign(d.err.begin(), d.err.begin() + static_cast<long>(n));
  if (o.logfit) rr.err.assign(o.back_err.begin(), o.back_err.begin() + static_cast<long>(n));
  rr.problem = RefineProblem{};
  rr.problem.Species = q.Species;
  rr.problem.background = o.background;
  rr.problem.npts = static_cast<int>(n);
  rr.problem.x = rr.x.data();
  rr.problem.y = rr.y.data();
  rr.problem.err = rr.err.data();
  rr.problem.xmin = q.xmin;
  rr.problem.len = q.len;
  rr.problem.xequivmin = q.xequivmin;
}

// Then as FinishFit leaves them: in linear form, the parameters and their
// errors, ycalc and chi-square in y units, the confidence level.
void PutFinishedFit(const FitOutcome& o) {
  if (o.logfit) FromLogForm();
  for (int k = 1; k <= DataSet.npts; ++k) DataSet.ycalc[k] = o.ycalc[static_cast<size_t>(k - 1)];
  if (o.logfit) std::copy(o.coef, o.coef + kMaxTerms, FitResult.lna);  // the ln y coefficients as solved
  std::copy(o.a, o.a + kMaxTerms, FitResult.a);
  std::copy(o.da, o.da + kMaxTerms, FitResult.da);
  std::copy(o.relerr, o.relerr + kMaxTerms, FitResult.relerr);
  FitResult.Chisq = o.chisq;
  FitResult.conflevel = o.conflevel;
  if (o.logfit) ComputeDecimals();
}

}  // namespace

bool DrawPlotFile(const BatchRequest& r, BatchOutcome& o) {
  if (r.plot_file.empty()) return true;
  GfxReset(r.ega ? 350 : 480);
  PlotScale.plotheight = static_cast<int16_t>(GfxMaxY() - 50);
  DrawPlotFrame();
  DrawAllPoints();
  DrawFittedCurve();
  if (!FitSetup.logfit) DrawChisqLine();
  if (!r.png_bytes || !r.png_bytes(r.plot_scale, o.plot_png)) {
    o.messages.push_back({false, "cannot make the plot file " + PrintableText(r.plot_file)});
    return false;
  }
  return true;
}

bool DrawBatchOutputs(const BatchRequest& r, const BatchData& d, const FitRequest& q, const FitOutcome& fit,
                 BatchOutcome& o) {
  if (!r.figure.file.empty()) {
    // The figure is drawn from the fit as a value, outside the lock.
    const Points points{d.x, d.y, d.err, d.variance};
    std::string why;
    Figure figure = FigureOfOutcome(r.figure, points, d.x_name, d.y_name, q, fit, &d.excluded);
    ScaleBand(figure, o.fit.error_scale);
    if (!RenderFigure(figure, r.figure.format, o.figure, why)) {
      o.messages.push_back({false, "cannot draw the figure " + PrintableText(r.figure.file) + ": " + why});
      return false;
    }
    if (const std::string note = LogAxisNote(figure); !note.empty()) o.Say(note);
  }
  if (r.plot_file.empty() && !r.leave_in_records) return true;
  // The session's data set holds 1024 points.
  if (d.x.size() > static_cast<size_t>(kMaxPoints)) {
    if (r.plot_file.empty()) return true;  // nothing to draw: the records keep what they held
    o.messages.push_back({false, "cannot make the plot file " + PrintableText(r.plot_file) + ": it shows at most " +
                                     std::to_string(kMaxPoints) + " points (--max-points=" +
                                     std::to_string(kMaxPoints) + ")"});
    return false;
  }
  std::lock_guard<std::mutex> lock(GraphicsScreenLock);
  PutPlottedFit(d, q, fit);
  if (!DrawPlotFile(r, o)) return false;
  if (r.leave_in_records) PutFinishedFit(fit);
  return true;
}

