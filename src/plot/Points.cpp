// Points with error bars, the fitted curve and the verdict line, drawn into
// the plot frame.
//
// Pixel mapping of the box: columns 100..600 span xmin..xmax, rows 10
// (ymax) .. plotheight + 10 (ymin). It is evaluated in extended precision
// and rounded halves to even. Nothing is clipped to the box; the screen
// clips. A value far outside the box saturates at 1e9 pixels from the
// box, so every coordinate, and the sum of two rows, stays inside an int.
// A NaN value has no place on the plot: a point with a NaN coordinate is
// not drawn, and a curve segment with a NaN end is left out.

#include <cmath>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

namespace {

constexpr int kBoxLeft = 100, kBoxTop = 10;
constexpr int kCurveSegments = 125;
constexpr long double kPixelLimit = 1e9L;

int SaturatedRound(long double offset) {
  if (!(offset >= -kPixelLimit)) offset = -kPixelLimit;  // also NaN
  if (offset > kPixelLimit) offset = kPixelLimit;
  return static_cast<int>(std::nearbyintl(offset));
}

int ColumnOf(long double x) {
  return SaturatedRound(500 * (x - PlotScale.xmin) / (static_cast<long double>(PlotScale.xmax) - PlotScale.xmin)) +
         kBoxLeft;
}

int RowOf(long double v) {
  return SaturatedRound((PlotScale.ymax - v) * PlotScale.plotheight /
                        (static_cast<long double>(PlotScale.ymax) - PlotScale.ymin)) +
         kBoxTop;
}

// The verdict key; a special key (0 and a scan code) counts as one key and
// is kept as its scan code, so that its second byte is not left for the
// next prompt to read.
uint8_t ReadVerdictKey() {
  uint8_t key = ConReadKey();
  if (key == 0 && ConKeyPressed()) key = ConReadKey();
  return key;
}

}  // namespace

int PlotColumn(double x) { return ColumnOf(x); }

int PlotRow(double v) { return RowOf(v); }

// The error bar from y - err to y + err and a 3 x 3 block on its middle.
void DrawPoint(uint16_t point, int color) {
  if (point < 1 || point > DataSet.npts) return;
  const long double x = DataSet.x[point];
  const long double y = DataSet.y[point];
  const long double err = DataSet.err[point];
  if (std::isnan(x) || std::isnan(y + err) || std::isnan(y - err)) return;
  GfxColor(color);
  const int px = ColumnOf(x);
  const int top = RowOf(y + err);
  const int bottom = RowOf(y - err);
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
    DrawPoint(point, DataSet.fudged[point] ? 10 : 12);
  }
}

// 125 segments at the fixed columns 100, 104, ..., 600; the abscissas are
// sampled by repeated addition of the step. Then the label, as
// "Powerseries, 4 terms".
void DrawFittedCurve() {
  GfxColor(10);
  const double step =
      static_cast<double>((static_cast<long double>(PlotScale.xmax) - PlotScale.xmin) / kCurveSegments);
  double xs = PlotScale.xmin;
  double value = ModelValue(xs);
  int prev_col = kBoxLeft;
  int prev_row = RowOf(value);
  bool prev_drawable = !std::isnan(value);
  for (int i = 1; i <= kCurveSegments; ++i) {
    xs = static_cast<double>(static_cast<long double>(xs) + step);
    value = ModelValue(xs);
    const int col = kBoxLeft + 4 * i;
    const int row = RowOf(value);
    const bool drawable = !std::isnan(value);
    if (prev_drawable && drawable) GfxLine(prev_col, prev_row, col, row);
    prev_col = col;
    prev_row = row;
    prev_drawable = drawable;
  }
  GfxMoveTo(250, PlotScale.plotheight + 26);
  GfxText(FitSetup.SpeciesName);
  GfxText(", " + FormatInteger(FitSetup.nterms));
  GfxText(" terms");
}

// The chi-square line and "Accept fit?" (for a log-linear fit only a key
// wait), the answer in lastkey, and back to the text screen.
void ShowVerdict() {
  fitshown = true;
  if (FitSetup.logfit) {
    GfxTextAt(250, PlotScale.plotheight + 35, "Press any key to continue ");
  } else {
    GfxMoveTo(120, PlotScale.plotheight + 38);
    GfxText("Chisq = ");
    DrawNumberLabel(FitResult.Chisq);
    std::string rest = " for " + FormatInteger(FitResult.dof) + " degrees of freedom.   Accept fit? ";
    if (rest.size() > 80) rest.resize(80);
    GfxText(rest);
    BlinkCursor();
  }
  lastkey = ReadVerdictKey();
  GfxTextMode();
  ConColor(7);
  ConClear();
}
