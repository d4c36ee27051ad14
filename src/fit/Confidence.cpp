#include "fit/Fit.h"
// STUB: the confidence level.
double ConfidenceLevel(double, int16_t) { return 0; }
