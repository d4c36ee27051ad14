// The Gaussian's errors from the whole covariance of the ln y parabola:
// against the gradients found by central differences, and the same errors
// wherever the x origin lies.

#include <gtest/gtest.h>

#include <cmath>

#include "fit/GaussianErrors.h"

namespace {

using Mat3 = long double[3][3];

// The three parameters as functions of the c's: ln a0, the centre m, the width a2.
void Parameters(const long double c[3], long double p[3]) {
  p[0] = c[0] - c[1] * c[1] / (4 * c[2]);
  p[1] = -c[1] / (2 * c[2]);
  p[2] = 1 / std::sqrt(-2 * c[2]);
}

// sqrt(g^T C g) of each parameter with g from central differences.
void ByDifferences(const long double c[3], const Mat3& cov, long double err[3]) {
  long double g[3][3];  // g[parameter][coefficient]
  for (int j = 0; j < 3; ++j) {
    const long double h = 1e-6L * std::fabs(c[j]);
    long double up[3] = {c[0], c[1], c[2]}, down[3] = {c[0], c[1], c[2]}, pu[3], pd[3];
    up[j] += h;
    down[j] -= h;
    Parameters(up, pu);
    Parameters(down, pd);
    for (int p = 0; p < 3; ++p) g[p][j] = (pu[p] - pd[p]) / (2 * h);
  }
  for (int p = 0; p < 3; ++p) {
    long double v = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v += g[p][i] * cov[i][j] * g[p][j];
    err[p] = std::sqrt(v);
  }
}

// The c's and their covariance when x' is shifted by s (x' = x'' + s):
// c0'' = c0 + c1 s + c2 s^2, c1'' = c1 + 2 c2 s, c2'' = c2; cov'' = J cov J^T.
void Shifted(const long double c[3], const Mat3& cov, long double s, long double cs[3], Mat3& covs) {
  const long double J[3][3] = {{1, s, s * s}, {0, 1, 2 * s}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    cs[i] = 0;
    for (int k = 0; k < 3; ++k) cs[i] += J[i][k] * c[k];
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      covs[i][j] = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) covs[i][j] += J[i][k] * cov[k][l] * J[j][l];
    }
}

struct Case {
  long double c[3];
  Mat3 cov;
};
const Case kCases[] = {
    // the log-linear fit of examples/PEAK.DAT (x' = x - 455)
    {{3.0282309186209453L, 0.1549757196869469L, -0.0015451156213702262L},
     {{0.002072420329970265L, -8.049857446387656e-05L, 7.149605019885551e-07L},
      {-8.049857446387621e-05L, 3.4427710534662974e-06L, -3.2619539189262616e-08L},
      {7.149605019885519e-07L, -3.261953918926261e-08L, 3.2597132609661425e-10L}}},
    // uncorrelated
    {{2.302585092994046L, 0.4L, -0.02L}, {{0.01L, 0, 0}, {0, 1e-4L, 0}, {0, 0, 1e-6L}}},
    // a narrow peak with weak correlations
    {{1.5L, -3.0L, -4.0L}, {{1e-3L, 2e-5L, -1e-5L}, {2e-5L, 4e-4L, 3e-6L}, {-1e-5L, 3e-6L, 9e-4L}}},
};

TEST(GaussianErrors, AreTheGradientsThroughTheWholeCovariance) {
  for (const Case& k : kCases) {
    const GaussianParameterErrors e = GaussianErrors(k.c, k.cov);
    long double d[3];
    ByDifferences(k.c, k.cov, d);
    EXPECT_NEAR(e.ln_height, d[0], 1e-7L * d[0]) << k.c[2];
    EXPECT_NEAR(e.center, d[1], 1e-7L * d[1]) << k.c[2];
    EXPECT_NEAR(e.width, d[2], 1e-7L * d[2]) << k.c[2];
  }
  // examples/PEAK.DAT: a0 = 1006.53 +/- 9.37, a1 +/- 0.137, a2 +/- 0.105
  // (one error at a time gave 113.8, 0.839 and 0.0743)
  const GaussianParameterErrors peak = GaussianErrors(kCases[0].c, kCases[0].cov);
  EXPECT_NEAR(1006.5286484742358 * static_cast<double>(peak.ln_height), 9.37, 0.005);
  EXPECT_NEAR(static_cast<double>(peak.center), 0.137, 0.0005);
  EXPECT_NEAR(static_cast<double>(peak.width), 0.105, 0.0005);
}

TEST(GaussianErrors, DoNotDependOnWhereTheXOriginLies) {
  for (const Case& k : kCases)
    for (long double s : {-1000.0L, -3.0L, 0.5L, 77.0L, 455.0L}) {
      long double cs[3];
      Mat3 covs;
      Shifted(k.c, k.cov, s, cs, covs);
      const GaussianParameterErrors e = GaussianErrors(k.c, k.cov), es = GaussianErrors(cs, covs);
      // (to 1e-6: a shift of 1000 cancels six digits in g^T C g, g = (1, m, m^2))
      EXPECT_NEAR(es.ln_height, e.ln_height, 1e-6L * e.ln_height) << "shift " << static_cast<double>(s);
      EXPECT_NEAR(es.center, e.center, 1e-6L * e.center) << "shift " << static_cast<double>(s);
      EXPECT_NEAR(es.width, e.width, 1e-12L * e.width) << "shift " << static_cast<double>(s);
    }
}

TEST(GaussianErrors, ACovarianceThatIsNotPositiveGivesNaN) {
  const long double c[3] = {1, 0, -1};
  const Mat3 cov = {{-1e-4L, 0, 0}, {0, -1e-4L, 0}, {0, 0, -1e-4L}};
  const GaussianParameterErrors e = GaussianErrors(c, cov);
  EXPECT_TRUE(std::isnan(e.ln_height));
  EXPECT_TRUE(std::isnan(e.center));
  EXPECT_TRUE(std::isnan(e.width));
}

}  // namespace
