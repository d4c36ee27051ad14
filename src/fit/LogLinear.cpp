// The two log-linear families. The Exponential y = a0 exp(x'/a1) and the
// Gaussian y = a0 exp(-(x - a1)^2 / (2 a2^2)) are fitted as polynomials of
// degree 1 and 2 in ln y, with the relative error err/y as the error of
// ln y; the polynomial's coefficients and errors are then turned into the
// family's parameters and their errors by first-order propagation.
//
// A point without a logarithm (y of 0 or below, possible only after a point
// was edited on the plot) keeps its error as it is and gets a variance that
// is not a number, so the solve refuses the fit; the linear form restores
// such a point exactly.

#include <cmath>
#include <limits>

#include "data/Data.h"
#include "fit/Fit.h"
#include "data/Scale.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }

}  // namespace

void ToLogForm() {
  const int npts = DataSet.npts < kMaxPoints ? DataSet.npts : kMaxPoints;
  for (int k = 1; k <= npts; ++k) {
    const double y = DataSet.y[k];
    DataSet.ysave[k] = y;
    if (y > 0) {
      DataSet.err[k] = Ld(static_cast<long double>(DataSet.err[k]) / y);
      DataSet.variance[k] = Ld(static_cast<long double>(DataSet.err[k]) * DataSet.err[k]);
    } else {
      DataSet.variance[k] = std::numeric_limits<double>::quiet_NaN();
    }
    DataSet.y[k] = Ld(std::log(static_cast<long double>(y)));
  }
  PlotScale.ymax = Ld(std::log(static_cast<long double>(PlotScale.ymax)));
  PlotScale.ymin = Ld(std::log(static_cast<long double>(PlotScale.ydatamin)));
}

void FromLogForm() {
  const int npts = DataSet.npts < kMaxPoints ? DataSet.npts : kMaxPoints;
  for (int k = 1; k <= npts; ++k) {
    const double y = DataSet.ysave[k];
    DataSet.y[k] = y;
    if (y > 0) DataSet.err[k] = Ld(static_cast<long double>(DataSet.err[k]) * y);
    DataSet.variance[k] = Ld(static_cast<long double>(DataSet.err[k]) * DataSet.err[k]);
  }
  PlotScale.ymax = Ld(std::exp(static_cast<long double>(PlotScale.ymax)));
  PlotScale.ymin = Ld(std::exp(static_cast<long double>(PlotScale.ymin)));
}

void ExponentialParameters() {
  double* a = FitResult.a;
  double* da = FitResult.da;
  const long double c0 = a[0], c1 = a[1], dc0 = da[0], dc1 = da[1];
  FitResult.lna[0] = a[0];
  FitResult.lna[1] = a[1];
  a[0] = Ld(std::exp(c0));
  a[1] = Ld(1 / c1);
  da[0] = Ld(a[0] * dc0);
  da[1] = Ld(static_cast<long double>(a[1]) * a[1] * dc1);
}

void GaussianParameters() {
  double* a = FitResult.a;
  double* da = FitResult.da;
  const long double c0 = a[0], c1 = a[1], c2 = a[2];
  const long double dc0 = da[0], dc1 = da[1], dc2 = da[2];

  const double L = Ld(c0 - c1 * c1 / (4 * c2));  // ln of the peak height
  const double m = Ld(-c1 / (2 * c2));          // the peak's position in x'
  const double w = Ld(-c2);
  const long double ml = m, wl = w;
  const long double m2 = ml * ml;  // m squared before it is scaled by dc2
  const double sigmaL = Ld(std::sqrt((dc2 * m2) * (dc2 * m2) + (dc1 * ml) * (dc1 * ml) + dc0 * dc0));
  const long double t1 = dc2 * c1 / (2 * c2 * c2), t2 = dc1 / (2 * c2);
  da[1] = Ld(std::sqrt(t1 * t1 + t2 * t2));
  da[2] = Ld(dc2 / (4 * std::sqrt(wl * wl * wl)));

  for (int i = 0; i < 3; ++i) FitResult.lna[i] = a[i];

  a[0] = Ld(std::exp(static_cast<long double>(L)));
  da[0] = Ld(static_cast<long double>(a[0]) * sigmaL);
  a[1] = Ld(static_cast<long double>(PlotScale.xmin) + m);
  a[2] = Ld(1 / std::sqrt(2 * wl));
}
