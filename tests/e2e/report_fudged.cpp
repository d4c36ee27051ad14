// Whole runs with a point fudged after a fit: its mark in the comparison
// table on the screen and in the printed record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::string kSevenPoints =
    "1 3.1 .5\n2 4.9 .5\n3 7.2 .5\n4 8.8 .5\n5 11.1 .5\n6 13.0 .5\n7 14.9 .5\n";
const std::string kLineFit = "P{Enter}{Enter}2{Enter}Y";
// "Fudge data": point 7 confirmed with its values kept, no more points.
const std::string kFudgePoint7 = "F7{Enter}Y{Enter}{Enter}{Enter}N";

}  // namespace

TEST(ResultsScreen, StarsAFudgedPointInTheThirdGroup) {
  // Given seven points, a line fit, point 7 fudged and the same fit again
  const RunResult run = RunChifit({"SEVEN.DAT"}, kLineFit + kFudgePoint7 + kLineFit + "{Snap}QN",
                                  {{"SEVEN.DAT", kSevenPoints}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then point 7, the third group of the first row, carries a single "*" after its ycalc
  const std::vector<std::string> rows = run.Rows(1);
  EXPECT_EQ(rows[7], " 1.000    3.10    3.05     4.000    8.80    9.00     7.000   14.90   14.95*");
  EXPECT_EQ(rows[8], " 2.000    4.90    5.04     5.000   11.10   10.98");
  EXPECT_EQ(rows[9], " 3.000    7.20    7.02     6.000   13.00   12.96");
}

TEST(PrintedRecord, StarsTheFudgedPoint) {
  // Given the same fudged fit, quit with a record
  const RunResult run = RunChifit({"SEVEN.DAT", "--printer=rec.txt", "--clock=1991-03-07T09:05"},
                                  kLineFit + kFudgePoint7 + kLineFit + "QY",
                                  {{"SEVEN.DAT", kSevenPoints}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the record's first table row ends with the mark, and the legend follows the table
  const std::string record = run.File("rec.txt");
  EXPECT_NE(record.find("\r\n 1.000    3.10    3.05     4.000    8.80    9.00     7.000   14.90   14.95*\r\n"
                        " 2.000    4.90    5.04     5.000   11.10   10.98    \r\n"
                        " 3.000    7.20    7.02     6.000   13.00   12.96    \r\n"
                        "                                   points marked \"*\" are fudged\r\n"),
            std::string::npos)
      << record;
}
