// Whole runs of the fits that cannot be trusted as they stand: the
// ill-condition warning before the plot and in the printed record, a refused
// fit's message and way back, the --solver option, and the batch output's
// solve, condition and warning, with the certified polynomial sets' digits
// read from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

int RowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

size_t EventAt(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<size_t>(std::find(events.begin(), events.end(), what) - events.begin());
}

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

const std::string kCertified = std::string(CHIFIT_SOURCE_DIR) + "/tests/fixtures/certified/";
const std::string kFilip = ReadWholeFile(kCertified + "FILIP.DAT");
const char kWarning[] = "Digits lost, condition 4.0E+0019: x equivalents -1..1 or an orthogonal family";

TEST(AccurateSolve, TheWarningComesBeforeThePlotAndInTheRecord) {
  // Given Filip's data, eleven powers with the x equivalents offered, the
  // fit accepted, the table paged through and a printed record.
  ASSERT_FALSE(kFilip.empty());
  const RunResult r =
      RunChifit({"FILIP.DAT", "--printer=rec.txt", "--clock=2026-12-22T08:00"},
                "P{Enter}{Enter}11{Enter}{Snap}Y" + Repeat("{Enter}", 40) + "QY", {{"FILIP.DAT", kFilip}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Then the warning line is on the text screen during its pause, below the
  // progress lines that name the solve
  const std::vector<std::string> rows = r.Rows(1);
  const int warning = RowWith(rows, kWarning);
  ASSERT_GE(warning, 1) << r.Text(1);
  EXPECT_NE(rows[static_cast<size_t>(warning - 1)].find(": solved by Householder QR in extended precision"),
            std::string::npos)
      << r.Text(1);
  // And it beeps and pauses before the plot is drawn
  const size_t beep = EventAt(r.events, "beep");
  ASSERT_LT(beep + 2, r.events.size());
  EXPECT_EQ(r.events[beep + 1], "snap 001.txt");
  EXPECT_EQ(r.events[beep + 2], "pause 2000");
  EXPECT_GT(EventAt(r.events, "key 89"), beep + 2) << "the verdict's Y comes after";
  // And the record repeats it after the chi-square line
  const std::string record = r.File("rec.txt");
  const size_t chisq = record.find("Chisq = ");
  ASSERT_NE(chisq, std::string::npos) << record;
  EXPECT_EQ(record.substr(record.find("\r\n", chisq) + 2), std::string(kWarning) + "\r\n");
}

TEST(AccurateSolve, AGaussianWithoutAPeakIsRefusedAndTheCatalogComesBack) {
  // Given three rising points whose ln y curves upward
  const RunResult r = RunChifit({"RISE.DAT"}, "G{Snap}", {{"RISE.DAT", "1 1 0.1\r\n2 2 0.2\r\n3 8 0.8\r\n"}});
  ASSERT_EQ(r.status, 3) << r.err;
  // Then the reason is on the screen during a beep and a two-second pause
  EXPECT_GE(RowWith(r.Rows(1), "FIT REFUSED: the Gaussian has no peak (ln y does not curve down)"), 0) << r.Text(1);
  const size_t beep = EventAt(r.events, "beep");
  ASSERT_LT(beep + 2, r.events.size());
  EXPECT_EQ(r.events[beep + 1], "snap 001.txt");
  EXPECT_EQ(r.events[beep + 2], "pause 2000");
  // And the catalog is asked again, with no plot in between
  EXPECT_EQ(r.Rows(2)[2], "                       Catalog of Functions") << r.Text(2);
  EXPECT_EQ(r.SnapCount(), 2);
}

// An exact quadratic on x = 1990..2019.
std::string Years() {
  std::string text;
  for (int k = 0; k < 30; ++k) {
    const double t = k - 14.5;
    text += std::to_string(1990 + k) + " " + std::to_string(3 * t * t - 7) + " 1\r\n";
  }
  return text;
}
const char kRemedy[] = "Too ill-conditioned to solve: x equivalents -1..1 or an orthogonal family";

TEST(AccurateSolve, ARankLostToRoundingNamesTheRemedyAndTheTermsAreAskedAgain) {
  // Given eight powers of x' = x near 2000, every default accepted
  const RunResult r = RunChifit({"YEARS.DAT"}, "P{Enter}{Enter}8{Enter}{Snap}", {{"YEARS.DAT", Years()}});
  ASSERT_EQ(r.status, 3) << r.err;
  // Then the remedy stands above the refusal during a beep and a pause
  const std::vector<std::string> rows = r.Rows(1);
  const int bombed = RowWith(rows, "MATRIX INVERSION BOMBED");
  ASSERT_GE(bombed, 1) << r.Text(1);
  EXPECT_EQ(rows.at(static_cast<size_t>(bombed - 1)), kRemedy) << r.Text(1);
  const size_t beep = EventAt(r.events, "beep");
  ASSERT_LT(beep + 2, r.events.size());
  EXPECT_EQ(r.events[beep + 1], "snap 001.txt");
  EXPECT_EQ(r.events[beep + 2], "pause 2000");
  // And the number of terms is asked again below it
  const std::vector<std::string> next = r.Rows(2);
  const int again = RowWith(next, "MATRIX INVERSION BOMBED");
  ASSERT_GE(again, 1) << r.Text(2);
  EXPECT_EQ(next.at(static_cast<size_t>(again + 2)), " Number of terms:") << r.Text(2);

  // And a batch fit ends with status 5 and the remedy
  const RunResult batch = RunChifitWith({"--fit=P:8", "YEARS.DAT"}, {{"YEARS.DAT", Years()}});
  EXPECT_EQ(batch.status, 5);
  EXPECT_EQ(batch.err,
            "chifit: YEARS.DAT: MATRIX INVERSION BOMBED (the normal matrix of 8 terms is singular)\n"
            "chifit: YEARS.DAT: " + std::string(kRemedy) + "\n");
}

TEST(AccurateSolve, SolverOptionIsInTheHelpAndChecked) {
  const RunResult help = RunChifit({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--solver=auto|classic|qr"), std::string::npos) << help.out;
  const RunResult bad = RunChifit({"--solver=lu"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown solver 'lu'"), std::string::npos) << bad.err;
}

TEST(AccurateSolve, TheBatchOutputNamesTheSolveTheConditionAndTheWarning) {
  const std::map<std::string, std::string> files = {
      {"FILIP.DAT", kFilip},
      {"WAMPLER1.DAT", ReadWholeFile(kCertified + "WAMPLER1.DAT")},
      {"LINE.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n4 8.2 0.1\n"},
  };
  struct Case {
    std::vector<std::string> args;
    const char* solver;   // the solve used
    double condition;     // the condition is at least this, and below 100 times it
    std::string warning;  // the warning, or empty
  } cases[] = {
      // (--scale-errors: the certified sets' errors of 1 would bring the
      // warning of a confidence level above 0.999 besides)
      {{"--fit=P:11", "--scale-errors", "FILIP.DAT"}, "qr", 1e19, kWarning},
      {{"--fit=P:11", "--xequiv=-1,1", "--scale-errors", "FILIP.DAT"}, "qr", 1e6, ""},
      {{"--fit=P:2", "LINE.DAT"}, "classic", 10, ""},
      {{"--fit=P:2", "--solver=qr", "LINE.DAT"}, "qr", 10, ""},
      {{"--fit=P:6", "--solver=classic", "--scale-errors", "WAMPLER1.DAT"}, "classic", 1e6,
       "Digits lost, condition 6.4E+0006: x equivalents -1..1 or an orthogonal family"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "--format=json");
    const RunResult run = RunChifitWith(args, files);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    const std::string solver = doc["solver"];
    EXPECT_EQ(solver.substr(0, solver.find(':')), c.solver);
    EXPECT_GE(doc["condition"].get<double>(), c.condition);
    EXPECT_LT(doc["condition"].get<double>(), 100 * c.condition);
    EXPECT_EQ(doc["warnings"], c.warning.empty() ? nlohmann::json::array() : nlohmann::json::array({c.warning}));

    // The text report names them too; the point table leaves the warning to
    // standard error.
    const RunResult text = RunChifitWith(c.args, files);
    EXPECT_NE(text.out.find("solver: " + solver + "\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Warning: ") != std::string::npos, !c.warning.empty()) << text.out;
    if (!c.warning.empty()) {
      EXPECT_NE(text.out.find("\nWarning: " + c.warning + "\n"), std::string::npos);
    }
    args[1] = "--format=csv";
    const RunResult csv = RunChifitWith(args, files);
    EXPECT_EQ(csv.err, c.warning.empty() ? "" : "chifit: " + c.args.back() + ": " + c.warning + "\n");
  }
}

// The certified polynomial data sets of the statistical reference data for
// linear regression, fitted in a batch with the x equivalents offered (x' =
// x): the smallest log relative error of the coefficients in the JSON
// output, with the orthogonal solve and with the automatic choice where it
// takes that solve.
TEST(AccurateSolve, TheCertifiedSetsReachTheirDigitsInTheBatchOutput) {
  struct Set {
    const char* name;
    int nterms;
    double goal;
  } sets[] = {
      {"NORRIS", 2, 13.5}, {"PONTIUS", 3, 13},  {"WAMPLER1", 6, 12}, {"WAMPLER2", 6, 13},
      {"WAMPLER3", 6, 12}, {"WAMPLER4", 6, 11}, {"WAMPLER5", 6, 9},  {"FILIP", 11, 10},
  };
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    const std::string file = std::string(set.name) + ".DAT";
    std::ifstream in(kCertified + set.name + ".CERT");
    std::vector<double> certified;
    for (double v; in >> v;) certified.push_back(v);
    ASSERT_EQ(certified.size(), static_cast<size_t>(set.nterms) + 1);
    for (const char* solver : {"--solver=qr", "--solver=auto"}) {
      const RunResult run = RunChifitWith({"--fit=P:" + std::to_string(set.nterms), "--format=json", solver, file},
                                          {{file, ReadWholeFile(kCertified + file)}});
      ASSERT_EQ(run.status, 0) << run.err;
      const nlohmann::json doc = nlohmann::json::parse(run.out);
      ASSERT_EQ(doc["mapping"]["argument"].get<std::string>().find("/"), std::string::npos) << "len 1";
      const std::string used = doc["solver"];
      if (used.rfind("qr:", 0) != 0) {
        EXPECT_STREQ(solver, "--solver=auto");
        continue;
      }
      double digits = 15;
      for (int j = 0; j < set.nterms; ++j) {
        const double value = doc["coefficients"][j]["value"], want = certified[j];
        const double diff = std::fabs(value - want);
        if (diff > 0) digits = std::min(digits, -std::log10(diff / std::fabs(want)));
      }
      EXPECT_GE(digits, set.goal) << solver;
    }
  }
}

}  // namespace
