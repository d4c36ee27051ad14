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
#include <vector>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/GaussianErrors.h"

namespace {

double Ld(long double v) { return static_cast<double>(v); }
long double Round(long double v) { return static_cast<double>(v); }

// One point into the log form and back: ln y, the relative error err/y and
// its square; and the error the linear form restores from the relative one.
double LogOf(double y) { return Ld(std::log(static_cast<long double>(y))); }
double RelativeError(double err, double y) { return y > 0 ? Ld(static_cast<long double>(err) / y) : err; }
double LogVariance(double relerr, double y) {
  return y > 0 ? Ld(static_cast<long double>(relerr) * relerr) : std::numeric_limits<double>::quiet_NaN();
}
double BackError(double relerr, double y) { return y > 0 ? Ld(static_cast<long double>(relerr) * y) : relerr; }
double SquareOfError(double err) { return Ld(static_cast<long double>(err) * err); }

}  // namespace

Points ToLogPoints(const Points& p, FitWorkspaceRecord& ws) {
  const size_t n = p.count();
  ws.log_y.resize(n);
  ws.log_err.resize(n);
  ws.log_variance.resize(n);
  ws.back_err.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const double y = p.y[k];
    ws.log_y[k] = LogOf(y);
    ws.log_err[k] = RelativeError(p.err[k], y);
    ws.log_variance[k] = LogVariance(ws.log_err[k], y);
    ws.back_err[k] = BackError(ws.log_err[k], y);
  }
  return Points{p.x, ws.log_y, ws.log_err, ws.log_variance};
}

std::span<const double> ToYUnitVariances(FitWorkspaceRecord& ws) {
  for (size_t k = 0; k < ws.back_err.size(); ++k) ws.log_variance[k] = SquareOfError(ws.back_err[k]);
  return ws.log_variance;
}

void ExponentialFromPolynomial(const long double* c, const long double* dc, double* p, double* dp) {
  p[0] = Ld(std::exp(c[0]));
  p[1] = Ld(1 / c[1]);
  dp[0] = Ld(p[0] * dc[0]);
  dp[1] = Ld(static_cast<long double>(p[1]) * p[1] * dc[1]);
}

void GaussianFromPolynomial(const long double* c, const long double cov[3][3], long double x0,
                            bool round_intermediates, double* p, double* dp) {
  auto r = [&](long double v) { return round_intermediates ? Round(v) : v; };
  const GaussianParameterErrors e = GaussianErrors(c, cov);
  const long double L = r(c[0] - c[1] * c[1] / (4 * c[2]));  // ln of the peak height
  const long double m = r(-c[1] / (2 * c[2]));               // the peak's position in x'
  const long double w = r(-c[2]);
  p[0] = Ld(std::exp(L));
  p[1] = Ld(x0 + m);
  p[2] = Ld(1 / std::sqrt(2 * w));
  dp[0] = Ld(p[0] * r(e.ln_height));
  dp[1] = Ld(e.center);
  dp[2] = Ld(e.width);
}

// ---- the session's operations on the shared records ----

namespace {

// With points left out of the fit, the log plot's limits are those of the
// points in use (an empty channel left out has no logarithm), and the
// linear limits the log form found are given back as they would be
// without them.
struct LinearLimits {
  bool kept = false;
  double ymax = 0, ydatamin = 0;
};
LinearLimits g_linear;

}  // namespace

void ToLogForm() {
  const int npts = DataSet.npts < kMaxPoints ? DataSet.npts : kMaxPoints;
  std::vector<double> used_x, used_y;
  g_linear = LinearLimits{};
  for (int k = 1; k <= npts; ++k) {
    const double y = DataSet.y[k];
    if (DataSet.excluded[k] == 0) used_x.push_back(DataSet.x[k]), used_y.push_back(y);
    DataSet.ysave[k] = y;
    DataSet.err[k] = RelativeError(DataSet.err[k], y);
    DataSet.variance[k] = LogVariance(DataSet.err[k], y);
    DataSet.y[k] = LogOf(y);
  }
  if (used_y.size() == static_cast<size_t>(npts) || used_y.empty()) {
    PlotScale.ymax = LogOf(PlotScale.ymax);
    PlotScale.ymin = LogOf(PlotScale.ydatamin);
    return;
  }
  g_linear = LinearLimits{true, PlotScale.ymax, PlotScale.ydatamin};
  const PlotLimits used = LimitsOf(used_x.data(), used_y.data(), used_y.size());
  PlotScale.ymax = LogOf(used.ymax);
  PlotScale.ymin = LogOf(used.ydatamin);
}

void FromLogForm() {
  const int npts = DataSet.npts < kMaxPoints ? DataSet.npts : kMaxPoints;
  for (int k = 1; k <= npts; ++k) {
    const double y = DataSet.ysave[k];
    DataSet.y[k] = y;
    DataSet.err[k] = BackError(DataSet.err[k], y);
    DataSet.variance[k] = SquareOfError(DataSet.err[k]);
  }
  if (g_linear.kept) {
    PlotScale.ymax = LogOf(g_linear.ymax);
    PlotScale.ymin = LogOf(g_linear.ydatamin);
  }
  g_linear = LinearLimits{};
  PlotScale.ymax = Ld(std::exp(static_cast<long double>(PlotScale.ymax)));
  PlotScale.ymin = Ld(std::exp(static_cast<long double>(PlotScale.ymin)));
}

void ExponentialParameters() {
  double* a = FitResult.a;
  double* da = FitResult.da;
  const long double c[2] = {a[0], a[1]}, dc[2] = {da[0], da[1]};
  FitResult.lna[0] = a[0];
  FitResult.lna[1] = a[1];
  ExponentialFromPolynomial(c, dc, a, da);
}

void GaussianParameters() {
  double* a = FitResult.a;
  double* da = FitResult.da;
  const long double c[3] = {a[0], a[1], a[2]};
  long double cov[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) cov[i][j] = FitResult.InverseMatrix[i][j];
  for (int i = 0; i < 3; ++i) FitResult.lna[i] = a[i];
  GaussianFromPolynomial(c, cov, PlotScale.xmin, true, a, da);
}
