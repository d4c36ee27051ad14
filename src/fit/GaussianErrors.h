#pragma once
// The Gaussian's parameters from the parabola fitted to ln y, and their
// errors by first-order propagation through the whole covariance of the
// parabola's coefficients. Pure numerics.

// ln y = c0 + c1 x' + c2 x'^2 with c2 < 0 is the Gaussian
//   y = a0 exp(-(x' - m)^2 / (2 a2^2)),
//   m = -c1 / (2 c2),  ln a0 = c0 - c1^2 / (4 c2),  a2 = (-2 c2)^(-1/2).
// Each is a function of the c's; its variance is g^T C g with g its
// gradient, (1, m, m^2) for ln a0, (0, -1/(2 c2), c1/(2 c2^2)) for m and
// (0, 0, (-2 c2)^(-3/2)) for a2. The errors no longer depend on where the
// x origin lies (the c's of a peak far from it are strongly correlated).
struct GaussianParameterErrors {
  long double ln_height = 0;  // standard error of ln a0 (a0's error is a0 times it)
  long double center = 0;     // of m (and so of the centre a1 = xmin + m)
  long double width = 0;      // of a2
};

// c: c0, c1, c2; cov: their covariance, row by row. A variance below 0 (a
// covariance that is not positive, from a badly conditioned solve) gives NaN.
GaussianParameterErrors GaussianErrors(const long double c[3], const long double cov[3][3]);
