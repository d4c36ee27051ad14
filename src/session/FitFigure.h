#pragma once
// The figure of a finished fit (figure/Figure.h) from the fit's records:
// the batch fit writes one with --figure, a session one for each accepted
// fit. The options: --figure=FILE.svg|.pdf|.png, --figure-size=W×H,
// --xlabel, --ylabel, --logy.

#include <cstdint>
#include <string>
#include <vector>

#include "figure/Figure.h"
#include "fit/Engine.h"
#include "fit/Formula.h"
#include "fit/ModelFit.h"

struct FigureOptionText {
  std::string file, size, xlabel, ylabel;
  bool file_given = false, size_given = false, xlabel_given = false, ylabel_given = false, logy = false;
  // Any of the figure's options given.
  bool AnyGiven() const { return file_given || size_given || xlabel_given || ylabel_given || logy; }
};

struct FigureRequest {
  std::string file;  // empty: no figure
  FigureFormat format = FigureFormat::Svg;
  double width_mm = kFigureWidthMm, height_mm = kFigureHeightMm;
  std::string xlabel, ylabel;  // empty: the table's header names, else "x" and "y"
  bool logy = false;           // a log y axis asked for (the Exponential has one anyway)
  int written = 0;             // figures written so far in this run
};

// The session's request, set by the program's entry point.
extern FigureRequest SessionFigure;

// Reads the options into a request. False, with the reason: a file that is
// not .svg, .pdf or .png, a size that cannot be read, an option without --figure.
bool ParseFigureOptions(const FigureOptionText& text, FigureRequest& request, std::string& why);
// The figure of the last fit as FinishFit left it.
Figure FigureOfLastFit(const FigureRequest& request);
// The figure of a fit as a value (the road's request and outcome, the
// points it was fitted to, the table's header names), reading no shared
// record: the batch fit draws it on any thread.
// excluded (when given and not empty): each point's exclusion, nonzero for one left out (drawn hollow).
Figure FigureOfOutcome(const FigureRequest& request, const Points& points, const std::string& x_name,
                       const std::string& y_name, const FitRequest& fit_request, const FitOutcome& outcome,
                       const std::vector<uint8_t>* excluded = nullptr);
// The figure of a fit of the user's formula (fit/ModelFit.h) as a value:
// its points (excluded ones hollow), the formula's curve over xmin..xmax
// and its band from the covariance, with the exact gradient.
Figure FigureOfModel(const FigureRequest& request, std::vector<FigurePoint> points, const std::string& x_name,
                     const std::string& y_name, const Formula& formula, const ModelOutcome& outcome, double xmin,
                     double xmax, double chisq, double conflevel);
// --scale-errors: the band times the errors' scale, sqrt(chisq/dof) (0: not scaled).
void ScaleBand(Figure& figure, double scale);
// The file the next figure of the request goes to: its name for the first,
// then NAME-2.EXT, NAME-3.EXT, ...
std::string NextFigureFile(const FigureRequest& request);
// What a log y axis leaves out of the figure f: "" when it draws every
// point, else how many points with y <= 0 it does not mark, and why.
std::string LogAxisNote(const Figure& f);
// The last fit's figure in the request's format, in bytes; false with the reason.
bool RenderFitFigure(const FigureRequest& request, std::string& bytes, std::string& why);
// Draws the last fit's figure and writes it to NextFigureFile; counts it.
// False, with the reason, when it cannot be drawn or written. note: what
// the figure written leaves out (LogAxisNote), after its file's name, or
// empty.
bool WriteFitFigure(FigureRequest& request, std::string& why, std::string& note);
