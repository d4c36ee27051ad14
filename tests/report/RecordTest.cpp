// The printed record of the last fit, written to a printer file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Services.h"
#include "report/Report.h"
#include "ReportFixture.h"
#include "TempDir.h"

using report_test::ReadAll;
using report_test::SetCountingPoints;
using report_test::SetPlainFit;
using report_test::SetThreePointFit;
using report_test::TempDir;

namespace {

// Finishes the fit and shows the results, prints the record into a file and
// returns the file's content.
std::string PrintAfterResults(const TempDir& dir, const ClockTime& when) {
  ClockSetStart(when);
  FinishFit();
  ShowResults();
  PrinterConfigure({dir / "record.txt", {}});
  PrinterOpen();
  PrintRecord();
  EXPECT_EQ(PrinterFinish(), "Record appended to " + dir / "record.txt");
  return ReadAll(dir / "record.txt");
}

}  // namespace

TEST(PrintRecord, WritesTheRecordLineByLineWithCrLf) {
  // Given the three-point Powerseries fit shown on the results screen
  ResetAll();
  UseKeys("");
  SetThreePointFit();
  TempDir dir;
  // When the record is printed at 9:05 on 7 March 1991
  const std::string record = PrintAfterResults(dir, {1991, 3, 7, 9, 5, 0});
  // Then it holds exactly these lines, each ended by CR LF; len has 3 decimals
  const std::string expected =
      "      Data file: TEST.DAT  fitted at  9: 5  on  3/ 7/91\r\n"
      "                       function Powerseries\r\n"
      "\r\n"
      "a[i] for y = SUM a[i] * x^i len =  2.500\r\n"
      "\r\n"
      "          a0 =  2.5000E-0001   +/-  1.0E-0001  ( 40.0 % )\r\n"
      "          a1 =  1.5000E+0000   +/-  2.0E-0002  (  1.3 % )\r\n"
      "\r\n"
      "                 COMPARISON OF DATA WITH CALCULATED VALUES \r\n"
      "  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    \r\n"
      "   1.0    2.00    2.05       2.0    4.10    4.00       3.0    5.90    5.95\r\n"
      "                                   points marked \"*\" are fudged\r\n"
      "\r\n"
      "Chisq =   0.050 for 1 degrees of freedom.      Confidence level = 0.8231\r\n";  // the exact tail
  EXPECT_EQ(record, expected);
}

TEST(PrintRecord, WritesTheClockNumbersInFieldsOfTwo) {
  struct Case {
    ClockTime when;
    const char* stamp;
  };
  const Case cases[] = {
      {{1991, 3, 7, 9, 5, 0}, "  fitted at  9: 5  on  3/ 7/91\r\n"},
      {{1999, 12, 31, 23, 59, 0}, "  fitted at 23:59  on 12/31/99\r\n"},
      {{2000, 1, 1, 0, 0, 0}, "  fitted at  0: 0  on  1/ 1/00\r\n"},
      {{2005, 6, 1, 8, 0, 0}, "  fitted at  8: 0  on  6/ 1/05\r\n"},
      {{2024, 10, 15, 14, 30, 0}, "  fitted at 14:30  on 10/15/24\r\n"},
  };
  for (const Case& c : cases) {
    // Given a fit shown on the results screen
    ResetAll();
    UseKeys("");
    SetThreePointFit();
    TempDir dir;
    // When the record is printed at that time
    const std::string record = PrintAfterResults(dir, c.when);
    // Then the first line ends with the time and the date, the year as its last two digits
    const std::string first = record.substr(0, record.find('\n') + 1);
    EXPECT_EQ(first, std::string("      Data file: TEST.DAT") + c.stamp);
  }
}

TEST(PrintRecord, PrintsTheGaussianCentreWithThreeDecimals) {
  // Given a Gaussian fit whose parameters are already on the results screen
  ResetAll();
  UseKeys("");
  SetThreePointFit();
  FitSetup.Species = Species::Gaussian;
  FitSetup.SpeciesName = "Gaussian";
  FitSetup.FormulaText = "y = a0*exp(-(x-a1)^2/(2*a2^2))";
  FitSetup.nterms = 3;
  FitSetup.maxterm = 2;
  FitResult.a[1] = 12.3456;
  FitResult.da[1] = 0.5;
  FitResult.relerr[1] = 4.25;  // an exact half: rounded away from zero
  ClockSetStart({1991, 3, 7, 9, 5, 0});
  TempDir dir;
  // When the record is printed (straight from the records)
  PrinterConfigure({dir / "record.txt", {}});
  PrinterOpen();
  PrintRecord();
  PrinterFinish();
  const std::string record = ReadAll(dir / "record.txt");
  // Then the formula line shows the centre instead of len, and the function name
  EXPECT_NE(record.find("\r\na[i] for y = a0*exp(-(x-a1)^2/(2*a2^2)) center (a1) =  12.346\r\n"),
            std::string::npos);
  EXPECT_NE(record.find("\r\n                       function Gaussian\r\n"), std::string::npos);
  EXPECT_EQ(record.find(" len ="), std::string::npos);
  EXPECT_NE(record.find("\r\n          a1 =  1.2346E+0001   +/-  5.0E-0001  (  4.3 % )\r\n"),
            std::string::npos);
}

TEST(PrintRecord, PrintsEveryRowWithoutPagingAndMarksOnlyExistingPoints) {
  // Given a 12-term fit of 100 points (34 rows, which the screen pages) with
  // point 34 (first group), 68 (second) and 100 (third) fudged, and flags beyond the data
  ResetAll();
  UseKeys("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  SetPlainFit(12);
  SetCountingPoints(100);
  DataSet.fudged[34] = DataSet.fudged[68] = DataSet.fudged[100] = true;
  for (int p = 101; p <= 110; ++p) DataSet.fudged[p] = true;
  FinishFit();
  ShowResults();
  UseKeys("");  // the record must not wait for any key
  TempDir dir;
  // When the record is printed
  PrinterConfigure({dir / "record.txt", {}});
  PrinterOpen();
  PrintRecord();
  PrinterFinish();
  const std::string record = ReadAll(dir / "record.txt");
  // Then the table has all 34 rows one after another, with "*" marks only
  // beside the fudged points that exist, and ends with the "points marked" line
  const std::string heads =
      "  x      ydata   ycalc      x      ydata   ycalc      x      ydata   ycalc    \r\n";
  const size_t start = record.find(heads);
  ASSERT_NE(start, std::string::npos);
  std::vector<std::string> rows;
  size_t at = start + heads.size();
  for (;;) {
    const size_t end = record.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = record.substr(at, end - at);
    at = end + 2;
    if (line.find("points marked") != std::string::npos) {
      EXPECT_EQ(line, "                                   points marked \"*\" are fudged");
      break;
    }
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 34u);
  auto g = [](int p) {
    return FormatInteger(p, 6) + FormatInteger(p, 8) + FormatInteger(p, 8);
  };
  EXPECT_EQ(rows[0], g(1) + "    " + g(35) + "    " + g(69));
  EXPECT_EQ(rows[31], g(32) + "    " + g(66) + "    " + g(100) + "*");
  EXPECT_EQ(rows[32], g(33) + "    " + g(67) + "    ");
  EXPECT_EQ(rows[33], g(34) + "*   " + g(68) + "*   ");
  EXPECT_EQ(record.find("hit <CR>"), std::string::npos);
  size_t marks = 0;
  for (const std::string& row : rows) marks += std::count(row.begin(), row.end(), '*');
  EXPECT_EQ(marks, 3u);
}

TEST(PrintRecord, EndsTheTableWithThePointsMarkedLineWithoutFudgedPoints) {
  // Given a fit without fudged points
  ResetAll();
  UseKeys("");
  SetThreePointFit();
  FinishFit();
  ShowResults();
  TempDir dir;
  // When the record is printed
  PrinterConfigure({dir / "record.txt", {}});
  PrinterOpen();
  PrintRecord();
  PrinterFinish();
  const std::string record = ReadAll(dir / "record.txt");
  // Then the legend follows the last row, then an empty line and the chi-square line
  EXPECT_NE(record.find("   3.0    5.90    5.95\r\n"
                        "                                   points marked \"*\" are fudged\r\n"
                        "\r\nChisq = "),
            std::string::npos);
  // And every line ends with CR LF: no bare LF and no form feed
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < record.size(); ++i)
    if (record[i] == '\n') {
      ++lf;
      if (i > 0 && record[i - 1] == '\r') ++crlf;
    }
  EXPECT_EQ(lf, 14u);
  EXPECT_EQ(crlf, lf);
  EXPECT_EQ(record.find('\f'), std::string::npos);
}

TEST(PrintRecord, WritesOutsideTextAsPrintableText) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      // a line break in a name cannot start a line of the record
      {"x\ntouch PWNED #\n.DAT", "x\u240Atouch PWNED #\u240A.DAT"},
      {"A\r\nB.DAT", "A\u240D\u240AB.DAT"},
      // escape sequences that would retitle or clear the terminal on cat
      {"\x1b]0;owned\x07.DAT", "\u241B]0;owned\u2407.DAT"},
      {"\x1b[2J\x7f.DAT", "\u241B[2J\u2421.DAT"},
      // a C1 control (CSI) raw and as UTF-8, a stray high byte, a cut character
      {"\x9b" "2J.DAT", "?2J.DAT"},
      {"\xc2\x9b" "2J.DAT", "??2J.DAT"},
      {"\xff\xe9.DAT", "??.DAT"},
      {"A\xe2\x82.DAT", "A??.DAT"},
      // a line separator and a right-to-left override
      {"A\xe2\x80\xa8" "B\xe2\x80\xae.DAT", "A???B???.DAT"},
      // printable UTF-8 characters stay as they are
      {"MESSUNG-\xc3\xa4\xe2\x82\xac.DAT", "MESSUNG-\xc3\xa4\xe2\x82\xac.DAT"},
  };
  for (const Case& c : cases) {
    // Given a fit of a data file with a hostile name
    ResetAll();
    UseKeys("");
    SetThreePointFit();
    DataFile.DataFileName = c.name;
    TempDir dir;
    // When the record is printed
    const std::string record = PrintAfterResults(dir, {1991, 3, 7, 9, 5, 0});
    // Then the name stands in the first line as printable text, and the
    // record holds no control byte apart from its CR LF line ends
    const std::string first = record.substr(0, record.find("\r\n"));
    EXPECT_EQ(first, "      Data file: " + c.shown + "  fitted at  9: 5  on  3/ 7/91") << c.shown;
    for (size_t i = 0; i < record.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(record[i]);
      const bool line_end = (b == '\r' && record[i + 1] == '\n') || (b == '\n' && record[i - 1] == '\r');
      EXPECT_TRUE(line_end || (b >= 32 && b != 127)) << c.shown << ": byte " << int(b) << " at " << i;
    }
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 14) << c.shown;
  }
}
