// The figure drawn with cairo, which CairoLibrary.cpp opens. The page is
// laid out in points (1/72 inch): the caption line on top, the main panel
// with the band, the curve, the error bars and the points, and under it the
// residual panel on the same x axis; the y titles on the left, the x title
// under the residual panel. SVG and PDF are drawn in points, PNG at 300 dpi.
//
// Every coordinate is rounded to 1/8 point before it is drawn, so that the
// SVG's numbers are short (1,024 points stay well under 200 kB); the bars
// are one path, the points another, each point a round cap on a segment of
// no length. A PNG is encoded by the platform's picture writer. The PDF has
// no creation date, so a figure's bytes depend on the figure alone.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "figure/CairoLibrary.h"
#include "figure/Figure.h"
#include "platform/ScreenPng.h"

namespace {

constexpr double kPtPerMm = 72 / 25.4;
constexpr char kFont[] = "DejaVu Sans";
constexpr double kTickFont = 7, kTitleFont = 8, kCaptionFont = 7;
// A point's diameter and an excluded point's circle, and the bars' width,
// for up to 100 points; with more they shrink (as 1/sqrt(n), to at least
// kMinMarker and kMinBarWidth) so that the points do not cover the curve.
constexpr double kMarker = 2.6, kHollowRadius = 1.25, kMinMarker = 1.0;
constexpr double kPointsAtFullSize = 100, kMinBarWidth = 0.3;
constexpr double kBarWidth = 0.6, kCurveWidth = 1.0, kFrameWidth = 0.6, kGuideWidth = 0.5;
constexpr double kCaptionLeastShrink = 0.8, kCaptionLine = 1.3;  // one line to 0.8 of the size; a 2nd 1.3 lower
constexpr double kXLabelGap = 0.8;  // of the tick font: the least room between two x labels
constexpr double kTickLength = 3, kMinorTickLength = 1.6;
constexpr double kBandAlpha = 0.25;
constexpr double kPad = 0.04;            // the margin inside the frame, of the range
constexpr double kResidualShare = 0.27;  // of the panels' height
constexpr double kPanelGap = 4;
constexpr double kCurveTolerance = 0.08;  // points off the chord before an interval is halved

struct Colour {
  double r, g, b;
};
constexpr Colour kInk{0, 0, 0}, kCurveColour{0.122, 0.467, 0.706}, kGuide{0.5, 0.5, 0.5}, kWhite{1, 1, 1};

// Eighths of a point: exact in cairo's fixed-point paths, so written with at most three decimals.
double Snap(double v) { return std::nearbyint(v * 8) / 8; }

// A data range on the page: lo..hi onto p0..p1 (p1 < p0 for a y axis).
struct Axis {
  double lo = 0, hi = 1, p0 = 0, p1 = 1;
  bool log = false;
  double Page(double v) const {
    if (log) {
      if (!(v > 0)) return std::nan("");
      return p0 + (p1 - p0) * (std::log(v / lo) / std::log(hi / lo));
    }
    return p0 + (p1 - p0) * ((v - lo) / (hi - lo));
  }
};

void Widen(double& lo, double& hi, bool log) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
    lo = log ? 1 : 0;
    hi = log ? 10 : 1;
  }
  if (hi == lo) {
    const double d = log ? 0 : (lo == 0 ? 1 : std::fabs(lo) * 0.1);
    if (log) {
      lo /= 2;
      hi *= 2;
    } else {
      lo -= d;
      hi += d;
    }
  }
  if (log) {
    const double k = std::pow(hi / lo, kPad);
    lo /= k;
    hi *= k;
  } else {
    const double d = (hi - lo) * kPad;
    lo -= d;
    hi += d;
  }
}

struct Range {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  void Add(double v) {
    if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  }
};

class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  void Colour(const ::Colour& c, double alpha = 1) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }
  void Move(double x, double y) { cairo_move_to(cr_, Snap(x), Snap(y)); }
  void Line(double x, double y) { cairo_line_to(cr_, Snap(x), Snap(y)); }
  void Segment(double x0, double y0, double x1, double y1) {
    Move(x0, y0);
    Line(x1, y1);
  }
  void Stroke(double width, cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT) {
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, cap);
    cairo_stroke(cr_);
  }
  void Rect(double x0, double y0, double x1, double y1) {
    cairo_rectangle(cr_, Snap(x0), Snap(y0), Snap(x1) - Snap(x0), Snap(y1) - Snap(y0));
  }
  void Clip(double x0, double y0, double x1, double y1) {
    cairo_save(cr_);
    Rect(x0, y0, x1, y1);
    cairo_clip(cr_);
  }
  void Unclip() { cairo_restore(cr_); }
  double Width(const std::string& text, double size) {
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    return e.x_advance;
  }
  // Text with its anchor at (x, y): ax 0 left, 0.5 centre, 1 right; the
  // baseline at y + ay * size (0.35: the middle of the digits at y).
  void Text(const std::string& text, double size, double x, double y, double ax, double ay, bool vertical = false) {
    if (text.empty()) return;
    const double w = Width(text, size);
    cairo_save(cr_);
    cairo_translate(cr_, Snap(x), Snap(y));
    if (vertical) cairo_rotate(cr_, -M_PI / 2);
    cairo_move_to(cr_, Snap(-ax * w), Snap(ay * size));
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
  }
  void Dash(double on, double off) {
    const double d[2] = {on, off};
    cairo_set_dash(cr_, d, on > 0 ? 2 : 0, 0);
  }
  cairo_t* cr() { return cr_; }

 private:
  cairo_t* cr_;
};

// The caption over the main panel: a dot for the data (a circle for the points left out), a stroke
// for the curve, a swatch for the band, the statistics. A line a little too long is set in smaller
// type; a longer one is broken in two, the keys (the curve's name cut short by an ellipsis where
// they are still too wide) over the statistics, always whole, in smaller type where they must be.
struct Caption {
  std::string data = "data", out = "left out", curve, band = "±1σ", stats;
  bool has_band = false, has_out = false, wrapped = false;
  double size = kCaptionFont, stats_size = kCaptionFont;
};
double KeysWidth(Painter& p, const Caption& c, double s) {
  double w = s * 1.2 + p.Width(c.data, s) + s * 1.5 + s * 1.8 + p.Width(c.curve, s) + s * 1.5;
  if (c.has_out) w += s * 1.2 + p.Width(c.out, s) + s * 1.5;
  if (c.has_band) w += s * 1.8 + p.Width(c.band, s) + s * 1.5;
  return w;
}
Caption PlanCaption(Painter& p, const Figure& fig, double space) {
  Caption c;
  c.curve = fig.legend.empty() ? "fit" : fig.legend;
  c.stats = FigureStatistics(fig);
  c.has_band = fig.curve ? static_cast<bool>(fig.sigma) : !fig.sample_sigma.empty();
  for (const FigurePoint& pt : fig.points) c.has_out = c.has_out || pt.excluded;
  const double natural = KeysWidth(p, c, kCaptionFont) + p.Width(c.stats, kCaptionFont);
  if (natural <= space) return c;
  const double shrunk = kCaptionFont * space / natural;
  if (shrunk >= kCaptionFont * kCaptionLeastShrink) {
    c.size = c.stats_size = shrunk;
    return c;
  }
  c.wrapped = true;
  Caption t = c;
  const auto fits = [&](const std::string& cut) { return t.curve = cut, KeysWidth(p, t, kCaptionFont) <= space; };
  c.curve = FigureCutToFit(c.curve, fits);
  c.size = std::min(kCaptionFont, kCaptionFont * space / KeysWidth(p, c, kCaptionFont));  // the ellipsis alone too wide
  c.stats_size = std::min(kCaptionFont, kCaptionFont * space / p.Width(c.stats, kCaptionFont));
  return c;
}

struct Page {
  double width = 0, height = 0;
  double left = 0, right = 0, main_top = 0, main_bottom = 0, res_top = 0, res_bottom = 0;
  Axis x, y, r;
  std::vector<AxisTick> xticks, yticks, rticks;
  std::vector<double> residual;  // (y - f)/err of each point, NaN where there is none
  double marker = kMarker, hollow_radius = kHollowRadius, bar = kBarWidth;  // for this many points
  Caption caption;
};

std::vector<AxisTick> Ticks(const Axis& a) {
  return a.log ? LogTicks(a.lo, a.hi) : LinearTicks(a.lo, a.hi, 5);
}

double WidestLabel(Painter& p, const std::vector<AxisTick>& ticks) {
  double w = 0;
  for (const AxisTick& t : ticks) w = std::max(w, p.Width(t.label, kTickFont));
  return w;
}

// The ranges of the axes, the residuals and where the panels stand.
Page LayOut(const Figure& fig, Painter& p, double width, double height) {
  Page g;
  g.width = width;
  g.height = height;
  Range xr, yr, rr;
  for (const FigurePoint& pt : fig.points) {
    xr.Add(pt.x);
    if (fig.logy) {
      if (pt.y > 0) {
        yr.Add(std::max(pt.y - pt.err, pt.y / 3));
        yr.Add(pt.y + pt.err);
      }
    } else {
      yr.Add(pt.y - pt.err);
      yr.Add(pt.y + pt.err);
    }
    const double f = FigureCurveAt(fig, pt.x);
    const double res = pt.err > 0 ? (pt.y - f) / pt.err : std::nan("");
    g.residual.push_back(res);
    rr.Add(std::fabs(res));
  }
  xr.Add(fig.curve_xmin);
  xr.Add(fig.curve_xmax);
  // The curve and its band over a first, even sampling.
  const bool band = fig.curve ? static_cast<bool>(fig.sigma) : !fig.sample_sigma.empty();
  for (int i = 0; i <= 128; ++i) {
    const double x = fig.curve_xmin + (fig.curve_xmax - fig.curve_xmin) * i / 128;
    const double f = FigureCurveAt(fig, x);
    if (fig.logy && !(f > 0)) continue;
    yr.Add(f);
    if (band && !fig.logy && fig.curve) {
      const double s = fig.sigma(x);
      yr.Add(f - s);
      yr.Add(f + s);
    }
  }
  g.x = {xr.lo, xr.hi, 0, 1, false};
  g.y = {yr.lo, yr.hi, 0, 1, fig.logy};
  Widen(g.x.lo, g.x.hi, false);
  Widen(g.y.lo, g.y.hi, fig.logy);
  const double rmax = std::max(2.0, std::isfinite(rr.hi) ? rr.hi : 0.0) * (1 + 2 * kPad);
  g.r = {-rmax, rmax, 0, 1, false};
  g.yticks = Ticks(g.y);
  g.rticks = LinearTicks(g.r.lo, g.r.hi, 4);
  const double n = static_cast<double>(fig.points.size());
  const double shrink = n > kPointsAtFullSize ? std::sqrt(kPointsAtFullSize / n) : 1;
  g.marker = std::max(kMinMarker, kMarker * shrink);
  g.hollow_radius = kHollowRadius * g.marker / kMarker;
  g.bar = std::max(kMinBarWidth, kBarWidth * shrink);
  if (g.rticks.size() < 3) g.rticks = LinearTicks(g.r.lo, g.r.hi, 8);  // not 0 alone

  // The left margin holds the y title and the widest tick label.
  const double labels = std::max(WidestLabel(p, g.yticks), WidestLabel(p, g.rticks));
  g.left = 3 + kTitleFont * 1.2 + 3 + labels + 3;
  // The x ticks for the frame's width, which depends on the last label's: twice.
  const auto label_width = [&](const std::string& s) { return p.Width(s, kTickFont); };
  g.right = width - 6;
  for (int pass = 0; pass < 2; ++pass) {
    g.xticks = FigureXTicks(g.x.lo, g.x.hi, g.right - g.left, label_width, kTickFont * kXLabelGap);
    g.right = width - std::max(6.0, p.Width(g.xticks.empty() ? "" : g.xticks.back().label, kTickFont) / 2 + 2);
  }
  g.caption = PlanCaption(p, fig, g.right - g.left);
  g.main_top = kCaptionFont * 2.4 + (g.caption.wrapped ? kCaptionFont * kCaptionLine : 0);
  g.res_bottom = height - (kTickFont * 1.7 + kTitleFont * 1.6);
  const double panels = g.res_bottom - g.main_top - kPanelGap;
  g.main_bottom = g.main_top + panels * (1 - kResidualShare);
  g.res_top = g.main_bottom + kPanelGap;
  g.x.p0 = g.left;
  g.x.p1 = g.right;
  g.y.p0 = g.main_bottom;
  g.y.p1 = g.main_top;
  g.r.p0 = g.res_bottom;
  g.r.p1 = g.res_top;
  return g;
}

// The ticks of one side of a panel, inward, from the frame's edge at `at`.
void DrawTicks(Painter& p, const Axis& a, const std::vector<AxisTick>& ticks, bool vertical, double at, double dir) {
  for (const AxisTick& t : ticks) {
    const double v = a.Page(t.value);
    if (!std::isfinite(v)) continue;
    const double len = (t.label.empty() ? kMinorTickLength : kTickLength) * dir;
    if (vertical) p.Segment(at, v, at + len, v);
    else p.Segment(v, at, v, at + len);
  }
}

void DrawFrame(Painter& p, const Page& g, const Axis& y, const std::vector<AxisTick>& yticks, double top, double bottom,
               bool x_labels) {
  p.Colour(kInk);
  p.Rect(g.left, top, g.right, bottom);
  DrawTicks(p, g.x, g.xticks, false, bottom, -1);
  DrawTicks(p, g.x, g.xticks, false, top, 1);
  DrawTicks(p, y, yticks, true, g.left, 1);
  DrawTicks(p, y, yticks, true, g.right, -1);
  p.Stroke(kFrameWidth);
  for (const AxisTick& t : yticks) {
    const double v = y.Page(t.value);
    if (std::isfinite(v)) p.Text(t.label, kTickFont, g.left - 2.5, v, 1, 0.35);
  }
  if (!x_labels) return;
  for (const AxisTick& t : g.xticks) p.Text(t.label, kTickFont, g.x.Page(t.value), bottom + 2 + kTickFont, 0.5, 0);
}

// Points as round dots, all in one path; the excluded ones as circles.
void DrawMarkers(Painter& p, const Figure& fig, const Page& g, const Axis& y, const std::vector<double>* residual) {
  const Axis& x = g.x;
  cairo_t* cr = p.cr();
  p.Colour(kInk);
  bool hollow = false;
  for (size_t i = 0; i < fig.points.size(); ++i) {
    const FigurePoint& pt = fig.points[i];
    const double px = x.Page(pt.x), py = y.Page(residual ? (*residual)[i] : pt.y);
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    if (pt.excluded) {
      hollow = true;
      continue;
    }
    p.Segment(px, py, px, py);
  }
  p.Stroke(g.marker, CAIRO_LINE_CAP_ROUND);
  if (!hollow) return;
  for (size_t i = 0; i < fig.points.size(); ++i) {
    const FigurePoint& pt = fig.points[i];
    const double px = x.Page(pt.x), py = y.Page(residual ? (*residual)[i] : pt.y);
    if (!pt.excluded || !std::isfinite(px) || !std::isfinite(py)) continue;
    cairo_new_sub_path(cr);
    cairo_arc(cr, Snap(px), Snap(py), g.hollow_radius, 0, 2 * M_PI);
  }
  p.Colour(kWhite);
  cairo_fill_preserve(cr);
  p.Colour(kInk);
  p.Stroke(g.bar);
}

void DrawBars(Painter& p, const Figure& fig, const Page& g) {
  const double below = g.main_bottom + 10;  // a bar's end at or below 0 on a log axis
  for (const FigurePoint& pt : fig.points) {
    const double px = g.x.Page(pt.x);
    if (!std::isfinite(px) || !(pt.err > 0)) continue;
    const double top = g.y.Page(pt.y + pt.err);
    double bottom = g.y.Page(pt.y - pt.err);
    if (!std::isfinite(top)) continue;
    if (!std::isfinite(bottom)) bottom = below;
    p.Segment(px, std::max(top, g.main_top - 10), px, std::min(bottom, below));
  }
  p.Colour(kInk);
  p.Stroke(g.bar);
}

// The band under everything else, the curve over the points.
void DrawCurveOrBand(Painter& p, const CurveSamples& s, const Page& g, bool band) {
  const size_t n = s.x.size();
  const double far_below = g.main_bottom + 50, far_above = g.main_top - 50;
  const auto clamp = [&](double v) { return std::isnan(v) ? v : std::clamp(v, far_above, far_below); };
  // The band: one closed outline for each run of samples where it is defined.
  if (band) {
    if (s.sigma.empty()) return;
    size_t i = 0;
    while (i < n) {
      const auto defined = [&](size_t k) { return std::isfinite(s.f[k]) && std::isfinite(s.sigma[k]); };
      if (!defined(i)) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j + 1 < n && defined(j + 1)) ++j;
      for (size_t k = i; k <= j; ++k) {
        const double up = clamp(g.y.Page(s.f[k] + s.sigma[k]));
        const double px = g.x.Page(s.x[k]), py = std::isfinite(up) ? up : far_below;
        if (k == i) p.Move(px, py);
        else p.Line(px, py);
      }
      for (size_t k = j + 1; k-- > i;) {
        const double lo = clamp(g.y.Page(s.f[k] - s.sigma[k]));
        p.Line(g.x.Page(s.x[k]), std::isfinite(lo) ? lo : far_below);
      }
      cairo_close_path(p.cr());
      i = j + 1;
    }
    p.Colour(kCurveColour, kBandAlpha);
    cairo_fill(p.cr());
    return;
  }
  bool open = false;
  for (size_t k = 0; k < n; ++k) {
    const double py = clamp(g.y.Page(s.f[k]));
    if (!std::isfinite(py)) {
      open = false;
      continue;
    }
    if (open) p.Line(g.x.Page(s.x[k]), py);
    else p.Move(g.x.Page(s.x[k]), py);
    open = true;
  }
  p.Colour(kCurveColour);
  cairo_set_line_join(p.cr(), CAIRO_LINE_JOIN_ROUND);
  p.Stroke(kCurveWidth, CAIRO_LINE_CAP_ROUND);
}

void DrawCaption(Painter& p, const Caption& c, const Page& g) {
  const double size = c.size;
  const double y = g.main_top - size * 0.9 - (c.wrapped ? kCaptionFont * kCaptionLine : 0);
  double x = g.left;
  p.Colour(kInk);
  p.Segment(x + size * 0.4, y, x + size * 0.4, y);
  p.Stroke(kMarker, CAIRO_LINE_CAP_ROUND);
  x += size * 1.2;
  p.Text(c.data, size, x, y, 0, 0.35);
  x += p.Width(c.data, size) + size * 1.5;
  if (c.has_out) {
    cairo_new_sub_path(p.cr());
    cairo_arc(p.cr(), Snap(x + size * 0.4), Snap(y), kHollowRadius, 0, 2 * M_PI);
    p.Stroke(kBarWidth);
    x += size * 1.2;
    p.Text(c.out, size, x, y, 0, 0.35);
    x += p.Width(c.out, size) + size * 1.5;
  }
  p.Colour(kCurveColour);
  p.Segment(x, y, x + size * 1.4, y);
  p.Stroke(kCurveWidth);
  x += size * 1.8;
  p.Colour(kInk);
  p.Text(c.curve, size, x, y, 0, 0.35);
  x += p.Width(c.curve, size) + size * 1.5;
  if (c.has_band) {
    p.Colour(kCurveColour, kBandAlpha);
    p.Rect(x, y - size * 0.35, x + size * 1.4, y + size * 0.35);
    cairo_fill(p.cr());
    x += size * 1.8;
    p.Colour(kInk);
    p.Text(c.band, size, x, y, 0, 0.35);
    x += p.Width(c.band, size) + size * 1.5;
  }
  if (c.wrapped) p.Text(c.stats, c.stats_size, g.left, g.main_top - c.stats_size * 0.9, 0, 0.35);
  else p.Text(c.stats, size, x, y, 0, 0.35);
}

void Draw(const Figure& fig, Painter& p, double width, double height) {
  const Page g = LayOut(fig, p, width, height);
  cairo_t* cr = p.cr();
  p.Colour(kWhite);
  cairo_paint(cr);

  // The main panel.
  p.Clip(g.left, g.main_top, g.right, g.main_bottom);
  const CurveSamples samples = SampleCurve(
      fig, [&](double x) { return g.x.Page(x); }, [&](double f) { return g.y.Page(f); }, kCurveTolerance);
  DrawCurveOrBand(p, samples, g, true);
  DrawBars(p, fig, g);
  DrawMarkers(p, fig, g, g.y, nullptr);
  DrawCurveOrBand(p, samples, g, false);
  p.Unclip();
  DrawFrame(p, g, g.y, g.yticks, g.main_top, g.main_bottom, false);

  // The residual panel: the zero line, the guides at -1 and +1, the points.
  p.Clip(g.left, g.res_top, g.right, g.res_bottom);
  p.Colour(kGuide);
  p.Segment(g.left, g.r.Page(0), g.right, g.r.Page(0));
  p.Stroke(kGuideWidth);
  p.Dash(2, 1.5);
  for (double v : {-1.0, 1.0}) p.Segment(g.left, g.r.Page(v), g.right, g.r.Page(v));
  p.Stroke(kGuideWidth);
  p.Dash(0, 0);
  DrawMarkers(p, fig, g, g.r, &g.residual);
  p.Unclip();
  DrawFrame(p, g, g.r, g.rticks, g.res_top, g.res_bottom, true);

  // The titles and the caption.
  p.Colour(kInk);
  const double title_x = 3 + kTitleFont * 0.9;
  p.Text(fig.ylabel, kTitleFont, title_x, (g.main_top + g.main_bottom) / 2, 0.5, 0, true);
  // The residual panel's title, in smaller type where it is longer than the panel is high.
  const std::string residual_title = "(" + fig.ylabel + " − f)/err";
  const double room = g.res_bottom - g.res_top, natural = p.Width(residual_title, kTickFont);
  const double residual_size = natural > room ? std::max(4.0, kTickFont * room / natural) : kTickFont;
  p.Text(residual_title, residual_size, title_x, (g.res_top + g.res_bottom) / 2, 0.5, 0, true);
  p.Text(fig.xlabel, kTitleFont, (g.left + g.right) / 2, height - kTitleFont * 0.45, 0.5, 0);
  DrawCaption(p, g.caption, g);
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// cairo names an SVG's surfaces by a count kept over the whole process
// (surface1, then surface6 for the next figure): they are numbered again in
// the order they appear, so that a figure's bytes do not depend on the ones
// drawn before it.
void NumberSurfacesAfresh(std::string& svg) {
  const std::string word = "surface";
  std::vector<std::string> seen;
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  for (size_t hit; (hit = svg.find(word, at)) != std::string::npos;) {
    size_t end = hit + word.size();
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
    out.append(svg, at, hit + word.size() - at);
    if (end > hit + word.size()) {
      const std::string id = svg.substr(hit + word.size(), end - hit - word.size());
      size_t n = 0;
      while (n < seen.size() && seen[n] != id) ++n;
      if (n == seen.size()) seen.push_back(id);
      out += std::to_string(n + 1);
    }
    at = end;
  }
  out.append(svg, at, std::string::npos);
  svg.swap(out);
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo's font caches and fontconfig's configuration live to the end of the
// process; they are given back then, so that a leak checker sees none.
struct FontCaches {
  FontCaches() = default;
  FontCaches(const FontCaches&) = delete;
  FontCaches& operator=(const FontCaches&) = delete;
  ~FontCaches() {
    ReleaseCairoCaches();
  }
} font_caches_released_at_exit;

}  // namespace

bool RenderFigure(const Figure& fig, FigureFormat format, std::string& bytes, std::string& why) {
  bytes.clear();
  if (!OpenCairoLibrary(why)) return false;
  const double width = fig.width_mm * kPtPerMm, height = fig.height_mm * kPtPerMm;
  const double scale = format == FigureFormat::Png ? kFigurePngDpi / 72 : 1;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
  switch (format) {
    case FigureFormat::Svg:
      surface.reset(cairo_svg_surface_create_for_stream(Append, &bytes, width, height));
      cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
      cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
      break;
    case FigureFormat::Pdf:
      surface.reset(cairo_pdf_surface_create_for_stream(Append, &bytes, width, height));
      // No creation date: the same figure, the same bytes.
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "chifit");
      break;
    case FigureFormat::Png:
      surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(width * scale)),
                                               static_cast<int>(std::lround(height * scale))));
      break;
  }
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    why = cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  {
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    Painter painter(cr.get());
    Draw(fig, painter, width, height);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      why = cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
  if (format == FigureFormat::Png) {
    // The platform's picture writer encodes it (more quickly than cairo's own).
    cairo_surface_flush(surface.get());
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));
    if (!EncodeRgbPng(pixels, cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get()),
                      cairo_image_surface_get_stride(surface.get()) / 4, kFigurePngDpi, bytes)) {
      why = "the PNG could not be encoded";
      return false;
    }
  }
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    why = cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  if (format == FigureFormat::Svg) NumberSurfacesAfresh(bytes);
  return true;
}
