// Whole batch runs of the numbers that were wrong while the program said
// nothing: the Bessel series at small arguments, the Gaussian's errors, the
// results that are not finite, and the last digits of the batch output.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using json = nlohmann::json;

const std::string kHonest = "tests/fixtures/honest/";

std::string ShortestRealText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Source(const std::string& path) { return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/" + path); }

json BatchJson(const std::vector<std::string>& args, const std::map<std::string, std::string>& files, int status = 0) {
  std::vector<std::string> all = args;
  all.push_back("--format=json");
  const RunResult run = RunChifitWith(all, files);
  EXPECT_EQ(run.status, status) << run.err << run.out;
  return json::parse(run.out, nullptr, false);
}

TEST(HonestNumbers, ABesselSeriesFitReachesTheLeastChisqOfTheExactFunctions) {
  // Given a bell-shaped curve fitted by 11 and 12 Bessel terms on 0..1,
  // where J10 and J11 are 1e-11 to 1e-12 (a start order that did not grow
  // with the argument gave 21.40 and 18.84, below the true least values)
  const std::map<std::string, std::string> files = {{"BELL.DAT", Source(kHonest + "BELL.DAT")}};
  struct Case {
    int terms;
    double chisq;  // tests/fixtures/honest/bessel_chisq.py: mpmath, 80 digits
  } cases[] = {{11, 22.483261562881856}, {12, 22.462341014094278}, {10, 117.01337530292122}};
  for (const Case& c : cases) {
    const json doc = BatchJson({"--fit=B:" + std::to_string(c.terms), "BELL.DAT"}, files);
    ASSERT_TRUE(doc.is_object());
    EXPECT_NEAR(doc["chisq"].get<double>(), c.chisq, 1e-9 * c.chisq) << c.terms << " terms";
  }
}

TEST(HonestNumbers, TheGaussiansErrorsComeFromTheWholeCovarianceWhereverTheOriginLies) {
  // Given PEAK.DAT, and the same peak with every x moved by 10000 (the ln y
  // coefficients then correlated far more strongly)
  const std::string peak = Source("examples/PEAK.DAT");
  std::string moved;
  std::istringstream in(peak);
  double x = 0, y = 0, e = 0;
  while (in >> x >> y >> e) moved += std::to_string(x + 10000) + " " + std::to_string(y) + " " + std::to_string(e) + "\n";
  const json a = BatchJson({"--fit=G", "PEAK.DAT"}, {{"PEAK.DAT", peak}});
  const json b = BatchJson({"--fit=G", "MOVED.DAT"}, {{"MOVED.DAT", moved}});
  ASSERT_TRUE(a.is_object() && b.is_object());
  // Then a0 = 1006.5 +/- 9.37, a1 +/- 0.137, a2 +/- 0.105 (one error at a
  // time gave 113.8, 0.839 and 0.0743; the least-squares fit's are 9.36 and 0.136)
  const double expected[] = {9.37, 0.137, 0.105};
  for (int i = 0; i < 3; ++i) {
    const double err = a["parameters"][i]["error"];
    EXPECT_NEAR(err, expected[i], 0.005 * expected[i]) << "a" << i;
    EXPECT_NEAR(b["parameters"][i]["error"].get<double>(), err, 1e-6 * err) << "a" << i << " moved";
  }
  // and close to the refined fit's errors
  const json r = BatchJson({"--fit=G", "--refine", "PEAK.DAT"}, {{"PEAK.DAT", peak}});
  ASSERT_TRUE(r.is_object());
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(r["parameters"][i]["error"].get<double>(), a["parameters"][i]["error"].get<double>(),
                0.03 * a["parameters"][i]["error"].get<double>())
        << "a" << i;
}

// The points of a peak (or a decay) on a background, every y and error
// times scale.
std::string Scaled(bool gaussian, double scale) {
  std::string out;
  for (int k = 0; k <= 20; ++k) {
    const double x = k;
    const double shape = gaussian ? std::exp(-(x - 10) * (x - 10) / 18) : std::exp(-x / 5);
    const double y = (shape + 0.01 + 0.003 * std::sin(3.0 * k)) * scale, err = 0.1 * scale;
    char line[128];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", x, y, err);
    out += line;
  }
  return out;
}

TEST(HonestNumbers, RefinedFitsOfTinyValuesAreTheFitsInOtherUnits) {
  // Given a peak and a decay with a background, in ordinary units and with
  // every y and error times 1e-300 (the chi-square was shown as inf, the
  // height's error as 0)
  for (const char* family : {"G", "E"}) {
    SCOPED_TRACE(family);
    const bool gaussian = family[0] == 'G';
    const json unit = BatchJson({std::string("--fit=") + family, "--refine", "--background", "D.DAT"},
                                {{"D.DAT", Scaled(gaussian, 1)}});
    const json tiny = BatchJson({std::string("--fit=") + family, "--refine", "--background", "D.DAT"},
                                {{"D.DAT", Scaled(gaussian, 1e-300)}});
    ASSERT_TRUE(unit.is_object() && tiny.is_object());
    // Then chi-square is the same number, and the errors of the heights are 1e-300 times theirs
    ASSERT_TRUE(tiny["chisq"].is_number());
    EXPECT_NEAR(tiny["chisq"].get<double>(), unit["chisq"].get<double>(), 1e-6 * unit["chisq"].get<double>());
    const json& pu = unit["coefficients"];
    const json& pt = tiny["coefficients"];
    ASSERT_EQ(pu.size(), pt.size());
    for (size_t i = 0; i < pu.size(); ++i) {
      const bool height = i == 0 || i + 1 == pu.size();  // a0 and the background
      const double factor = height ? 1e-300 : 1;
      ASSERT_TRUE(pt[i]["error"].is_number()) << i;
      EXPECT_NEAR(pt[i]["error"].get<double>(), factor * pu[i]["error"].get<double>(),
                  1e-5 * factor * pu[i]["error"].get<double>())
          << i;
    }
  }
}

TEST(HonestNumbers, AResultThatIsNotAFiniteNumberIsRefused) {
  // Given fits whose parameters or normal equations overflow
  struct Case {
    std::vector<std::string> args;
    std::string data;
    std::string reason;
  } cases[] = {
      // a straight line in ln y: c2 = -3e-14 from rounding, the height exp(1e13)
      {{"--fit=G:3"}, "1 1 1\n2 2 1\n3 4 1\n", "not a finite number"},
      // a slope of 1e-308: the length 1e308 and its error overflow
      {{"--fit=E:2"}, "-1.797e308 1 1\n0 2 1\n1 3 1\n1.797e308 4 1\n", "not a finite number"},
      // x of 1e300: sums of squares beyond a double (condition 0 and a1 = 0 before)
      {{"--fit=P:2", "--solver=classic"}, "1e300 1 0.1\n2e300 2 0.1\n3e300 3.1 0.1\n4e300 3.9 0.1\n",
       "the normal equations overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    for (const char* format : {"--format=text", "--format=json", "--format=csv"}) {
      std::vector<std::string> args = c.args;
      args.push_back(format);
      args.push_back("D.DAT");
      const RunResult run = RunChifitWith(args, {{"D.DAT", c.data}});
      // Then the batch fit ends with status 5 and says why
      EXPECT_EQ(run.status, 5) << format << "\n" << run.out;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << format << "\n" << run.err;
      EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
    }
  }
}

TEST(HonestNumbers, AStraightLineInLnYGoesTheWayBackInTheSession) {
  // Given the session's Gaussian on three points of a straight line in ln y
  const RunResult r = RunChifit({"L.DAT"}, "G{Snap}", {{"L.DAT", "1 1 1\n2 2 1\n3 4 1\n"}});
  ASSERT_EQ(r.status, 3) << r.err;  // the keys run out at the catalog
  // Then the fit is refused with its reason (a0 = inf +/- inf before) and the catalog comes back
  const std::string refused = "FIT REFUSED: a parameter or its error is not a finite number";
  bool said = false;
  for (const std::string& row : r.Rows(1)) said = said || row.find(refused) != std::string::npos;
  EXPECT_TRUE(said) << r.Text(1);
  EXPECT_EQ(r.Rows(2)[2], "                       Catalog of Functions") << r.Text(2);
  EXPECT_EQ(r.SnapCount(), 2);
}

TEST(HonestNumbers, AnErrorThatUnderflowsInTheCovarianceIsComputedScaled) {
  // Given a line at x of 1e300 (its slope 1e-300, the slope's variance 1e-603),
  // and the same at x = 1..4
  const std::string big = "1e300 1 0.1\n2e300 2 0.1\n3e300 3.1 0.1\n4e300 3.9 0.1\n";
  const std::string unit = "1 1 0.1\n2 2 0.1\n3 3.1 0.1\n4 3.9 0.1\n";
  const json b = BatchJson({"--fit=P:2", "--xequiv=0,3", "B.DAT"}, {{"B.DAT", big}});
  const json u = BatchJson({"--fit=P:2", "--xequiv=0,3", "U.DAT"}, {{"U.DAT", unit}});
  ASSERT_TRUE(b.is_object() && u.is_object());
  const double eb = b["coefficients"][1]["error"], eu = u["coefficients"][1]["error"];
  EXPECT_GT(eb, 0) << "the slope's error was 0";
  EXPECT_NEAR(eb, eu, 1e-9 * eu) << "the mapping makes both the same fit";
  const json raw = BatchJson({"--fit=P:2", "B.DAT"}, {{"B.DAT", big}});
  ASSERT_TRUE(raw.is_object());
  EXPECT_NEAR(raw["coefficients"][1]["error"].get<double>(), 1e-300 * 0.044721359549995794, 1e-310);
}

TEST(HonestNumbers, TextAndCsvNeverPrintNanOrInf) {
  // Given a Gaussian through three points: no degrees of freedom, so chi-square
  // per degree of freedom and the upper tail are not numbers
  const std::map<std::string, std::string> files = {{"P.DAT", "1 1 0.1\n2 3 0.1\n3 1 0.1\n"}};
  for (const char* format : {"--format=text", "--format=csv"}) {
    const RunResult run = RunChifitWith({"--fit=G", format, "--coefficients=C.CSV", "P.DAT"}, files);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& text : {run.out, run.File("C.CSV")})
      for (const char* bad : {"nan", "inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << format << "\n" << text;
  }
  const RunResult text = RunChifitWith({"--fit=G", "P.DAT"}, files);
  EXPECT_NE(text.out.find("Chisq per degree of freedom =      exact"), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("chisq_per_dof is left empty: there are no degrees of freedom"), std::string::npos)
      << text.err;
}

// The log relative error of a value against a reference (of an absolute
// error where the reference is 0 to 30 digits, as for the exact fits'
// deviations).
double Lre(double value, long double reference) {
  if (value == reference) return 17;
  if (std::fabs(reference) < 1e-30L) return -std::log10(std::fabs(value));
  return static_cast<double>(-std::log10(std::fabs(value - reference) / std::fabs(reference)));
}

TEST(HonestNumbers, TheCertifiedSetsReachThirteenDigitsInEveryNumberOfTheBatchJson) {
  // Given the certified polynomial sets of the statistical reference data
  // for linear regression, with a reference fit in 80 digits of each
  // (tests/fixtures/certified/NAME.REF: coefficients, their standard
  // deviations, the residual standard deviation), fitted by the automatic
  // choice with x' = x (before: Norris 12.3, Pontius 11.7, Wampler5 9.5,
  // Filip's standard deviations 8.2)
  const struct {
    const char* name;
    int nterms;
  } sets[] = {{"NORRIS", 2},   {"PONTIUS", 3},  {"WAMPLER1", 6}, {"WAMPLER2", 6},
              {"WAMPLER3", 6}, {"WAMPLER4", 6}, {"WAMPLER5", 6}, {"FILIP", 11}};
  const std::string dir = "tests/fixtures/certified/";
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    const std::string file = std::string(set.name) + ".DAT";
    std::istringstream ref(Source(dir + set.name + ".REF"));
    std::vector<long double> want;
    for (long double v; ref >> v;) want.push_back(v);
    ASSERT_EQ(want.size(), 2u * set.nterms + 1);
    const json doc = BatchJson({"--fit=P:" + std::to_string(set.nterms), file}, {{file, Source(dir + file)}});
    ASSERT_TRUE(doc.is_object());
    const double s = std::sqrt(doc["chisq"].get<double>() / doc["dof"].get<int>());  // the errors are 1
    double coefficients = 17, deviations = 17;
    for (int j = 0; j < set.nterms; ++j) {
      coefficients = std::min(coefficients, Lre(doc["coefficients"][j]["value"], want[j]));
      deviations = std::min(deviations, Lre(doc["coefficients"][j]["error"].get<double>() * s, want[set.nterms + j]));
    }
    EXPECT_GE(coefficients, 13);
    EXPECT_GE(deviations, 13);
    EXPECT_GE(Lre(s, want[2 * set.nterms]), 13) << "the residual standard deviation";
  }
}

TEST(HonestNumbers, ScaleErrorsScalesEveryErrorAndSaysSoInEveryOutput) {
  // Given a line fitted with three terms, with and without --scale-errors
  const std::map<std::string, std::string> files = {{"LINE.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.1 0.1\n4 8.2 0.1\n"}};
  const json plain = BatchJson({"--fit=P:3", "LINE.DAT"}, files);
  const json scaled = BatchJson({"--fit=P:3", "--scale-errors", "LINE.DAT"}, files);
  ASSERT_TRUE(plain.is_object() && scaled.is_object());
  // Then the errors, percent errors and covariance are times sqrt(chisq/dof), named error_scale
  const double factor = std::sqrt(plain["chisq"].get<double>() / plain["dof"].get<int>());
  EXPECT_FALSE(plain.contains("error_scale"));
  EXPECT_DOUBLE_EQ(scaled["error_scale"].get<double>(), factor);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(scaled["coefficients"][i]["error"].get<double>(), factor * plain["coefficients"][i]["error"].get<double>());
    EXPECT_DOUBLE_EQ(scaled["coefficients"][i]["percent_error"].get<double>(),
                     factor * plain["coefficients"][i]["percent_error"].get<double>());
    EXPECT_DOUBLE_EQ(scaled["covariance"][i][i].get<double>(), factor * factor * plain["covariance"][i][i].get<double>());
  }
  EXPECT_EQ(scaled["coefficients"][0]["value"], plain["coefficients"][0]["value"]);
  // and the text and the coefficient file name it
  const RunResult text = RunChifitWith({"--fit=P:3", "--scale-errors", "--coefficients=C.CSV", "LINE.DAT"}, files);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("(errors scaled by sqrt(chisq/dof) = " + ShortestRealText(factor) + ", --scale-errors)"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.File("C.CSV").rfind("kind,name,value,scaled_error,scaled_percent_error\r\n", 0), 0u) << text.File("C.CSV");
  // and --scale-errors belongs to the batch fit
  EXPECT_EQ(RunChifitWith({"--scale-errors", "LINE.DAT"}, files).status, 2);
}

TEST(HonestNumbers, AConfidenceLevelNearZeroOrOneWarnsThatTheErrorsAssumeTheDataErrors) {
  // Given a Bessel fit of SMOOTH.DAT (confidence level 0) and a line whose errors are far too large
  const std::map<std::string, std::string> files = {{"SMOOTH.DAT", Source("examples/SMOOTH.DAT")},
                                                    {"LINE.DAT", "1 2.1 10\n2 3.9 10\n3 6.1 10\n4 8.2 10\n"}};
  struct Case {
    std::string file, fit, words;
  } cases[] = {{"SMOOTH.DAT", "--fit=B:4", "below 0.001"}, {"LINE.DAT", "--fit=P:2", "above 0.999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const json doc = BatchJson({c.fit, c.file}, files);
    ASSERT_TRUE(doc.is_object());
    const std::string warning = "The confidence level is " + c.words +
                                ": the errors assume that the data's errors are right; --scale-errors scales them by "
                                "sqrt(chisq/dof) = ";
    bool warned = false;
    for (const auto& w : doc["warnings"]) warned = warned || w.get<std::string>().rfind(warning, 0) == 0;
    EXPECT_TRUE(warned) << doc["warnings"];
    const RunResult text = RunChifitWith({c.fit, c.file}, files);
    EXPECT_NE(text.out.find("\nWarning: " + warning), std::string::npos) << text.out;
    const RunResult csv = RunChifitWith({c.fit, "--format=csv", c.file}, files);
    EXPECT_NE(csv.err.find(warning), std::string::npos) << csv.err;
    // and not once the errors are scaled
    const json scaled = BatchJson({c.fit, "--scale-errors", c.file}, files);
    EXPECT_EQ(scaled["warnings"].dump().find("confidence level"), std::string::npos) << scaled["warnings"];
  }
}

TEST(HonestNumbers, TheRefinementIsSuggestedWhereItWouldLowerChisqAndItsFailureIsAWarning) {
  const std::map<std::string, std::string> files = {{"OLDPEAK.DAT", Source("tests/fixtures/OLDPEAK.DAT")},
                                                    {"PEAK.DAT", Source("examples/PEAK.DAT")},
                                                    {"DECAY.DAT", Source("examples/DECAY.DAT")}};
  // Given the old spectrum line, whose log-linear chi-square is 1526.7 where
  // the least squares in y units reach 76.4
  const json old = BatchJson({"--fit=G", "OLDPEAK.DAT"}, files);
  ASSERT_TRUE(old.is_object());
  const std::string suggestion = "The log-linear fit's chi-square 1526.7";
  bool suggested = false;
  for (const auto& w : old["warnings"]) {
    const std::string text = w;
    if (text.rfind(suggestion, 0) != 0) continue;
    suggested = true;
    EXPECT_NE(text.find("is more than 10 % above the least chi-square in y units, 76.358"), std::string::npos) << text;
    EXPECT_NE(text.find("that --refine reaches"), std::string::npos) << text;
  }
  EXPECT_TRUE(suggested) << old["warnings"];
  // and PEAK.DAT, whose two chi-squares are within 10 %, and the refined fit itself, say nothing of it
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--fit=G", "PEAK.DAT"},
                                               std::vector<std::string>{"--fit=G", "--refine", "OLDPEAK.DAT"}}) {
    const json doc = BatchJson(args, files);
    EXPECT_EQ(doc["warnings"].dump().find("--refine reaches"), std::string::npos) << doc["warnings"];
  }
  // Given a refinement that fails (decay counts fitted as a Gaussian)
  const json failed = BatchJson({"--fit=G", "--refine", "DECAY.DAT"}, files);
  ASSERT_TRUE(failed.is_object());
  // Then its failure is a warning too, beside refinement.failure
  const std::string said = "Refinement failed: no minimum within the limit of steps. The log-linear fit is kept.";
  bool warned = false;
  for (const auto& w : failed["warnings"]) warned = warned || w == said;
  EXPECT_TRUE(warned) << failed["warnings"];
}

TEST(HonestNumbers, AScanRowWithoutAFitSaysWhyInEveryFormat) {
  // Given twelve points on eight distinct x, scanned from 7 to 10 terms
  std::string data;
  const int xs[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
  for (int k = 0; k < 12; ++k)
    data += std::to_string(xs[k]) + " " + std::to_string(1 + 0.5 * xs[k] + 0.1 * xs[k] * xs[k] + 0.05 * (k % 3)) + " 0.1\n";
  const std::map<std::string, std::string> files = {{"D.DAT", data}};
  const json doc = BatchJson({"--fit=P:7..10", "D.DAT"}, files);
  ASSERT_TRUE(doc.is_object());
  // Then the rows of 9 and 10 terms say it
  EXPECT_EQ(doc["scan"][2]["reason"], "8 distinct x for 9 terms");
  EXPECT_EQ(doc["scan"][3]["reason"], "8 distinct x for 10 terms");
  EXPECT_FALSE(doc["scan"][0].contains("reason"));
  const RunResult text = RunChifitWith({"--fit=P:7..10", "D.DAT"}, files);
  EXPECT_NE(text.out.find("\n    9   MATRIX INVERSION BOMBED (8 distinct x for 9 terms)\n"), std::string::npos) << text.out;
  const RunResult csv = RunChifitWith({"--fit=P:7..10", "--format=csv", "D.DAT"}, files);
  EXPECT_NE(csv.out.find("\r\n9,1,,,,,,,,,0,8 distinct x for 9 terms\r\n"), std::string::npos) << csv.out;
}

TEST(HonestNumbers, TheLogLinearFamiliesPointTablesWriteTheErrorAsRead) {
  // Given errors that the round trip err/y * y does not give back (3.872983
  // became 3.8729830000000005)
  std::string data;
  for (int k = 0; k < 15; ++k) {
    const double y = 15 + 40 * std::exp(-(k - 7) * (k - 7) / 8.0);
    data += std::to_string(k) + " " + std::to_string(y) + " 3.872983\n";
  }
  for (const char* fit : {"--fit=G", "--fit=E"}) {
    const json doc = BatchJson({fit, "P.DAT"}, {{"P.DAT", data}});
    ASSERT_TRUE(doc.is_object());
    for (const auto& p : doc["points"]) EXPECT_EQ(p["err"].get<double>(), 3.872983) << fit;
  }
}

TEST(HonestNumbers, ErrorsOf1e160FitAsErrorsOfOne) {
  // Given a line through ten points with errors of 1e-160 (refused as
  // singular before), and the same with errors of 1
  std::string tiny, unit;
  for (int i = 1; i <= 10; ++i) {
    tiny += std::to_string(i) + " " + std::to_string(1 + 2 * i) + " 1e-160\n";
    unit += std::to_string(i) + " " + std::to_string(1 + 2 * i) + " 1\n";
  }
  const json t = BatchJson({"--fit=P:2", "T.DAT"}, {{"T.DAT", tiny}});
  const json u = BatchJson({"--fit=P:2", "U.DAT"}, {{"U.DAT", unit}});
  ASSERT_TRUE(t.is_object() && u.is_object());
  // Then the line, chi-square 0, and errors 1e-160 times those of errors of 1
  EXPECT_EQ(t["coefficients"][0]["value"], 1.0);
  EXPECT_EQ(t["coefficients"][1]["value"], 2.0);
  EXPECT_EQ(t["chisq"], 0.0);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(t["coefficients"][i]["error"].get<double>(), 1e-160 * u["coefficients"][i]["error"].get<double>(),
                1e-12 * 1e-160 * u["coefficients"][i]["error"].get<double>());
}

TEST(HonestNumbers, XOf1e200FitAsXOf1e100) {
  // Given ten points at x = i 1e-200 and at x = i 1e-100, fitted by three
  // Legendre terms on -1..1 (the first refused as singular: plot limits of
  // 0 and a step of the steps' table put every x' at -1)
  std::string tiny, small;
  for (int i = 1; i <= 10; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%de-200 %.17g 0.1\n", i, 1 + 2 * i + 0.1 * (i % 2));
    tiny += line;
    std::snprintf(line, sizeof line, "%de-100 %.17g 0.1\n", i, 1 + 2 * i + 0.1 * (i % 2));
    small += line;
  }
  const json t = BatchJson({"--fit=L:3", "--xequiv=-1,1", "T.DAT"}, {{"T.DAT", tiny}});
  const json s = BatchJson({"--fit=L:3", "--xequiv=-1,1", "S.DAT"}, {{"S.DAT", small}});
  ASSERT_TRUE(t.is_object() && s.is_object());
  // Then the same fit: the mapping from the data's own extremes
  EXPECT_EQ(t["mapping"]["xmin"], 1e-200);
  EXPECT_EQ(t["mapping"]["xmax"], 1e-199);
  EXPECT_NEAR(t["chisq"].get<double>(), s["chisq"].get<double>(), 1e-13 * s["chisq"].get<double>());
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(t["coefficients"][i]["value"].get<double>(), s["coefficients"][i]["value"].get<double>(), 1e-13) << i;
}

TEST(HonestNumbers, ErrorsOf1e300WhoseSquaresUnderflowFitAsErrorsOfOne) {
  // Given a line y = 1e-301 x with errors of 1e-300 (variance 0 in a double:
  // refused as singular before), and y = 0.1 x with errors of 1
  const json t = BatchJson({"--fit=P:2", "T.DAT"}, {{"T.DAT", "0 0 1e-300\n1 1e-301 1e-300\n2 2e-301 1e-300\n3 3e-301 1e-300\n"}});
  const json u = BatchJson({"--fit=P:2", "U.DAT"}, {{"U.DAT", "0 0 1\n1 0.1 1\n2 0.2 1\n3 0.3 1\n"}});
  ASSERT_TRUE(t.is_object() && u.is_object());
  // Then the slope 1e-301 with 1e-300 times the errors of the fit in units of 1
  EXPECT_NEAR(t["coefficients"][1]["value"].get<double>(), 1e-301, 1e-315);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(t["coefficients"][i]["error"].get<double>(), 1e-300 * u["coefficients"][i]["error"].get<double>(),
                1e-12 * 1e-300 * u["coefficients"][i]["error"].get<double>())
        << i;
  EXPECT_NEAR(t["coefficients"][1]["percent_error"].get<double>(), u["coefficients"][1]["percent_error"].get<double>(),
              1e-9 * u["coefficients"][1]["percent_error"].get<double>());
}

}  // namespace
