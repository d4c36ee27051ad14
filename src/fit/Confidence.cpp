// The confidence level of a fit: the probability that a chi-square
// variable with dof degrees of freedom exceeds the observed chi-square.
//
// For chi-square below 50 and at most 40 degrees of freedom the lower tail
// is integrated by Simpson's rule with 100 intervals,
//   P(X' < X) = 1 / (2^h Gamma(h)) * integral_0^X t^(h-1) e^(-t/2) dt,  h = dof/2,
// with Stirling's formula for Gamma(h); otherwise sqrt(2X) - sqrt(2 dof - 1)
// is taken as a standard normal variable, its distribution function given by
// a polynomial. Plain answers are cut off to exactly 0 or 1. Stored values
// are doubles, each expression evaluated in long double.

#include <cmath>

#include "fit/Fit.h"
#include "fit/Scan.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

// The upper tail by Simpson's rule over 0..X; the term at t = 0 is left out.
double IntegratedLevel(double X, double h) {
  const double P2 = Ld(std::exp(h * std::log(2.0L)));
  const long double hl = h;
  const double G = Ld(2.507L * std::exp((hl - 0.5L) * std::log(hl)) * (1 + 0.0833L / hl) / std::exp(hl));
  const double dt = Ld(static_cast<long double>(X) / 100);
  double t = 0, S = 0, f = 0;
  for (int i = 1; i <= 100; ++i) {
    t = Ld(static_cast<long double>(t) + dt);
    f = Ld(std::exp((hl - 1) * std::log(static_cast<long double>(t))) / std::exp(static_cast<long double>(t) / 2));
    S = Ld(S + 2.0L * dt * f);
    if (i % 2 == 1) S = Ld(S + 2.0L * dt * f);
  }
  // Stirling's Gamma(h) is a little low for small h, so a far tail can come
  // out below 0 by some 1e-4; the level is a probability, 0 there.
  const double level = Ld(1 - (S - static_cast<long double>(dt) * f) / (3.0L * P2 * G));
  return level < 0 ? 0 : level;
}

// The upper tail from the normal approximation to sqrt(2X).
double NormalLevel(double X, double h) {
  const double z = Ld(std::sqrt(2.0L * X) - std::sqrt(4.0L * h - 1));
  if (z > 3.5) return 0;
  if (z < -3.5) return 1;
  const long double a = std::fabs(static_cast<long double>(z));
  const double p =
      Ld((5000.16L +
          a * (3978.21L + a * (73.0309L - a * (824.04L - a * (135.194L + a * (75.357L - a * (28.247L - 2.73L * a))))))) /
         10000);
  return z < 0 ? p : Ld(1.0L - p);
}

}  // namespace

double ConfidenceLevel(double chisq, int dof) {
  // A chi-square that is negative or not a number tells nothing.
  if (!(chisq >= 0) || !std::isfinite(chisq)) return 0;
  // No degrees of freedom: only an exact fit is certain.
  if (dof <= 0) return chisq == 0 ? 1 : 0;

  const double X = chisq;
  const long double n = dof;
  if (X / n > 12) return 0;
  if (n / (X + 0.0001L) > 12) return 1;
  const double h = Ld(n / 2);
  if (X < 50 && h <= 20) return IntegratedLevel(X, h);
  return NormalLevel(X, h);
}

// The level the screens, the record and the batch outputs show: the value
// computed above wherever it is within 5e-4 of the exact upper tail (every
// ordinary fit: four shown decimals agree but for the last one's rounding),
// else the exact tail. The approximation is far off at few degrees of
// freedom (1 at 1.724 gives 0.2556 for 0.1892; below dof/12 it gives 1) and
// in the normal approximation's far tails.
double ShownConfidenceLevel(double chisq, int dof) {
  const double described = ConfidenceLevel(chisq, dof);
  const double exact = ChisqUpperTail(chisq, dof);
  if (std::isnan(exact)) return described;  // no degrees of freedom, or no chi-square
  return std::fabs(described - exact) > kShownLevelTolerance ? exact : described;
}
