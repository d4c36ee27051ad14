#include "fit/Fit.h"
// STUB: model values and chi-square.
double ModelValue(double) { return 0; }
void ComputeChisq() {}
