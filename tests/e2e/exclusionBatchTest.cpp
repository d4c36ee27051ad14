// Points left out of a batch fit: --exclude and --xrange give the fit of
// the file without them (every digit of the coefficients, covariance,
// chi-square and dof, for a series, a log-linear and a refined family),
// and the outputs list the excluded points, why, and their residuals,
// which chi-square does not count.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using nlohmann::json;

json Fit(const std::vector<std::string>& args, const std::string& name, const std::string& content,
         std::string& err) {
  std::vector<std::string> all = {"--format=json"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(name);
  const RunResult r = RunChifitWith(all, {{name, content}});
  err = r.err + " (status " + std::to_string(r.status) + ")";
  return r.status == 0 ? json::parse(r.out) : json();
}

// Counts of a decay, with an outlier at x = 3 (the fourth point) and the
// same file without it.
const std::string kDecay = "0 100 10\n1 61 7.8\n2 37 6.1\n3 80 5\n4 14 3.7\n5 8 2.8\n6 5 2.2\n";
const std::string kDecayWithout = "0 100 10\n1 61 7.8\n2 37 6.1\n4 14 3.7\n5 8 2.8\n6 5 2.2\n";

TEST(ExcludedPointsBatch, TheFitIsTheFitOfTheFileWithoutThem) {
  for (const std::vector<std::string>& family : {std::vector<std::string>{"--fit=P:3"}, {"--fit=L:3"}, {"--fit=E"},
                                                 {"--fit=E", "--refine"}, {"--fit=F:3"}}) {
    std::string err;
    const json want = Fit(family, "WITHOUT.DAT", kDecayWithout, err);
    ASSERT_FALSE(want.is_null()) << family[0] << err;
    for (const char* exclude : {"--exclude=4", "--exclude=x=3"}) {
      std::vector<std::string> args = family;
      args.push_back(exclude);
      const json got = Fit(args, "DECAY.DAT", kDecay, err);
      ASSERT_FALSE(got.is_null()) << family[0] << " " << exclude << err;
      for (const char* key : {"npts", "coefficients", "covariance", "parameters", "chisq", "dof", "chisq_upper_tail",
                              "mapping", "refinement"})
        EXPECT_EQ(got.value(key, json()), want.value(key, json())) << family[0] << " " << exclude << ": " << key;
      // every point is listed, the excluded one marked, with its residual
      ASSERT_EQ(got["points"].size(), 7u);
      EXPECT_EQ(got["points"][3]["excluded"], true);
      EXPECT_EQ(got["points"][2]["excluded"], false);
      EXPECT_EQ(got["points_excluded"], 1);
      ASSERT_EQ(got["excluded"].size(), 1u);
      EXPECT_EQ(got["excluded"][0]["x"], 3);
      EXPECT_EQ(got["excluded"][0]["why"], "list");
      EXPECT_EQ(got["excluded"][0]["residual"], got["points"][3]["residual"]);
      EXPECT_GT(got["points"][3]["residual"].get<double>(), 0) << "the outlier lies above the curve";
      // the fitted points are the file's without it, ycalc and all
      json fitted = got["points"];
      fitted.erase(3);
      for (json& p : fitted) p.erase("excluded");
      EXPECT_EQ(fitted, want["points"]) << family[0];
    }
  }
}

TEST(ExcludedPointsBatch, AModelOfTheUsersOwnFitsThePointsInUseAndListsTheOthers) {
  std::string err;
  const std::vector<std::string> model = {"--fit=model", "--model=a*exp(-x/t)", "--start=a=100,t=2"};
  const json want = Fit(model, "WITHOUT.DAT", kDecayWithout, err);
  ASSERT_FALSE(want.is_null()) << err;
  std::vector<std::string> args = model;
  args.push_back("--exclude=x=3");
  const json got = Fit(args, "DECAY.DAT", kDecay, err);
  ASSERT_FALSE(got.is_null()) << err;
  for (const char* key : {"npts", "parameters", "chisq", "dof"})
    EXPECT_EQ(got.value(key, json()), want.value(key, json())) << key;
  ASSERT_EQ(got["points"].size(), 7u);
  EXPECT_EQ(got["points"][3]["excluded"], true);
  EXPECT_EQ(got["points_excluded"], 1);
  EXPECT_EQ(got["excluded"][0]["why"], "list");
  EXPECT_EQ(got["excluded"][0]["residual"], got["points"][3]["residual"]);
  EXPECT_FALSE(want.contains("points_excluded"));
}

TEST(ExcludedPointsBatch, TheLogFamiliesAndTheLogPlotLookAtThePointsInUse) {
  // A decay with an empty channel (point 4, y 0), and the same file without it
  const std::string gap = "1 100 10\n2 61 7.8\n3 37 6.1\n4 0 1\n5 14 3.7\n6 8 2.8\n7 5 2.2\n";
  const std::string no_gap = "1 100 10\n2 61 7.8\n3 37 6.1\n5 14 3.7\n6 8 2.8\n7 5 2.2\n";
  for (const char* fit : {"--fit=E", "--fit=G"}) {
    // The channel left out: the family fits, its plot the plot of the file
    // without it (the log scale's limits from the points in use)
    const RunResult left_out = RunChifitWith({fit, "--exclude=4", "--plot=fit.png", "DECAY.DAT"}, {{"DECAY.DAT", gap}});
    const RunResult without = RunChifitWith({fit, "--plot=fit.png", "DECAY.DAT"}, {{"DECAY.DAT", no_gap}});
    ASSERT_EQ(left_out.status, 0) << fit << "\n" << left_out.err;
    ASSERT_EQ(without.status, 0) << fit << "\n" << without.err;
    EXPECT_TRUE(ReadPngIndices(left_out.dir + "/fit.png").index == ReadPngIndices(without.dir + "/fit.png").index)
        << fit;
    // and in use it is refused, as always
    const RunResult in_use = RunChifitWith({fit, "DECAY.DAT"}, {{"DECAY.DAT", gap}});
    EXPECT_EQ(in_use.status, 4) << fit;
    EXPECT_NE(in_use.err.find("There are negative or zero values of y in your data."), std::string::npos) << in_use.err;
  }
}

TEST(ExcludedPointsBatch, TheRangeAndTheListSayWhy) {
  std::string err;
  // the range leaves out x = 0 and x = 6, the list x = 3
  const json got = Fit({"--fit=P:2", "--xrange=0.5..5.5", "--exclude=4"}, "DECAY.DAT", kDecay, err);
  ASSERT_FALSE(got.is_null()) << err;
  EXPECT_EQ(got["npts"], 4);
  EXPECT_EQ(got["dof"], 2);
  ASSERT_EQ(got["excluded"].size(), 3u);
  EXPECT_EQ(got["excluded"][0]["why"], "range");
  EXPECT_EQ(got["excluded"][1]["why"], "list");
  EXPECT_EQ(got["excluded"][2]["x"], 6);
  // the same points named by the list give the same fit
  const json listed = Fit({"--fit=P:2", "--exclude=1,4,7"}, "DECAY.DAT", kDecay, err);
  EXPECT_EQ(listed["coefficients"], got["coefficients"]);
  EXPECT_EQ(listed["chisq"], got["chisq"]);
  // the text marks them and says why, the CSV has a column for it
  const RunResult text = RunChifitWith({"--fit=P:2", "--xrange=0.5..5.5", "--exclude=4", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "Data file: DECAY.DAT  (4 points fitted, 3 not fitted (x))");
  EXPECT_NE(text.out.find("(* = fudged, x = not fitted: residual not in chisq)"), std::string::npos);
  EXPECT_NE(text.out.find(" x range\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" x list\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("for 2 degrees of freedom"), std::string::npos);
  const RunResult csv =
      RunChifitWith({"--fit=P:2", "--format=csv", "--exclude=4", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "x,y,err,ycalc,residual,residual_per_err,fudged,excluded\r");
  EXPECT_NE(csv.out.find(",0,list\r\n"), std::string::npos) << csv.out;
  // and without the options not a byte of it
  const RunResult plain = RunChifitWith({"--fit=P:2", "--format=csv", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), "x,y,err,ycalc,residual,residual_per_err,fudged\r");
}

TEST(ExcludedPointsBatch, ATermScanCountsThePointsInUseAndThePlotDrawsTheOthersGrey) {
  std::string err;
  const json scan = Fit({"--fit=P:2..4", "--exclude=4"}, "DECAY.DAT", kDecay, err);
  ASSERT_FALSE(scan.is_null()) << err;
  EXPECT_EQ(scan["scan"][0]["dof"], 4);
  EXPECT_EQ(scan["fit"]["points_excluded"], 1);
  // too few points in use for the terms, or at all
  const RunResult many = RunChifitWith({"--fit=P:6", "--exclude=4", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(many.status, 4);
  EXPECT_EQ(many.err, "chifit: DECAY.DAT: *****TOO MANY TERMS, NOT ENOUGH DATA *****\n");
  const RunResult few = RunChifitWith({"--fit=P:2", "--xrange=..1", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(few.status, 4);
  EXPECT_EQ(few.err, "chifit: DECAY.DAT: Not enough valid points\n");
  // the plot file: the excluded point in dark grey, none without
  // exclusions; for a family and for the user's own model
  auto grey = [](const std::vector<std::string>& fit, const std::vector<std::string>& options) {
    std::vector<std::string> args = fit;
    args.push_back("--plot=fit.png");
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("DECAY.DAT");
    const RunResult r = RunChifitWith(args, {{"DECAY.DAT", kDecay}});
    EXPECT_EQ(r.status, 0) << r.err;
    const PngImage png = ReadPngIndices(r.dir + "/fit.png");
    int n = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) n += png.At(x, y) == 8;
    return n;
  };
  for (const std::vector<std::string>& fit :
       {std::vector<std::string>{"--fit=P:2"},
        std::vector<std::string>{"--fit=model", "--model=a*exp(-x/t)", "--start=a=100,t=2"}}) {
    EXPECT_EQ(grey(fit, {}), 0) << fit[0];
    EXPECT_GE(grey(fit, {"--exclude=4"}), 6) << fit[0];
  }
}

}  // namespace
