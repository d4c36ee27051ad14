#pragma once
// The plot: the box and its pixel mapping, the frame, points with error
// bars, the fitted curve and the verdict line. It draws; it never reads a key.

#include <cstdint>

#include "data/Scale.h"

// The plot box, pixels: columns kBoxLeft..kBoxRight, rows kBoxTop..plotheight + kBoxTop.
inline constexpr int kBoxLeft = 100, kBoxRight = 600, kBoxTop = 10;

// A pixel offset rounded halves to even, saturated at 1e9 pixels (NaN at
// the low end), so that no coordinate formed from it overflows an int.
int RoundPixel(long double offset_px);
// Pixel column of an abscissa and row of an ordinate inside the box,
// evaluated in extended precision.
int PlotColumn(long double x);
int PlotRow(long double v);
// A number on the plot at the current position: five characters, cut.
void DrawNumberLabel(double v);

void DrawPlotFrame();
void DrawLogScale();

void DrawPoint(uint16_t point, int color);
void DrawAllPoints();
void DrawFittedCurve();
// The verdict line's chi-square and degrees of freedom, without the
// question: "Chisq = 1.500 for 1 degrees of freedom."
void DrawChisqLine();
// The chi-square line and "Accept fit?" under the plot, or for a log-linear
// fit "Press any key to continue".
void DrawVerdictLine();
