// The Exponential y = a0 exp(x'/a1) and the Gaussian from their ln y
// coefficients, checked before the fit is shown: a parabola that is all but
// a straight line (c2 = -3e-14 from rounding) puts the peak at 1e13 and its
// height at exp(1e11), and a slope of 1e-308 a length of 1e308 whose error
// overflows; such a fit is refused rather than shown as inf.

#include "fit/ParameterCheck.h"

#include <cmath>

#include "fit/GaussianErrors.h"

namespace {

bool Finite(long double v) { return std::isfinite(static_cast<double>(v)); }

}  // namespace

std::string LogLinearParameterRefusal(Species species, const double c[kMaxTerms],
                                      const double cov[kMaxTerms][kMaxTerms]) {
  const char* reason = "a parameter or its error is not a finite number (";
  if (species == Species::Exponential) {
    const long double a0 = std::exp(static_cast<long double>(c[0])), a1 = 1 / static_cast<long double>(c[1]);
    const double a0d = static_cast<double>(a0), a1d = static_cast<double>(a1);
    const long double da0 = a0d * std::sqrt(static_cast<long double>(cov[0][0]));
    const long double da1 = static_cast<long double>(a1d) * a1d * std::sqrt(static_cast<long double>(cov[1][1]));
    if (Finite(a0) && Finite(a1) && Finite(da0) && Finite(da1) && a0d > 0) return {};
    return std::string(reason) + "the height or the length overflows)";
  }
  if (species != Species::Gaussian) return {};
  const long double cl[3] = {c[0], c[1], c[2]};
  long double covl[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) covl[i][j] = cov[i][j];
  const GaussianParameterErrors e = GaussianErrors(cl, covl);
  const long double L = cl[0] - cl[1] * cl[1] / (4 * cl[2]);
  const double a0 = static_cast<double>(std::exp(L));
  const long double m = -cl[1] / (2 * cl[2]), a2 = 1 / std::sqrt(-2 * cl[2]);
  if (Finite(a0) && a0 > 0 && Finite(a0 * e.ln_height) && Finite(m) && Finite(a2) && Finite(e.center) &&
      Finite(e.width))
    return {};
  return std::string(reason) + "ln y is all but a straight line: the peak's height overflows)";
}
