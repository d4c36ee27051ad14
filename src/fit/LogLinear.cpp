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
#include "fit/GaussianErrors.h"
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
  const long double c[3] = {a[0], a[1], a[2]};
  long double cov[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) cov[i][j] = FitResult.InverseMatrix[i][j];
  const GaussianParameterErrors e = GaussianErrors(c, cov);

  const double L = Ld(c[0] - c[1] * c[1] / (4 * c[2]));  // ln of the peak height
  const double m = Ld(-c[1] / (2 * c[2]));              // the peak's position in x'
  const long double wl = Ld(-c[2]);
  da[1] = Ld(e.center);
  da[2] = Ld(e.width);

  for (int i = 0; i < 3; ++i) FitResult.lna[i] = a[i];

  a[0] = Ld(std::exp(static_cast<long double>(L)));
  da[0] = Ld(static_cast<long double>(a[0]) * Ld(e.ln_height));
  a[1] = Ld(static_cast<long double>(PlotScale.xmin) + m);
  a[2] = Ld(1 / std::sqrt(2 * wl));
}
