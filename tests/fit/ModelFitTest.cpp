// The fit of the user's own model: closed forms (a straight line's weighted
// solution and covariance, the covariance of an exponential from its
// Jacobian worked by hand), exact data recovered with and without starts
// (a double exponential with a background, a logistic, a sine of free
// period), and the fit's honesty: parameters the data cannot determine,
// formulas not finite over part of the search, bounds, fixed values.

#include "fit/ModelFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Data {
  std::vector<double> x, y, err;
};

Data Make(int n, double x0, double x1, const std::function<double(double)>& f, double err = 1) {
  Data d;
  for (int k = 0; k < n; ++k) {
    const double x = x0 + (x1 - x0) * k / (n - 1);
    d.x.push_back(x);
    d.y.push_back(f(x));
    d.err.push_back(err);
  }
  return d;
}

struct Fit {
  Formula formula;
  ModelOutcome out;
  double operator[](const std::string& name) const { return out.p[FormulaParam(formula, name)]; }
  double Error(const std::string& name) const { return out.dp[FormulaParam(formula, name)]; }
};

// Settings as "name=start", "name:=fixed", "name in lo..hi".
struct Setting {
  std::string name;
  double start = NAN, lo = -INFINITY, hi = INFINITY;
  bool fixed = false;
};

Fit FitText(const std::string& text, const Data& d, const std::vector<Setting>& settings = {}) {
  Fit fit;
  fit.formula = *ParseFormula(text);
  ModelProblem pr;
  pr.formula = &fit.formula;
  pr.npts = static_cast<int>(d.x.size());
  pr.x = d.x.data(), pr.y = d.y.data(), pr.err = d.err.data();
  pr.params.resize(fit.formula.names.size());
  for (const Setting& s : settings) {
    if (FormulaParam(fit.formula, s.name) < 0) continue;  // a setting for another formula of a table
    ModelParamSetting& ps = pr.params[FormulaParam(fit.formula, s.name)];
    ps.has_start = !std::isnan(s.start);
    ps.start = s.start;
    ps.fixed = s.fixed;
    ps.lo = s.lo, ps.hi = s.hi;
  }
  fit.out = FitModel(pr);
  return fit;
}

TEST(FitModel, StraightLineIsTheWeightedClosedForm) {
  Data d;
  const double xs[] = {0, 1, 2, 3, 4, 5}, ys[] = {1.1, 2.9, 5.2, 6.8, 9.1, 11.2}, es[] = {0.1, 0.2, 0.1, 0.3, 0.2, 0.4};
  for (int k = 0; k < 6; ++k) d.x.push_back(xs[k]), d.y.push_back(ys[k]), d.err.push_back(es[k]);
  double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (int k = 0; k < 6; ++k) {
    const double w = 1 / (es[k] * es[k]);
    s += w, sx += w * xs[k], sxx += w * xs[k] * xs[k], sy += w * ys[k], sxy += w * xs[k] * ys[k];
  }
  const double delta = s * sxx - sx * sx;
  const Fit fit = FitText("a + b*x", d);
  ASSERT_EQ(fit.out.status, ModelStatus::Converged);
  EXPECT_EQ(fit.out.linear, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(fit.out.scanned, 0);  // nothing to scan: every parameter is linear
  EXPECT_NEAR(fit["a"], (sxx * sy - sx * sxy) / delta, 1e-13);
  EXPECT_NEAR(fit["b"], (s * sxy - sx * sy) / delta, 1e-13);
  EXPECT_NEAR(fit.Error("a"), std::sqrt(sxx / delta), 1e-14);
  EXPECT_NEAR(fit.Error("b"), std::sqrt(s / delta), 1e-14);
  EXPECT_NEAR(fit.out.covariance[1], -sx / delta, 1e-15);
  double chisq = 0;
  for (int k = 0; k < 6; ++k) chisq += std::pow((ys[k] - fit["a"] - fit["b"] * xs[k]) / es[k], 2);
  EXPECT_NEAR(fit.out.chisq, chisq, 1e-12);
  EXPECT_EQ(fit.out.dof, 4);
}

TEST(FitModel, ExponentialCovarianceFromTheJacobianByHand) {
  const double amp = 5, tau = 2.5;
  const Data d = Make(20, 0, 10, [&](double x) { return amp * std::exp(-x / tau); }, 0.05);
  const Fit fit = FitText("A*exp(-x/tau)", d);
  ASSERT_EQ(fit.out.status, ModelStatus::Converged);
  EXPECT_TRUE(fit.out.start_found);
  EXPECT_NEAR(fit["A"], amp, 1e-12);
  EXPECT_NEAR(fit["tau"], tau, 1e-12);
  double aa = 0, at = 0, tt = 0;  // J^T W J, J = (e, A x e / tau^2)
  for (size_t k = 0; k < d.x.size(); ++k) {
    const double e = std::exp(-d.x[k] / tau), w = 1 / (0.05 * 0.05), jt = amp * d.x[k] * e / (tau * tau);
    aa += w * e * e, at += w * e * jt, tt += w * jt * jt;
  }
  const double det = aa * tt - at * at;
  EXPECT_NEAR(fit.Error("A"), std::sqrt(tt / det), 1e-12);
  EXPECT_NEAR(fit.Error("tau"), std::sqrt(aa / det), 1e-12);
  EXPECT_NEAR(fit.out.covariance[1], -at / det, 1e-14);
}

// Exact data from a model, fitted with no start and from a start off the
// truth: the truth again, to the rounding of the data.
TEST(FitModel, ExactDataRecoveredWithAndWithoutStarts) {
  struct Case {
    const char* text;
    std::function<double(double)> f;
    double x0, x1;
    std::vector<std::pair<std::string, double>> truth, start;
  } cases[] = {
      {"a1*exp(-x/t1) + a2*exp(-x/t2) + c",
       [](double x) { return 80 * std::exp(-x / 2.2) + 30 * std::exp(-x / 24) + 4; }, 0, 100,
       {{"a1", 80}, {"t1", 2.2}, {"a2", 30}, {"t2", 24}, {"c", 4}},
       {{"t1", 1}, {"t2", 10}}},
      {"lo + (hi - lo)/(1 + exp(-(x - x0)/w))",
       [](double x) { return 0.2 + (3.5 - 0.2) / (1 + std::exp(-(x - 4.2) / 0.8)); }, 0, 10,
       {{"lo", 0.2}, {"hi", 3.5}, {"x0", 4.2}, {"w", 0.8}},
       {{"x0", 5}, {"w", 1}}},
      {"a*sin(2*pi*x/period) + b*cos(2*pi*x/period) + c",
       [](double x) { return 2 * std::sin(2 * M_PI * x / 11.1) - 0.7 * std::cos(2 * M_PI * x / 11.1) + 5; }, 0, 40,
       {{"a", 2}, {"period", 11.1}, {"b", -0.7}, {"c", 5}},
       {{"period", 10.5}}},
  };
  for (const Case& c : cases) {
    const Data d = Make(60, c.x0, c.x1, c.f, 0.1);
    for (bool with_start : {false, true}) {
      std::vector<Setting> settings;
      if (with_start)
        for (const auto& [name, v] : c.start) settings.push_back({name, v});
      const Fit fit = FitText(c.text, d, settings);
      ASSERT_EQ(fit.out.status, ModelStatus::Converged) << c.text << " start " << with_start;
      EXPECT_EQ(fit.out.start_found, !with_start);
      EXPECT_LT(fit.out.chisq, 1e-18) << c.text;
      if (with_start) {
        for (const auto& [name, v] : c.truth)
          EXPECT_NEAR(fit[name], v, 1e-9 * std::max(1.0, std::fabs(v))) << c.text << " " << name;
      } else {  // the scan may come to a twin of the truth (the terms swapped, the logistic mirrored): the same curve
        for (size_t k = 0; k < d.x.size(); ++k)
          EXPECT_NEAR(ModelFormulaValue(fit.formula, fit.out.p, d.x[k]), d.y[k], 1e-10 * std::fabs(d.y[k])) << c.text;
      }
    }
  }
}

TEST(FitModel, ParametersTheDataCannotDetermineAreSingular) {
  const Data d = Make(10, 0, 5, [](double x) { return 3 * x + 1; });
  struct Case {
    const char* text;
    const char* culprit;
  } cases[] = {
      {"a*b*x + c", "b"},   // only the product a b is determined
      {"a + b + c*x", "b"}, // two constants
      {"a*x + c + 0*d", "d"},
      {"a*exp(-x/t) + b*exp(-x/t)", "b"},  // one curve, two linear parameters: the search finds no way on
  };
  for (const Case& c : cases) {
    const Fit fit = FitText(c.text, d, {{"b", 2}, {"d", 1}, {"t", -3}});
    EXPECT_EQ(fit.out.status, ModelStatus::Singular) << c.text;
    ASSERT_GE(fit.out.culprit, 0) << c.text;
    EXPECT_EQ(fit.formula.names[fit.out.culprit], c.culprit) << c.text;
  }
  // All points at one x: an exponential's scale is not determined.
  Data same;
  for (int k = 0; k < 5; ++k) same.x.push_back(0), same.y.push_back(2 + 0.1 * k), same.err.push_back(1);
  EXPECT_EQ(FitText("a*exp(-x/t)", same, {{"t", 1}}).out.status, ModelStatus::Singular);
}

TEST(FitModel, ANaNRegionOfTheFormulaIsAvoided) {
  // sqrt(x - c) is not a number for c above the first x; the search, from
  // a start on either side of the truth and from none, keeps out of it.
  const Data d = Make(30, 1, 10, [](double x) { return 2 * std::sqrt(x - 0.5); }, 0.01);
  for (const std::vector<Setting>& s : {std::vector<Setting>{{"c", 0}}, {{"c", 0.9}}, {}}) {
    const Fit fit = FitText("a*sqrt(x - c)", d, s);
    ASSERT_EQ(fit.out.status, ModelStatus::Converged);
    EXPECT_NEAR(fit["a"], 2, 1e-10);
    EXPECT_NEAR(fit["c"], 0.5, 1e-10);
  }
  // A start where the model is not finite is said so, with the point.
  const Fit bad = FitText("a*sqrt(x - c)", d, {{"c", 5}});
  EXPECT_EQ(bad.out.status, ModelStatus::NotANumber);
  EXPECT_EQ(bad.out.bad_point, 0);
  // A model finite nowhere on the scan: no start.
  EXPECT_EQ(FitText("a*sqrt(-x - c*c - 1)", d).out.status, ModelStatus::NoStart);
}

TEST(FitModel, BoundsFixedValuesAndSettingsRefused) {
  const Data d = Make(20, 0, 10, [](double x) { return 5 * std::exp(-x / 2) + 1; }, 0.01);
  // A bound that keeps the truth out: held at it, said, and no error for it.
  const Fit held = FitText("a*exp(-x/t) + c", d, {{"t", 4, 3, 5}});
  ASSERT_EQ(held.out.status, ModelStatus::Converged);
  EXPECT_EQ(held["t"], 3);
  EXPECT_TRUE(held.out.at_bound[FormulaParam(held.formula, "t")]);
  EXPECT_EQ(held.Error("t"), 0);
  EXPECT_GT(held.Error("a"), 0);
  // A bound that does not bind changes nothing; a bounded linear parameter is searched.
  const Fit free = FitText("a*exp(-x/t) + c", d, {{"t", 4, 1, INFINITY}, {"c", 0, -10, 10}});
  ASSERT_EQ(free.out.status, ModelStatus::Converged);
  EXPECT_NEAR(free["t"], 2, 1e-10);
  EXPECT_NEAR(free["c"], 1, 1e-10);
  EXPECT_FALSE(free.out.linear[FormulaParam(free.formula, "c")]);
  EXPECT_FALSE(free.out.at_bound[FormulaParam(free.formula, "t")]);
  // A fixed value is kept, counts no degree of freedom, and has no error.
  const Fit fixed = FitText("a*exp(-x/t) + c", d, {{"c", 1.5, -INFINITY, INFINITY, true}});
  ASSERT_EQ(fixed.out.status, ModelStatus::Converged);
  EXPECT_EQ(fixed["c"], 1.5);
  EXPECT_EQ(fixed.out.dof, 18);
  EXPECT_EQ(fixed.Error("c"), 0);
  EXPECT_GT(fixed.out.chisq, 1);
  // Refused: bounds the wrong way round, a start outside them; too few points.
  EXPECT_EQ(FitText("a*exp(-x/t)", d, {{"t", NAN, 5, 3}}).out.status, ModelStatus::BadSetting);
  EXPECT_EQ(FitText("a*exp(-x/t)", d, {{"t", 7, 3, 5}}).out.status, ModelStatus::BadSetting);
  EXPECT_EQ(FitText("a*exp(-x/t)", Make(2, 0, 1, [](double x) { return x; })).out.status == ModelStatus::TooFewPoints,
            false);
  EXPECT_EQ(FitText("a*exp(-x/t) + c", Make(2, 0, 1, [](double x) { return x; })).out.status,
            ModelStatus::TooFewPoints);
}

TEST(FitModel, BothBoundsOfAParameterAreScannedBetweenAsWell) {
  // A sine over eleven periods: its chi-square has a valley at every few
  // tenths of the period. Bounds around the period that hold one grid
  // value alone (10) are searched between them too, so the fit comes to
  // the period, not to the valley of the grid's value or a bound.
  const Data d = Make(120, 0, 119, [](double x) { return 30 * std::sin(2 * M_PI * x / 11) + 10 * std::cos(2 * M_PI * x / 11) + 50; });
  for (const Setting& bound : {Setting{"p", NAN, 8, 14}, Setting{"p", NAN, 10.5, 20}}) {
    const Fit fit = FitText("a*sin(2*pi*x/p) + b*cos(2*pi*x/p) + c", d, {bound});
    ASSERT_EQ(fit.out.status, ModelStatus::Converged) << bound.lo << ".." << bound.hi;
    EXPECT_NEAR(fit["p"], 11, 1e-9) << bound.lo << ".." << bound.hi;
    EXPECT_LT(fit.out.chisq, 1e-12) << bound.lo << ".." << bound.hi;
  }
}

TEST(FitModel, NoHiddenState) {
  const Data d = Make(25, 0, 6, [](double x) { return 1 / (1 + std::exp(-(x - 3))) + 0.01 * std::sin(7 * x); });
  const Fit a = FitText("h/(1 + exp(-(x - m)/w))", d);
  const Fit b = FitText("h/(1 + exp(-(x - m)/w))", d);
  EXPECT_EQ(a.out.status, ModelStatus::Converged);
  EXPECT_EQ(a.out.p, b.out.p);
  EXPECT_EQ(a.out.covariance, b.out.covariance);
  EXPECT_EQ(a.out.chisq, b.out.chisq);
}

}  // namespace
