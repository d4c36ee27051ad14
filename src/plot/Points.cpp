// Points with error bars, the fitted curve and the verdict line, drawn into
// the plot frame on the box's pixel mapping. A NaN value has no place on
// the plot: a point with a NaN coordinate is not drawn, and a curve segment
// with a NaN end is left out.
//
// On the logarithmic scale the bars and the curve are cut at the box's top
// and bottom rows: ln y - err/y of a point near zero, and the curve of a
// decay, would else run down over the x labels to the screen's edge. The
// linear scale draws them whole, as it always has (the screen clips).

#include <cmath>
#include <string>
#include <utility>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"

namespace {

constexpr int kCurveSegments = 125;

int BoxBottom() { return PlotScale.plotheight + kBoxTop; }

// The line from (c0, r0) to (c1, r1) cut to the rows of the box: the
// columns where it crosses the top or bottom row are rounded halves to
// even. Nothing is drawn for a line wholly above or below the box.
void BoxClippedLine(int c0, int r0, int c1, int r1) {
  if (r0 > r1) {
    std::swap(c0, c1);
    std::swap(r0, r1);
  }
  const int top = kBoxTop, bottom = BoxBottom();
  if (r1 < top || r0 > bottom) return;
  const auto at_row = [&](int row) {
    return static_cast<int>(std::nearbyintl(c0 + static_cast<long double>(c1 - c0) * (row - r0) / (r1 - r0)));
  };
  if (r0 < top) {
    c0 = at_row(top);
    r0 = top;
  }
  if (r1 > bottom) {
    c1 = at_row(bottom);
    r1 = bottom;
  }
  GfxLine(c0, r0, c1, r1);
}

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
  const int mid = (top + bottom) / 2;
  if (FitSetup.logfit) {
    // Cut to the box: the bar's part inside it, the block's rows inside it.
    BoxClippedLine(px, top, px, bottom);
    for (int dx : {-1, 1})
      for (int row = mid - 1; row <= mid + 1; ++row)
        if (row >= kBoxTop && row <= BoxBottom()) GfxPixel(px + dx, row, color);
    return;
  }
  GfxLine(px, top, px, bottom);
  for (int dx : {-1, 1}) {
    GfxPixel(px + dx, mid + 1, color);
    GfxPixel(px + dx, mid, color);
    GfxPixel(px + dx, mid - 1, color);
  }
}

void DrawAllPoints() {
  for (uint16_t point = 1; point <= DataSet.npts; ++point) {
    // a point left out of the fit in dark grey
    DrawPoint(point, DataSet.excluded[point] ? kColorDarkGray : DataSet.fudged[point] ? kColorLightGreen : kColorLightRed);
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
    if (prev_drawable && drawable) {
      if (FitSetup.logfit)
        BoxClippedLine(prev_col, prev_row, col, row);
      else
        GfxLine(prev_col, prev_row, col, row);
    }
    prev_col = col;
    prev_row = row;
    prev_drawable = drawable;
  }
  GfxMoveTo(250, PlotScale.plotheight + 26);
  if (UserModel.shown) {  // the user's own model: its parameters, not terms
    GfxText("Model, " + FormatInteger(UserModel.outcome.nfree) + " parameters");
    return;
  }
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
