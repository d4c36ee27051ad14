// The plot box: the pixel mapping that the frame, the points, the curve
// and the point editor share, and the labels of its numbers.
//
// Columns kBoxLeft..kBoxRight span xmin..xmax, rows kBoxTop (ymax) ..
// plotheight + kBoxTop (ymin). The mapping is evaluated in extended
// precision and rounded halves to even. Nothing is clipped to the box; the
// screen clips. A value far outside the box saturates at 1e9 pixels from
// the box, so every coordinate, and the sum of two rows, stays inside an int.
//
// Every number on the plot is written by DrawNumberLabel: fixed form in a
// five-character field whose longer results are cut, not rounded, to five
// characters.

#include <cmath>
#include <string>

#include "platform/Format.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"

namespace {

constexpr long double kPixelLimit = 1e9L;

}  // namespace

int RoundPixel(long double offset_px) {
  if (!(offset_px >= -kPixelLimit)) offset_px = -kPixelLimit;  // also NaN
  if (offset_px > kPixelLimit) offset_px = kPixelLimit;
  return static_cast<int>(std::nearbyintl(offset_px));
}

int PlotColumn(long double x) {
  return RoundPixel((kBoxRight - kBoxLeft) * (x - PlotScale.xmin) /
                    (static_cast<long double>(PlotScale.xmax) - PlotScale.xmin)) +
         kBoxLeft;
}

int PlotRow(long double v) {
  return RoundPixel((PlotScale.ymax - v) * PlotScale.plotheight /
                    (static_cast<long double>(PlotScale.ymax) - PlotScale.ymin)) +
         kBoxTop;
}

// Decimals by value, not magnitude: above 100 one, above 10 two, above 1
// three, anything else (1, zero and every negative value) four.
void DrawNumberLabel(double v) {
  const int decimals = v > 100 ? 1 : v > 10 ? 2 : v > 1 ? 3 : 4;
  std::string label = FormatFixed(v, 5, decimals);
  if (label.size() > 5) label.resize(5);
  GfxText(label);
}
