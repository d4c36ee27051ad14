// Points left out of the fit in a session: --exclude and --xrange, and E
// in the point editor, fit the points in use alone (the same coefficients,
// chi-square and degrees of freedom as the file without the others), while
// the plot draws every point (the excluded ones dark grey) and the
// comparison table and the record mark them "x".

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

// A line with one point far off it (point 3) and one at the end (point 5).
const std::string kLine5 = "1 2.1 0.1\n2 3.9 0.1\n3 9 0.1\n4 8.2 0.1\n5 9.9 0.1\n";
const std::string kWithout3 = "1 2.1 0.1\n2 3.9 0.1\n4 8.2 0.1\n5 9.9 0.1\n";
const std::string kFitKeys = "P{Enter}{Enter}2{Enter}";

// The record of a session's line fit with these options and keys after
// the fit's "Accept fit?", without its first line (file, time).
std::string Record(const std::vector<std::string>& options, const std::string& file, const std::string& content,
                   const std::string& after_fit = "") {
  std::vector<std::string> args = {"--printer=rec.txt", "--clock=1991-03-07T09:05"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(file);
  const RunResult r = RunChifit(args, kFitKeys + "Y" + after_fit + "QY", {{file, content}});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string rec = r.File("rec.txt");
  return rec.substr(rec.find('\n') + 1);
}

// The lines of a record that hold the fit's numbers: coefficients and chi-square.
std::vector<std::string> Numbers(const std::string& record) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < record.size()) {
    const size_t end = record.find('\n', start);
    const std::string line = record.substr(start, end - start);
    if (line.find("+/-") != std::string::npos || line.rfind("Chisq", 0) == 0) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(ExcludedPointsSession, AreLeftOutOfTheFitTheChisqAndTheDof) {
  const std::vector<std::string> without = Numbers(Record({}, "WITHOUT3.DAT", kWithout3));
  ASSERT_EQ(without.size(), 3u);
  EXPECT_NE(without[2].find("for 2 degrees of freedom"), std::string::npos) << without[2];
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--exclude=3"}, {"--exclude=x=3"}, {"--exclude=3-3", "--exclude=x=3.0"}}) {
    const std::string record = Record(options, "LINE5.DAT", kLine5);
    EXPECT_EQ(Numbers(record), without) << options[0] << "\n" << record;
    // every point in the table, the excluded one marked, and the mark said
    EXPECT_NE(record.find("   9.000   6.025 x "), std::string::npos) << record;
    EXPECT_NE(record.find("points marked \"x\" are not fitted"), std::string::npos) << record;
  }
  // the range leaves out what it does not hold, as the list does
  EXPECT_EQ(Record({"--xrange=..4.5"}, "LINE5.DAT", kLine5), Record({"--exclude=5"}, "LINE5.DAT", kLine5));
  EXPECT_EQ(Record({"--xrange=1.5.."}, "LINE5.DAT", kLine5), Record({"--exclude=x=1"}, "LINE5.DAT", kLine5));
  // and without exclusions the record says nothing of them
  EXPECT_EQ(Record({}, "LINE5.DAT", kLine5).find("\"x\""), std::string::npos);
}

TEST(ExcludedPointsSession, TheEditorsKeyEExcludesAPointAndTheFitIsMadeAgain) {
  // Fudge data, point 3, E at "This it?", no more: the line is fitted again
  // (its number of terms asked once more) without point 3
  const std::string toggle = "F3{Enter}En2{Enter}Y";
  const std::string by_list = Record({"--exclude=3"}, "LINE5.DAT", kLine5);
  EXPECT_EQ(Record({}, "LINE5.DAT", kLine5, toggle), by_list);
  // and E on an excluded point puts it back in
  EXPECT_EQ(Record({"--exclude=3"}, "LINE5.DAT", kLine5, toggle), Record({}, "LINE5.DAT", kLine5));
  // a toggle that would leave fewer than 3 points in use is refused with a beep
  const RunResult r = RunChifit({"--exclude=1,2", "LINE5.DAT"}, kFitKeys + "YF3{Enter}E{Snap}", {{"LINE5.DAT", kLine5}});
  EXPECT_EQ(r.status, 3);
  // (E is key 69; the point is asked for again)
  const auto e = std::find(r.events.begin(), r.events.end(), "key 69");
  ASSERT_NE(e, r.events.end());
  ASSERT_NE(e + 1, r.events.end());
  EXPECT_EQ(*(e + 1), "beep");
}

// The dark grey pixels of a plot snapshot.
int DarkGreyPixels(const PngImage& png) {
  int n = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) n += png.At(x, y) == 8;
  return n;
}

TEST(ExcludedPointsSession, ThePlotDrawsThemDarkGreyAndTheTableMarksThem) {
  const RunResult plain = RunChifit({"LINE5.DAT"}, kFitKeys + "{Snap}Y{Snap}QN", {{"LINE5.DAT", kLine5}});
  const RunResult excluded =
      RunChifit({"--exclude=3", "LINE5.DAT"}, kFitKeys + "{Snap}Y{Snap}QN", {{"LINE5.DAT", kLine5}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(excluded.status, 0) << excluded.err;
  EXPECT_EQ(DarkGreyPixels(plain.Png(1)), 0);
  // an error bar of 0.2 and its two blocks of three pixels
  EXPECT_GE(DarkGreyPixels(excluded.Png(1)), 6);
  const std::vector<std::string> rows = excluded.Rows(2);
  EXPECT_EQ(rows[5], "   LINE5.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* fudged, x out)");
  EXPECT_EQ(plain.Rows(2)[5], "   LINE5.DAT: COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)");
  EXPECT_NE(rows[7].find("   9.000   6.025 x "), std::string::npos) << rows[7];
}

}  // namespace

namespace {

// A decay with an empty channel (point 4, y 0), and the same file without it.
const std::string kDecayGap = "1 100 10\n2 61 7.8\n3 37 6.1\n4 0 1\n5 14 3.7\n6 8 2.8\n7 5 2.2\n";
const std::string kDecayNoGap = "1 100 10\n2 61 7.8\n3 37 6.1\n5 14 3.7\n6 8 2.8\n7 5 2.2\n";

TEST(ExcludedPointsSession, TheLogFamiliesAndTheLogPlotLookAtThePointsInUse) {
  for (const char* family : {"E", "G"}) {
    const std::string fit = std::string(family) + "{Enter}{Enter}{Snap}{Enter}QN";
    // Given the plot of the fit of the file without the empty channel
    const RunResult without = RunChifit({"DECAY.DAT"}, fit, {{"DECAY.DAT", kDecayNoGap}});
    ASSERT_EQ(without.status, 0) << without.err;
    // When the channel is left out by the list, or by E in the point editor
    // after a line was fitted (the catalog again, then the family)
    struct Case {
      const char* name;
      std::vector<std::string> args;
      std::string keys;
    };
    const Case cases[] = {{"--exclude", {"--exclude=4", "DECAY.DAT"}, fit},
                          {"the editor's E", {"DECAY.DAT"}, kFitKeys + "YF4{Enter}En2{Enter}YS" + fit}};
    for (const Case& c : cases) {
      const RunResult r = RunChifit(c.args, c.keys, {{"DECAY.DAT", kDecayGap}});
      ASSERT_EQ(r.status, 0) << family << " " << c.name << "\n" << r.err;
      // Then the catalog takes the family, and the log plot's limits are
      // those of the points in use: the same plot, the empty channel (no
      // logarithm) not on it
      ASSERT_EQ(r.SnapCount(), without.SnapCount()) << family << " " << c.name;
      EXPECT_TRUE(r.Png(1).index == without.Png(1).index) << family << " " << c.name;
    }
    // and with the empty channel in use the family is refused, as always
    const RunResult in_use = RunChifit({"DECAY.DAT"}, std::string(family) + "{Snap}", {{"DECAY.DAT", kDecayGap}});
    EXPECT_NE(in_use.Text(1).find("There are negative or zero values of y in your data."), std::string::npos)
        << in_use.Text(1);
  }
}

TEST(ExcludedPointsSession, BadValuesAreUsageErrorsAndAListThatMissesIsSaid) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--xrange=5..2"}, "chifit: --xrange=5..2: the lower end is above the upper one"},
      {{"--xrange=2-5"}, "chifit: --xrange wants A..B (numbers, either one may be left out), not '2-5'"},
      {{"--xrange=1..2", "--xrange=3..4"}, "chifit: --xrange is given twice"},
      {{"--exclude=0"}, "chifit: --exclude wants point numbers from 1 (3,7,10-12) or x values (x=2.5), not '0'"},
      {{"--exclude"}, "chifit: --exclude needs a value: --exclude=..."},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifit(c.args, "");
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
  }
  // a number beyond the points and an x no point has: said until a key
  const RunResult r =
      RunChifit({"--exclude=9,x=2.5", "LINE5.DAT"}, "{Snap} ", {{"LINE5.DAT", kLine5}});
  ASSERT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[0], "--exclude: 9 names no point of LINE5.DAT.");
  EXPECT_EQ(rows[1], "--exclude: x=2.5 names no point of LINE5.DAT.");
  EXPECT_EQ(rows[2], "Press a key to go on.");
}

}  // namespace

namespace {

TEST(ExcludedPointsSession, TheUsersOwnModelFitsThePointsInUse) {
  auto record = [](const std::vector<std::string>& options, const std::string& file, const std::string& content) {
    std::vector<std::string> args = {"--model=a+b*x", "--printer=rec.txt", "--clock=1991-03-07T09:05"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    const RunResult r = RunChifit(args, "UYQY", {{file, content}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string rec = r.File("rec.txt");
    return rec.substr(rec.find('\n') + 1);
  };
  const std::vector<std::string> without = Numbers(record({}, "WITHOUT3.DAT", kWithout3));
  ASSERT_FALSE(without.empty());
  EXPECT_NE(without.back().find("for 2 degrees of freedom"), std::string::npos) << without.back();
  const std::string excluded = record({"--exclude=3"}, "LINE5.DAT", kLine5);
  EXPECT_EQ(Numbers(excluded), without) << excluded;
  EXPECT_NE(excluded.find(" x "), std::string::npos) << excluded;
}

}  // namespace
