#pragma once
// The Bessel functions of the first kind J_0..J_11 at one argument, to
// about 1e-16 relative (values below 1e-300 may be 0). Pure numerics.

#include "fit/Fit.h"

// J_0(x)..J_n(x) into out[0..n], n at most kMaxTerms - 1. x = 0 gives 1 and
// zeros; a negative x the values (-1)^i J_i(|x|); an infinite x zeros; NaN
// gives NaN in every entry. Beyond |x| = 1e4 the values are those of the
// recurrence from the largest start order and lose accuracy.
void BesselJ(double x, int n, double* out);
