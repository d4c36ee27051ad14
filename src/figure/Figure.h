#pragma once
// A figure of a fit for a paper or a report: the points with their error
// bars (excluded points hollow), the fitted curve with the shaded band of
// its one-standard-error uncertainty, and below it, on the same x axis, the
// residuals (y - f)/err with a zero line and guides at -1 and +1; axis
// titles, ticks at 1, 2, 5 x 10^k, a linear or logarithmic y axis, and a
// caption line with the family, chi-square per degree of freedom and the
// confidence level. Written as SVG, PDF or PNG.
//
// The figure is a plain value: it knows nothing of the fit's records, so
// the batch fit, a session and the tests all fill one the same way. Only
// figure/FigureCairo.cpp draws (and includes cairo); the axes, the sampling
// of the curve and the page's layout are here, apart, to be tested alone.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FigurePoint {
  double x = 0, y = 0, err = 0;
  bool excluded = false;  // left out of the fit: drawn hollow
};

enum class FigureFormat : uint8_t { Svg, Pdf, Png };

// The default size: a one-column figure.
inline constexpr double kFigureWidthMm = 90, kFigureHeightMm = 70;
// The resolution of a PNG figure.
inline constexpr double kFigurePngDpi = 300;

struct Figure {
  std::vector<FigurePoint> points;
  // The fitted curve f(x) and its standard error sigma_f(x), over
  // curve_xmin..curve_xmax. Either callables, or, when curve is empty,
  // samples at ascending sample_x (joined by straight lines, so give them
  // densely); sigma (or sample_sigma) empty: no band.
  std::function<double(double)> curve;
  std::function<double(double)> sigma;
  std::vector<double> sample_x, sample_f, sample_sigma;
  double curve_xmin = 0, curve_xmax = 1;
  std::string xlabel = "x", ylabel = "y";
  // The caption: the family or the formula ("Powerseries, 4 terms"), the
  // chi-square and its degrees of freedom, the confidence level (a NaN
  // chi-square or level is left out).
  std::string legend;
  double chisq = 0;
  int dof = 0;
  double conflevel = 0;
  bool logy = false;
  double width_mm = kFigureWidthMm, height_mm = kFigureHeightMm;
};

// The format named by a file's ending (.svg, .pdf, .png, any case); false for another.
bool FigureFormatOf(std::string_view path, FigureFormat& format);
// "W×H", "WxH", with "mm" (the default) or "in" after either number or
// the pair: "90x70", "3.5x2.75in", "120×80mm". Each side 20..1000 mm.
bool ParseFigureSize(std::string_view text, double& width_mm, double& height_mm, std::string& why);
// The figure's file in the format, in bytes: the same figure gives the
// same bytes. False, with the reason, when it cannot be drawn.
bool RenderFigure(const Figure& figure, FigureFormat format, std::string& bytes, std::string& why);

// ---- the parts, apart from the drawing ----

struct AxisTick {
  double value = 0;  // where, in data units
  std::string label;  // empty: a minor tick
};

// Ticks at multiples of a 1, 2 or 5 x 10^k step inside lo..hi, about
// `target` of them; labels with the decimals of the step, so that no two
// read alike and none reads "-0"; *step gets the step.
std::vector<AxisTick> LinearTicks(double lo, double hi, int target, double* step = nullptr);
// The x axis's ticks: the 1-2-5 step of LinearTicks, finer until there are
// at least four labels, coarser while two neighbouring labels, measured by
// label_width (points) on an axis page_width long, would come closer than gap.
std::vector<AxisTick> FigureXTicks(double lo, double hi, double page_width,
                                   const std::function<double(const std::string&)>& label_width, double gap);
// Ticks of a logarithmic axis over lo..hi (both > 0): decades labelled
// (as plain numbers from 0.001 to 10^5, else as 1e-7), with 2 and 5
// labelled as well when the range spans fewer than three decades, and
// minor ticks at 2..9 when it spans fewer than seven.
std::vector<AxisTick> LogTicks(double lo, double hi);
// The label of a tick at v on an axis of the step: fixed with the step's
// decimals (none for 1 and above), a value within half a step of 0 as "0";
// exponent form ("2e-07", "1.5e+08") where fixed would need over six
// decimals or over seven digits. A negative value has a minus sign (U+2212).
std::string TickLabel(double v, double step);

// The text whole when it fits, else cut short, whole characters at a time, with
// an ellipsis "…" until it fits (at worst the ellipsis alone).
std::string FigureCutToFit(const std::string& text, const std::function<bool(const std::string&)>& fits);
// The caption's statistics: "χ²/dof = 12.3/16 = 0.77   CL = 0.5123".
std::string FigureStatistics(const Figure& figure);

// A curve sampled for drawing: the x values at which f was evaluated,
// ascending, with f and sigma there (NaN where not defined). The mapping
// to the page is given (x to page x, f to page y) so that the samples are
// as dense as the curve's bends on the page need: each interval is halved
// until its middle lies within tolerance (page units) of the chord.
struct CurveSamples {
  std::vector<double> x, f, sigma;
};
CurveSamples SampleCurve(const Figure& figure, const std::function<double(double)>& page_x,
                         const std::function<double(double)>& page_y, double tolerance);
// f at x from the figure's curve: the callable, or the samples joined by lines.
double FigureCurveAt(const Figure& figure, double x);
