// The user's own model in a session through the real binary: the catalog's
// row U only with --model, the fit shown on the plot and put to the vote,
// the results screen and the printed record with the parameters by name
// (the batch fit's numbers, rounded as the screen rounds them), and a fit
// with no minimum said before the catalog comes again.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "support/E2E.h"

namespace {

using nlohmann::json;

const std::string kDecay =
    "0 1972 44.4\n0.5 1711 41.4\n1 1456 38.2\n1.5 1234 35.1\n2 1027 32.0\n2.5 880 29.7\n3 743 27.3\n"
    "3.5 622 24.9\n4 537 23.2\n4.5 486 22.0\n5 361 19.0\n5.5 335 18.3\n6 266 16.3\n6.5 227 15.1\n7 203 14.2\n"
    "7.5 166 12.9\n8 151 12.3\n8.5 111 10.5\n9 77 8.8\n9.5 105 10.2\n10 74 8.6\n";

const char kModel[] = "--model=a*exp(-x/t) + c";

}  // namespace

TEST(ModelSession, TheCatalogHasTheUserRowOnlyWithModel) {
  const RunResult with = RunChifit({kModel, "DECAY.DAT"}, "{Snap}Q", {{"DECAY.DAT", kDecay}});
  const std::vector<std::string> rows = with.Rows(1);
  EXPECT_EQ(rows[14], "        User model    y = a*exp(-x/t) + c");
  EXPECT_EQ(rows[15], "        View . . .   a plot of the data");
  const RunResult without = RunChifit({"DECAY.DAT"}, "{Snap}Q", {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(without.Rows(1)[14], "        View . . .   a plot of the data");
  // A formula longer than the row is cut, with a mark that it goes on.
  const std::string long_model = "--model=a1*exp(-x/t1) + a2*exp(-x/t2) + a3*exp(-x/t3) + a4*exp(-x/t4) + c";
  const RunResult cut = RunChifit({long_model, "DECAY.DAT"}, "{Snap}Q", {{"DECAY.DAT", kDecay}});
  const std::string row = cut.Rows(1)[14];
  EXPECT_EQ(row.size(), 79u);
  EXPECT_EQ(row.substr(row.size() - 4), " ...");
}

TEST(ModelSession, FitPlotVerdictResultsAndRecordNameTheParameters) {
  // Given the model chosen in the catalog, the fit accepted and a record printed
  const RunResult r = RunChifit({kModel, "--printer=rec.txt", "--clock=2027-01-03T06:00", "DECAY.DAT"},
                                "U{Snap}Y{Snap}QY", {{"DECAY.DAT", kDecay}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Then the plot came straight after the choice (no range, no terms asked)
  const PngImage plot = r.Png(1);
  EXPECT_EQ(plot.height, 480);
  // and the results list the batch fit's parameters as the screen rounds them
  const RunResult batch = RunChifitWith({"--fit=model", kModel, "--format=json", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  ASSERT_EQ(batch.status, 0) << batch.err;
  const json doc = json::parse(batch.out);
  const std::vector<std::string> rows = r.Rows(2);
  EXPECT_EQ(rows[0], "Parameters of y = a*exp(-x/t) + c");
  const char* names[] = {"a", "t", "c"};
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    const json& p = doc["parameters"][i];
    EXPECT_EQ(p["name"], names[i]);
    lines.push_back("           " + std::string(names[i]) + " = " + FormatScientific(p["value"], 13) + "   +/- " +
                    FormatScientific(p["error"], 10) + "  (" + FormatFixed(p["percent_error"], 5, 1) + " % )");
    EXPECT_EQ(rows[2 + i], lines.back());
  }
  EXPECT_EQ(rows[21].substr(0, 41), ("Chisq = " + FormatFixed(doc["chisq"], 7, 3) + " for 18 degrees of freedom").substr(0, 41));
  // and the record holds the same lines under the function's name
  const std::string record = r.File("rec.txt");
  EXPECT_NE(record.find("function User model"), std::string::npos) << record;
  for (const std::string& line : lines) EXPECT_NE(record.find(line), std::string::npos) << line;
}

TEST(ModelSession, AParameterFixedOrHeldAtABoundHasNoErrorOnTheResultsScreen) {
  struct Case {
    const char* option;
    int row;           // the parameter's row on the results screen
    std::string line;  // what it says there
  } cases[] = {
      {"--fix=c=4", 4, "           c = " + FormatScientific(4, 13) + "   (fixed: no error)"},
      {"--bounds=t=..2", 3, "           t = " + FormatScientific(2, 13) + "   (at its bound: no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const RunResult r = RunChifit({kModel, c.option, "--printer=rec.txt", "--clock=2027-01-03T06:00", "DECAY.DAT"},
                                  "U{Snap}Y{Snap}QY", {{"DECAY.DAT", kDecay}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = r.Rows(2);
    EXPECT_EQ(rows[c.row], c.line);
    EXPECT_NE(rows[2].find("   +/- "), std::string::npos) << rows[2];  // a keeps its error
    EXPECT_NE(r.File("rec.txt").find(c.line), std::string::npos);
  }
}

TEST(ModelSession, AFitWithNoMinimumIsSaidAndTheCatalogComesAgain) {
  const RunResult r = RunChifit({"--model=a*b*x", "DECAY.DAT"}, "U{Snap}Q", {{"DECAY.DAT", kDecay}});
  const std::string screen = r.Text(1);
  EXPECT_NE(screen.find("The fit of your model failed: a parameter the data cannot determine"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Catalog of Functions"), std::string::npos);
  // the reason is broken between words, not at the screen's 80th column
  // ("Ja" / "cobian"), and the advice is the one for a parameter the data
  // cannot determine: fix it or take it out
  const std::vector<std::string> rows = r.Rows(1);
  const auto said = std::find(rows.begin(), rows.end(),
                              "The fit of your model failed: a parameter the data cannot determine (singular");
  ASSERT_NE(said, rows.end()) << screen;
  ASSERT_LE(said + 2, rows.end() - 1);
  EXPECT_EQ(*(said + 1), "Jacobian) (b)");
  EXPECT_EQ(*(said + 2), "Fix it (--fix) or take it out of the formula, and try again.");
  bool beeped = false;
  for (const std::string& e : r.events) beeped = beeped || e == "beep";
  EXPECT_TRUE(beeped);
}

TEST(ModelSession, UsageErrors) {
  const RunResult bad = RunChifitWith({"--model=a*(x", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("  a*(x\n      ^ expected ')'"), std::string::npos) << bad.err;
  const RunResult lone = RunChifitWith({"--start=t=1", "DECAY.DAT"}, {{"DECAY.DAT", kDecay}});
  EXPECT_EQ(lone.status, 2);
  EXPECT_NE(lone.err.find("--start, --fix and --bounds need --model"), std::string::npos) << lone.err;
}
