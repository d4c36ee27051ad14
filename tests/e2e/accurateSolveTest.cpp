// Whole runs of the fits that cannot be trusted as they stand: the
// ill-condition warning before the plot and in the printed record, a refused
// fit's message and way back, and the --solver option.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

const std::string kFilip = ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/tests/fixtures/certified/FILIP.DAT");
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

TEST(AccurateSolve, SolverOptionIsInTheHelpAndChecked) {
  const RunResult help = RunChifit({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--solver=auto|classic|qr"), std::string::npos) << help.out;
  const RunResult bad = RunChifit({"--solver=lu"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown solver 'lu'"), std::string::npos) << bad.err;
}

}  // namespace
