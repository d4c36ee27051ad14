// Twin terms read from the compiled formula and changes of sign found by
// evaluating it, the order a fit from no start reports them in (and that
// starts the user gave keep their labels), and the chi-square of data whose
// residuals are below the rounding of a double, taken with the data as
// written.

#include "fit/ModelFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Classes = std::vector<std::vector<std::vector<std::string>>>;

Classes Named(const Formula& f) {
  Classes out;
  for (const auto& twins : TwinTerms(f)) {
    out.emplace_back();
    for (const auto& group : twins) {
      out.back().emplace_back();
      for (int i : group) out.back().back().push_back(f.names[i]);
    }
  }
  return out;
}

std::vector<std::vector<std::string>> Flips(const Formula& f) {
  std::vector<std::vector<std::string>> out;
  for (const std::vector<int>& set : SignFlips(f)) {
    out.emplace_back();
    for (int i : set) out.back().push_back(f.names[i]);
  }
  return out;
}

TEST(TwinTerms, ReadFromTheProgramsShapeAndChangesOfSignByEvaluation) {
  struct Case {
    const char* text;
    Classes twins;
    std::vector<std::vector<std::string>> flips;
  } cases[] = {
      {"a1*exp(-b1*x) + a2*exp(-b2*x) + c", {{{"a1", "b1"}, {"a2", "b2"}}}, {}},
      {"a*exp(-(x-c)^2/w^2) + b*exp(-(x-d)**2/v**2)", {{{"a", "c", "w"}, {"b", "d", "v"}}}, {{"w"}, {"v"}}},
      {"p*exp(-q*x) + r*exp(-s*x) + t*exp(-u*x)", {{{"p", "q"}, {"r", "s"}, {"t", "u"}}}, {}},
      // Terms sharing a period are one cluster; the sine's coefficient changes sign with the period.
      {"k + a*cos(x/p) + b*sin(x/p) + c*cos(x/q) + d*sin(x/q)", {{{"a", "p", "b"}, {"c", "q", "d"}}},
       {{"p", "b"}, {"q", "d"}}},
      {"a*cos(x/p) + b*sin(x/p) + c*sin(x/q) + d*cos(x/q)", {}, {{"p", "b"}, {"c", "q"}}},  // terms in another order
      {"a1*exp(-b1*x) - a2*exp(-b2*x)", {}, {}},  // taken away: not the same
      {"a*exp(-b*x) + c*exp(-2*d*x)", {}, {}},    // another constant
      {"a*sin(b*x) + c*sin(x*d)", {}, {{"a", "b"}, {"c", "d"}}},  // operands the other way round
      {"a*exp(-b*x) + c*exp(-b*x)", {}, {}},      // one cluster
      {"-(a*exp(-b*x)) - c*exp(-d*x)", {{{"a", "b"}, {"c", "d"}}}, {}},
      {"(a/w)*exp(-0.5*((x-c)/w)^2)", {}, {{"a", "w"}}},
      {"abs(s)*x + cosh(k) + m^4 + n^3 + q^2*q", {}, {{"s"}, {"k"}, {"m"}}},
      {"a*x + b*x^2 + sqrt(r)*x", {}, {}},
  };
  for (const Case& c : cases) {
    const Formula f = *ParseFormula(c.text);
    EXPECT_EQ(Named(f), c.twins) << c.text;
    EXPECT_EQ(Flips(f), c.flips) << c.text;
  }
}

struct Fitted {
  Formula f;
  ModelOutcome out;
  double operator[](const char* name) const { return out.p[FormulaParam(f, name)]; }
};

Fitted FitOn(const char* text, const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<std::pair<const char*, double>>& starts = {}) {
  Fitted r{*ParseFormula(text), {}};
  const std::vector<double> err(x.size(), 1);
  ModelProblem pr;
  pr.formula = &r.f;
  pr.npts = static_cast<int>(x.size());
  pr.x = x.data(), pr.y = y.data(), pr.err = err.data();
  pr.params.resize(r.f.names.size());
  for (const auto& [name, v] : starts) pr.params[FormulaParam(r.f, name)] = {true, v, false};
  r.out = FitModel(pr);
  return r;
}

TEST(OrderTwins, AFitFromNoStartReportsTwinsInIncreasingOrderAndWidthsAbove0) {
  std::vector<double> x, y2, yg;
  for (int k = 0; k < 80; ++k) {
    const double t = 0.25 * k;
    x.push_back(t);
    y2.push_back(30 * std::exp(-t / 8) + 80 * std::exp(-t / 0.9) + 2);
    yg.push_back(40 * std::exp(-(t - 13) * (t - 13) / 4) + 25 * std::exp(-(t - 6) * (t - 6) / 2.25));
  }
  const char* exps = "a1*exp(-x/t1) + a2*exp(-x/t2) + c";
  const Fitted e = FitOn(exps, x, y2);
  ASSERT_EQ(e.out.status, ModelStatus::Converged);
  EXPECT_NEAR(e["t1"], 0.9, 1e-8);
  EXPECT_NEAR(e["a1"], 80, 1e-6);
  EXPECT_NEAR(e["t2"], 8, 1e-8);
  // Its errors and covariance moved with the values: t1's error is that of the fast decay.
  const Fitted given = FitOn(exps, x, y2, {{"t1", 1}, {"t2", 10}});
  ASSERT_EQ(given.out.status, ModelStatus::Converged);
  EXPECT_NEAR(given["t1"], 0.9, 1e-8);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      EXPECT_NEAR(e.out.covariance[i * 5 + j], given.out.covariance[i * 5 + j],
                  1e-6 * std::sqrt(given.out.covariance[i * 6] * given.out.covariance[j * 6]));
  // Starts the user gave keep the user's labels, the slow decay first.
  const Fitted kept = FitOn(exps, x, y2, {{"t1", 10}, {"t2", 1}});
  ASSERT_EQ(kept.out.status, ModelStatus::Converged);
  EXPECT_NEAR(kept["t1"], 8, 1e-8);
  EXPECT_NEAR(kept["t2"], 0.9, 1e-8);

  const Fitted g = FitOn("a*exp(-(x-c)^2/w^2) + b*exp(-(x-d)^2/v^2)", x, yg);
  ASSERT_EQ(g.out.status, ModelStatus::Converged);
  EXPECT_NEAR(g["c"], 6, 1e-8);
  EXPECT_NEAR(g["w"], 1.5, 1e-8);
  EXPECT_NEAR(g["d"], 13, 1e-8);
  EXPECT_NEAR(g["v"], 2, 1e-8);
  EXPECT_NEAR(g["b"], 40, 1e-6);
}

TEST(OrderTwins, TwoFreePeriodsFromNoStartComeInIncreasingOrderAndAbove0) {
  // Two sines of free period over a few cycles of each: the pair is too
  // costly for the fine grid, so it is scanned in turn on the dense grid,
  // and each period shares its cluster with the sine's coefficient, which
  // changes sign with it.
  std::vector<double> x, y;
  for (int k = 0; k < 168; ++k) {
    x.push_back(k + 1);
    y.push_back(10 + 1.5 * std::cos(2 * M_PI * (k + 1) / 44) - 0.5 * std::sin(2 * M_PI * (k + 1) / 44) +
                0.3 * std::cos(2 * M_PI * (k + 1) / 27) + 1.2 * std::sin(2 * M_PI * (k + 1) / 27) +
                std::sin(k * 1.7) * 0.2);
  }
  const Fitted r = FitOn("k + a*cos(2*pi*x/p) + b*sin(2*pi*x/p) + c*cos(2*pi*x/q) + d*sin(2*pi*x/q)", x, y);
  ASSERT_EQ(r.out.status, ModelStatus::Converged);
  EXPECT_NEAR(r["p"], 27, 0.3);  // the shorter period first, with its sine's coefficient
  EXPECT_NEAR(r["b"], 1.2, 0.05);
  EXPECT_NEAR(r["q"], 44, 0.5);
  EXPECT_NEAR(r["d"], -0.5, 0.05);
}

TEST(SplitTwins, TwoOverlappingPeaksFromNoStartAreNotOneBroadPeak) {
  // Two peaks half a width apart on a decay: the scan fits one broad peak
  // to both and sends the other elsewhere, a minimum the search converges
  // to; the split of the broad twin comes to the two peaks.
  std::vector<double> x, y;
  for (int k = 1; k <= 250; ++k) {
    x.push_back(k);
    y.push_back(99 * std::exp(-0.011 * k) + 102 * std::exp(-(k - 107.0) * (k - 107.0) / (23.6 * 23.6)) +
                72 * std::exp(-(k - 153.0) * (k - 153.0) / (19.5 * 19.5)) + 2.5 * std::sin(1.7 * k));
  }
  const Fitted r = FitOn("b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/b8^2)", x, y);
  ASSERT_EQ(r.out.status, ModelStatus::Converged);
  EXPECT_NEAR(r["b4"], 107, 1);
  EXPECT_NEAR(r["b5"], 23.6, 1);
  EXPECT_NEAR(r["b7"], 153, 1);
  EXPECT_NEAR(r["b8"], 19.5, 1);
  EXPECT_LT(r.out.chisq, 250 * 2.5 * 2.5);  // about the noise's 250 * 2.5^2 / 2
}

TEST(FitModel, ResidualsBelowTheDatasRoundingAreTakenWithTheDataAsWritten) {
  // Three exponentials written to 13 digits: the residuals (about 1e-13)
  // are a few hundred times the rounding of y to a double.
  std::vector<std::string> xs, ys;
  std::vector<double> x, y;
  for (int k = 0; k < 24; ++k) {
    char xt[32], yt[32];
    std::snprintf(xt, sizeof xt, "%.2f", 0.05 * k);
    const double t = std::strtod(xt, nullptr);
    std::snprintf(yt, sizeof yt, "%.12e", 0.0951 * std::exp(-t) + 0.8607 * std::exp(-3 * t) + 1.5576 * std::exp(-5 * t));
    xs.push_back(xt), ys.push_back(yt);
    x.push_back(t), y.push_back(std::strtod(yt, nullptr));
  }
  const char* text = "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)";
  const Fitted r = FitOn(text, x, y, {{"b2", 1}, {"b4", 3}, {"b6", 5}});
  ASSERT_EQ(r.out.status, ModelStatus::Converged);
  FormulaStack<long double> st;
  st.Reserve(r.f, 1);
  const std::vector<long double> p(r.out.p.begin(), r.out.p.end());
  long double written = 0, read = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    const long double w = std::strtold(ys[k].c_str(), nullptr) -
                          FormulaValue<long double>(r.f, std::strtold(xs[k].c_str(), nullptr), p.data(), st);
    const long double d = y[k] - FormulaValue<long double>(r.f, x[k], p.data(), st);
    written += w * w, read += d * d;
  }
  ASSERT_GT(std::fabs(read - written), 1e-4L * written);  // the case shows the rounding
  // (to the rounding of the reported parameters to doubles)
  EXPECT_NEAR(r.out.chisq, static_cast<double>(written), 1e-6 * static_cast<double>(written));
}

}  // namespace
