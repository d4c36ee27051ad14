// The figure of the last finished fit, from the data set, the fit's
// records and the curve's uncertainty (fit/Band.h), written where the
// request says.

#include "session/FitFigure.h"

#include <cmath>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Band.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Format.h"
#include "platform/OutputFile.h"
#include "session/Session.h"

// Turns fit results into Figure values and writes them to disk. Option text becomes a
// FigureRequest, a builder combines that request with the points, curve and fit statistics, and
// RenderFigure turns the Figure into bytes for the output file. One builder reads the session's
// shared records, so it describes whichever fit they hold now; the other two work from their
// arguments alone. The request also carries the count of files written, which picks the next file
// name, so successive figures must go through the same request object.
FigureRequest SessionFigure;

namespace {

// The caption's name of a formula: "y = FORMULA", cut with "..." past 60 characters.
std::string FormulaLegend(const std::string& text) {
  constexpr size_t kLongest = 60;
  // The limit applies to the formula without "y = ": a text of 61 characters keeps its first 57
  // plus the dots, giving 60, while one of exactly 60 is left whole.
  return "y = " + (text.size() > kLongest ? text.substr(0, kLongest - 3) + "..." : text);
}

}  // namespace

bool ParseFigureOptions(const FigureOptionText& t, FigureRequest& r, std::string& why) {
  // Starting from defaults means that a run without figure options ends with an empty file name,
  // which stands for no figure. On a false return the request may be partly filled, for instance
  // with the file set but the size refused.
  r = FigureRequest{};
  if (!t.AnyGiven()) return true;
  if (!t.file_given) {
    why = "--figure-size, --xlabel, --ylabel and --logy need --figure=FILE.svg|.pdf|.png";
    return false;
  }
  // The length test refuses a bare extension: ".svg" has 4 characters and leaves no name in front
  // of it.
  if (!FigureFormatOf(t.file, r.format) || t.file.size() <= 4) {
    why = "--figure wants a file name ending in .svg, .pdf or .png, not '" + t.file + "'";
    return false;
  }
  r.file = t.file;
  if (t.size_given && !ParseFigureSize(t.size, r.width_mm, r.height_mm, why)) return false;
  if (t.xlabel_given) r.xlabel = t.xlabel;
  if (t.ylabel_given) r.ylabel = t.ylabel;
  r.logy = t.logy;
  return true;
}

Figure FigureOfLastFit(const FigureRequest& r) {
  Figure f;
  // Every point, the ones the fit leaves out (--xrange, --exclude, E on the plot) hollow.
  for (int p = 1; p <= DataSet.npts; ++p)
    f.points.push_back({DataSet.x[p], DataSet.y[p], DataSet.err[p], DataSet.excluded[p] != 0});
  // Neither function captures anything, so both evaluate the fit that is current when they are
  // called; draw the figure before another fit replaces the records.
  f.curve = [](double x) { return FittedValue(x); };
  f.sigma = [](double x) { return FittedSigma(x); };
  f.curve_xmin = PlotScale.xmin;
  f.curve_xmax = PlotScale.xmax;
  // --xlabel and --ylabel, else the table's header names, else x and y.
  f.xlabel = !r.xlabel.empty() ? r.xlabel : !DataFile.XName.empty() ? DataFile.XName : "x";
  f.ylabel = !r.ylabel.empty() ? r.ylabel : !DataFile.YName.empty() ? DataFile.YName : "y";
  f.legend = UserModel.shown && UserModel.formula ? FormulaLegend(UserModel.formula->text)
                                                  : FitSpeciesLabel() + ", " + FormatInteger(FitSetup.nterms) + " terms";
  f.chisq = FitResult.Chisq;
  f.dof = FitResult.dof;
  f.conflevel = FitResult.conflevel;
  // The Exponential is a straight line on a log scale; a fit with a
  // background is not, and may go below 0.
  f.logy = r.logy || (FitSetup.Species == Species::Exponential && !BackgroundFitChosen() && !UserModel.shown);
  f.width_mm = r.width_mm;
  f.height_mm = r.height_mm;
  return f;
}

Figure FigureOfOutcome(const FigureRequest& r, const Points& points, const std::string& x_name,
                       const std::string& y_name, const FitRequest& q, const FitOutcome& o,
                       const std::vector<uint8_t>* excluded) {
  Figure f;
  for (size_t k = 0; k < points.count(); ++k) {
    // A missing or short exclusion list is accepted: points beyond its end count as used.
    const bool out = excluded && k < excluded->size() && (*excluded)[k] != 0;
    f.points.push_back({points.x[k], points.y[k], points.err[k], out});
  }
  // The figure holds copies: it outlives neither the request nor the outcome.
  f.curve = [q, o](double x) { return OutcomeValue(q, o, x); };
  f.sigma = [q, o](double x) { return OutcomeSigma(q, o, x); };
  f.curve_xmin = q.xmin;
  f.curve_xmax = q.xmax;
  f.xlabel = !r.xlabel.empty() ? r.xlabel : !x_name.empty() ? x_name : "x";
  f.ylabel = !r.ylabel.empty() ? r.ylabel : !y_name.empty() ? y_name : "y";
  std::string family;
  for (int row = 0; row < kCatalogFamilies; ++row)
    if (CatalogSpecies[row] == q.Species) family = SpeciesNames[row];
  // A refinement that was shown but did not converge leaves the legend without "refined".
  const bool refined = o.refine_shown && o.refinement.status == RefineStatus::Converged;
  f.legend = family + (refined ? " refined" : "") + ", " + FormatInteger(q.nterms) + " terms";
  f.chisq = o.chisq;
  f.dof = o.dof;
  f.conflevel = o.conflevel;
  f.logy = r.logy || (q.Species == Species::Exponential && !o.background);
  f.width_mm = r.width_mm;
  f.height_mm = r.height_mm;
  return f;
}


Figure FigureOfModel(const FigureRequest& r, std::vector<FigurePoint> points, const std::string& x_name,
                     const std::string& y_name, const Formula& formula, const ModelOutcome& out, double xmin,
                     double xmax, double chisq, double conflevel) {
  Figure f;
  f.points = std::move(points);
  f.curve = [formula, p = out.p](double x) { return ModelFormulaValue(formula, p, x); };
  // Without convergence sigma stays an empty function, which ScaleBand checks for before wrapping
  // it.
  if (out.status == ModelStatus::Converged)
    f.sigma = [formula, p = out.p, c = out.covariance](double x) { return FormulaSigma(formula, p, c, x); };
  f.curve_xmin = xmin;
  f.curve_xmax = xmax;
  f.xlabel = !r.xlabel.empty() ? r.xlabel : !x_name.empty() ? x_name : "x";
  f.ylabel = !r.ylabel.empty() ? r.ylabel : !y_name.empty() ? y_name : "y";
  f.legend = FormulaLegend(formula.text);
  f.chisq = chisq;
  f.dof = out.dof;
  f.conflevel = conflevel;
  f.logy = r.logy;
  f.width_mm = r.width_mm;
  f.height_mm = r.height_mm;
  return f;
}

std::string LogAxisNote(const Figure& f) {
  if (!f.logy) return "";
  size_t left = 0;
  // Written as a negated comparison so that a NaN is counted too; excluded points count like the
  // others.
  for (const FigurePoint& p : f.points) left += !(p.y > 0);
  if (left == 0) return "";
  return "the figure does not mark " + std::to_string(left) + (left == 1 ? " point" : " points") +
         " with y <= 0: its y axis is logarithmic (--logy); the residuals show " + (left == 1 ? "it" : "them");
}

void ScaleBand(Figure& f, double scale) {
  if (!(scale > 0) || !f.sigma) return;
  // The previous function is copied into the new one, so repeated calls multiply: scales 2 and
  // then 3 widen the band 6 times.
  f.sigma = [sigma = f.sigma, scale](double x) { return scale * sigma(x); };
}

std::string NextFigureFile(const FigureRequest& r) {
  if (r.written == 0) return r.file;
  // With one figure written, "fit.a.svg" becomes "fit.a-2.svg", as only the last dot splits the
  // name. A name without a dot would make the second substr throw, so the request needs a file
  // name with its extension.
  const size_t dot = r.file.rfind('.');
  return r.file.substr(0, dot) + "-" + std::to_string(r.written + 1) + r.file.substr(dot);
}

bool RenderFitFigure(const FigureRequest& r, std::string& bytes, std::string& why) {
  return RenderFigure(FigureOfLastFit(r), r.format, bytes, why);
}

bool WriteFitFigure(FigureRequest& r, std::string& why, std::string& note) {
  note.clear();
  const std::string file = NextFigureFile(r);
  const Figure figure = FigureOfLastFit(r);
  std::string bytes;
  if (!RenderFigure(figure, r.format, bytes, why)) {
    why = file + ": " + why;
    return false;
  }
  if (!WriteOutputFile(file, bytes, why)) {
    why = file + ": " + why;
    return false;
  }
  // Counted only after a successful write, so a failed attempt leaves its file name to the next
  // one.
  ++r.written;
  if (const std::string left_out = LogAxisNote(figure); !left_out.empty()) note = file + ": " + left_out;
  return true;
}
