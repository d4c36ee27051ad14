#include "plot/Plot.h"
// STUB: points, curve and verdict.
int PlotColumn(double) { return 100; }
int PlotRow(double) { return 10; }
void DrawPoint(uint16_t, int) {}
void DrawAllPoints() {}
void DrawFittedCurve() {}
void ShowVerdict() {}
