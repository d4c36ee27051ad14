// First-order propagation of the ln y parabola's covariance to the
// Gaussian's height, centre and width (see GaussianErrors.h).

#include "fit/GaussianErrors.h"

#include <cmath>
#include <limits>

namespace {

// sqrt(g^T C g), or NaN when the quadratic form is below 0 or not a number.
long double Propagated(const long double g[3], const long double cov[3][3]) {
  long double v = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v += g[i] * cov[i][j] * g[j];
  return v >= 0 ? std::sqrt(v) : std::numeric_limits<long double>::quiet_NaN();
}

}  // namespace

GaussianParameterErrors GaussianErrors(const long double c[3], const long double cov[3][3]) {
  const long double c1 = c[1], c2 = c[2];
  const long double m = -c1 / (2 * c2);
  const long double g_height[3] = {1, m, m * m};
  const long double g_center[3] = {0, -1 / (2 * c2), c1 / (2 * c2 * c2)};
  const long double g_width[3] = {0, 0, 1 / ((-2 * c2) * std::sqrt(-2 * c2))};
  GaussianParameterErrors e;
  e.ln_height = Propagated(g_height, cov);
  e.center = Propagated(g_center, cov);
  e.width = Propagated(g_width, cov);
  return e;
}
