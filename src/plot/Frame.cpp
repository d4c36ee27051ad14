#include "plot/Plot.h"
// STUB: the plot frame.
void DrawPlotFrame() {}
void DrawLogScale() {}
void DrawNumberLabel(double) {}
