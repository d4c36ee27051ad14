// The band of a fit's figure: at a few x, its half-width sigma_f(x) is the
// one computed here, independently, from what the batch fit's JSON says of
// the same fit (the mapping, the coefficients or parameters and their
// covariance), as sqrt(g^T C g) with the gradient g of the family's model
// written out anew for each family.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/Formula.h"
#include "fit/ModelFit.h"
#include "session/Batch.h"
#include "session/FitFigure.h"
#include "support/E2E.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;
using Gradient = std::function<std::vector<double>(const json& fit, double x)>;

// x' of the fit's mapping.
double Mapped(const json& fit, double x) {
  const json& m = fit["mapping"];
  return (x - m["xmin"].get<double>()) / m["len"].get<double>() + m["xequivmin"].get<double>();
}

std::vector<double> Values(const json& terms) {
  std::vector<double> v;
  for (const json& t : terms) v.push_back(t["value"].get<double>());
  return v;
}

double QuadraticForm(const std::vector<double>& g, const json& c) {
  double sum = 0;
  for (size_t i = 0; i < g.size(); ++i)
    for (size_t j = 0; j < g.size(); ++j) sum += g[i] * c[i][j].get<double>() * g[j];
  return sum;
}

std::vector<double> Powers(const json& fit, double x) {
  std::vector<double> g;
  const double t = Mapped(fit, x);
  for (int j = 0; j < fit["nterms"].get<int>(); ++j) g.push_back(std::pow(t, j));
  return g;
}

std::vector<double> Legendres(const json& fit, double x) {
  const double t = Mapped(fit, x);
  std::vector<double> p = {1, t};
  for (int n = 2; n < fit["nterms"].get<int>(); ++n) p.push_back(((2 * n - 1) * t * p[n - 1] - (n - 1) * p[n - 2]) / n);
  p.resize(fit["nterms"].get<size_t>());
  return p;
}

std::vector<double> Fouriers(const json& fit, double x) {
  std::vector<double> g;
  const double t = Mapped(fit, x);
  for (int j = 0; j < fit["nterms"].get<int>(); ++j) {
    const int m = (j + 1) / 2;
    g.push_back(j % 2 == 0 ? std::cos(m * t) : std::sin(m * t));
  }
  return g;
}

// ln y = c0 + c1 x' (+ c2 x'^2): f = exp(...), g_j = f x'^j.
std::vector<double> LogLinear(const json& fit, double x) {
  std::vector<double> g = Powers(fit, x);
  const std::vector<double> c = Values(fit["coefficients"]);
  double lnf = 0;
  for (size_t j = 0; j < c.size(); ++j) lnf += c[j] * g[j];
  for (double& v : g) v *= std::exp(lnf);
  return g;
}

// a0 exp(-(x - a1)^2 / (2 a2^2)) (+ b): the refined parameters.
std::vector<double> Gaussian(const std::vector<double>& p, double x, bool background) {
  const double d = x - p[1], e = std::exp(-d * d / (2 * p[2] * p[2]));
  std::vector<double> g = {e, p[0] * e * d / (p[2] * p[2]), p[0] * e * d * d / (p[2] * p[2] * p[2])};
  if (background) g.push_back(1);
  return g;
}

class FigureBand : public InTempDir {
 protected:
  // Runs the batch fit in this process with --format=json, its standard
  // output caught in a file; returns the JSON.
  json RunJson(const std::string& spec, const std::string& file, const std::string& source) {
    Put(file, Get(std::string(CHIFIT_SOURCE_DIR) + "/" + source));
    BatchOptionText text;
    text.fit = spec;
    text.fit_given = true;
    text.format = "json";
    text.format_given = true;
    BatchRequest request;
    std::string why;
    EXPECT_TRUE(ParseBatchOptions(text, request, why)) << why;
    std::fflush(stdout);
    const int saved = dup(1);
    const int out = open("out.json", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    const int status = RunBatch(request, {file});
    std::fflush(stdout);
    dup2(saved, 1);
    close(out);
    close(saved);
    EXPECT_EQ(status, 0) << spec << " " << file;
    return json::parse(Get("out.json"));
  }
};

TEST_F(FigureBand, ItsHalfWidthIsTheCurvesStandardErrorFromTheJsonCovarianceForEveryKindOfFit) {
  struct Case {
    const char* name;
    const char* spec;
    const char* file;
    const char* source;
    bool refine, background;
    // The gradient and the covariance, from the JSON.
    Gradient gradient;
    const char* covariance;  // the JSON pointer of the covariance
  };
  const Case cases[] = {
      {"power series", "P:4", "WAVE.DAT", "examples/WAVE.DAT", false, false, Powers, "/covariance"},
      {"Legendre", "L:5", "SMOOTH.DAT", "examples/SMOOTH.DAT", false, false, Legendres, "/covariance"},
      {"Fourier", "F:5", "WAVE.DAT", "examples/WAVE.DAT", false, false, Fouriers, "/covariance"},
      {"Exponential, log-linear", "E", "DECAY.DAT", "examples/DECAY.DAT", false, false, LogLinear, "/covariance"},
      {"Gaussian, log-linear", "G", "PEAK.DAT", "examples/PEAK.DAT", false, false, LogLinear, "/covariance"},
      {"Gaussian refined", "G", "PEAK.DAT", "examples/PEAK.DAT", true, false,
       [](const json& fit, double x) { return Gaussian(Values(fit["parameters"]), x, false); },
       "/refinement/parameter_covariance"},
      {"Gaussian with a background", "G", "PEAKBG.DAT", "examples/PEAKBG.DAT", true, true,
       [](const json& fit, double x) { return Gaussian(Values(fit["coefficients"]), x, true); }, "/covariance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    FitSetup.refine = c.refine;
    FitSetup.background = c.background;
    const json fit = RunJson(c.spec, c.file, c.source);
    // The figure of the fit the run left
    FigureRequest request;
    request.file = "fit.svg";
    const Figure figure = FigureOfLastFit(request);
    ASSERT_TRUE(figure.sigma);
    const double xmin = fit["mapping"]["xmin"].get<double>(), xmax = fit["mapping"]["xmax"].get<double>();
    const json& covariance = fit.at(json::json_pointer(c.covariance));
    for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
      const double x = xmin + t * (xmax - xmin);
      const double expected = std::sqrt(QuadraticForm(c.gradient(fit, x), covariance));
      ASSERT_GT(expected, 0) << x;
      EXPECT_NEAR(figure.sigma(x), expected, 1e-9 * expected) << "x = " << x;
    }
    // and its curve goes through the calculated values of the points
    for (const json& p : fit["points"])
      EXPECT_NEAR(figure.curve(p["x"].get<double>()), p["ycalc"].get<double>(),
                  1e-9 * std::fabs(p["ycalc"].get<double>()) + 1e-12);

    // The same of the figure the batch fit draws from the fit as a value:
    // the fit road on the JSON's points, with the mapping the batch fit takes
    std::vector<double> x, y, err, variance;
    for (const json& p : fit["points"]) {
      x.push_back(p["x"].get<double>());
      y.push_back(p["y"].get<double>());
      err.push_back(p["err"].get<double>());
      variance.push_back(err.back() * err.back());
    }
    FitRequest q;
    q.Species = FitSetup.Species;
    q.nterms = fit["nterms"].get<int>();
    q.xmin = xmin;
    q.xmax = xmax;
    q.refine = c.refine;
    q.background = c.background;
    q.precise = true;  // as the batch fit asks: its outputs carry every digit
    SetDefaultMapping(q, false, 0, 0, false, 1);
    FitWorkspaceRecord ws;
    const FitOutcome outcome = Fit(Points{x, y, err, variance}, q, ws, nullptr);
    ASSERT_EQ(outcome.status, FitStatus::Fitted);
    const Figure value = FigureOfOutcome(request, Points{x, y, err, variance}, "", "", q, outcome);
    for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
      const double at = xmin + t * (xmax - xmin);
      EXPECT_NEAR(value.sigma(at), figure.sigma(at), 1e-9 * figure.sigma(at)) << "x = " << at;
      EXPECT_NEAR(value.curve(at), figure.curve(at), 1e-12 * std::fabs(figure.curve(at)) + 1e-15) << "x = " << at;
    }
    EXPECT_EQ(value.legend, figure.legend);
    EXPECT_EQ(value.logy, figure.logy);
    EXPECT_EQ(value.points.size(), figure.points.size());
  }
}

TEST(FigureBandOfAModel, IsTheFormulasStandardErrorFromTheJsonCovarianceWithItsExactGradient) {
  // Given the batch fit of the user's model a*exp(-x/t) + c to DECAY.DAT, in JSON
  const std::string formula = "a*exp(-x/t) + c";
  const RunResult run = RunChifitWith({"--fit=model", "--model=" + formula, "--format=json", "DECAY.DAT"},
                                      {{"DECAY.DAT", ReadWholeFile(CHIFIT_SOURCE_DIR "/examples/DECAY.DAT")}});
  ASSERT_EQ(run.status, 0) << run.err;
  const json fit = json::parse(run.out);
  // When the same model is fitted to the JSON's points and its figure made
  std::vector<double> x, y, err;
  std::vector<FigurePoint> points;
  for (const json& p : fit["points"]) {
    x.push_back(p["x"].get<double>());
    y.push_back(p["y"].get<double>());
    err.push_back(p["err"].get<double>());
    points.push_back({x.back(), y.back(), err.back(), false});
  }
  const std::optional<Formula> f = ParseFormula(formula);
  ASSERT_TRUE(f);
  ModelProblem problem;
  problem.formula = &*f;
  problem.npts = static_cast<int>(x.size());
  problem.x = x.data(), problem.y = y.data(), problem.err = err.data();
  problem.params.resize(f->names.size());
  const ModelOutcome out = FitModel(problem);
  ASSERT_EQ(out.status, ModelStatus::Converged);
  FigureRequest request;
  request.file = "fit.pdf";
  const Figure figure = FigureOfModel(request, points, "", "", *f, out, 0, 14.5, fit["chisq"].get<double>(),
                                      fit["confidence_level"].get<double>());
  // Then its band's half-width is sqrt(g^T C g) with g = (e, a x e / t^2, 1),
  // e = exp(-x/t), and C the JSON's covariance of (a, t, c)
  const double a = fit["parameters"][0]["value"].get<double>(), t = fit["parameters"][1]["value"].get<double>();
  ASSERT_EQ(fit["parameters"][1]["name"], "t");
  for (double at : {0.0, 1.7, 5.0, 9.3, 14.5}) {
    const double e = std::exp(-at / t);
    const double expected = std::sqrt(QuadraticForm({e, a * at * e / (t * t), 1}, fit["covariance"]));
    EXPECT_NEAR(figure.sigma(at), expected, 1e-8 * expected) << at;
  }
  EXPECT_EQ(figure.legend, "y = " + formula);
  EXPECT_FALSE(figure.logy);
}

TEST(FigureFile, TheFirstKeepsItsNameTheNextAreNumbered) {
  FigureRequest r;
  r.file = "out/fit.v2.pdf";
  EXPECT_EQ(NextFigureFile(r), "out/fit.v2.pdf");
  r.written = 1;
  EXPECT_EQ(NextFigureFile(r), "out/fit.v2-2.pdf");
  r.written = 11;
  EXPECT_EQ(NextFigureFile(r), "out/fit.v2-12.pdf");
}

TEST(FigureOptions, NeedAFigureFileOfAKnownKind) {
  FigureOptionText t;
  FigureRequest r;
  std::string why;
  EXPECT_TRUE(ParseFigureOptions(t, r, why)) << "none given";
  EXPECT_TRUE(r.file.empty());
  t.logy = true;
  EXPECT_FALSE(ParseFigureOptions(t, r, why));
  EXPECT_NE(why.find("need --figure"), std::string::npos) << why;
  t.file = "fit.eps";
  t.file_given = true;
  EXPECT_FALSE(ParseFigureOptions(t, r, why));
  EXPECT_NE(why.find(".svg, .pdf or .png"), std::string::npos) << why;
  t.file = "fit.PNG";
  t.size = "3.5x2.75in";
  t.size_given = true;
  ASSERT_TRUE(ParseFigureOptions(t, r, why)) << why;
  EXPECT_EQ(r.format, FigureFormat::Png);
  EXPECT_NEAR(r.width_mm, 88.9, 1e-9);
  EXPECT_TRUE(r.logy);
  t.size = "big";
  EXPECT_FALSE(ParseFigureOptions(t, r, why));
  EXPECT_NE(why.find("--figure-size"), std::string::npos) << why;
}

}  // namespace
