// The Bessel functions J_0..J_11, in long double.
//
// Up to |x| = 2 from the power series
//   J_n(x) = sum_k (-1)^k (x/2)^(2k+n) / (k! (n+k)!),
// whose terms fall from the first on (no cancellation; 40 terms are more
// than enough). Above, by Miller's downward recurrence
//   w[i-1] = (2i/x) w[i] - w[i+1],  w[m] = 1, w[m+1] = 0,
// normalised by the sum rule J_0 + 2 (J_2 + J_4 + ...) = 1. The recurrence
// gives the minimal solution to a relative error of about J_m(x) / J_n(x):
// an even start order m above |x| + 30 + 15 |x|^(1/3) leaves less than
// 1e-25 for every order up to 11 (J_m falls off like (e x / 2m)^m once m
// passes x). Both are exact enough in long double (64-bit mantissa) that
// each value rounded to a double is within 1e-16 of the function but near
// its zeros, where the absolute error stays about 1e-19.

#include "fit/Bessel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr long double kSeriesLimit = 2;
constexpr int kSeriesTerms = 40;
// The largest start order: arguments up to about 1e4 are accurate.
constexpr long double kMaxStartOrder = 12000;

void Series(long double x, int n, long double* J) {
  const long double h = x / 2, h2 = h * h;
  long double lead = 1;  // (x/2)^i / i!
  for (int i = 0; i <= n; ++i) {
    long double term = lead, sum = 0;
    for (int k = 0; k < kSeriesTerms; ++k) {
      sum += term;
      term *= -h2 / ((k + 1) * static_cast<long double>(k + 1 + i));
      if (term == 0) break;
    }
    J[i] = sum;
    lead *= h / (i + 1);
  }
}

void Recurrence(long double x, int n, long double* J) {
  const long double want = x + 30 + 15 * std::cbrt(x);
  const long double capped = std::min(want, kMaxStartOrder);
  const int m = 2 * static_cast<int>(std::ceil(capped / 2));
  long double upper = 0, current = 1, sum = 0;  // w[i + 1], w[i], 2 (w[2] + w[4] + ...) so far
  for (int i = m; i >= 1; --i) {
    if (i % 2 == 0) sum += 2 * current;
    const long double lower = 2 * i / x * current - upper;
    upper = current;
    current = lower;
    if (i - 1 <= n) J[i - 1] = lower;
  }
  sum += current;  // w[0]
  for (int i = 0; i <= n; ++i) J[i] /= sum;
}

}  // namespace

void BesselJ(double x, int n, double* out) {
  n = std::clamp(n, 0, kMaxTerms - 1);
  if (std::isnan(x)) {
    std::fill(out, out + n + 1, std::numeric_limits<double>::quiet_NaN());
    return;
  }
  if (std::isinf(x)) {
    std::fill(out, out + n + 1, 0.0);
    return;
  }
  const long double a = std::fabs(static_cast<long double>(x));
  long double J[kMaxTerms] = {};
  if (a <= kSeriesLimit)
    Series(a, n, J);
  else
    Recurrence(a, n, J);
  for (int i = 0; i <= n; ++i) out[i] = static_cast<double>(x < 0 && i % 2 == 1 ? -J[i] : J[i]);
}
