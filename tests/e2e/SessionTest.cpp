/*
 * Drives whole sessions from scripted keys and checks where each one leads: through a fit to the
 * end menu, back to an earlier step, or to the file chooser after a bad start. Every RunChifit
 * call is a run of its own with its own data files, so the tests share no state. Snapshots are
 * numbered from 1 in the order taken, and a pause or the end of a run adds one just as {Snap}
 * does, so the numbers passed to Rows and Text depend on the keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LineFixture.h"
#include "support/E2E.h"

namespace {

bool HasEvent(const RunResult& r, const std::string& e) {
  // The whole event string must match, so a pause is found only together with its length, as in
  // "pause 1000".
  return std::find(r.events.begin(), r.events.end(), e) != r.events.end();
}

int CountEvent(const RunResult& r, const std::string& e) {
  return static_cast<int>(std::count(r.events.begin(), r.events.end(), e));
}

TEST(Session, AWholeFitReachesTheEndMenuAndQuitWithoutRecordEndsWithStatusZero) {
  // The keys hold one {Snap}, at the end menu; snapshot 2 is the screen on which the run ends,
  // after q and n.
  RunResult r = RunChifit({"LINE.DAT"}, "P{Enter}{Enter}2{Enter}y{Snap}qn", {{"LINE.DAT", kLine}});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[22], "new Data  new function Species  new Range in x   Fudge data  Quit program");
  EXPECT_EQ(rows[23], "your choice:");
  std::vector<std::string> last = r.Rows(2);
  EXPECT_EQ(last[0], " Do you want a printed record of your last fit?");
  EXPECT_TRUE(r.out.empty()) << "nothing printed, nothing said";
}

TEST(Session, EndMenuIgnoresOtherKeysAndSpecialKeysSilently) {
  // F10 arrives as 0 and scan code 68 ("D"); it must not start new data.
  RunResult r = RunChifit({"LINE.DAT"}, "P{Enter}{Enter}2{Enter}y{F10}x{Enter}7qn", {{"LINE.DAT", kLine}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountEvent(r, "beep"), 0);
  // Without a {Snap} in the keys, snapshot 1 is the closing screen. Reaching the record question
  // shows that q was still read as an end menu key after the ignored ones.
  EXPECT_EQ(r.Rows(1)[0], " Do you want a printed record of your last fit?");
}

TEST(Session, EachEndMenuKeyLeadsToItsStep) {
  const std::string fit = "P{Enter}{Enter}2{Enter}y";
  struct Case {
    const char* key;
    const char* first_row;  // of the screen the next wait shows
    const char* row3;
  } cases[] = {
      {"D", "Files on this directory with extension \".DAT\" are:", "                 1    LINE.DAT"},
      {"s", "Source file: LINE.DAT", "                       Catalog of Functions"},
      {"r", "", ""},  // the range question, below the old screen: checked apart
  };
  for (const Case& c : cases) {
    RunResult r = RunChifit({"LINE.DAT"}, fit + c.key + "{Snap}", {{"LINE.DAT", kLine}});
    // The keys run out while the program still waits for input, which ends the run with status 3
    // instead of 0.
    EXPECT_EQ(r.status, 3) << c.key;
    std::vector<std::string> rows = r.Rows(1);
    if (std::string(c.key) == "r") {
      // New range: the x equivalents are asked at once, same species, no catalog.
      std::string screen = r.Text(1);
      EXPECT_NE(screen.find("xmin,    1.00 equivalent to:"), std::string::npos) << screen;
      EXPECT_EQ(screen.find("Catalog of Functions"), std::string::npos) << screen;
      continue;
    }
    EXPECT_EQ(rows[0], c.first_row) << c.key;
    EXPECT_EQ(rows[2], c.row3) << c.key;
  }
}

TEST(Session, MissingFileIsReportedThenTheChooserRuns) {
  RunResult r = RunChifit({"NOSUCH.DAT"}, "{Snap}", {{"LINE.DAT", kLine}});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(HasEvent(r, "beep"));
  EXPECT_TRUE(HasEvent(r, "pause 1000"));
  EXPECT_EQ(r.Rows(1)[0], "******* file not found *******") << "shown during the pause";
  // The last snapshot is the chooser; the first was taken by the pause, before {Snap} was reached.
  std::string screen = r.Text(r.SnapCount());
  EXPECT_NE(screen.find("Files on this directory with extension \".DAT\" are:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("LINE.DAT"), std::string::npos);
}

TEST(Session, TwoValidPointsAreNotEnough) {
  // The third point has an error of 0 and does not count, so three lines give two valid points.
  RunResult r = RunChifit({"TWO.DAT"}, "{Snap}", {{"TWO.DAT", "1 2 0.1\r\n2 3 0.1\r\n3 4 0\r\n"}});
  EXPECT_EQ(r.status, 3);
  // The message stands for a second, with a beep, before the chooser clears the screen.
  auto beep = std::find(r.events.begin(), r.events.end(), "beep");
  ASSERT_NE(beep, r.events.end());
  EXPECT_EQ(*(beep + 1), "snap 001.txt");
  EXPECT_EQ(*(beep + 2), "pause 1000");
  EXPECT_EQ(r.Rows(1)[0], "Not enough valid points");
  EXPECT_NE(r.Text(r.SnapCount()).find("Files on this directory"), std::string::npos);
}

TEST(Session, SlashEForcesTheEgaScreenForTheFileNamedBeforeIt) {
  RunResult ega = RunChifit({"LINE.DAT", "/e"}, "P{Enter}{Enter}2{Enter}{Snap}y", {{"LINE.DAT", kLine}});
  PngImage plot = ega.Png(1);
  EXPECT_EQ(plot.height, 350);
  RunResult vga = RunChifit({"LINE.DAT"}, "P{Enter}{Enter}2{Enter}{Snap}y", {{"LINE.DAT", kLine}});
  // The same keys without the option give 480 rows, so the 350 above comes from /e.
  EXPECT_EQ(vga.Png(1).height, 480);
  // Written first, the option works and the name behind it is ignored.
  RunResult swapped = RunChifit({"/E", "LINE.DAT"}, "", {{"LINE.DAT", kLine}});
  // With no keys at all, snapshot 1 is the first screen that waits for input: the chooser,
  // although LINE.DAT exists.
  EXPECT_NE(swapped.Text(1).find("Files on this directory"), std::string::npos);
}

}  // namespace
