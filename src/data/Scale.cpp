// The plot limits, the x tick pattern and the decimals of the tables.
//
// The limits are multiples of a step from NiceSteps counted from zero: x in
// about 20 steps, y in about 10. They are formed as the system always formed
// them, by adding (or subtracting) the step again and again from 0, each
// partial sum kept as a double. Stepping is kept while it takes at most a
// million steps; data further from zero than that get the same multiples
// computed directly, so the limits never loop without end. Every loop here
// is bounded, whatever the data (all x equal, huge ranges, values near the
// largest double), and every limit is a finite double.

#include <cmath>
#include <limits>

#include "data/Data.h"
#include "data/Scale.h"

namespace {

constexpr long double kEps = 1e-10L;
constexpr long double kMaxSteps = 1e6L;
constexpr int kAdjustSteps = 4;          // corrections after a direct computation
constexpr long long kStepCap = 1000010;  // never reached while stepping is allowed

double Plus(double v, double s) { return static_cast<double>(static_cast<long double>(v) + s); }
double Minus(double v, double s) { return static_cast<double>(static_cast<long double>(v) - s); }

// A limit beyond the largest double is the largest double itself.
double Finite(double v) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  return std::fmin(std::fmax(v, -kLargest), kLargest);
}

// The first entry of NiceSteps greater than limit; the last one when none is.
double StepAbove(long double limit) {
  for (int i = 1; i <= 19; ++i)
    if (NiceSteps[i] > limit) return NiceSteps[i];
  return NiceSteps[19];
}

// Stepping from a to b in steps of s takes at most a million steps, and so
// does reaching either of them from zero. (A range wider than 20 or 10 times
// the last step can have both ends near zero and still lie more than a
// million steps across.)
bool Steppable(long double a, long double b, double s) {
  const long double far = std::fmax(std::fabs(a), std::fabs(b));
  return std::isfinite(far) && far / s <= kMaxSteps && std::fabs(b - a) / s <= kMaxSteps;
}

// The lower limit for the smallest value lo: below a negative lo the first
// multiple of s below lo - eps; otherwise the last multiple of s at or
// below lo + eps, reached as the first multiple above it minus s.
double LowerLimit(double lo, double s) {
  const long double below = static_cast<long double>(lo) - kEps;
  const long double above = static_cast<long double>(lo) + kEps;
  if (above < 0) {
    if (Steppable(0, lo, s)) {
      double v = 0;
      long long n = 0;
      do v = Minus(v, s);
      while (v >= below && ++n < kStepCap);
      return v;
    }
    // The smallest n with -n s < lo - eps.
    double v = static_cast<double>(-(std::floor(-below / s) + 1) * s);
    for (int i = 0; i < kAdjustSteps && !(v < below); ++i) v = Minus(v, s);
    for (int i = 0; i < kAdjustSteps && Plus(v, s) < below; ++i) v = Plus(v, s);
    // Where s is below the resolution of lo the limit still lies below it.
    if (!(v < lo)) v = std::nextafter(lo, -HUGE_VAL);
    return Finite(v);
  }
  if (Steppable(0, lo, s)) {
    double v = 0;
    long long n = 0;
    while (v <= above && ++n < kStepCap) v = Plus(v, s);
    return Minus(v, s);
  }
  // The largest multiple of s at or below lo + eps.
  double v = static_cast<double>(std::floor(above / s) * s);
  for (int i = 0; i < kAdjustSteps && v > above; ++i) v = Minus(v, s);
  for (int i = 0; i < kAdjustSteps && Plus(v, s) <= above; ++i) v = Plus(v, s);
  if (v > lo) v = lo;
  return v;
}

// The upper limit: from the lower limit, s added at least once until the
// value is above bound.
double UpperLimit(double start, long double bound, double s) {
  double v = start;
  if (Steppable(start, bound, s)) {
    long long n = 0;
    do v = Plus(v, s);
    while (v <= bound && ++n < kStepCap);
  } else {
    const long double steps = std::fmax(1.0L, std::floor((bound - start) / s) + 1);
    v = static_cast<double>(start + steps * s);
    for (int i = 0; i < kAdjustSteps && v <= bound; ++i) v = Plus(v, s);
    // Where s is below the resolution of the data the limit still lies above.
    if (!(v > bound)) v = std::nextafter(static_cast<double>(bound), HUGE_VAL);
  }
  if (!(v > start)) v = std::nextafter(start, HUGE_VAL);
  return Finite(v);
}

// Data at the largest double have no limit above them: the box then ends at
// the largest double and starts one double below it.
void KeepOrdered(double& low, double high) {
  if (!(high > low)) low = std::nextafter(high, -HUGE_VAL);
}

}  // namespace

PlotLimits LimitsOf(const double* x, const double* y, size_t n) {
  PlotLimits L;
  const double lo = n >= 1 ? x[0] : 0.0;
  const double hi = n >= 1 ? x[n - 1] : 0.0;

  // Shape test: a range whose leading digits (scaled into 10..100) are a
  // multiple of 5 is used as it is.
  bool own_extremes = false;
  double r = static_cast<double>(static_cast<long double>(hi) - lo);
  if (std::isfinite(r) && r > 0) {
    while (r > 100.0000000001) r = static_cast<double>(r / 10.0L);
    while (r < 9.9999999999) r = static_cast<double>(r * 10.0L);
    own_extremes = std::fmod(std::trunc(r), 5.0) == 0;
    // A range too small for the steps (a twentieth of it not above the
    // 1e-10 the steps are measured against: x of 1e-200) is used as it is:
    // limits of 0 and a step would map every point onto one x'.
    if (static_cast<long double>(hi) - lo <= 20 * kEps) own_extremes = true;
  }
  if (own_extremes) {
    L.xmin = lo;
    L.xmax = hi;
  } else {
    // All x equal gives a zero range: the first step, one step wide.
    const double s = StepAbove((static_cast<long double>(hi) - lo) / 20 - kEps);
    L.xmin = LowerLimit(lo, s);
    L.xmax = UpperLimit(L.xmin, static_cast<long double>(hi) - kEps, s);
    KeepOrdered(L.xmin, L.xmax);
  }

  // Only the y values count; the error bars are not taken into the range.
  double highest = -100000;
  L.ydatamin = 100000;
  for (size_t i = 0; i < n; ++i) {
    if (y[i] > highest) highest = y[i];
    if (y[i] < L.ydatamin) L.ydatamin = y[i];
  }
  const double t = StepAbove((static_cast<long double>(highest) - L.ydatamin) / 10 - kEps);
  L.ymin = LowerLimit(L.ydatamin, t);
  L.ymax = UpperLimit(L.ymin, static_cast<long double>(highest) + kEps, t);
  KeepOrdered(L.ymin, L.ymax);
  return L;
}

void ComputePlotLimits() {
  const int n = DataSet.npts;
  for (int i = 1; i <= n; ++i) DataSet.ysave[i] = DataSet.y[i];
  const PlotLimits L = LimitsOf(DataSet.x + 1, DataSet.y + 1, static_cast<size_t>(n));
  PlotScale.xmin = L.xmin;
  PlotScale.xmax = L.xmax;
  PlotScale.ymin = L.ymin;
  PlotScale.ymax = L.ymax;
  PlotScale.ydatamin = L.ydatamin;
}

void ComputeXTicks() {
  double r = static_cast<double>(static_cast<long double>(PlotScale.xmax) - PlotScale.xmin);
  if (!(std::isfinite(r) && r > 0)) {
    // No usable range: the pattern of a range of 10.
    PlotScale.xticks = 5;
    PlotScale.xtickstep = 100;
    return;
  }
  while (r > 100.001) r = static_cast<double>(r / 10.0L);
  while (r < 9.9999) r = static_cast<double>(r * 10.0L);
  const int c = static_cast<int>(std::trunc(r + 0.001L));  // 10..100

  int ticks;
  if (c % 10 == 0 && c > 30) ticks = c / 10;
  else if (c % 5 == 0) ticks = 5;
  else if (c % 4 == 0) ticks = 4;
  else if (c % 4 < c % 5) ticks = 4;
  else ticks = 5;
  PlotScale.xticks = static_cast<int16_t>(ticks);
  PlotScale.xtickstep = static_cast<double>(500.0L * (c / ticks) / r);
}

void ComputeDecimals() {
  const double mx = std::fmax(std::fabs(PlotScale.xmin), std::fabs(PlotScale.xmax));
  PlotScale.xdecimals = mx > 10000 ? 0 : mx > 100 ? 1 : mx > 10 ? 2 : 3;
  const double my = std::fmax(std::fabs(PlotScale.ymin), std::fabs(PlotScale.ymax));
  PlotScale.ydecimals = my > 10000 ? 0 : my > 100 ? 1 : my > 10 ? 2 : my > 0.1 ? 3 : 4;
}
