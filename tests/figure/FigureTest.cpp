// The figure's parts apart from a fit: its size and format from the
// command line, the ticks and their labels, the sampling of the curve, and
// the files it draws (the same bytes each time, the PNG's size).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "figure/Figure.h"

namespace {

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& t : ticks)
    if (!t.label.empty()) labels.push_back(t.label);
  return labels;
}

using Strings = std::vector<std::string>;

TEST(FigureSize, ReadsMillimetresAndInchesWithEitherCross) {
  struct Case {
    const char* text;
    double w, h;
  };
  const Case good[] = {
      {"90x70", 90, 70},          {"90X70mm", 90, 70},          {"120×80mm", 120, 80},
      {"3.5x2.75in", 88.9, 69.85}, {"90mmx3in", 90, 76.2},       {"7in×5in", 177.8, 127},
  };
  for (const Case& c : good) {
    double w = 0, h = 0;
    std::string why;
    ASSERT_TRUE(ParseFigureSize(c.text, w, h, why)) << c.text << ": " << why;
    EXPECT_NEAR(w, c.w, 1e-9) << c.text;
    EXPECT_NEAR(h, c.h, 1e-9) << c.text;
  }
  // Refused, with the form asked for or the limits: no cross, a missing
  // side, a unit we do not take, sides below 20 mm or beyond 1000 mm.
  for (const char* bad : {"90", "x70", "90x", "0x70", "90x70cm", "axb", "-90x70", "10x70", "90x1200", "0.5x2in"}) {
    double w = 1, h = 1;
    std::string why;
    EXPECT_FALSE(ParseFigureSize(bad, w, h, why)) << bad;
    EXPECT_NE(why.find("--figure-size"), std::string::npos) << bad;
    EXPECT_EQ(w, 1) << "left as it was: " << bad;
  }
}

TEST(FigureFormat, FollowsTheFilesEndingInAnyCase) {
  FigureFormat f;
  ASSERT_TRUE(FigureFormatOf("fit.svg", f));
  EXPECT_EQ(f, FigureFormat::Svg);
  ASSERT_TRUE(FigureFormatOf("out/FIT.PDF", f));
  EXPECT_EQ(f, FigureFormat::Pdf);
  ASSERT_TRUE(FigureFormatOf("a.b.Png", f));
  EXPECT_EQ(f, FigureFormat::Png);
  for (const char* bad : {"fit.eps", "fit", "svg", "fit.svg.txt"}) EXPECT_FALSE(FigureFormatOf(bad, f)) << bad;
}

TEST(LinearTicks, StepsOf125TimesAPowerOfTenWithLabelsThatReadApart) {
  struct Case {
    double lo, hi;
    Strings labels;
  };
  const Case cases[] = {
      {0, 10, {"0", "2", "4", "6", "8", "10"}},
      {-0.3, 0.3, {"−0.2", "0", "0.2"}},
      // x within +-6e-4: never "-0.00 -0.00", zero is "0", no two alike
      {-6e-4, 6e-4, {"−0.0005", "0", "0.0005"}},
      {-6.5e-4, 6.5e-4, {"−0.0005", "0", "0.0005"}},
      {1000, 1006, {"1000", "1002", "1004", "1006"}},
      {455, 555, {"460", "480", "500", "520", "540"}},
      // past seven digits, or six decimals: the exponent form
      {1e8, 5e8, {"1e+08", "2e+08", "3e+08", "4e+08", "5e+08"}},
      {1.0e-7, 3.0e-7, {"1.0e-07", "1.5e-07", "2.0e-07", "2.5e-07", "3.0e-07"}},
  };
  for (const Case& c : cases) {
    double step = 0;
    const std::vector<AxisTick> ticks = LinearTicks(c.lo, c.hi, 5, &step);
    EXPECT_EQ(Labels(ticks), c.labels) << c.lo << ".." << c.hi;
    const Strings labels = Labels(ticks);
    const std::set<std::string> distinct(labels.begin(), labels.end());
    EXPECT_EQ(distinct.size(), ticks.size()) << c.lo << ".." << c.hi;
    for (const AxisTick& t : ticks) {
      EXPECT_GE(t.value, c.lo - 1e-12) << t.label;
      EXPECT_LE(t.value, c.hi + 1e-12) << t.label;
      const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
      EXPECT_TRUE(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9) << step;
    }
  }
  EXPECT_TRUE(LinearTicks(1, 1, 5).empty());
  EXPECT_TRUE(LinearTicks(0, NAN, 5).empty());
  // A value that is zero but for rounding reads "0", never "-0" or "−0.0".
  EXPECT_EQ(TickLabel(-1e-17, 0.1), "0");
  EXPECT_EQ(TickLabel(-0.2, 0.1), "−0.2");
}

// The x axis: at least four labels where they fit, never two that touch.
// Labels are measured as 7-point DejaVu digits are, about 4.45 points each.
TEST(FigureXTicks, AtLeastFourLabelsAndNoneOverlapping) {
  const auto width = [](const std::string& s) {
    double w = 0;
    for (unsigned char c : s) w += (c & 0xC0) == 0x80 ? 0 : 4.45;
    return w;
  };
  const double gap = 5.6;
  struct Case {
    double lo, hi, page;
    size_t at_least;
  };
  const Case cases[] = {
      {451, 559, 200, 4},      // the padded range of a peak over 455..555: was only 500 and 550
      {0.8, 10.2, 200, 4},     {1e8, 5e8, 200, 4},
      {-6.2e-4, 6.2e-4, 200, 3},  // at 2e-4 the seven-character labels would touch
      {99990, 100010, 200, 4}, {1, 1.35, 200, 4},
      {451, 559, 60, 2},        // a narrow figure: fewer labels, still apart
      {1e8, 5e8, 60, 1},
  };
  for (const Case& c : cases) {
    const std::vector<AxisTick> ticks = FigureXTicks(c.lo, c.hi, c.page, width, gap);
    const std::string where = std::to_string(c.lo) + ".." + std::to_string(c.hi) + " on " + std::to_string(c.page);
    EXPECT_GE(ticks.size(), c.at_least) << where;
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
      const double apart = (ticks[i + 1].value - ticks[i].value) / (c.hi - c.lo) * c.page;
      EXPECT_GE(apart, (width(ticks[i].label) + width(ticks[i + 1].label)) / 2 + gap)
          << where << ": " << ticks[i].label << " " << ticks[i + 1].label;
    }
  }
  EXPECT_EQ(Labels(FigureXTicks(451, 559, 200, width, gap)), (Strings{"460", "480", "500", "520", "540"}));
}

TEST(LogTicks, DecadesLabelledAnd2And5OverAFewDecades) {
  // 10..2000: fewer than three decades, 2 and 5 labelled too, minor ticks between
  const std::vector<AxisTick> few = LogTicks(10, 2000);
  EXPECT_EQ(Labels(few), (Strings{"10", "20", "50", "100", "200", "500", "1000", "2000"}));
  EXPECT_EQ(few.size(), 8u + 12u) << "the minor ticks 30, 40, 60..90, 300, 400, 600..900";
  // 1e-9..0.1: every decade labelled, as powers of ten below 0.001, no minor ticks
  EXPECT_EQ(Labels(LogTicks(1e-9, 0.1)),
            (Strings{"10⁻⁹", "10⁻⁸", "10⁻⁷", "10⁻⁶", "10⁻⁵", "10⁻⁴", "0.001", "0.01", "0.1"}));
  EXPECT_EQ(LogTicks(1e-9, 0.1).size(), 9u);
  // 1..1e20: every third decade, so that about eight are labelled
  EXPECT_EQ(Labels(LogTicks(1, 1e20)).size(), 7u);
  // A range within one step: linear steps instead
  EXPECT_EQ(Labels(LogTicks(3.1, 3.9)), (Strings{"3.2", "3.4", "3.6", "3.8"}));
  EXPECT_TRUE(LogTicks(0, 10).empty());
}

TEST(SampleCurve, DenseWhereTheCurveBendsOnThePageAndSparseWhereItIsStraight) {
  Figure f;
  f.curve_xmin = 0;
  f.curve_xmax = 1;
  const auto page_x = [](double x) { return 200 * x; };
  const auto page_y = [](double y) { return 100 - 100 * y; };
  // A straight line keeps the 65 samples of the first, even pass.
  f.curve = [](double x) { return 0.3 + 0.4 * x; };
  EXPECT_EQ(SampleCurve(f, page_x, page_y, 0.08).x.size(), 65u);
  // A step as steep as tanh(60 (x - 0.5)): between any two samples the
  // curve stays within the tolerance of their chord on the page.
  f.curve = [](double x) { return 0.5 + 0.5 * std::tanh(60 * (x - 0.5)); };
  f.sigma = [](double) { return 0.01; };
  const CurveSamples s = SampleCurve(f, page_x, page_y, 0.08);
  ASSERT_GT(s.x.size(), 80u) << "more than the first, even pass";
  ASSERT_EQ(s.sigma.size(), s.x.size());
  EXPECT_EQ(s.x.front(), 0);
  EXPECT_EQ(s.x.back(), 1);
  double worst = 0;
  for (size_t i = 0; i + 1 < s.x.size(); ++i) {
    ASSERT_LT(s.x[i], s.x[i + 1]);
    for (double t : {0.25, 0.5, 0.75}) {
      const double x = s.x[i] + t * (s.x[i + 1] - s.x[i]);
      const double chord = s.f[i] + t * (s.f[i + 1] - s.f[i]);
      worst = std::max(worst, std::fabs(page_y(f.curve(x)) - page_y(chord)));
    }
  }
  EXPECT_LT(worst, 0.2) << "points off the chord";
  // A curve undefined on part of the range (a log axis below 0) is sampled
  // on both sides of the edge, NaN where undefined.
  f.curve = [](double x) { return x < 0.3 ? std::nan("") : x; };
  const CurveSamples edge = SampleCurve(f, page_x, page_y, 0.08);
  EXPECT_TRUE(std::isnan(edge.f.front()));
  EXPECT_EQ(edge.f.back(), 1);
}

Figure SmallFigure() {
  Figure f;
  for (int i = 0; i < 12; ++i) f.points.push_back({i * 1.0, 2.0 + 0.5 * i + (i % 3 - 1) * 0.2, 0.2, i == 7});
  f.curve = [](double x) { return 2 + 0.5 * x; };
  f.sigma = [](double x) { return 0.05 + 0.01 * std::fabs(x - 5); };
  f.curve_xmin = 0;
  f.curve_xmax = 11;
  f.xlabel = "time (s)";
  f.ylabel = "counts";
  f.legend = "Powerseries, 2 terms";
  f.chisq = 9.5;
  f.dof = 10;
  f.conflevel = 0.4853;
  return f;
}

TEST(RenderFigure, GivesTheSameBytesEachTimeAndAPngOfTheSizeAsked) {
  const Figure f = SmallFigure();
  for (FigureFormat format : {FigureFormat::Svg, FigureFormat::Pdf, FigureFormat::Png}) {
    std::string a, b, why;
    ASSERT_TRUE(RenderFigure(f, format, a, why)) << why;
    ASSERT_TRUE(RenderFigure(f, format, b, why)) << why;
    EXPECT_TRUE(a == b) << "format " << static_cast<int>(format) << " differs";
    EXPECT_GT(a.size(), 1000u);
  }
  std::string png, pdf, why;
  // 90 x 70 mm at 300 dpi: 1063 x 827 pixels, in the PNG's header (big-endian at 16 and 20)
  ASSERT_TRUE(RenderFigure(f, FigureFormat::Png, png, why));
  ASSERT_EQ(png.substr(1, 3), "PNG");
  const auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 1063u);
  EXPECT_EQ(be32(20), 827u);
  Figure wide = f;
  wide.width_mm = 3.5 * 25.4;
  wide.height_mm = 2 * 25.4;
  ASSERT_TRUE(RenderFigure(wide, FigureFormat::Png, png, why));
  EXPECT_EQ(be32(16), 1050u);
  EXPECT_EQ(be32(20), 600u);
  // The PDF has no creation date (nor a modification date) to change its bytes
  ASSERT_TRUE(RenderFigure(f, FigureFormat::Pdf, pdf, why));
  EXPECT_EQ(pdf.find("CreationDate"), std::string::npos);
  EXPECT_EQ(pdf.find("ModDate"), std::string::npos);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

TEST(FigureStatistics, ChiSquarePerDegreeOfFreedomAndTheConfidenceLevel) {
  Figure f = SmallFigure();
  EXPECT_EQ(FigureStatistics(f), "χ²/dof = 9.5/10 = 0.95   CL = 0.4853");
  f.dof = 0;
  EXPECT_EQ(FigureStatistics(f), "χ² = 9.5") << "no degree of freedom: no level either";
  f.chisq = NAN;
  EXPECT_EQ(FigureStatistics(f), "");
}

}  // namespace
