#pragma once
// Whether the Exponential's or the Gaussian's parameters and their errors,
// as the results will show them, are finite numbers. Pure numerics.

#include <string>

#include "fit/Fit.h"

// c: the ln y coefficients as solved; cov: their covariance. Empty when
// every parameter and error is a finite double (or the family is not
// log-linear), else the reason the fit is refused.
std::string LogLinearParameterRefusal(Species species, const double c[kMaxTerms],
                                      const double cov[kMaxTerms][kMaxTerms]);
