// The Exponential y = a0 exp(x'/a1) and the Gaussian from their ln y
// coefficients, checked before the fit is shown: a parabola that is all but
// a straight line (c2 = -3e-14 from rounding) puts the peak at 1e13 and its
// height at exp(1e11), and a slope of 1e-308 a length of 1e308 whose error
// overflows; such a fit is refused rather than shown as inf. The
// parameters are formed as the finish of the fit forms them
// (FinishParameters), the Gaussian's centre as its offset from xmin.

#include "fit/ParameterCheck.h"

#include <algorithm>
#include <cmath>

#include "fit/Engine.h"
#include "fit/Families.h"

std::string LogLinearParameterRefusal(Species species, const double c[kMaxTerms],
                                      const double cov[kMaxTerms][kMaxTerms]) {
  const FamilyTraits& family = TraitsOf(species);
  if (!family.log_linear) return {};
  const int terms = family.fixed_terms;
  double a[kMaxTerms] = {}, da[kMaxTerms] = {}, relerr[kMaxTerms] = {}, lna[kMaxTerms] = {};
  std::copy(c, c + terms, a);
  FinishParameters(species, terms - 1, 0, cov, SolverClassic, nullptr, a, da, relerr, lna);
  bool finite = a[0] > 0;
  for (int i = 0; i < terms; ++i) finite = finite && std::isfinite(a[i]) && std::isfinite(da[i]);
  if (finite) return {};
  const char* reason = "a parameter or its error is not a finite number (";
  return std::string(reason) + (species == Species::Exponential
                                    ? "the height or the length overflows)"
                                    : "ln y is all but a straight line: the peak's height overflows)");
}
