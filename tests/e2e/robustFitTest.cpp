// Whole runs on awkward data: fits whose numbers need more room than the
// results screen's fields give them still leave a readable screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::string kMenu = "new Data  new function Species  new Range in x   Fudge data  Quit program";

// Points on a line, one in three lifted a little, with the given error.
std::string LineData(int n, double x0, double dx, const char* err) {
  std::string text;
  char line[128];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%.17g %.17g %s\n", x0 + dx * i, 1.0 + i + 0.01 * (i % 3), err);
    text += line;
  }
  return text;
}

}  // namespace

TEST(RobustFitRun, AHugeChiSquareStaysOnItsRowAboveTheEndMenu) {
  // Given 13 points with errors of 1e-150, far below their scatter: a chi-square of ~1e296
  const RunResult run = RunChifit({"TINYERR.DAT"}, "P{Enter}{Enter}2{Enter}Y{Snap}QN",
                                  {{"TINYERR.DAT", LineData(13, 0, 1, "1e-150")}});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = run.Rows(1);
  ASSERT_EQ(rows.size(), 25u);
  // Then the screen has not scrolled, row 22 holds the cut chi-square and the level,
  // and the end menu stands alone on rows 23 and 24
  EXPECT_EQ(rows[0].rfind("a[i] for ", 0), 0u) << rows[0];
  EXPECT_EQ(rows[21].rfind("Chisq = ", 0), 0u) << rows[21];
  EXPECT_EQ(rows[21].substr(41), "     Confidence level = 0.0000") << rows[21];
  EXPECT_EQ(rows[22], kMenu);
  EXPECT_EQ(rows[23], "your choice:");
  EXPECT_EQ(rows[24], "");
}

TEST(RobustFitRun, ATableOfWideRowsIsPagedBeforeRowsScrollAway) {
  // Given 60 points at x = 1e9 .. 1e9 + 59 (x takes 10 characters, each table row 86)
  // and a snapshot at every "hit <CR>" prompt and at the end menu
  const RunResult run = RunChifit({"EPOCH.DAT"},
                                  "P{Enter}{Enter}2{Enter}Y" "{Snap}{Enter}{Snap}{Enter}{Snap}QN",
                                  {{"EPOCH.DAT", LineData(60, 1e9, 1, "0.5")}});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.SnapCount(), 4);  // three snapshots and the last one at exit
  // Then every x of the first column has stood on the screen at some wait
  for (int r = 1; r <= 20; ++r) {
    const std::string x = std::to_string(1000000000 + (r - 1));
    bool seen = false;
    for (int n = 1; n <= 3 && !seen; ++n)
      for (const std::string& row : run.Rows(n)) seen = seen || row.rfind(x, 0) == 0;
    EXPECT_TRUE(seen) << "x = " << x;
  }
  // And the chi-square line and the end menu follow the last page
  const std::vector<std::string> last = run.Rows(3);
  EXPECT_EQ(last[21].rfind("Chisq = ", 0), 0u) << last[21];
  EXPECT_EQ(last[22], kMenu);
}
