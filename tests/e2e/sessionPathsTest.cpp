// Whole runs of the session loop's return paths: a failed solve, the
// fudged marks across the end menu's keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LineFixture.h"
#include "support/E2E.h"

namespace {

// Small y with a huge err: on ln y the weights (y/err)^2 are too small to
// invert, as plain y they are not.
const char kFaint[] =
    "1 0.2 100000000\r\n"
    "2 0.3 100000000\r\n"
    "3 0.25 100000000\r\n"
    "4 0.15 100000000\r\n";

int RowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(SessionRun, AFailedSolveLeadsToTheCatalogOrToTheNumberOfTerms) {
  // Given x equivalents 0 and 1e-10, every basis value but the first is
  // too small to invert
  const std::string range = "P0{Enter}0.0000000001{Enter}";
  struct Case {
    const char* terms;
    const char* next;  // a text of the screen the next wait shows
    bool catalog;
  } cases[] = {
      {"2", "Catalog of Functions", true},
      {"3", " Number of terms:", false},
      {"12", " Number of terms:", false},
  };
  std::string many;
  for (int x = 1; x <= 13; ++x) many += std::to_string(x) + " " + std::to_string(2 * x) + " 0.1\r\n";
  for (const Case& c : cases) {
    // The normal equations' absolute pivot limit, kept by --solver=classic
    // (the automatic solve scales the columns and fits these points).
    RunResult r = RunChifit({"--solver=classic", "MANY.DAT"}, range + c.terms + "{Enter}{Snap}", {{"MANY.DAT", many}});
    ASSERT_EQ(r.status, 3) << c.terms << r.err;
    const std::vector<std::string> rows = r.Rows(1);
    EXPECT_GE(RowWith(rows, c.next), 0) << c.terms << "\n" << r.Text(1);
    if (c.catalog) {
      EXPECT_EQ(rows[0], "Source file: MANY.DAT") << "the catalog drawn anew";
    } else {
      // The question again, below the refusal, with the same range.
      const int bombed = RowWith(rows, "MATRIX INVERSION BOMBED");
      ASSERT_GE(bombed, 0) << r.Text(1);
      EXPECT_EQ(rows[static_cast<size_t>(bombed + 2)], " Number of terms:") << r.Text(1);
    }
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "beep"), 0) << c.terms;
  }
}

TEST(SessionRun, AFailedGaussianReturnsToTheCatalogWithTheMeasuredY) {
  // Given a Gaussian whose log form cannot be inverted, then a Powerseries
  // (with --solver=classic: the automatic solve is not bound by the scale)
  RunResult r =
      RunChifit({"--solver=classic", "FAINT.DAT"}, "G{Snap}P{Enter}{Enter}2{Enter}Y{Snap}", {{"FAINT.DAT", kFaint}});
  ASSERT_EQ(r.status, 3) << r.err;
  // Then the catalog comes straight after the failed solve
  EXPECT_EQ(r.Rows(1)[2], "                       Catalog of Functions");
  // And the Powerseries fits the measured y, not ln y
  const std::vector<std::string> results = r.Rows(2);
  const int title = RowWith(results, "COMPARISON OF DATA WITH CALCULATED VALUES");
  ASSERT_GE(title, 0) << r.Text(2);
  const std::string first = results[static_cast<size_t>(title + 2)];
  EXPECT_NE(first.find("0.20"), std::string::npos) << first;
  EXPECT_EQ(first.find('-'), std::string::npos) << "ln 0.2 is negative: " << first;
}

TEST(SessionRun, FudgedMarksSurviveNewSpeciesAndRangeAndGoWithNewData) {
  const std::string fit = "P{Enter}{Enter}2{Enter}Y";
  // Given a fit, point 2 fudged to y = 30 and fitted again
  const std::string fudged = fit + "F2{Enter}Y{Enter}30{Enter}{Enter}N" + fit + "{Snap}";
  RunResult r = RunChifit({"LINE.DAT"},
                          fudged + "S" + fit + "{Snap}" + "R{Enter}{Enter}2{Enter}Y{Snap}" +
                              "D1{Enter}" + fit + "{Snap}",
                          {{"LINE.DAT", kLine}});
  ASSERT_EQ(r.status, 3) << r.err;
  ASSERT_EQ(r.SnapCount(), 5) << "four results screens and the last wait";
  // The marked point stands in the table's second row: points 2 and 4.
  auto second_row = [&](int snap) {
    const std::vector<std::string> rows = r.Rows(snap);
    const int title = RowWith(rows, "COMPARISON OF DATA WITH CALCULATED VALUES");
    EXPECT_GE(title, 0) << r.Text(snap);
    return title < 0 ? std::string() : rows[static_cast<size_t>(title + 3)];
  };
  for (int snap : {1, 2, 3}) {
    const std::string row = second_row(snap);
    EXPECT_EQ(std::count(row.begin(), row.end(), '*'), 1) << "after the fudge, S and R: " << snap << " " << row;
  }
  // Then after "D" the file is read again: no marks, the y as in the file
  const std::string row = second_row(4);
  EXPECT_EQ(row.find('*'), std::string::npos) << row;
  EXPECT_NE(row.find("4.9"), std::string::npos) << row;
}

}  // namespace
