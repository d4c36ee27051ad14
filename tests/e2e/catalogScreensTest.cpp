// Whole runs through the catalog and the set-up dialogues: the screens as
// snapshots, the beeps and pauses from events.log.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

// Four points, one of them with y = 0: the log-linear families are refused.
const std::map<std::string, std::string> kZeroYData = {
    {"DECAY.DAT", "1 0 0.1\n2 1 0.1\n3 2 0.1\n4 3 0.1\n"}};

int Count(const std::vector<std::string>& rows, const std::string& text) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
    return row.find(text) != std::string::npos;
  }));
}

size_t IndexOf(const std::vector<std::string>& events, const std::string& event, size_t from = 0) {
  auto it = std::find(events.begin() + static_cast<long>(from), events.end(), event);
  return static_cast<size_t>(it - events.begin());
}

TEST(CatalogRun, TheCatalogScreen) {
  RunResult r = RunChifit({"DECAY.DAT"}, "{Snap}p", kZeroYData);
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = r.Rows(1);
  const std::vector<std::string> expected = {
      "Source file: DECAY.DAT",
      "",
      "                       Catalog of Functions",
      "",
      "        Powerseries   y = a0 + a1*x/len + a2*(x/len)^2 + . . .",
      "        Sines         y = a0 + a1*sin(x/len) + a2*sin(2*x/len) + . . .",
      "        Cosines       y = a0 + a1*cos(x/len) + a2*cos(2*x/len) + . . .",
      "        Fourier       y = a0 + a1*sin(x/len) + a2*cos(x/len) + . . .",
      "        Oddsines      y = a0*sin(x/len) + a1*sin(3*x/len) + . . .",
      "        Bessels       y = a0*J0(x/len) + a1*J1(x/len) + . . .",
      "        Tchebychev    y = a0*T0(x/len) + a1*T1(x/len) + . . .",
      "        Legendre      y = a0*P0(x/len) + a1*P1(x/len) + . . . .",
      "        Exponential   y = a0*exp(x/a1)",
      "        Gaussian      y = a0*exp[-(x-a1)^2/2*a2^2]",
      "        View . . .   a plot of the data",
      "",
      " your choice:",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
}

TEST(CatalogRun, ARefusedExponentialThenPowerseriesThroughRangeAndTerms) {
  // Given data with y = 0, "E" shows the two messages during a two-second
  // pause after a beep; "P" then gives a Powerseries fit whose name is
  // echoed once; the range questions and the terms question follow.
  RunResult r = RunChifit({"DECAY.DAT"}, "E{Snap}P{Enter}{Enter}1{Enter}{Snap}", kZeroYData);
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> refusal = r.Rows(1);
  EXPECT_EQ(refusal[16], " your choice: There are negative or zero values of y in your data.");
  EXPECT_EQ(refusal[17], "Can\"t use this species of function with your data");

  const size_t e = IndexOf(r.events, "key 69");
  ASSERT_LT(e, r.events.size());
  EXPECT_EQ(r.events[e + 1], "beep");
  EXPECT_EQ(r.events[e + 2], "snap 001.txt") << "taken at the pause";
  EXPECT_EQ(r.events[e + 3], "pause 2000");

  const std::vector<std::string> terms = r.Rows(2);
  EXPECT_EQ(Count(terms, " your choice:  Powerseries"), 1);
  EXPECT_EQ(Count(terms, "There are negative"), 0) << "the catalog was drawn anew";
  EXPECT_EQ(Count(terms, "Catalog of Functions"), 1);
  EXPECT_EQ(Count(terms, " equivalent to: "), 2);
  EXPECT_EQ(Count(terms, " Number of terms: 1"), 1);
  EXPECT_EQ(Count(terms, "***** MUST HAVE AT LEAST TWO TERMS *****"), 1);
  EXPECT_EQ(terms.back(), " Number of terms:") << "asked again at the bottom";
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "beep"), 2);
}

TEST(CatalogRun, SpecialKeysNameNoFamily) {
  // Cursor down (scan code 80, the code of "P") and F8 (66, "B") draw the
  // catalog again; "s" then chooses Sines and its cycles question follows.
  RunResult r = RunChifit({"DECAY.DAT"}, "{Down}{F8}s{Snap}", kZeroYData);
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[16], " your choice:  Sines");
  EXPECT_EQ(rows[18], "");
  EXPECT_EQ(rows[19], "x range represents how many cycles?");
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "beep"), 0);
}

}  // namespace
