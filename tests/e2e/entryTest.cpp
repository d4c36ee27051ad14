// Whole runs of keyboard data entry: chifit started with NONAME.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

int Count(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

// Screen text of row (1..25), columns col.. (1-based), len characters.
std::string At(const std::vector<std::string>& rows, int row, int col, int len) {
  std::string line = rows[static_cast<size_t>(row - 1)];
  line.resize(80, ' ');
  return line.substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

// The table row of window row r as the screen shows it: screen row r + 9,
// from the window's first column (screen column 4), 42 columns.
std::string TableRow(const RunResult& run, int snap, int r) { return At(run.Rows(snap), r + 9, 4, 42); }

// The numbers of a data file, three a line.
std::vector<std::vector<double>> Numbers(const std::string& file) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> values;
    double v;
    while (fields >> v) values.push_back(v);
    if (!values.empty()) lines.push_back(values);
  }
  return lines;
}

TEST(KeyboardEntryRun, TypedPointsAreSavedSortedAndReadBack) {
  // Given (3, 1, 0.1), (1, 2, 0.1), (2, 3, 0.1) typed, Esc on the fourth x,
  // the check answered Y and the data saved as run1
  RunResult r = RunChifit({"NONAME"},
                          "NN3{Enter}1{Enter}.1{Enter}1{Enter}2{Enter}.1{Enter}2{Enter}3{Enter}.1{Enter}"
                          "{Esc}{Snap}Y{Snap}Yrun1{Enter}{Snap}");
  EXPECT_EQ(r.status, 3);
  // Then the check plot was shown, and the save question after it
  EXPECT_GT(r.Png(1).width, 0) << "the plot with \"Is this data OK?\"";
  EXPECT_EQ(r.Rows(2)[1], " Save input data to disk?");
  // And RUN1.DAT holds the points sorted by x, with CR LF line ends
  const std::string file = r.File("RUN1.DAT");
  EXPECT_EQ(Numbers(file), (std::vector<std::vector<double>>{{1, 2, 0.1}, {2, 3, 0.1}, {3, 1, 0.1}}));
  EXPECT_NE(file.find("\r\n"), std::string::npos);
  // And the catalog names the saved file as the source
  EXPECT_EQ(r.Rows(3)[0], "Source file: RUN1");

  // When the saved file is given on the command line, it is read back
  RunResult back = RunChifit({"RUN1.DAT"}, "", {{"RUN1.DAT", file}});
  EXPECT_EQ(back.status, 3);
  const auto rows = back.Rows(1);
  EXPECT_EQ(rows[0], "Source file: RUN1.DAT");
  EXPECT_NE(rows[2].find("Catalog of Functions"), std::string::npos);
}

TEST(KeyboardEntryRun, UniformStepsSupplyTheXColumn) {
  // Given uniform steps with first x 2 and step 0.5, three y values typed
  RunResult r = RunChifit({"NONAME"}, "Y2{Enter}.5{Enter}N"
                                      "1{Enter}.1{Enter}2{Enter}.1{Enter}3{Enter}.1{Enter}{Snap}"
                                      "{Esc}YYu{Enter}");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.Rows(1)[2],
            "     First x =  2.0000  step =  0.5000   Program will supply the x coodinates");
  EXPECT_EQ(TableRow(r, 1, 1), "    1       2.0000      1.0000      0.1000");
  EXPECT_EQ(TableRow(r, 1, 2), "    2       2.5000      2.0000      0.1000");
  EXPECT_EQ(TableRow(r, 1, 3), "    3       3.0000      3.0000      0.1000");
  EXPECT_EQ(TableRow(r, 1, 4), "            3.5000                        ")
      << "the newest point with its x supplied";
  EXPECT_EQ(Numbers(r.File("U.DAT")),
            (std::vector<std::vector<double>>{{2, 1, 0.1}, {2.5, 2, 0.1}, {3, 3, 0.1}}));
}

TEST(KeyboardEntryRun, CountModeGivesFourForSixteenAndRefusesZero) {
  RunResult r = RunChifit({"NONAME"}, "NY1{Enter}16{Enter}{Snap}2{Enter}0{Enter}{Snap}");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.Rows(1)[2], "Is y a count?  Yes  Program will supply the errors");
  EXPECT_EQ(TableRow(r, 1, 1), "    1       1.0000      16.000      4.0000");
  // The refused count: the message at window column 18 during its second
  EXPECT_EQ(At(r.Rows(2), 11, 21, 29), "*** NEG COUNT NOT ALLOWED ***");
  EXPECT_EQ(Count(r.events, "beep"), 1);
  EXPECT_EQ(Count(r.events, "pause 1000"), 1);
  // Then the row is whole again while the y field is typed anew
  EXPECT_EQ(TableRow(r, 3, 2), "            2.0000                        ");
}

TEST(KeyboardEntryRun, SixteenPointsShowPointsTwoToSixteenAndScrollBack) {
  // Given 15 points typed and the 16th started
  std::string keys = "NN";
  for (int i = 1; i <= 15; ++i) keys += std::to_string(i) + "{Enter}1{Enter}.1{Enter}";
  std::string up;
  for (int i = 1; i <= 15; ++i) up += "{Up}";
  RunResult r = RunChifit({"NONAME"}, keys + "{Snap}" + up + "{Snap}");
  EXPECT_EQ(r.status, 3);
  // Then the table shows points 2 to 16, point 2 on the first row
  EXPECT_EQ(At(r.Rows(1), 10, 4, 6), "    2 ");
  EXPECT_EQ(At(r.Rows(1), 23, 4, 6), "    15");
  EXPECT_EQ(TableRow(r, 1, 15), std::string(42, ' ')) << "point 16, the newest, on the last row";
  // And 15 steps up reach point 1, which the table scrolls back to show
  EXPECT_EQ(At(r.Rows(2), 10, 4, 18), "    1       1.0000");
  EXPECT_EQ(At(r.Rows(2), 24, 4, 18), "    15      15.000");
}

TEST(KeyboardEntryRun, EscInTheFirstFieldReturnsWithNoPlot) {
  RunResult r = RunChifit({"NONAME"}, "NN{Esc}{Snap}");
  EXPECT_EQ(r.status, 3);
  for (int n = 1; n <= r.SnapCount(); ++n) EXPECT_EQ(r.Png(n).width, 0) << "snapshot " << n;
  // The data step reports the empty entry and goes on to the chooser
  EXPECT_EQ(r.Rows(1)[0], "******* file not found *******");
  EXPECT_EQ(Count(r.events, "pause 1000"), 1);
}

}  // namespace

TEST(KeyboardEntryRun, TheCheckQuestionStandsLightRedBelowThePlot) {
  // Given three points typed and Esc, on the 640 x 480 screen (plotheight 429)
  RunResult r = RunChifit({"NONAME"},
                          "NN1{Enter}2{Enter}.1{Enter}2{Enter}3{Enter}.1{Enter}3{Enter}1{Enter}.1{Enter}"
                          "{Esc}{Snap}");
  const PngImage png = r.Png(1);
  ASSERT_EQ(png.height, 480);
  // Then below the plot only "Is this data OK?" and its cursor are light red,
  // with the tops of the characters at row 429 + 26 and the text from x 250
  int left = png.width, right = -1, top = png.height, bottom = -1;
  for (int y = 440; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x)
      if (png.At(x, y) == 12) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(top, 455);
  EXPECT_LE(bottom, 455 + 10) << "the text and the cursor's bar";
  EXPECT_GE(left, 250);
  EXPECT_LT(left, 250 + 8) << "the first character's cell";
  EXPECT_LT(right, 250 + 17 * 8 + 8) << "16 characters and the cursor after them";
  EXPECT_GE(right, 250 + 15 * 8) << "the whole text is drawn";
}
