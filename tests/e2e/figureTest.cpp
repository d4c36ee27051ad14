// Figures through the real binary: the SVG read as XML holds the parts a
// figure is made of, the PDF's text (pdftotext) holds the axis titles and
// the caption, the PNG has the size asked for, the same fit gives the same
// bytes, a session writes one figure per accepted fit (numbered) and shows
// every screen as it does without, and the usage errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "figure/Figure.h"
#include "support/E2E.h"
#include "support/Shell.h"

namespace {

std::string Example(const std::string& name) { return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/examples/" + name); }

// The facts figure_svg.py prints, by name.
std::map<std::string, std::string> SvgFacts(const std::string& path) {
  const ShellRun run = RunShell("python3 " + ShellQuote(std::string(CHIFIT_SOURCE_DIR) + "/tests/e2e/figure_svg.py") +
                                " " + ShellQuote(path) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, std::string> facts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
  }
  return facts;
}

uint32_t BigEndian(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

TEST(Figure, TheSvgHoldsTheBandTheCurveABarAndTwoDotsAPointTheGuidesAndItsText) {
  // Given the 41 points of WAVE.DAT and a 4-term power series
  const RunResult r = RunChifitWith({"--fit=P:4", "--figure=fit.svg", "WAVE.DAT"}, {{"WAVE.DAT", Example("WAVE.DAT")}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Then the figure parses as XML: a 90 x 70 mm page (in points)
  auto facts = SvgFacts(r.dir + "/fit.svg");
  EXPECT_EQ(facts["root"], "svg");
  EXPECT_EQ(facts["width"], "255.11811pt");
  EXPECT_EQ(facts["height"], "198.425197pt");
  // the band and its swatch in the caption, one curve, a bar for each point
  EXPECT_EQ(facts["band"], "2");
  EXPECT_EQ(facts["curve"], "1");
  EXPECT_EQ(facts["bars"], "41");
  // a dot for each point in the main panel and in the residual panel, and the caption's
  EXPECT_EQ(facts["dot-paths"], "3");
  EXPECT_EQ(facts["dots"], "83");
  EXPECT_EQ(facts.count("hollow"), 0u) << "no point is excluded";
  // the two frames, the zero line and the two guides of the residual panel
  EXPECT_EQ(facts["frames"], "2");
  EXPECT_EQ(facts["guides"], "3");
  EXPECT_GT(std::stoi(facts["glyphs"]), 60) << "the ticks' labels, the titles and the caption";
  // and the standard output is the batch fit's as ever
  const RunResult plain = RunChifitWith({"--fit=P:4", "WAVE.DAT"}, {{"WAVE.DAT", Example("WAVE.DAT")}});
  EXPECT_EQ(r.out, plain.out);
}

// The four numbers of a "-reach" or "frame" fact.
std::vector<double> Box(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

TEST(Figure, OnALogScaleTheBarsTheCurveAndTheBandAreCutAtTheFrame) {
  // Given a decay whose last points are near zero: their bars y -+ err run
  // far below any log axis, and so does the curve's band
  std::string data;
  for (int i = 0; i < 24; ++i) {
    const double x = 0.5 * i, n = 200 * std::exp(-x / 1.5), y = i < 16 ? std::round(n) + 0.5 : 1.0;
    data += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(std::sqrt(y) + 0.8) + "\n";
  }
  const RunResult r = RunChifitWith({"--fit=E", "--figure=fit.svg", "NEAR.DAT"}, {{"NEAR.DAT", data}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto facts = SvgFacts(r.dir + "/fit.svg");
  const std::vector<double> frame = Box(facts["frame"]);
  ASSERT_EQ(frame.size(), 4u) << facts["frame"];
  // Then each stays within the main panel's frame, and the bars reach its bottom
  for (const char* kind : {"bars-reach", "curve-reach", "band-reach"}) {
    const std::vector<double> box = Box(facts[kind]);
    ASSERT_EQ(box.size(), 4u) << kind;
    EXPECT_GE(box[0], frame[0]) << kind;
    EXPECT_GE(box[1], frame[1]) << kind;
    EXPECT_LE(box[2], frame[2]) << kind;
    EXPECT_LE(box[3], frame[3]) << kind;
  }
  EXPECT_EQ(Box(facts["bars-reach"])[3], frame[3]);
  EXPECT_EQ(facts["bars"], "24");
}

TEST(Figure, ExcludedPointsAreHollowInBothPanelsAndKeepTheirBars) {
  Figure f;
  for (int i = 0; i < 12; ++i) f.points.push_back({i * 1.0, 2.0 + 0.5 * i + (i % 3 - 1) * 0.2, 0.2, i == 3 || i == 7});
  f.curve = [](double x) { return 2 + 0.5 * x; };
  f.sigma = [](double) { return 0.05; };
  f.curve_xmin = 0;
  f.curve_xmax = 11;
  std::string svg, why;
  ASSERT_TRUE(RenderFigure(f, FigureFormat::Svg, svg, why)) << why;
  const std::string path = ::testing::TempDir() + "/excluded.svg";
  { std::ofstream(path, std::ios::binary) << svg; }
  auto facts = SvgFacts(path);
  EXPECT_EQ(facts["hollow"], "4") << "two points, in the main and the residual panel";
  EXPECT_EQ(facts["dots"], "21") << "ten points in each panel, and the caption's";
  EXPECT_EQ(facts["bars"], "12");
}

TEST(Figure, ASessionsFigureShowsThePointsItLeftOutHollow) {
  // Given a session fitting WAVE.DAT without points 3 and 10..12
  const RunResult r = RunChifit({"--figure=fit.svg", "--exclude=3,10-12", "WAVE.DAT"}, "P{Enter}{Enter}4{Enter}y{Enter}QN",
                                {{"WAVE.DAT", Example("WAVE.DAT")}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Then its figure has every point, the four left out hollow in both panels
  auto facts = SvgFacts(r.dir + "/fit.svg");
  EXPECT_EQ(facts["bars"], "41");
  EXPECT_EQ(facts["hollow"], "8");
  EXPECT_EQ(facts["dots"], "75") << "37 points in use in each panel, and the caption's";
}

TEST(Figure, OfTheUsersOwnModelInTheBatchFitAndInASession) {
  const std::map<std::string, std::string> files = {{"DECAY.DAT", Example("DECAY.DAT")}};
  // The batch fit's: the formula in the caption, a band, a bar and two dots a point
  const RunResult batch =
      RunChifitWith({"--fit=model", "--model=a*exp(-x/t) + c", "--figure=fit.pdf", "DECAY.DAT"}, files);
  ASSERT_EQ(batch.status, 0) << batch.err;
  const ShellRun text = RunShell("pdftotext " + ShellQuote(batch.dir + "/fit.pdf") + " - 2>&1");
  EXPECT_NE(text.out.find("y = a*exp(-x/t) + c"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("χ²/dof = 29.64/27"), std::string::npos) << text.out;
  const RunResult svg = RunChifitWith({"--fit=model", "--model=a*exp(-x/t) + c", "--figure=fit.svg", "DECAY.DAT"}, files);
  auto facts = SvgFacts(svg.dir + "/fit.svg");
  EXPECT_EQ(facts["band"], "2");
  EXPECT_EQ(facts["bars"], "30");
  EXPECT_EQ(facts["dots"], "61");
  // and a session's, the same bytes for the same fit
  const RunResult session = RunChifit({"--model=a*exp(-x/t) + c", "--figure=fit.svg", "DECAY.DAT"}, "Uy{Enter}QN", files);
  ASSERT_EQ(session.status, 0) << session.err;
  EXPECT_TRUE(session.File("fit.svg") == svg.File("fit.svg"));
}

TEST(Figure, WithScaledErrorsTheBandIsWider) {
  // Given a fit whose chi-square per degree of freedom is far above 1 (46.5)
  const std::map<std::string, std::string> files = {{"WAVE.DAT", Example("WAVE.DAT")}};
  const RunResult plain = RunChifitWith({"--fit=P:4", "--figure=fit.svg", "WAVE.DAT"}, files);
  const RunResult scaled = RunChifitWith({"--fit=P:4", "--scale-errors", "--figure=fit.svg", "WAVE.DAT"}, files);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  // Then the band (times sqrt(46.5) = 6.8) reaches further beyond the
  // curve: the y axis, which holds the band, is widened, and the curve
  // takes less of the frame's height
  auto p = SvgFacts(plain.dir + "/fit.svg"), s = SvgFacts(scaled.dir + "/fit.svg");
  const std::vector<double> band_p = Box(p["band-reach"]), band_s = Box(s["band-reach"]);
  const std::vector<double> curve_p = Box(p["curve-reach"]), curve_s = Box(s["curve-reach"]);
  ASSERT_EQ(band_p.size(), 4u);
  ASSERT_EQ(band_s.size(), 4u);
  ASSERT_EQ(curve_p.size(), 4u);
  ASSERT_EQ(curve_s.size(), 4u);
  const double margin_p = (curve_p[1] - band_p[1]) + (band_p[3] - curve_p[3]);
  const double margin_s = (curve_s[1] - band_s[1]) + (band_s[3] - curve_s[3]);
  EXPECT_GT(margin_s, margin_p + 1) << "points of band beyond the curve";
  EXPECT_LT(curve_s[3] - curve_s[1], curve_p[3] - curve_p[1]);
}

TEST(Figure, ThePdfsTextHoldsTheAxisTitlesAndTheCaption) {
  const RunResult r = RunChifitWith({"--fit=E", "--figure=fit.pdf", "--xlabel=time (s)", "--ylabel=counts a second",
                                     "--format=json", "DECAY.DAT"},
                                    {{"DECAY.DAT", Example("DECAY.DAT")}});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json fit = nlohmann::json::parse(r.out);
  const ShellRun text = RunShell("pdftotext " + ShellQuote(r.dir + "/fit.pdf") + " - 2>&1");
  ASSERT_EQ(text.status, 0) << text.out;
  char cl[32], dof[32];
  std::snprintf(cl, sizeof cl, "CL = %.4f", fit["confidence_level"].get<double>());
  std::snprintf(dof, sizeof dof, "/%d = ", fit["dof"].get<int>());
  for (const char* expected : {"time (s)", "counts a second", "Exponential, 2 terms", "χ²/dof = ",
                               static_cast<const char*>(dof), static_cast<const char*>(cl), "±1σ", "1000",
                               "(counts a second − f)/err"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << " in\n" << text.out;
  // and with the default titles, x and y
  const RunResult plain = RunChifitWith({"--fit=L:4", "--figure=fit.pdf", "SMOOTH.DAT"}, {{"SMOOTH.DAT", Example("SMOOTH.DAT")}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const ShellRun plain_text = RunShell("pdftotext " + ShellQuote(plain.dir + "/fit.pdf") + " - 2>&1");
  EXPECT_NE(plain_text.out.find("\nx\n"), std::string::npos) << plain_text.out;
  EXPECT_NE(plain_text.out.find("(y − f)/err"), std::string::npos) << plain_text.out;
  EXPECT_NE(plain_text.out.find("Legendre, 4 terms"), std::string::npos) << plain_text.out;
  // and a table's header names, unless --xlabel or --ylabel say otherwise
  const std::map<std::string, std::string> table = {{"t.csv", "time,rate,sigma\n1,2.1,0.1\n2,3.9,0.1\n3,6.1,0.1\n4,8.2,0.1\n"}};
  const RunResult named = RunChifitWith({"--fit=P:2", "--figure=fit.pdf", "--ylabel=R (1/s)", "t.csv"}, table);
  ASSERT_EQ(named.status, 0) << named.err;
  const ShellRun named_text = RunShell("pdftotext " + ShellQuote(named.dir + "/fit.pdf") + " - 2>&1");
  EXPECT_NE(named_text.out.find("\ntime\n"), std::string::npos) << named_text.out;
  EXPECT_NE(named_text.out.find("R (1/s)"), std::string::npos) << named_text.out;
  EXPECT_EQ(named_text.out.find("rate"), std::string::npos) << named_text.out;
}

// The caption stays within the page: a long formula is cut short with an
// ellipsis and the statistics go to a second line, whole; so in a narrow figure.
TEST(Figure, TheCaptionStaysWithinThePageWithTheStatisticsWhole) {
  const std::string peak = "--model=amplitude*exp(-(x-center)^2/(2*width^2)) + background + slope*(x-500)";
  const std::vector<std::vector<std::string>> runs = {
      {"--fit=model", peak, "--start=center=500,width=15"},
      {"--fit=model", peak, "--start=center=500,width=15", "--figure-size=40x40"},
      {"--fit=L:4", "--figure-size=40x40"},
      {"--fit=L:4"},
  };
  for (std::vector<std::string> args : runs) {
    args.push_back("--figure=fit.pdf");
    args.push_back("PEAKBG.DAT");
    const RunResult r = RunChifitWith(args, {{"PEAKBG.DAT", Example("PEAKBG.DAT")}});
    ASSERT_EQ(r.status, 0) << r.err;
    const ShellRun box = RunShell("pdftotext -bbox " + ShellQuote(r.dir + "/fit.pdf") + " - 2>&1");
    ASSERT_EQ(box.status, 0) << box.out;
    std::smatch page;
    ASSERT_TRUE(std::regex_search(box.out, page, std::regex("<page width=\"([0-9.]+)\"")));
    const double width = std::stod(page[1]);
    const std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\"[^>]*>([^<]*)</word>");
    std::string words;
    for (auto it = std::sregex_iterator(box.out.begin(), box.out.end(), word); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      EXPECT_GE(std::stod(m[1]), 0) << m[3] << " with " << args[0] << " " << args[args.size() - 3];
      EXPECT_LE(std::stod(m[2]), width) << m[3] << " with " << args[0] << " " << args[args.size() - 3];
      words += m[3].str() + " ";
    }
    EXPECT_TRUE(std::regex_search(words, std::regex("χ²/dof = [0-9.]+/[0-9]+ = [0-9.]+ CL = 0\\.[0-9]{4} "))) << words;
  }
}

TEST(Figure, ThePngHasTheSizeAskedAt300DpiAndTheSameFitGivesTheSameBytes) {
  const std::map<std::string, std::string> files = {{"PEAK.DAT", Example("PEAK.DAT")}};
  struct Case {
    const char* size;
    uint32_t width, height;
  };
  for (const Case& c : {Case{nullptr, 1063, 827}, Case{"--figure-size=120x80", 1417, 945},
                        Case{"--figure-size=3.5×2.5in", 1050, 750}}) {
    std::vector<std::string> args = {"--fit=G", "--refine", "--figure=fit.png", "PEAK.DAT"};
    if (c.size) args.insert(args.begin(), c.size);
    const RunResult a = RunChifitWith(args, files);
    const RunResult b = RunChifitWith(args, files);
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string png = a.File("fit.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian(png, 16), c.width) << (c.size ? c.size : "default");
    EXPECT_EQ(BigEndian(png, 20), c.height) << (c.size ? c.size : "default");
    EXPECT_TRUE(png == b.File("fit.png")) << "the same bytes twice";
  }
  for (const char* name : {"fit.svg", "fit.pdf"}) {
    const RunResult a = RunChifitWith({"--fit=G", std::string("--figure=") + name, "PEAK.DAT"}, files);
    const RunResult b = RunChifitWith({"--fit=G", std::string("--figure=") + name, "PEAK.DAT"}, files);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_TRUE(a.File(name) == b.File(name)) << name;
  }
}

TEST(Figure, ASessionWritesOneForEachAcceptedFitNumberedAndShowsEveryScreenAsBefore) {
  // Given a session: a 3-term power series accepted, a 2-term one refused
  // (N) and a 5-term one accepted, then a new species, the Exponential
  const std::string keys =
      "P{Enter}{Enter}3{Enter}{Snap}y{Snap}S"
      "P{Enter}{Enter}2{Enter}N5{Enter}y{Snap}S"
      "E{Enter}{Enter}{Snap}{Enter}{Snap}QN";
  const std::map<std::string, std::string> files = {{"DECAY.DAT", Example("DECAY.DAT")}};
  const RunResult with = RunChifit({"--figure=fig.svg", "DECAY.DAT"}, keys, files);
  const RunResult plain = RunChifit({"DECAY.DAT"}, keys, files);
  ASSERT_EQ(with.status, 0) << with.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Then every screen and event is the same as without figures
  EXPECT_EQ(with.events, plain.events);
  ASSERT_EQ(with.SnapCount(), plain.SnapCount());
  for (int n = 1; n <= with.SnapCount(); ++n) {
    EXPECT_EQ(with.Text(n), plain.Text(n)) << n;
    EXPECT_EQ(with.Png(n).index, plain.Png(n).index) << n;
  }
  // and the three shown fits have their figures: the first by its name,
  // the others numbered; the refused fit has none
  EXPECT_NE(with.File("fig.svg").find("<svg"), std::string::npos);
  EXPECT_NE(with.File("fig-2.svg").find("<svg"), std::string::npos);
  EXPECT_NE(with.File("fig-3.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(with.File("fig-4.svg"), "");
  EXPECT_NE(with.File("fig.svg"), with.File("fig-2.svg"));
  // the first is the batch fit's figure of the same fit, byte for byte
  const RunResult batch = RunChifitWith({"--fit=P:3", "--figure=fig.svg", "DECAY.DAT"}, files);
  EXPECT_TRUE(batch.File("fig.svg") == with.File("fig.svg"));
}

TEST(Figure, UsageErrorsAndAFileThatCannotBeWritten) {
  const std::map<std::string, std::string> files = {{"WAVE.DAT", Example("WAVE.DAT")}};
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--fit=P:3", "--figure=fit.eps", "WAVE.DAT"}, 2, "--figure wants a file name ending in .svg, .pdf or .png"},
      {{"--fit=P:3", "--logy", "WAVE.DAT"}, 2, "need --figure=FILE.svg|.pdf|.png"},
      {{"--fit=P:3", "--xlabel=t", "WAVE.DAT"}, 2, "need --figure"},
      {{"--fit=P:3", "--figure=f.svg", "--figure-size=9x7", "WAVE.DAT"}, 2, "each side must lie within 20..1000 mm"},
      {{"--fit=P:3", "--figure=f.svg", "--figure-size=wide", "WAVE.DAT"}, 2, "--figure-size wants W×H"},
      {{"--fit=P:3", "--figure", "WAVE.DAT"}, 2, "--figure needs a value"},
      {{"--fit=P:3", "--logy=yes", "WAVE.DAT"}, 2, "--logy takes no value"},
      {{"--fit=P:3", "--figure=no/such/folder/f.svg", "WAVE.DAT"}, 2, "chifit: --figure=no/such/folder/f.svg: "},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifitWith(c.args, files);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// cairo is opened when the first figure is drawn: where it cannot be, the
// figure is refused with the reason, as a figure that cannot be written is,
// and nothing else changes.
TEST(Figure, WithoutCairoTheFigureIsRefusedWithTheReasonAndTheFitStands) {
  const std::map<std::string, std::string> files = {{"DECAY.DAT", Example("DECAY.DAT")}};
  const std::string says = "figures need cairo (libchifit-no-such-cairo.so.2: cannot open shared object file";
  const RunResult fit = RunChifitWith({"--fit=P:3", "--format=json", "DECAY.DAT"}, files);
  ASSERT_EQ(fit.status, 0) << fit.err;
  ASSERT_EQ(setenv("CHIFIT_CAIRO_LIBRARY", "libchifit-no-such-cairo.so.2", 1), 0);
  struct Case {
    std::vector<std::string> args;
    const char* file;
  };
  const Case cases[] = {
      {{"--fit=P:3", "--figure=f.svg", "DECAY.DAT"}, "f.svg"},
      {{"--fit=P:3", "--figure=f.pdf", "--format=json", "DECAY.DAT"}, "f.pdf"},
      {{"--fit=model", "--model=a*exp(-x/b)", "--start=a=100,b=2", "--figure=f.png", "DECAY.DAT"}, "f.png"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifitWith(c.args, files);
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_NE(r.err.find(std::string("chifit: cannot draw the figure ") + c.file + ": " + says), std::string::npos) << r.err;
    EXPECT_EQ(r.File(c.file), "") << c.file;
  }
  // A session says so where it would have written the figure, beeps and
  // pauses, and goes on to the same results and the end menu.
  const std::string keys = "P{Enter}{Enter}3{Enter}y{Snap}QN";
  const RunResult without = RunChifit({"--figure=fig.svg", "DECAY.DAT"}, keys, files);
  unsetenv("CHIFIT_CAIRO_LIBRARY");
  const RunResult with = RunChifit({"--figure=fig.svg", "DECAY.DAT"}, keys, files);
  ASSERT_EQ(without.status, 0) << without.err;
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(without.Text(1).rfind("Figure not written: fig.svg: figures need cairo (libchifit-no-such-cairo.so.2: ", 0), 0u)
      << without.Text(1);
  EXPECT_EQ(without.File("fig.svg"), "");
  EXPECT_NE(with.File("fig.svg").find("<svg"), std::string::npos);
  std::vector<std::string> expected = with.events;
  const size_t accepted = std::find(expected.begin(), expected.end(), "key 121") - expected.begin();
  ASSERT_LT(accepted + 1, expected.size());
  expected.insert(expected.begin() + accepted + 1, "beep");
  expected.insert(expected.begin() + accepted + 3, "pause 2000");  // after the snapshot of the message
  EXPECT_EQ(without.events, expected);
  EXPECT_EQ(without.Text(2), with.Text(2));
}

}  // namespace

TEST(Figure, ALogYAxisSaysHowManyPointsWithYAtOrBelowZeroItDoesNotDraw) {
  // Given five points, two of them at y <= 0, fitted by a family and by a model
  const std::map<std::string, std::string> files = {{"NEG.DAT", "1 2 1\n2 -1 1\n3 0 1\n4 5 1\n5 6 1\n"},
                                                    {"POS.DAT", "1 2 1\n2 3 1\n3 4 1\n4 5 1\n5 6 1\n"}};
  for (const char* fit : {"--fit=P:2", "--model=a*x+b"}) {
    SCOPED_TRACE(fit);
    std::vector<std::string> args = {fit, "--figure=fit.svg", "--logy", "NEG.DAT"};
    if (std::string(fit).rfind("--model", 0) == 0) args.insert(args.begin(), "--fit=model");
    const RunResult r = RunChifitWith(args, files);
    ASSERT_EQ(r.status, 0) << r.err;
    // Then standard error says so
    EXPECT_NE(r.err.find("chifit: NEG.DAT: the figure does not mark 2 points with y <= 0: its y axis is logarithmic "
                         "(--logy); the residuals show them\n"),
              std::string::npos)
        << r.err;
    // and a file whose points are all marked says nothing of it, with two marks more
    args.back() = "POS.DAT";
    const RunResult all = RunChifitWith(args, files);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err.find("does not mark"), std::string::npos) << all.err;
    EXPECT_EQ(std::stoi(SvgFacts(r.dir + "/fit.svg")["dots"]) + 2, std::stoi(SvgFacts(all.dir + "/fit.svg")["dots"]));
  }
}

TEST(Figure, ASessionSaysAtItsEndHowManyPointsWithYAtOrBelowZeroEachLogFigureDoesNotDraw) {
  // Given a session with --logy fitting five points, two at y <= 0, twice
  // (a line, then a parabola), and the same keys without figures
  const std::map<std::string, std::string> files = {{"NEG.DAT", "1 2 1\n2 -1 1\n3 0 1\n4 5 1\n5 6 1\n"},
                                                    {"POS.DAT", "1 2 1\n2 3 1\n3 4 1\n4 5 1\n5 6 1\n"}};
  const std::string keys = "P{Enter}{Enter}2{Enter}{Snap}y{Snap}SP{Enter}{Enter}3{Enter}y{Snap}QN";
  const RunResult r = RunChifit({"--figure=fit.svg", "--logy", "NEG.DAT"}, keys, files);
  const RunResult plain = RunChifit({"NEG.DAT"}, keys, files);
  ASSERT_EQ(r.status, 0) << r.err;
  // Then standard error names each figure and says what it leaves out
  EXPECT_EQ(r.err,
            "chifit: fit.svg: the figure does not mark 2 points with y <= 0: its y axis is logarithmic (--logy); "
            "the residuals show them\n"
            "chifit: fit-2.svg: the figure does not mark 2 points with y <= 0: its y axis is logarithmic (--logy); "
            "the residuals show them\n");
  EXPECT_EQ(r.out, plain.out);
  // and every screen and event is as without figures
  EXPECT_EQ(r.events, plain.events);
  ASSERT_EQ(r.SnapCount(), plain.SnapCount());
  for (int n = 1; n <= r.SnapCount(); ++n) {
    EXPECT_EQ(r.Text(n), plain.Text(n)) << n;
    EXPECT_EQ(r.Png(n).index, plain.Png(n).index) << n;
  }
  // A file whose points are all marked, or a linear axis, says nothing
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--figure=fit.svg", "--logy", "POS.DAT"},
                                               std::vector<std::string>{"--figure=fit.svg", "NEG.DAT"}}) {
    const RunResult quiet = RunChifit(args, keys, files);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << args.back();
  }
}
