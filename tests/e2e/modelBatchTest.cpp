// The batch fit of the user's own model through the real binary: the
// JSON's parameters by name against the model that made the data, the
// covariance and correlation, every other output form, and the exit
// statuses and messages of formulas that do not parse, settings refused,
// parameters the data cannot determine and models not finite anywhere.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using nlohmann::json;

// A silver-like decay: two exponentials and a background, with a small
// noise of a fixed sequence, err 1 percent of y plus 0.05.
std::string DecayFile() {
  // Sixty points, x = 0 to 118 in steps of 2. The first has y = 80 + 30 + 4 = 114 and err = 1.19.
  std::string text;
  // The seed is fixed, so every run fits the same bytes and the tolerances in the tests below
  // either hold each time or fail each time.
  unsigned s = 7;
  for (int k = 0; k < 60; ++k) {
    const double x = 2.0 * k;
    // Unsigned arithmetic wraps on overflow by definition; the same step on a signed int would be
    // undefined.
    s = s * 1103515245u + 12345u;
    // The shift drops the low bits, which repeat with a short period in a generator of this kind.
    // The remainder, 0 to 2000, becomes -1 to 1 in steps of 0.001. The cast must come before the
    // subtraction: in unsigned arithmetic 0 - 1000 would wrap to a huge positive number.
    const double noise = (static_cast<int>((s >> 8) % 2001) - 1000) / 1000.0;
    const double y = 80 * std::exp(-x / 4.5) + 30 * std::exp(-x / 40) + 4;
    const double err = 0.01 * y + 0.05;
    // The noise moves y by at most half its err, so the curve that made the data has a chi-square
    // of at most about 60 * 0.25 = 15. That is well under one per degree of freedom.
    text += std::to_string(x) + " " + std::to_string(y + 0.5 * err * noise) + " " + std::to_string(err) + "\n";
  }
  return text;
}

// The parameters are numbered by first appearance: a1, t1, a2, t2, c are 0 to 4, and the tests
// index the JSON by these places. The amplitudes and c enter linearly, while t1 and t2 stand
// inside the exponentials.
const char kDecayModel[] = "--model=a1*exp(-x/t1) + a2*exp(-x/t2) + c";

}  // namespace

TEST(ModelBatch, JsonNamesTheParametersWithErrorsCovarianceAndHowTheFitEnded) {
  // Given the decay fitted with no starts at all
  const RunResult r = RunChifitWith({"--fit=model", kDecayModel, "--format=json", "DECAY.DAT"}, {{"DECAY.DAT", DecayFile()}});
  // ASSERT rather than EXPECT: after a failed run there may be no JSON to read, and json::parse
  // would throw instead of showing the program's message.
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  // Then the parameters are those that made the data (the shorter decay
  // first or second: the twins are the same curve), within a few errors
  EXPECT_EQ(doc["family"], "Model");
  EXPECT_EQ(doc["letter"], "U");
  EXPECT_EQ(doc["formula"], "a1*exp(-x/t1) + a2*exp(-x/t2) + c");
  const json& p = doc["parameters"];
  // The size must hold before the loops below, since indexing a const json array past its end is
  // undefined.
  ASSERT_EQ(p.size(), 5u);
  std::vector<std::string> names;
  for (const json& t : p) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"a1", "t1", "a2", "t2", "c"}));
  // Exchanging (a1, t1) with (a2, t2) leaves the sum unchanged, so the fit may end at either
  // naming. The longer decay time tells which one it was.
  const bool swapped = p[1]["value"].get<double>() > p[3]["value"].get<double>();
  const double want[] = {80, 4.5, 30, 40, 4};
  // Where each wanted value stands in the JSON. If the fit reports t1 near 40 and t2 near 4.5,
  // swapped is true and at is {2, 3, 0, 1, 4}, so 80 is compared with a2 and 4.5 with t2.
  const int at[] = {swapped ? 2 : 0, swapped ? 3 : 1, swapped ? 0 : 2, swapped ? 1 : 3, 4};
  for (int i = 0; i < 5; ++i) {
    const json& t = p[at[i]];
    EXPECT_GT(t["error"].get<double>(), 0) << t["name"];
    EXPECT_NEAR(t["value"].get<double>(), want[i], 5 * t["error"].get<double>()) << t["name"];
    // the percent as the results screen forms it, 100 da / |a + 0.0001 da|
    const double a = t["value"], da = t["error"];
    // The small share of da keeps the denominator from zero: with a = 0 and da = 1 the percent is
    // 100 / 0.0001 = 1000000, not infinity.
    EXPECT_NEAR(t["percent_error"].get<double>(), 100 * da / std::fabs(a + 0.0001 * da), 1e-9);
  }
  // the errors are the roots of the covariance's diagonal, the correlation its normal form
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(std::sqrt(doc["covariance"][i][i].get<double>()), p[i]["error"].get<double>(), 1e-12 * p[i]["error"].get<double>());
    EXPECT_NEAR(doc["correlation"][i][i].get<double>(), 1, 1e-12);
    // Exact equality, with no tolerance: the two halves of the matrix must be printed as the same
    // number.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(doc["covariance"][i][j], doc["covariance"][j][i]);
  }
  EXPECT_EQ(doc["linear"], (std::vector<std::string>{"a1", "a2", "c"}));
  EXPECT_TRUE(doc["start_found"].get<bool>());
  EXPECT_GT(doc["iterations"].get<int>(), 0);
  EXPECT_EQ(doc["ending"], "converged to a minimum of the chi-square");
  // and the chi-square is that of the residuals listed
  double chisq = 0;
  for (const json& pt : doc["points"]) chisq += std::pow(pt["residual_per_err"].get<double>(), 2);
  EXPECT_NEAR(doc["chisq"].get<double>(), chisq, 1e-9 * chisq);
  // 60 points less 5 fitted parameters.
  EXPECT_EQ(doc["dof"], 55);
  EXPECT_EQ(doc["points"].size(), 60u);
}

TEST(ModelBatch, EveryOutputFormCarriesTheParametersByName) {
  // Starts are given for t1 and t2 alone; a1, a2 and c need none because they are solved linearly,
  // as the text is expected to say below.
  const RunResult r = RunChifitWith({"--fit=model", kDecayModel, "--start=t1=3,t2=30", "--coefficients=coef.csv",
                                     "--plot=fit.png", "DECAY.DAT"},
                                    {{"DECAY.DAT", DecayFile()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Function: Model  y = a1*exp(-x/t1) + a2*exp(-x/t2) + c\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("converged to a minimum of the chi-square after"), std::string::npos);
  EXPECT_NE(r.out.find("from the starts given"), std::string::npos);
  EXPECT_NE(r.out.find("Solved linearly: a1, a2, c\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n  t2   = "), std::string::npos);
  EXPECT_NE(r.out.find("Correlation (a1, t1, a2, t2, c):"), std::string::npos);
  const std::string coef = r.File("coef.csv");
  // rfind with position 0 can match at the very beginning alone, so this is a test of how the file
  // starts.
  EXPECT_EQ(coef.rfind("kind,name,value,error,percent_error\r\nparameter,a1,", 0), 0u) << coef;
  EXPECT_NE(coef.find("\r\nparameter,c,"), std::string::npos);
  const PngImage png = ReadPngIndices(r.dir + "/fit.png");
  EXPECT_EQ(png.height, 480);
  // The CSV takes the place of the text on standard output, so it needs a run of its own.
  const RunResult csv = RunChifitWith({"--fit=model", kDecayModel, "--format=csv", "DECAY.DAT"}, {{"DECAY.DAT", DecayFile()}});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("x,y,err,ycalc,residual,residual_per_err,fudged\r\n", 0), 0u);
}

TEST(ModelBatch, ScaleErrorsScalesTheErrorsAndTheCovarianceBySqrtChisqPerDof) {
  const std::map<std::string, std::string> files = {{"DECAY.DAT", DecayFile()}};
  const RunResult plain = RunChifitWith({"--fit=model", kDecayModel, "--format=json", "DECAY.DAT"}, files);
  const RunResult scaled = RunChifitWith({"--fit=model", kDecayModel, "--scale-errors", "--format=json", "DECAY.DAT"}, files);
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  const json a = json::parse(plain.out), b = json::parse(scaled.out);
  // With a chi-square of 5.5 for 55 degrees of freedom s would be 0.316: the errors shrink to
  // about a third and the covariance, which goes with s squared, to a tenth.
  const double s = std::sqrt(a["chisq"].get<double>() / a["dof"].get<int>());
  EXPECT_NEAR(b["error_scale"].get<double>(), s, 1e-12 * s);
  for (int i = 0; i < 5; ++i) {
    // Scaling comes after the fit and must leave the values alone, hence the exact comparison.
    EXPECT_EQ(b["parameters"][i]["value"], a["parameters"][i]["value"]);
    EXPECT_NEAR(b["parameters"][i]["error"].get<double>(), s * a["parameters"][i]["error"].get<double>(),
                1e-12 * b["parameters"][i]["error"].get<double>());
    EXPECT_NEAR(b["covariance"][i][i].get<double>(), s * s * a["covariance"][i][i].get<double>(),
                1e-12 * b["covariance"][i][i].get<double>());
    // The correlation divides a covariance by two errors, so s * s cancels and the rows must be
    // identical.
    EXPECT_EQ(b["correlation"][i], a["correlation"][i]);
  }
}

TEST(ModelBatch, BoundsAndFixedValuesAreSaid) {
  // Both decay times in the data, 4.5 and 40, lie outside 5..8, so whichever one t1 follows it is
  // stopped at an end of the range. The lower end, close to 4.5, is the one expected.
  const RunResult r = RunChifitWith({"--fit=model", kDecayModel, "--fix=c=4", "--bounds=t1=5..8", "--format=json",
                                     "DECAY.DAT"},
                                    {{"DECAY.DAT", DecayFile()}});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["fixed"], std::vector<std::string>{"c"});
  EXPECT_EQ(doc["parameters"][4]["value"], 4.0);
  EXPECT_TRUE(doc["parameters"][4]["error"].is_null());  // fixed: not fitted, no error
  EXPECT_EQ(doc["at_bound"], std::vector<std::string>{"t1"});
  // Exactly the bound, not a value close to it.
  EXPECT_EQ(doc["parameters"][1]["value"], 5.0);
  EXPECT_EQ(doc["ending"], "converged to a minimum of the chi-square, with a bound held");
  ASSERT_EQ(doc["warnings"].size(), 1u);
  EXPECT_NE(doc["warnings"][0].get<std::string>().find("t1 is held at a bound"), std::string::npos);
  // A correlation divides by the parameter's error, and a parameter held at its bound has none, so
  // even the diagonal is null instead of 1.
  EXPECT_TRUE(doc["correlation"][1][1].is_null());
  // 60 - 4: the fixed c is not counted as fitted, but t1 still is, although it ended at its bound.
  EXPECT_EQ(doc["dof"], 56);
}

TEST(ModelBatch, UsageErrorsAndFailuresWithTheirStatuses) {
  const std::map<std::string, std::string> files = {{"DECAY.DAT", DecayFile()}, {"LINE.DAT", "1 2 1\n2 4 1\n3 6 1\n4 8 1\n"}};
  // The failures come from the arithmetic of each model. In a*b*x only the product counts, so a =
  // 2, b = 1 and a = 1, b = 2 are the same line. In a*sqrt(x - c) with c = 10 the first point
  // takes the root of -9. A quartic has 5 coefficients for the 4 points of LINE.DAT.
  struct Case {
    std::vector<std::string> args;
    // 2 for a formula or setting refused, 4 for too few points, 5 for a fit that fails on the
    // model and data.
    int status;
    // A piece of standard error, spaces included, so the caret's column is tested too: after the
    // margin of 2 and the 10 characters of a*exp(-x/t it stands at column 12, just past the end of
    // the formula.
    const char* said;
  } cases[] = {
      {{"--fit=model", "--model=a*exp(-x/t", "DECAY.DAT"}, 2,
       "chifit: The formula does not parse:\n  a*exp(-x/t\n            ^ expected ')' to close exp(\n"},
      {{"--fit=model", "--model=a*x +", "DECAY.DAT"}, 2, "\n  a*x +\n       ^ expected a number, a name, '(' or '-'\n"},
      {{"--fit=model", "DECAY.DAT"}, 2, "--fit=model needs --model=FORMULA"},
      {{"--fit=model:3", kDecayModel, "DECAY.DAT"}, 2, "--fit=model takes no number of terms"},
      {{"--fit=P:3", kDecayModel, "DECAY.DAT"}, 2, "--model, --start, --fix and --bounds need --fit=model"},
      {{kDecayModel, "--fit=model", "--start=tau=3", "DECAY.DAT"}, 2,
       "--start: the formula has no parameter 'tau' (its parameters: a1, t1, a2, t2, c)"},
      {{"--fit=model", kDecayModel, "--start=t1=3", "--fix=t1=3", "DECAY.DAT"}, 2, "--fix: t1 has a start too"},
      {{"--fit=model", kDecayModel, "--bounds=t1=5..1", "DECAY.DAT"}, 2, "lower bound is not below its upper"},
      {{"--fit=model", kDecayModel, "--start=t1=9", "--bounds=t1=..5", "DECAY.DAT"}, 2, "t1's start lies outside its bounds"},
      {{"--fit=model", "--model=a*b*x", "--start=b=1", "LINE.DAT"}, 5, "the data cannot determine b apart from the others"},
      {{"--fit=model", "--model=a*exp(-x/t) + b*exp(-x/t)", "--start=t=2", "DECAY.DAT"}, 5,
       "the data cannot determine b apart from the others"},
      {{"--fit=model", "--model=a*sqrt(x - c)", "--start=c=10", "LINE.DAT"}, 5,
       "the model is not a finite number at a point (x = 1)"},
      {{"--fit=model", "--model=a + b*x + c*x^2 + d*x^3 + f*x^4", "LINE.DAT"}, 4,
       "too few points (4) for the model's 5 free parameters"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifitWith(c.args, files);
    // args[1] labels the case, so a new case needs at least two arguments.
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Against y = 2x the model y = x leaves residuals 1, 2, 3, 4, a chi-square of 30. With nothing to
// adjust that is still the minimum, and the status is 0 however poor the curve.
TEST(ModelBatch, TheTextSaysOneIterationInTheSingular) {
  // A model with no parameter at all ends after one evaluation
  const RunResult r = RunChifitWith({"--fit=model", "--model=x", "LINE.DAT"}, {{"LINE.DAT", "1 2 1\n2 4 1\n3 6 1\n4 8 1\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The word after "iteration" belongs to the match: without it the plural would pass as well.
  EXPECT_NE(r.out.find("converged to a minimum of the chi-square after 1 iteration from"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("1 iterations"), std::string::npos) << r.out;
}

TEST(ModelBatch, AFailureAfterStartsGivenAdvisesOtherStartsFixOrBounds) {
  // Two peaks on a background that no step improves from the starts given
  const std::string peaks = ReadWholeFile(CHIFIT_SOURCE_DIR "/examples/PEAKBG.DAT");
  // The starts cover the four parameters inside the exponentials; the amplitudes and the
  // background are linear.
  const RunResult r = RunChifitWith({"--fit=model", "--model=a1*exp(-(x-m1)^2/(2*s1^2)) + a2*exp(-(x-m2)^2/(2*s2^2)) + b0 + b1*x + b2*x^2",
                                     "--start=m1=500,s1=15,m2=530,s2=10", "PEAKBG.DAT"},
                                    {{"PEAKBG.DAT", peaks}});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no step lowers the chi-square"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("try other starts with --start, hold a parameter with --fix or keep one within --bounds"),
            std::string::npos)
      << r.err;
  // Advice to give starts would be useless to a user who has just given them, so the two wordings
  // must not be mixed up.
  EXPECT_EQ(r.err.find("give starts with --start"), std::string::npos) << r.err;
}

TEST(ModelBatch, AParameterFixedOrHeldAtABoundHasNoErrorInAnyOutput) {
  const std::map<std::string, std::string> files = {
      {"DECAY.DAT", ReadWholeFile(CHIFIT_SOURCE_DIR "/examples/DECAY.DAT")}};
  struct Case {
    const char* option;  // b held at its bound, or fixed
    const char* line;    // b's line in the text
    // The line ends on both sides make this the whole row, so nothing can follow the two empty
    // fields.
    const char* row;     // b's row in the coefficients: no error, no percent (empty fields)
  } cases[] = {
      {"--bounds=b=..-0.1", "\n  b    =                     -0.1   (at its bound: no error)\n", "\r\nparameter,b,-0.1,,\r\n"},
      {"--fix=b=-0.5", "\n  b    =                     -0.5   (fixed: no error)\n", "\r\nparameter,b,-0.5,,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The logarithm is finite only where x is above b, and both cases keep b negative. b is the
    // second name in the formula, hence parameters[1] below.
    const std::vector<std::string> fit = {"--fit=model", "--model=a*log(x-b)+c", c.option, "DECAY.DAT"};
    std::vector<std::string> as_json = fit;
    as_json.push_back("--format=json");
    const RunResult j = RunChifitWith(as_json, files);
    // A failed ASSERT leaves the whole test, so the second case would not run either.
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    const json& b = doc["parameters"][1];
    EXPECT_EQ(b["name"], "b");
    EXPECT_TRUE(b["error"].is_null()) << b;
    EXPECT_TRUE(b["percent_error"].is_null()) << b;
    EXPECT_GT(doc["parameters"][0]["error"].get<double>(), 0);  // the others keep theirs
    EXPECT_EQ(j.err.find("parameters[1]"), std::string::npos) << j.err;  // at_bound or fixed says why
    std::vector<std::string> as_text = fit;
    as_text.push_back("--coefficients=coef.csv");
    const RunResult t = RunChifitWith(as_text, files);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find(c.line), std::string::npos) << t.out;
    // An error printed as 0 would read as a value known exactly, when in truth none was worked
    // out.
    EXPECT_EQ(t.out.find("+/-                        0  (0 % )"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("\n  a    = "), std::string::npos);
    const std::string coef = t.File("coef.csv");
    EXPECT_NE(coef.find(c.row), std::string::npos) << coef;
    // An error that does not exist must come out as an empty field, not as a printed NaN.
    EXPECT_EQ(coef.find("nan"), std::string::npos) << coef;
    EXPECT_EQ(t.err.find("parameters[1]"), std::string::npos) << t.err;
  }
}
