#include "plot/Plot.h"
// STUB: plot limits and scale.
void ComputePlotLimits() {}
void ComputeXTicks() {}
void ComputeDecimals() {}
