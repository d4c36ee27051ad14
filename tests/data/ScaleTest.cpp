#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/Data.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

// A data set from x and y values (err 1), sorted by x as the loaders leave it.
void SetData(const std::vector<double>& xs, const std::vector<double>& ys) {
  ResetAll();
  DataSet.npts = static_cast<uint16_t>(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    DataSet.x[i + 1] = xs[i];
    DataSet.y[i + 1] = ys[i];
    DataSet.err[i + 1] = 1;
    DataSet.variance[i + 1] = 1;
  }
}

// Limits formed by repeated addition are right to within their rounding.
constexpr double kStepped = 1e-12;

TEST(ComputePlotLimits, WorkedExamplesInX) {
  struct Case {
    double lo, hi, xmin, xmax;
    const char* why;
  } cases[] = {
      {0.3, 7.9, 0, 8, "r = 76, s = 0.5"},
      {1, 36, 1, 36, "r = 35, a multiple of 5: the data's own extremes"},
      {-0.5, 1.3, -0.6, 1.3, "s = 0.1; a negative lo on a multiple goes one step lower"},
      {0.5, 7.9, 0.5, 8, "a non-negative lo on a multiple is itself the limit"},
      {0.3, 8, 0, 8, "r = 77; a largest x on a multiple is itself the limit"},
      {-0.55, 1.3, -0.6, 1.3, "r = 18.5; lo between multiples"},
      {2, 2.5, 2, 2.5, "r = 50: own extremes"},
      {0, 335000, 0, 340000, "r = 33.5, beyond the table: the last step, 10000"},
      {-1e6 - 1.25, -1e6 - 0.05, -1e6 - 1.3, -1e6, "far from zero, negative: computed directly"},
      {1e6 + 0.05, 1e6 + 1.25, 1e6, 1e6 + 1.3, "far from zero, between multiples"},
      {1e6, 1e6 + 1.2, 1e6, 1e6 + 1.2, "far from zero: computed directly"},
      {9999.935, 10000.065, 9999.93, 10000.07, "999 993 steps of 0.01: still stepped"},
      {10000.035, 10000.165, 10000.03, 10000.17, "1 000 003 steps of 0.01: computed directly"},
  };
  for (const Case& c : cases) {
    SetData({c.lo, (c.lo + c.hi) / 2, c.hi}, {1, 2, 3});
    ComputePlotLimits();
    const double tol = std::fmax(kStepped, 1e-9 * std::fabs(c.lo));
    EXPECT_NEAR(PlotScale.xmin, c.xmin, tol) << c.why;
    EXPECT_NEAR(PlotScale.xmax, c.xmax, tol) << c.why;
  }
}

TEST(ComputePlotLimits, WorkedExamplesInY) {
  struct Case {
    std::vector<double> ys;
    double ymin, ymax, ydatamin;
    const char* why;
  } cases[] = {
      {{2, 11, 5}, 2, 12, 2, "t = 1; a highest y on a multiple gets one step above"},
      {{-3, 4, 0}, -4, 5, -3, "t = 1; a negative lowest on a multiple goes one step lower"},
      {{5, 5, 5}, 5, 5.01, 5, "all equal: t = 0.01, one step above"},
      {{0.12, 0.7, 0.5}, 0.1, 0.8, 0.12, "t = 0.1 (first entry above 0.058)"},
      {{200000, 300000, 250000}, 100000, 310000, 100000, "all above 100000: ydatamin stays 100000"},
      {{-300000, -200000, -250000}, -310000, -90000, -300000, "all below -100000: highest stays -100000"},
  };
  for (const Case& c : cases) {
    SetData({0, 1, 2}, c.ys);
    ComputePlotLimits();
    EXPECT_NEAR(PlotScale.ymin, c.ymin, 1e-9) << c.why;
    EXPECT_NEAR(PlotScale.ymax, c.ymax, 1e-9) << c.why;
    EXPECT_EQ(PlotScale.ydatamin, c.ydatamin) << c.why;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(DataSet.ysave[i], DataSet.y[i]) << c.why;
  }
}

TEST(ComputePlotLimits, StepsByRepeatedAdditionFromZero) {
  // The limits are partial sums of the step kept as doubles, not products:
  // with s = 0.1 the sums give 0.30000000000000004 and 1.6000000000000003
  // where 16 * 0.1 is 1.6, and -0.6 where 6 * 0.1 is 0.6000000000000001.
  SetData({0.35, 0.6, 1.52}, {1, 2, 3});
  ComputePlotLimits();
  EXPECT_EQ(PlotScale.xmin, 0.30000000000000004);
  EXPECT_EQ(PlotScale.xmax, 1.6000000000000003);
  SetData({-0.5, 0, 1.3}, {1, 2, 3});
  ComputePlotLimits();
  EXPECT_EQ(PlotScale.xmin, -0.6);
}

TEST(ComputePlotLimits, AllXEqualGivesOneStepAroundTheValue) {
  struct Case {
    std::vector<double> xs;
    double xmin, xmax;
  } cases[] = {
      {{5, 5, 5}, 5, 5.01},
      {{-2.345, -2.345}, -2.35, -2.34},
      {{7.5}, 7.5, 7.51},
      {{3e6, 3e6, 3e6}, 3e6, 3e6 + 0.01},
  };
  for (const Case& c : cases) {
    SetData(c.xs, std::vector<double>(c.xs.size(), 1.0));
    ComputePlotLimits();
    EXPECT_NEAR(PlotScale.xmin, c.xmin, 1e-9) << c.xs[0];
    EXPECT_NEAR(PlotScale.xmax, c.xmax, 1e-9) << c.xs[0];
    EXPECT_LE(PlotScale.xmin, c.xs[0]);
    EXPECT_GE(PlotScale.xmax, c.xs[0]);
  }
}

TEST(ComputePlotLimits, ExtremeDataEndsWithABoxHoldingEveryPoint) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // Data that stepping could never reach, or whose steps are lost in the
  // precision of a double: the limits still end, in order and around the data.
  struct Case {
    std::vector<double> xs, ys;
  } cases[] = {
      {{1e20, 1e20, 1e20}, {1e20, 1e20, 1e20}},
      {{-1e300, 0, 1e300}, {-1e300, 0, 1e300}},
      {{-1.7e308, 1.7e308}, {-1.7e308, 1.7e308}},
      {{1e-300, 2e-300, 3e-300}, {1e-300, 1e-300, 1e-300}},
      {{1e15, 1e15 + 1, 1e15 + 3}, {-1e15, 0, 1e15}},
      // The largest doubles: no limit may step past them into infinity.
      {{-kMax, 3, kMax}, {kMax, -kMax, 0}},
      {{kMax, kMax, kMax}, {kMax, kMax, kMax}},
      {{-kMax, -kMax, -kMax}, {-kMax, -kMax, -kMax}},
      {{1, 2, 3}, {kMax, kMax, kMax}},
  };
  for (const Case& c : cases) {
    SetData(c.xs, c.ys);
    ComputePlotLimits();
    EXPECT_TRUE(std::isfinite(PlotScale.xmin) && std::isfinite(PlotScale.xmax))
        << PlotScale.xmin << " " << PlotScale.xmax;
    EXPECT_TRUE(std::isfinite(PlotScale.ymin) && std::isfinite(PlotScale.ymax))
        << PlotScale.ymin << " " << PlotScale.ymax;
    EXPECT_LE(PlotScale.xmin, c.xs.front());
    EXPECT_GE(PlotScale.xmax, c.xs.back());
    EXPECT_LT(PlotScale.xmin, PlotScale.xmax);
    EXPECT_LT(PlotScale.ymin, PlotScale.ymax);
    for (double y : c.ys) {
      if (y < -100000 || y > 100000) continue;  // outside the scan's start values
      EXPECT_LE(PlotScale.ymin, y);
      EXPECT_GE(PlotScale.ymax, y);
    }
    ComputeXTicks();
    EXPECT_GE(PlotScale.xticks, 4);
    EXPECT_GT(PlotScale.xtickstep, 0);
  }
}

TEST(ComputePlotLimits, ARangeBeyondTheLastStepStillHoldsEveryPoint) {
  // Given ranges wider than 20 (x) or 10 (y) times the last step, 10000,
  // whose ends are near enough to zero to be reached by stepping, but whose
  // upper limit lies more than a million steps above the lower one
  struct Case {
    std::vector<double> values;
  } cases[] = {
      {{-5e9, 0, 7e9}},
      {{-9.9e9, 1e9, 9.7e9}},
      {{-2e9, 3e9, 9.6e9}},
  };
  for (const Case& c : cases) {
    SetData(c.values, c.values);
    // When the limits are computed
    ComputePlotLimits();
    // Then the box holds every point, in x and in y
    EXPECT_LE(PlotScale.xmin, c.values.front());
    EXPECT_GE(PlotScale.xmax, c.values.back()) << c.values.back();
    EXPECT_LE(PlotScale.ymin, c.values.front());
    EXPECT_GE(PlotScale.ymax, c.values.back()) << c.values.back();
    // and the limits are multiples of the last step, the upper one the first above the data
    EXPECT_EQ(std::fmod(PlotScale.xmax, 10000.0), 0.0);
    EXPECT_LE(PlotScale.xmax, c.values.back() + 10000);
    EXPECT_LE(PlotScale.ymax, c.values.back() + 20000);
  }
}

TEST(ComputePlotLimits, NoPointsStillEnds) {
  SetData({}, {});
  ComputePlotLimits();
  EXPECT_LT(PlotScale.xmin, PlotScale.xmax);
  EXPECT_EQ(PlotScale.ydatamin, 100000);
}

TEST(ComputeXTicks, TheTicksTable) {
  struct Case {
    double range;
    int xticks;
    double xtickstep;
  } cases[] = {
      {10, 5, 100},    {11, 5, 1000.0 / 11}, {12, 4, 125},  {13, 4, 1500.0 / 13},
      {30, 5, 100},    {40, 4, 125},         {76, 4, 125},  {80, 8, 62.5},
      {100, 10, 50},   {1.3, 4, 1500.0 / 13}, {7600, 4, 125}, {0.08, 8, 62.5},
      {17, 4, 500.0 * 4 / 17}, {9.99995, 5, 1000.0 / 9.99995},
      {99.9995, 10, 5000.0 / 99.9995}, {100.002, 5, 1000.0 / 10.0002},
  };
  for (const Case& c : cases) {
    ResetAll();
    PlotScale.xmin = 3;
    PlotScale.xmax = 3 + c.range;
    ComputeXTicks();
    EXPECT_EQ(PlotScale.xticks, c.xticks) << c.range;
    EXPECT_NEAR(PlotScale.xtickstep, c.xtickstep, 1e-9 * c.xtickstep) << c.range;
  }
  // c = 13: the last of the 5 ticks stands at 461.5 pixels from the left edge
  PlotScale.xmin = 0;
  PlotScale.xmax = 13;
  ComputeXTicks();
  EXPECT_NEAR(PlotScale.xticks * PlotScale.xtickstep, 461.5, 0.05);
}

TEST(ComputeXTicks, NoRangeGivesThePatternOfTen) {
  for (double xmax : {2.0, 1.0, HUGE_VAL, std::nan("")}) {
    ResetAll();
    PlotScale.xmin = 2;
    PlotScale.xmax = xmax;
    ComputeXTicks();
    EXPECT_EQ(PlotScale.xticks, 5) << xmax;
    EXPECT_EQ(PlotScale.xtickstep, 100) << xmax;
  }
}

TEST(ComputeDecimals, ThresholdsOfXAndY) {
  struct Case {
    double lo, hi;
    int xdecimals, ydecimals;
  } cases[] = {
      {0, 10, 3, 3},         {0, 10.01, 2, 2},   {0, 100, 2, 2},     {-100.5, 3, 1, 1},
      {0, 10000, 1, 1},      {-10000.5, 0, 0, 0}, {0, 0.1, 3, 4},    {-0.11, 0.05, 3, 3},
      {0.001, 0.002, 3, 4},  {-1e9, 1e9, 0, 0},
  };
  for (const Case& c : cases) {
    ResetAll();
    PlotScale.xmin = PlotScale.ymin = c.lo;
    PlotScale.xmax = PlotScale.ymax = c.hi;
    ComputeDecimals();
    EXPECT_EQ(PlotScale.xdecimals, c.xdecimals) << c.lo << " .. " << c.hi;
    EXPECT_EQ(PlotScale.ydecimals, c.ydecimals) << c.lo << " .. " << c.hi;
  }
}

}  // namespace
