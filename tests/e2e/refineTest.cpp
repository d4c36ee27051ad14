// Whole runs with --refine and --background: the refined Exponential and
// Gaussian on the screens and in the record, a refinement that fails, a
// fit with a background through data with an empty channel, every other
// fit left exactly as it is, and the two families without the option shown
// exactly as before it existed.
//
// The screens show the numbers rounded; the references they round are
// SciPy's curve_fit with absolute sigma (scripts/refine-references.py):
//   OLDPEAK.DAT, Gaussian:  243.5487 +/- 6.3331, 504.9472 +/- 0.39179,
//                           18.74469 +/- 0.28989, chi-square 76.35814
//   DECAY.DAT, Exponential: 2015.411 +/- 24.557, -2.995783 +/- 0.028654,
//                           chi-square 30.50743
//   PEAKBG.DAT, Gaussian and background: 249.3805 +/- 6.7741,
//                           504.8039 +/- 0.39920, 17.52006 +/- 0.31899,
//                           4.496534 +/- 0.34603, chi-square 76.80597

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "plot/PlotPixels.h"
#include "support/E2E.h"

namespace {

std::string Source(const std::string& path) { return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/" + path); }

// The label under the plot box, drawn in light green from (250, plotheight + 26).
bool LabelIs(const PngImage& png, const std::string& label) {
  const int top = png.height - 1 - 50 + 26;
  const plot_test::Pixels lit = plot_test::TextPixels(250, top, kJustLeft, kJustTop, false, label);
  if (lit.empty() || png.width != 640) return false;
  for (auto [col, row] : lit)
    if (png.At(col, row) != 10) return false;
  // and no further character after it
  const int end = 250 + 8 * static_cast<int>(label.size());
  for (int x = end; x < end + 16; ++x)
    for (int y = top; y < top + 8; ++y)
      if (png.At(x, y) == 10) return false;
  return true;
}

bool HasEvent(const RunResult& r, const std::string& event) {
  for (const std::string& e : r.events)
    if (e == event) return true;
  return false;
}

TEST(Refine, TheGaussianOfThePeakOnASmallBackgroundIsRefined) {
  // Given the spectrum line shipped before as PEAK.DAT, fitted as a Gaussian with --refine
  const RunResult r = RunChifit({"--refine", "OLDPEAK.DAT", "--printer=rec.txt", "--clock=2026-12-22T08:00"},
                                "G{Snap} {Snap}{Enter}{Snap}QY", {{"OLDPEAK.DAT", Source("tests/fixtures/OLDPEAK.DAT")}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Then the plot keeps its logarithmic scale and says the curve is refined
  const PngImage png = r.Png(1);
  ASSERT_EQ(png.width, 640);
  EXPECT_TRUE(LabelIs(png, "Gaussian refined, 3 terms"));
  // the results show the least-squares parameters in y units and say so
  const std::vector<std::string> rows = r.Rows(2);
  ASSERT_GE(rows.size(), 5u) << r.Text(2);
  EXPECT_EQ(rows[0], "a[i] for  y = a0*exp[-(x-a1)^2/2*a2^2]   center (a1) = 504.947  refined");
  EXPECT_EQ(rows[2], "          a0 =  2.4355E+0002   +/-  6.3E+0000  (  2.6 % )");
  EXPECT_EQ(rows[3], "          a1 =  5.0495E+0002   +/-  3.9E-0001  (  0.1 % )");
  EXPECT_EQ(rows[4], "          a2 =  1.8745E+0001   +/-  2.9E-0001  (  1.5 % )");
  // with the calculated values of the refined curve and its chi-square
  EXPECT_NE(r.Text(2).find(" 505.0   243.0   243.5"), std::string::npos) << r.Text(2);
  EXPECT_NE(r.Text(3).find("Chisq =  76.358 for 38 degrees of freedom"), std::string::npos) << r.Text(3);
  // and the record names the refined family and prints the same lines
  const std::string record = r.File("rec.txt");
  EXPECT_NE(record.find("                       function Gaussian refined\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("          a2 =  1.8745E+0001   +/-  2.9E-0001  (  1.5 % )\r\n"), std::string::npos);
  EXPECT_NE(record.find("Chisq =  76.358 for 38 degrees of freedom."), std::string::npos) << record;
}

TEST(Refine, TheExponentialOfTheDecayIsRefined) {
  const RunResult r = RunChifit({"--refine", "DECAY.DAT"}, "E{Enter}{Enter}{Snap} {Snap}",
                                {{"DECAY.DAT", Source("examples/DECAY.DAT")}});
  EXPECT_TRUE(LabelIs(r.Png(1), "Exponential refined, 2 terms"));
  const std::vector<std::string> rows = r.Rows(2);
  ASSERT_GE(rows.size(), 22u) << r.Text(2);
  EXPECT_EQ(rows[0], "a[i] for  y = a0*exp(x/a1)   len = 1.0000  refined");
  EXPECT_EQ(rows[2], "          a0 =  2.0154E+0003   +/-  2.5E+0001  (  1.2 % )");
  EXPECT_EQ(rows[3], "          a1 = -2.9958E+0000   +/-  2.9E-0002  (  1.0 % )");
  EXPECT_EQ(rows[21].substr(0, 41), "Chisq =  30.507 for 28 degrees of freedom");
}

TEST(Refine, APeakOnABackgroundWithAnEmptyChannelIsFittedInYUnits) {
  // Given PEAKBG.DAT, which holds a count of 0, and --refine --background
  const std::map<std::string, std::string> files = {{"PEAKBG.DAT", Source("examples/PEAKBG.DAT")}};
  const RunResult r = RunChifit({"--refine", "--background", "PEAKBG.DAT"}, "G{Snap}y{Snap}{Enter}{Snap}", files);
  // Then the catalog takes the Gaussian without a refusal
  EXPECT_FALSE(HasEvent(r, "beep")) << r.Text(1);
  // the plot is in y units, with the chi-square and the vote of a fit in y units
  const PngImage png = r.Png(1);
  ASSERT_EQ(png.width, 640) << r.err;
  EXPECT_TRUE(LabelIs(png, "Gaussian refined, 4 terms"));
  const plot_test::Pixels vote =
      plot_test::TextPixels(120 + 13 * 8, 467, kJustLeft, kJustTop, false, " for 57 degrees of freedom.   Accept fit? ");
  for (auto [col, row] : vote) ASSERT_EQ(png.At(col, row), 10);
  for (auto [col, row] : plot_test::TextPixels(25, 214, kJustCenter, 1, true, "L O G A R I T M I C   S C A L E"))
    EXPECT_NE(png.At(col, row), 7) << "no logarithmic scale";
  // and the results hold the background as the fourth term
  const std::vector<std::string> rows = r.Rows(2);
  ASSERT_GE(rows.size(), 6u) << r.Text(2);
  EXPECT_EQ(rows[0], "a[i] for  y = a0*exp[-(x-a1)^2/2*a2^2] + a3   center (a1) = 504.804  refined");
  EXPECT_EQ(rows[2], "          a0 =  2.4938E+0002   +/-  6.8E+0000  (  2.7 % )");
  EXPECT_EQ(rows[3], "          a1 =  5.0480E+0002   +/-  4.0E-0001  (  0.1 % )");
  EXPECT_EQ(rows[4], "          a2 =  1.7520E+0001   +/-  3.2E-0001  (  1.8 % )");
  EXPECT_EQ(rows[5], "          a3 =  4.4965E+0000   +/-  3.5E-0001  (  7.7 % )");
  EXPECT_NE(r.Text(3).find(" 435.0     0.0     4.6"), std::string::npos) << r.Text(3);
  EXPECT_NE(r.Text(3).find("Chisq =  76.806 for 57 degrees of freedom"), std::string::npos) << r.Text(3);

  // "n" at the vote: the form has no other number of terms, so the catalog comes back
  const RunResult no = RunChifit({"--refine", "--background", "PEAKBG.DAT"}, "Gn{Snap}", files);
  EXPECT_NE(no.Text(1).find("Catalog of Functions"), std::string::npos) << no.Text(1);
}

TEST(Refine, AFailedRefinementIsSaidAndTheLogLinearFitKept) {
  // Given decay counts fitted as a Gaussian, whose least-squares peak lies
  // ever further off: the refinement finds no minimum
  const std::map<std::string, std::string> files = {{"DECAY.DAT", Source("examples/DECAY.DAT")}};
  const RunResult refined = RunChifit({"--refine", "DECAY.DAT", "--printer=rec.txt"}, "G{Snap} {Snap}QY", files);
  const RunResult plain = RunChifit({"DECAY.DAT"}, "G {Snap}", files);
  // Then the console says so before the plot, with a beep and a pause to read it
  const std::string said = refined.Text(1);
  EXPECT_NE(said.find("Refinement failed: no minimum within the limit of steps.\nThe log-linear fit is kept."),
            std::string::npos)
      << said;
  EXPECT_TRUE(HasEvent(refined, "beep"));
  EXPECT_TRUE(HasEvent(refined, "pause 2000"));
  // the results are the log-linear fit's, marked as such on the formula line
  const std::vector<std::string> with = refined.Rows(2), without = plain.Rows(1);
  ASSERT_EQ(with.size(), without.size());
  ASSERT_FALSE(with.empty());
  EXPECT_EQ(with[0], without[0] + "  log-linear");
  for (size_t i = 1; i < with.size(); ++i) EXPECT_EQ(with[i], without[i]) << "row " << i + 1;
  // and so is the record
  EXPECT_NE(refined.File("rec.txt").find("function Gaussian, log-linear: refinement failed, no minimum within the "
                                         "limit of steps\r\n"),
            std::string::npos)
      << refined.File("rec.txt");
  // A background fit with too few points above the smallest y has no start: said, and the catalog again
  const RunResult none = RunChifit({"--refine", "--background", "FLAT.DAT"}, "G{Snap}",
                                   {{"FLAT.DAT", "1 5 1\n2 5 1\n3 5 1\n4 6 1\n5 5 1\n"}});
  EXPECT_NE(none.Text(1).find("Refinement failed: no start for the refinement.\nToo few points above the "
                              "background, or no peak there: choose another function."),
            std::string::npos)
      << none.Text(1);
  EXPECT_NE(none.Text(none.SnapCount()).find("Catalog of Functions"), std::string::npos);
}

TEST(Refine, EveryOtherFitIsShownExactlyAsWithoutIt) {
  // Given the same session of a series fit with and without the options
  const std::map<std::string, std::string> files = {{"WAVE.DAT", Source("examples/WAVE.DAT")}};
  const std::string keys = "F1{Enter}5{Enter}{Snap}y{Snap}{Enter}{Snap}FY{Snap}";
  const RunResult plain = RunChifit({"WAVE.DAT"}, keys, files);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--refine"}, std::vector<std::string>{"--refine", "--background"}}) {
    std::vector<std::string> args = options;
    args.push_back("WAVE.DAT");
    const RunResult r = RunChifit(args, keys, files);
    SCOPED_TRACE(options.back());
    // Then every snapshot and every event is the same
    ASSERT_EQ(r.SnapCount(), plain.SnapCount());
    ASSERT_GE(plain.SnapCount(), 4);
    for (int n = 1; n <= plain.SnapCount(); ++n) {
      EXPECT_EQ(r.Text(n), plain.Text(n)) << "snapshot " << n;
      const PngImage a = r.Png(n), b = plain.Png(n);
      EXPECT_EQ(a.index, b.index) << "snapshot " << n;
    }
    EXPECT_EQ(r.events, plain.events);
  }
}

TEST(Refine, WithoutItTheExponentialAndTheGaussianAreShownAsBefore) {
  // Given sessions of the two log-linear families without --refine: every
  // snapshot, events.log and the record in tests/fixtures/loglinear/NAME/
  // were written by chifit as it was before --refine existed, built from
  // that source and run with the same files, options and keys; the log
  // plots since their bars and curve are cut at the box (decay 001 and 005,
  // oldpeak 001, peak 001: bars of points near zero and the curve's ends
  // ran down past the box, over the x labels), and the Gaussian's error
  // fields since they come from the whole covariance of the ln y
  // coefficients (oldpeak and peak 002, 003 and the record).
  const struct {
    const char* name;
    const char* file;
    const char* source;
    const char* keys;
  } sessions[] = {
      // the Exponential, a point fudged and the fit made again
      {"decay", "DECAY.DAT", "examples/DECAY.DAT",
       "E{Enter}{Enter}{Snap} {Snap}{Enter}{Snap}F3{Enter}Y{Enter}1500{Enter}.03{Enter}N{Snap}"
       "E{Enter}{Enter}{Snap} {Snap}{Enter}{Snap}QY"},
      {"oldpeak", "OLDPEAK.DAT", "tests/fixtures/OLDPEAK.DAT", "G{Snap} {Snap}{Enter}{Snap}QY"},
      {"peak", "PEAK.DAT", "examples/PEAK.DAT", "G{Snap} {Snap}{Enter}{Snap}QY"},
  };
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.name);
    const std::string before = std::string(CHIFIT_SOURCE_DIR) + "/tests/fixtures/loglinear/" + s.name + "/";
    const RunResult r = RunChifit({s.file, "--printer=rec.txt", "--clock=2026-12-22T08:00"}, s.keys,
                                  {{s.file, Source(s.source)}});
    ASSERT_EQ(r.status, 0) << r.err;
    // Then each snapshot is the same, text byte for byte and pictures pixel for pixel
    int texts = 0, pictures = 0;
    for (int n = 1; n <= r.SnapCount(); ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d", n);
      if (!r.Text(n).empty() || !ReadWholeFile(before + name + ".txt").empty()) {
        EXPECT_EQ(r.Text(n), ReadWholeFile(before + name + ".txt")) << "snapshot " << n;
        ++texts;
      } else {
        const PngImage was = ReadPngIndices(before + name + ".png");
        ASSERT_GT(was.width, 0) << "snapshot " << n << " has no picture to compare with";
        EXPECT_EQ(r.Png(n).index, was.index) << "snapshot " << n;
        ++pictures;
      }
    }
    EXPECT_GE(texts, 3);
    EXPECT_GE(pictures, 1);
    // and so are the events and the record
    EXPECT_EQ(r.File("events.log"), ReadWholeFile(before + "events.log"));
    EXPECT_EQ(r.File("rec.txt"), ReadWholeFile(before + "rec.txt"));
  }
}

TEST(Refine, ABackgroundNeedsTheRefinement) {
  const RunResult r = RunChifit({"--background", "DECAY.DAT"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--background needs --refine"), std::string::npos) << r.err;
}

}  // namespace
