// Whole runs that quit with a printed record: the record's text, its clock
// fields, and where it goes when printing fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::string kSevenPoints =
    "1 3.1 .5\n2 4.9 .5\n3 7.2 .5\n4 8.8 .5\n5 11.1 .5\n6 13.0 .5\n7 14.9 .5\n";
const std::string kThreePoints = "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n";
const std::string kLineFit = "P{Enter}{Enter}2{Enter}Y";

// The record split at CR LF; false when a line end is not CR LF.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos || end == at || text[end - 1] != '\r') return false;
    lines.push_back(text.substr(at, end - 1 - at));
    at = end + 1;
  }
  return true;
}

bool ScreenShows(const RunResult& run, const std::string& text) {
  return run.Text(run.SnapCount()).find(text) != std::string::npos;
}

}  // namespace

TEST(PrintedRecord, MatchesTheExpectedRecordLineByLine) {
  // Given seven points and a line fit
  // When the user quits with a record at 9:05 on 7 March 1991
  const RunResult run = RunChifit({"SEVEN.DAT", "--printer=rec.txt", "--clock=1991-03-07T09:05"},
                                  kLineFit + "QY", {{"SEVEN.DAT", kSevenPoints}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the printer file holds the record, every line ended by CR LF
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(run.File("rec.txt"), lines)) << run.File("rec.txt");
  const std::vector<std::string> expected = {
      "      Data file: SEVEN.DAT  fitted at  9: 5  on  3/ 7/91",
      "                       function Powerseries",
      "",
      "a[i] for  y = a0 + a1*x/len + a2*(x/len)^2 + . . .  len =  1.000",
      "",
      "          a0 =  1.0714E+0000   +/-  4.2E-0001  ( 39.4 % )",
      "          a1 =  1.9821E+0000   +/-  9.4E-0002  (  4.8 % )",
      "",
      "                 COMPARISON OF DATA WITH CALCULATED VALUES ",
      "  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    ",
      " 1.000    3.10    3.05     4.000    8.80    9.00     7.000   14.90   14.95",
      " 2.000    4.90    5.04     5.000   11.10   10.98    ",
      " 3.000    7.20    7.02     6.000   13.00   12.96    ",
      "                                   points marked \"*\" are fudged",
      "",
      "Chisq =   0.444 for 5 degrees of freedom.      Confidence level = 0.9940",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // And the console says where the record went
  EXPECT_TRUE(ScreenShows(run, "Record appended to rec.txt")) << run.Text(run.SnapCount());
  EXPECT_NE(run.out.find("Record appended to rec.txt"), std::string::npos) << run.out;
}

TEST(PrintedRecord, WritesTheYearAsItsLastTwoDigits) {
  // Given a line fit printed at midnight on 1 January 2000, to a file already holding text
  const RunResult run =
      RunChifit({"THREE.DAT", "--printer=rec.txt", "--clock=2000-01-01T00:00"}, kLineFit + "QY",
                {{"THREE.DAT", kThreePoints}, {"rec.txt", "earlier\r\n"}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the record is appended, its first line shows the year as 00, and
  // the table ends with the "points marked" line although no point is fudged
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(run.File("rec.txt"), lines));
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], "earlier");
  EXPECT_EQ(lines[1], "      Data file: THREE.DAT  fitted at  0: 0  on  1/ 1/00");
  EXPECT_EQ(lines[11], " 1.000   2.100   2.050     2.000   3.900   4.000     3.000   6.000   5.950");
  EXPECT_EQ(lines[12], "                                   points marked \"*\" are fudged");
}

TEST(PrintedRecord, DatesAFitOf2026With26) {
  // Given a line fit printed on 22 December 2026
  const RunResult run = RunChifit({"THREE.DAT", "--printer=rec.txt", "--clock=2026-12-22T07:30"},
                                  kLineFit + "QY", {{"THREE.DAT", kThreePoints}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the year is printed in its field of two as 26
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(run.File("rec.txt"), lines));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "      Data file: THREE.DAT  fitted at  7:30  on 12/22/26");
}

TEST(PrintedRecord, IsSavedInLpt1WhenThePrintCommandFails) {
  // Given a print command that fails
  const RunResult run = RunChifit({"THREE.DAT", "--print-command=false", "--clock=1991-03-07T09:05"},
                                  kLineFit + "QY", {{"THREE.DAT", kThreePoints}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Then the record is in LPT1.TXT
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(run.File("LPT1.TXT"), lines)) << run.File("LPT1.TXT");
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "      Data file: THREE.DAT  fitted at  9: 5  on  3/ 7/91");
  EXPECT_EQ(lines[13], "Chisq =   1.500 for 1 degrees of freedom.      Confidence level = 0.2207");
  // And the console and standard output say so
  const std::string said = "Printing failed (false exited with status 1); the record was saved in LPT1.TXT";
  EXPECT_TRUE(ScreenShows(run, said)) << run.Text(run.SnapCount());
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
}

TEST(PrintedRecord, IsNotPrintedWhenTheAnswerIsNo) {
  // Given a line fit with a printer file
  const RunResult run =
      RunChifit({"THREE.DAT", "--printer=rec.txt"}, kLineFit + "QN", {{"THREE.DAT", kThreePoints}});
  // Then "N" ends the program with status 0 and nothing printed
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.File("rec.txt"), "");
  EXPECT_EQ(run.File("LPT1.TXT"), "");
}
