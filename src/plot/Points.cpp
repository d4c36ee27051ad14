// Points with error bars, the fitted curve and the verdict line, drawn into
// the plot frame on the box's pixel mapping. A NaN value has no place on
// the plot: a point with a NaN coordinate is not drawn, and a curve segment
// with a NaN end is left out.

#include <cmath>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"

namespace {

constexpr int kCurveSegments = 125;

}  // namespace

// The error bar from y - err to y + err and a 3 x 3 block on its middle.
void DrawPoint(uint16_t point, int color) {
  if (point < 1 || point > DataSet.npts) return;
  const long double x = DataSet.x[point];
  const long double y = DataSet.y[point];
  const long double err = DataSet.err[point];
  if (std::isnan(x) || std::isnan(y + err) || std::isnan(y - err)) return;
  GfxColor(color);
  const int px = PlotColumn(x);
  const int top = PlotRow(y + err);
  const int bottom = PlotRow(y - err);
  GfxLine(px, top, px, bottom);
  const int mid = (top + bottom) / 2;
  for (int dx : {-1, 1}) {
    GfxPixel(px + dx, mid + 1, color);
    GfxPixel(px + dx, mid, color);
    GfxPixel(px + dx, mid - 1, color);
  }
}

void DrawAllPoints() {
  for (uint16_t point = 1; point <= DataSet.npts; ++point) {
    DrawPoint(point, DataSet.fudged[point] ? kColorLightGreen : kColorLightRed);
  }
}

// 125 segments at the fixed columns 100, 104, ..., 600; the abscissas are
// sampled by repeated addition of the step. Then the label, as
// "Powerseries, 4 terms".
void DrawFittedCurve() {
  GfxColor(kColorLightGreen);
  const double step =
      static_cast<double>((static_cast<long double>(PlotScale.xmax) - PlotScale.xmin) / kCurveSegments);
  double xs = PlotScale.xmin;
  double value = ModelValue(xs);
  int prev_col = kBoxLeft;
  int prev_row = PlotRow(value);
  bool prev_drawable = !std::isnan(value);
  for (int i = 1; i <= kCurveSegments; ++i) {
    xs = static_cast<double>(static_cast<long double>(xs) + step);
    value = ModelValue(xs);
    const int col = kBoxLeft + 4 * i;
    const int row = PlotRow(value);
    const bool drawable = !std::isnan(value);
    if (prev_drawable && drawable) GfxLine(prev_col, prev_row, col, row);
    prev_col = col;
    prev_row = row;
    prev_drawable = drawable;
  }
  GfxMoveTo(250, PlotScale.plotheight + 26);
  GfxText(FitSpeciesLabel());
  GfxText(", " + FormatInteger(FitSetup.nterms));
  GfxText(" terms");
}

void DrawChisqLine() {
  GfxMoveTo(120, PlotScale.plotheight + 38);
  GfxText("Chisq = ");
  DrawNumberLabel(FitResult.Chisq);
  GfxText(" for " + FormatInteger(FitResult.dof) + " degrees of freedom.");
}

void DrawVerdictLine() {
  if (FitSetup.logfit) {
    GfxTextAt(250, PlotScale.plotheight + 35, "Press any key to continue ");
  } else {
    DrawChisqLine();
    GfxText("   Accept fit? ");
  }
}
