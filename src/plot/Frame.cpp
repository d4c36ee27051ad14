// The plot frame: the box with its x ticks and labels, the y axis in four
// linear intervals or on a logarithmic scale, and the data file name above
// the box. Points, curve, verdict and the point editor draw into the frame
// this leaves, with the drawing colour 12 and text justified left/top so
// that consecutive pieces of text follow one another.

#include <cmath>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"

namespace {

constexpr int kTickLength = 10;
constexpr int kLabelColumn = 70;

// The left and right y ticks at row py.
void DrawYTicks(int py) {
  GfxLine(kBoxLeft, py, kBoxLeft + kTickLength, py);
  GfxLine(kBoxRight - kTickLength, py, kBoxRight, py);
}

void DrawXScale() {
  const int plotheight = PlotScale.plotheight;
  for (int j = 0; j <= PlotScale.xticks; ++j) {
    const int px = RoundPixel(static_cast<long double>(j) * PlotScale.xtickstep) + kBoxLeft;
    GfxLine(px, plotheight, px, plotheight + kTickLength);
    GfxLine(px, kBoxTop, px, kBoxTop + kTickLength);
    const long double value =
        PlotScale.xmin + (static_cast<long double>(PlotScale.xmax) - PlotScale.xmin) * j * PlotScale.xtickstep / 500;
    GfxMoveTo(px, plotheight + 18);
    DrawNumberLabel(static_cast<double>(value));
  }
}

void DrawLinearScale() {
  // A box whose lower limit is small against its upper one starts at 0;
  // the change holds for the points, the curve and later frames.
  if (PlotScale.ymax / (PlotScale.ymin + 0.001L) > 2.6L) PlotScale.ymin = 0;
  const int32_t plotheight = PlotScale.plotheight;
  for (int i = 0; i <= 4; ++i) {
    const int py = (4 - i) * plotheight / 4 + kBoxTop;
    DrawYTicks(py);
    const long double value =
        PlotScale.ymin + (static_cast<long double>(PlotScale.ymax) - PlotScale.ymin) * i / 4;
    GfxMoveTo(kLabelColumn, py);
    DrawNumberLabel(static_cast<double>(value));
  }
}

}  // namespace

void DrawPlotFrame() {
  ComputeXTicks();
  ComputeDecimals();
  GfxGraphMode();
  GfxBackground(kColorBlue);
  GfxColor(kColorLightGray);
  GfxJustify(kJustCenter, 1);
  GfxRect(kBoxLeft, kBoxTop, kBoxRight, PlotScale.plotheight + kBoxTop);
  DrawXScale();
  if (FitSetup.logfit) {
    DrawLogScale();
  } else {
    DrawLinearScale();
  }
  GfxMoveTo(350, 5);
  GfxColor(kColorLightRed);
  GfxText(DataFile.DataFileName);
  GfxJustify(kJustLeft, kJustTop);
}

// The y scale of a log-linear fit: ymin and ymax hold natural logarithms.
// The 1-2-5 steps strictly inside the range get ticks and their own values
// as labels; the two ends get labels only.
void DrawLogScale() {
  for (int step = 1; step <= 19; ++step) {
    const double L = static_cast<double>(std::log(static_cast<long double>(NiceSteps[step])));
    if (PlotScale.ymin < L && L < PlotScale.ymax) {
      const int py = PlotRow(L);
      DrawYTicks(py);
      GfxMoveTo(kLabelColumn, py);
      DrawNumberLabel(NiceSteps[step]);
    }
  }
  GfxMoveTo(kLabelColumn, kBoxTop);
  DrawNumberLabel(static_cast<double>(std::exp(static_cast<long double>(PlotScale.ymax))));
  GfxMoveTo(kLabelColumn, PlotScale.plotheight + kBoxTop);
  DrawNumberLabel(static_cast<double>(std::exp(static_cast<long double>(PlotScale.ymin))));
  GfxVertical(true);
  GfxMoveTo(25, PlotScale.plotheight / 2);
  // "LOGARITMIC" is the system's own spelling of the scale's label; kept.
  GfxText("L O G A R I T M I C   S C A L E");
  GfxVertical(false);
}
