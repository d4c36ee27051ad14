// Batch fits with --refine and --background through the real binary: the
// refined parameters, their errors and chi-square with every digit, against
// an independent fit and against the refined results screen; a refinement
// that fails, said on standard error and in the output with the log-linear
// fit kept; a background fit with no start; the refined plot file.
//
// The references are SciPy's scipy.optimize.curve_fit (MINPACK's
// Levenberg-Marquardt) with the errors as absolute sigma and tolerances
// 1e-15, on the same files; the errors are the square roots of the diagonal
// of its covariance at the minimum (scripts/refine-references.py prints
// them). The batch fit must agree to 4 significant digits; it is held to
// 1e-6 relative here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "support/E2E.h"

namespace {

using nlohmann::json;

std::string Source(const std::string& path) { return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/" + path); }

struct Reference {
  const char* file;    // the data file in the source tree
  const char* family;  // --fit's family
  bool background;
  const char* keys;    // the session's keys to the results screen, and on to its end
  std::vector<double> p, dp;
  double chisq;
  int dof;
};

const Reference kReferences[] = {
    {"examples/DECAY.DAT", "E", false, "E{Enter}{Enter} {Snap}QN",
     {2015.411352, -2.99578266}, {24.5565677, 0.02865412234}, 30.50742639, 28},
    {"examples/PEAK.DAT", "G", false, "G {Snap}{Enter}QN",
     {1007.576119, 505.1293133, 17.91337201}, {9.362885074, 0.1360585659, 0.103463344}, 35.94257672, 38},
    {"tests/fixtures/OLDPEAK.DAT", "G", false, "G {Snap}{Enter}QN",
     {243.5486996, 504.9471652, 18.7446913}, {6.333082004, 0.3917897336, 0.289885405}, 76.35814394, 38},
    // a peak on a background, with an empty channel
    {"examples/PEAKBG.DAT", "G", true, "Gy{Snap}{Enter}QN",
     {249.3805156, 504.8038984, 17.52005503, 4.496533537},
     {6.774097621, 0.3991990507, 0.3189869808, 0.346026657}, 76.80596838, 57},
};

constexpr double kAgreement = 1e-6;

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> Options(const Reference& ref) {
  std::vector<std::string> args = {"--refine"};
  if (ref.background) args.push_back("--background");
  return args;
}

TEST(BatchRefine, AgreesWithAnIndependentFitAndWithTheRefinedResultsScreen) {
  for (const Reference& ref : kReferences) {
    const std::string file = Name(ref.file);
    SCOPED_TRACE(file + (ref.background ? " with a background" : ""));
    const std::map<std::string, std::string> files = {{file, Source(ref.file)}};
    std::vector<std::string> args = Options(ref);
    args.insert(args.end(), {std::string("--fit=") + ref.family, "--format=json", file});
    // Given the file fitted in a batch
    const RunResult batch = RunChifitWith(args, files);
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    const json doc = json::parse(batch.out);

    // Then it was refined, and the parameters shown are the least-squares ones in y units
    ASSERT_TRUE(doc["refinement"].is_object()) << batch.out;
    EXPECT_EQ(doc["refinement"]["result"], "refined");
    EXPECT_TRUE(doc["refinement"]["failure"].is_null());
    EXPECT_EQ(doc["refinement"]["background"], ref.background);
    EXPECT_EQ(doc["log_linear"], !ref.background);
    const json& shown = ref.background ? doc["coefficients"] : doc["parameters"];
    const json& covariance = ref.background ? doc["covariance"] : doc["refinement"]["parameter_covariance"];
    ASSERT_EQ(shown.size(), ref.p.size());
    ASSERT_EQ(covariance.size(), ref.p.size());
    for (size_t i = 0; i < ref.p.size(); ++i) {
      EXPECT_NEAR(shown[i]["value"].get<double>(), ref.p[i], kAgreement * std::fabs(ref.p[i])) << "a" << i;
      EXPECT_NEAR(shown[i]["error"].get<double>(), ref.dp[i], kAgreement * ref.dp[i]) << "error of a" << i;
      EXPECT_EQ(shown[i]["error"].get<double>(), std::sqrt(covariance[i][i].get<double>())) << i;
    }
    EXPECT_NEAR(doc["chisq"].get<double>(), ref.chisq, kAgreement * ref.chisq);
    EXPECT_EQ(doc["dof"], ref.dof);
    EXPECT_EQ(doc["nterms"], ref.p.size());

    // and each value, rounded as the results screen rounds it, is that of the refined screen
    args = Options(ref);
    args.push_back(file);
    const RunResult screen = RunChifit(args, ref.keys, files);
    ASSERT_EQ(screen.status, 0) << screen.err;
    const std::vector<std::string> rows = screen.Rows(1);
    ASSERT_GE(rows.size(), 2 + shown.size());
    EXPECT_EQ(rows[0].substr(rows[0].size() - 9), "  refined");
    for (size_t i = 0; i < shown.size(); ++i) {
      const json& t = shown[i];
      EXPECT_EQ(rows[2 + i], "          a" + std::to_string(i) + " = " + FormatScientific(t["value"], 13) + "   +/- " +
                                 FormatScientific(t["error"], 10) + "  (" + FormatFixed(t["percent_error"], 5, 1) +
                                 " % )");
    }
  }
}

TEST(BatchRefine, TheTextSaysRefinedWhereTheResultsScreenDoes) {
  const RunResult r = RunChifitWith({"--refine", "--fit=G", "OLDPEAK.DAT"},
                                    {{"OLDPEAK.DAT", Source("tests/fixtures/OLDPEAK.DAT")}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nFunction: Gaussian refined, 3 terms "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("center (a1) = 504.947165"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  refined\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Chisq = 76.358"), std::string::npos) << r.out;
}

TEST(BatchRefine, ThePlotFileShowsTheRefinedCurveAsTheSessionDoes) {
  // Given the old spectrum line refined in a batch with a plot file, and in a session
  const std::map<std::string, std::string> files = {{"OLDPEAK.DAT", Source("tests/fixtures/OLDPEAK.DAT")}};
  const RunResult batch = RunChifitWith({"--refine", "--fit=G", "--plot=fit.png", "OLDPEAK.DAT"}, files);
  ASSERT_EQ(batch.status, 0) << batch.err;
  const RunResult screen = RunChifit({"--refine", "OLDPEAK.DAT"}, "G{Snap} {Enter}QN", files);
  const PngImage file = ReadPngIndices(batch.dir + "/fit.png"), shot = screen.Png(1);
  ASSERT_EQ(file.width, 640);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(file.height, shot.height);
  // Then every pixel above the session's prompt under the label is the same:
  // the refined curve and "Gaussian refined, 3 terms" (the plot box's height
  // is the screen's less 50; the label's row is 26 below it, the prompt's 35)
  const int prompt = file.height - 1 - 50 + 35;
  int differ = 0;
  for (int y = 0; y < prompt; ++y)
    for (int x = 0; x < file.width; ++x) differ += file.At(x, y) != shot.At(x, y);
  EXPECT_EQ(differ, 0);
  // and it is not the log-linear curve
  const RunResult plain = RunChifitWith({"--fit=G", "--plot=fit.png", "OLDPEAK.DAT"}, files);
  EXPECT_NE(ReadPngIndices(plain.dir + "/fit.png").index, file.index);
}

TEST(BatchRefine, AFailedRefinementIsSaidAndTheLogLinearFitKept) {
  // Given decay counts fitted as a Gaussian, whose least-squares peak lies
  // ever further off, with and without --refine
  const std::map<std::string, std::string> files = {{"DECAY.DAT", Source("examples/DECAY.DAT")}};
  const RunResult refined = RunChifitWith({"--refine", "--fit=G", "--format=json", "DECAY.DAT"}, files);
  const RunResult plain = RunChifitWith({"--fit=G", "--format=json", "DECAY.DAT"}, files);
  // Then the fit is made, and standard error says what the session's console says
  ASSERT_EQ(refined.status, 0) << refined.err;
  EXPECT_EQ(refined.err,
            "chifit: DECAY.DAT: Refinement failed: no minimum within the limit of steps.\n"
            "chifit: DECAY.DAT: The log-linear fit is kept.\n");
  // the output says it too
  const json with = json::parse(refined.out), without = json::parse(plain.out);
  EXPECT_EQ(with["refinement"]["result"], "log-linear");
  EXPECT_EQ(with["refinement"]["failure"], "no minimum within the limit of steps");
  EXPECT_TRUE(with["refinement"]["parameter_covariance"].is_null());
  EXPECT_NE(std::find(with["messages"].begin(), with["messages"].end(),
                      "refinement.parameter_covariance is null: the refinement failed: the log-linear fit is kept"),
            with["messages"].end())
      << with["messages"];
  // and every number is the log-linear fit's
  EXPECT_TRUE(without["refinement"].is_null());
  for (const char* key : {"coefficients", "covariance", "parameters", "chisq", "dof", "confidence_level", "points"})
    EXPECT_EQ(with[key], without[key]) << key;

  const RunResult text = RunChifitWith({"--refine", "--fit=G", "DECAY.DAT"}, files);
  EXPECT_NE(text.out.find("\nFunction: Gaussian, 3 terms "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nRefinement failed: no minimum within the limit of steps; the log-linear fit is kept\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  log-linear\n"), std::string::npos) << text.out;

  // With a background the log-linear start is kept, the background with the error 0, and no covariance
  const RunResult start = RunChifitWith({"--refine", "--background", "--fit=G", "--format=json", "DECAY.DAT"}, files);
  ASSERT_EQ(start.status, 0) << start.err;
  EXPECT_NE(start.err.find("Refinement failed: no minimum within the limit of steps."), std::string::npos);
  const json kept = json::parse(start.out);
  EXPECT_EQ(kept["refinement"]["result"], "log-linear");
  ASSERT_EQ(kept["coefficients"].size(), 4u);
  EXPECT_EQ(kept["coefficients"][3]["value"], 13) << "the smallest y";
  EXPECT_EQ(kept["coefficients"][3]["error"], 0);
  EXPECT_TRUE(kept["covariance"].is_null());
}

TEST(BatchRefine, ABackgroundFitTakesAnEmptyChannelOrSaysItHasNoStart) {
  const std::map<std::string, std::string> files = {{"PEAKBG.DAT", Source("examples/PEAKBG.DAT")},
                                                    {"FLAT.DAT", "1 5 1\n2 5 1\n3 5 1\n4 6 1\n5 5 1\n"}};
  // Given a count of 0: without a background the log form refuses it
  const RunResult refused = RunChifitWith({"--refine", "--fit=G", "PEAKBG.DAT"}, files);
  EXPECT_EQ(refused.status, 4);
  EXPECT_NE(refused.err.find("There are negative or zero values of y in your data."), std::string::npos)
      << refused.err;
  // with one, the fit is made in y units (its numbers are held above)
  const RunResult taken = RunChifitWith({"--refine", "--background", "--fit=G", "PEAKBG.DAT"}, files);
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_NE(taken.out.find("\nFunction: Gaussian refined, 4 terms (a3 the background) "), std::string::npos)
      << taken.out;
  // Too few points above the smallest y leave no start: the fit fails
  const RunResult none = RunChifitWith({"--refine", "--background", "--fit=G", "FLAT.DAT"}, files);
  EXPECT_EQ(none.status, 5);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "chifit: FLAT.DAT: Refinement failed: no start for the refinement.\n"
            "chifit: FLAT.DAT: Too few points above the background, or no peak there\n");
}

TEST(BatchRefine, EveryOtherFamilyIsPrintedExactlyAsWithoutIt) {
  const std::map<std::string, std::string> files = {{"WAVE.DAT", Source("examples/WAVE.DAT")}};
  for (const char* fit : {"--fit=F:5", "--fit=P:2..6"}) {
    for (const char* format : {"--format=text", "--format=json"}) {
      SCOPED_TRACE(std::string(fit) + " " + format);
      const RunResult plain = RunChifitWith({fit, format, "WAVE.DAT"}, files);
      ASSERT_EQ(plain.status, 0) << plain.err;
      const RunResult with = RunChifitWith({"--refine", "--background", fit, format, "WAVE.DAT"}, files);
      EXPECT_EQ(with.status, 0);
      EXPECT_EQ(with.out, plain.out);
      EXPECT_EQ(with.err, plain.err);
    }
  }
}

}  // namespace
