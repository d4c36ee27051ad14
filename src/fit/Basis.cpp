#include "fit/Fit.h"
// STUB: basis functions.
double BasisValue(double, uint16_t) { return 0; }
void FillChebyshev(double, uint16_t) {}
void FillLegendre(double, uint16_t) {}
void FillBessel(double, uint16_t) {}
