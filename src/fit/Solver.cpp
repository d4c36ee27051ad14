#include "fit/Fit.h"
// STUB: the least-squares solver.
void PrecalculateBasis() {}
void SolveFit() {}
void InvertNormalMatrix() {}
