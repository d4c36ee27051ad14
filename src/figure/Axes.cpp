// The parts of a figure that are not drawing: its format and size from the
// command line, the ticks and labels of its axes, the caption's statistics
// and the sampling of the curve.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "figure/Figure.h"

namespace {

// Turns text and numbers into the figure's format, size, ticks, captions and curve samples,
// keeping nothing between calls, so the functions may run in any order. LinearTicks picks a 1-2-5
// step and TicksAtStep lists its labelled multiples; FigureXTicks starts from that result and
// moves the step by the measured label widths, while LogTicks walks the decades and falls back on
// LinearTicks for a narrow range. SampleCurve either copies the samples given or lets Sampler
// halve intervals until the curve lies close to its chords on the page.
constexpr double kMmPerInch = 25.4;
// Both limits are allowed values. The refusal in ParseFigureSize spells them out as text, in mm
// and in inches, so a change here needs one there.
constexpr double kMinSideMm = 20, kMaxSideMm = 1000;
// Intervals of the first, uniform sampling of a curve, and how often one
// may be halved.
constexpr int kFirstIntervals = 64;
// Bounds the work: 64 first intervals halved at most 10 times give no more than 65,536 pieces,
// whatever the curve does.
constexpr int kMaxHalvings = 10;
constexpr int kMaxHalvingsUndefined = 5;

// Only s is lowered, and only its ASCII letters, so end must be given in lower case.
bool EndsWithIgnoringCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// A positive length with an optional unit; unit is left as it was when none is written.
bool ParseLength(std::string_view s, double& v, std::string_view& unit) {
  for (std::string_view u : {"mm", "in"}) {
    if (EndsWithIgnoringCase(s, u)) {
      unit = u;
      // Both units are two bytes long; a unit of another length would need its own count here.
      s.remove_suffix(2);
      break;
    }
  }
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // from_chars ignores the locale, so the decimal sign is a point everywhere. It stops quietly at
  // the first character it can't use and accepts "inf", hence the tests that the whole text was
  // read and the value is finite.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v) && v > 0;
}

// The format must hold exactly one conversion with ".*", since the precision is passed before the
// value.
std::string Printf(const char* format, double v, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, precision, v);
  return buffer;
}

// The superscript form of an integer exponent, for 10^k.
std::string Superscript(int k) {
  // Strings rather than characters, because each superscript digit takes several bytes in UTF-8:
  // -12 becomes "⁻¹²".
  static const char* const kDigits[10] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string digits = std::to_string(k < 0 ? -k : k), out = k < 0 ? "⁻" : "";
  for (char d : digits) out += kDigits[d - '0'];
  return out;
}

// m x 10^k as a log axis labels it.
std::string LogLabel(int m, int k) {
  // Passing 10^k as the step gives just the decimals needed: m = 2, k = -3 reads "0.002", and m =
  // 5, k = 4 reads "50000". Beyond these, m = 2, k = -7 reads "2×10⁻⁷".
  if (k >= -3 && k <= 4) return TickLabel(m * std::pow(10.0, k), std::pow(10.0, k));
  return (m == 1 ? std::string() : std::to_string(m) + "×") + "10" + Superscript(k);
}

constexpr size_t kMinXTicks = 4;

// The labelled multiples of step inside lo..hi.
std::vector<AxisTick> TicksAtStep(double lo, double hi, double step) {
  std::vector<AxisTick> ticks;
  // The slack of 1e-9 step keeps a tick that falls on an end: 0.3 / 0.1 comes out just under 3,
  // and a bare floor would lose the tick at 0.3.
  const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
  for (double k = first; k <= last; ++k) {
    // Multiplying a counter keeps rounding errors from adding up along the axis. The test for 0
    // also turns a negative zero, which ceil can return, into a plain one.
    const double v = k == 0 ? 0.0 : k * step;
    ticks.push_back({v, TickLabel(v, step)});
  }
  return ticks;
}

// The 1-2-5 step after step: 1 -> 2 -> 5 -> 10 up, the reverse down.
double NextStep(double step, bool up) {
  // Splits step into m × magnitude with m 1, 2 or 5: 0.2 gives 2 × 0.1, so up is 0.5 and down 0.1.
  // The slack keeps an exact power of ten from slipping into the decade below.
  const double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double m = std::nearbyint(step / magnitude);
  if (up) return (m >= 5 ? 10 : m >= 2 ? 5 : 2) * magnitude;
  return (m >= 5 ? 2 : m >= 2 ? 1 : 0.5) * magnitude;
}

std::string Short(double v) { return Printf("%.*g", v, 4); }

// Holds references to the figure and both mappings, so it must not outlive the call that made it.
// The samples come out in ascending x because Interval finishes the left half before the right.
struct Sampler {
  const Figure& fig;
  const std::function<double(double)>& px;
  const std::function<double(double)>& py;
  double tolerance;
  CurveSamples out;

  double F(double x) const { return fig.curve(x); }
  void Push(double x, double f) {
    out.x.push_back(x);
    out.f.push_back(f);
  }
  // Adds the samples strictly inside (x0, x1) and then x1.
  void Interval(double x0, double f0, double x1, double f1, int depth) {
    const double xm = x0 + (x1 - x0) / 2;
    // The tests on xm end the halving where no double is left between the two ends.
    if (depth < kMaxHalvings && xm > x0 && xm < x1) {
      const double fm = F(xm);
      const double y0 = py(f0), ym = py(fm), y1 = py(f1);
      const bool defined = std::isfinite(y0) && std::isfinite(ym) && std::isfinite(y1);
      bool halve;
      if (defined) {
        // Measures from the curve's middle point to the chord's middle, in page units: ends at y
        // 10 and 20 with a middle at 15.5 are 0.5 off.
        const double dx = px(xm) - (px(x0) + px(x1)) / 2, dy = ym - (y0 + y1) / 2;
        halve = std::hypot(dx, dy) > tolerance;
      } else {
        // Where the curve is not defined (a NaN, or not above 0 on a log
        // axis), a few halvings find its edge.
        halve = depth < kMaxHalvingsUndefined && (std::isfinite(y0) || std::isfinite(ym) || std::isfinite(y1));
      }
      if (halve) {
        // fm is handed on as an end of both halves, so f is not evaluated there again.
        Interval(x0, f0, xm, fm, depth + 1);
        Interval(xm, fm, x1, f1, depth + 1);
        return;
      }
    }
    // Only the right end is stored; the left one is already there from the previous interval or
    // the first Push. The middle tried above is dropped when the interval is not halved.
    Push(x1, f1);
  }
};

}  // namespace

bool FigureFormatOf(std::string_view path, FigureFormat& format) {
  if (EndsWithIgnoringCase(path, ".svg")) format = FigureFormat::Svg;
  else if (EndsWithIgnoringCase(path, ".pdf")) format = FigureFormat::Pdf;
  else if (EndsWithIgnoringCase(path, ".png")) format = FigureFormat::Png;
  else return false;
  return true;
}

bool ParseFigureSize(std::string_view text, double& width_mm, double& height_mm, std::string& why) {
  const std::string_view cross = "×";
  size_t at = text.find(cross);
  size_t len = cross.size();
  if (at == std::string_view::npos) {
    at = text.find_first_of("xX");
    len = 1;
  }
  // Set before anything is parsed so that both refusals below share it. It is therefore filled on
  // success too, and means something only when the result is false.
  why = "--figure-size wants W×H (or WxH) in mm or in, e.g. 90x70 or 3.5x2.75in, not '" + std::string(text) + "'";
  if (at == std::string_view::npos) return false;
  std::string_view unit_w, unit_h;
  double w, h;
  if (!ParseLength(text.substr(0, at), w, unit_w) || !ParseLength(text.substr(at + len), h, unit_h)) return false;
  // One unit written applies to both sides: "3.5x2.75in".
  if (unit_w.empty()) unit_w = unit_h;
  // With no unit at all both stay empty and the numbers are taken as mm. "3.5x2.75in" becomes 88.9
  // by 69.85 mm.
  if (unit_h.empty()) unit_h = unit_w;
  if (unit_w == "in") w *= kMmPerInch;
  if (unit_h == "in") h *= kMmPerInch;
  if (w < kMinSideMm || h < kMinSideMm || w > kMaxSideMm || h > kMaxSideMm) {
    why = "--figure-size: each side must lie within 20..1000 mm (0.8..39 in), not '" + std::string(text) + "'";
    return false;
  }
  // The caller's sizes change only here, after every check, so a refused text leaves them as they
  // were.
  width_mm = w;
  height_mm = h;
  return true;
}

std::string TickLabel(double v, double step) {
  if (std::fabs(v) < step / 2) return "0";
  // The decimals follow the step, not the value: a step of 0.05 has exponent -2 and gives two, a
  // step of 20 gives none.
  const int step_exp = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  const int decimals = std::max(0, -step_exp);
  std::string label;
  if (decimals <= 6 && std::fabs(v) < 1e7) {
    label = Printf("%.*f", v, decimals);
  } else {
    const int v_exp = static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-9));
    // Enough digits to tell neighbours apart: 1.5e8 with a step of 1e7 has exponents 8 and 7, so
    // one decimal, "1.5e+08".
    label = Printf("%.*e", v, std::max(0, v_exp - step_exp));
  }
  // A typeset minus sign, as a figure's numbers have.
  if (label[0] == '-') label.replace(0, 1, "−");
  return label;
}

std::vector<AxisTick> LinearTicks(double lo, double hi, int target, double* step_out) {
  std::vector<AxisTick> ticks;
  // Written as !(hi > lo) so that a NaN is refused too. *step_out is left alone on this return.
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || target < 1) return ticks;
  // For 0..90 and a target of 5, raw is 18 and magnitude 10; 1 × 10 is too small, so the step is
  // 20. The step is never below raw, bar rounding, which limits the count to target + 1.
  const double raw = (hi - lo) / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * magnitude;
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * magnitude >= raw * (1 - 1e-9)) {
      step = m * magnitude;
      break;
    }
  }
  if (step_out) *step_out = step;
  return TicksAtStep(lo, hi, step);
}

std::vector<AxisTick> FigureXTicks(double lo, double hi, double page_width,
                                   const std::function<double(const std::string&)>& label_width, double gap) {
  double step = 0;
  std::vector<AxisTick> ticks = LinearTicks(lo, hi, 5, &step);
  if (ticks.empty() || !(page_width > 0)) return ticks;
  const auto overlap = [&](const std::vector<AxisTick>& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      // Labels are taken as centred on their ticks, so two neighbours need half of each width plus
      // the gap between them.
      const double apart = (t[i + 1].value - t[i].value) / (hi - lo) * page_width;
      if (apart < (label_width(t[i].label) + label_width(t[i + 1].label)) / 2 + gap) return true;
    }
    return false;
  };
  // Finer steps while there are fewer than kMinXTicks labels and the finer ones still read apart.
  for (int i = 0; i < 6 && ticks.size() < kMinXTicks; ++i) {
    const double finer = NextStep(step, false);
    std::vector<AxisTick> t = TicksAtStep(lo, hi, finer);
    // The finer set is dropped whole and the last one that read apart, or the first, is kept; four
    // labels are a goal, not a promise.
    if (overlap(t)) break;
    step = finer;
    ticks = std::move(t);
  }
  // Coarser steps while labels would touch.
  for (int i = 0; i < 12 && ticks.size() > 1 && overlap(ticks); ++i) {
    step = NextStep(step, true);
    ticks = TicksAtStep(lo, hi, step);
  }
  return ticks;
}

std::vector<AxisTick> LogTicks(double lo, double hi) {
  std::vector<AxisTick> ticks;
  if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi)) return ticks;
  const double decades = std::log10(hi / lo);
  const int d0 = static_cast<int>(std::floor(std::log10(lo))), d1 = static_cast<int>(std::ceil(std::log10(hi)));
  // Over many decades every n-th is labelled, so that about eight are.
  const int every = std::max(1, static_cast<int>(std::ceil(decades / 8)));
  int labelled = 0;
  for (int k = d0; k <= d1; ++k) {
    for (int m = 1; m <= 9; ++m) {
      const double v = m * std::pow(10.0, k);
      if (v < lo * (1 - 1e-12) || v > hi * (1 + 1e-12)) continue;
      const bool label = (m == 1 && k % every == 0) || (decades < 3 && (m == 2 || m == 5));
      if (label) {
        ticks.push_back({v, LogLabel(m, k)});
        ++labelled;
      } else if (decades < 7 || m == 1) {
        // From seven decades on, only the unlabelled powers of ten remain as minor ticks.
        ticks.push_back({v, ""});
      }
    }
  }
  // A range narrower than the 1-2-5 steps: labels at linear steps instead.
  if (labelled < 2) {
    // For 2.1..4.5 no log tick is labelled, and the linear step of 1 gives 3 and 4. These replace
    // the minor ticks as well; with fewer than two, the log ticks stay.
    std::vector<AxisTick> linear = LinearTicks(lo, hi, 4);
    if (linear.size() >= 2) return linear;
  }
  return ticks;
}

std::string FigureCutToFit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
  if (fits(text)) return text;
  size_t keep = text.size();
  std::string cut;
  do {
    // Steps back over UTF-8 continuation bytes, so the cut never falls inside a character.
    do --keep;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80);
    cut = text.substr(0, keep) + "…";
  } while (keep > 0 && !fits(cut));
  return cut;
}

std::string FigureStatistics(const Figure& f) {
  std::string s;
  if (std::isfinite(f.chisq)) {
    if (f.dof > 0)
      s = "χ²/dof = " + Short(f.chisq) + "/" + std::to_string(f.dof) + " = " + Short(f.chisq / f.dof);
    else
      s = "χ² = " + Short(f.chisq);
  }
  // The level needs degrees of freedom as well, and the gap before it is written only after a
  // chi-square.
  if (std::isfinite(f.conflevel) && f.dof > 0) s += (s.empty() ? "" : "   ") + Printf("CL = %.*f", f.conflevel, 4);
  return s;
}

double FigureCurveAt(const Figure& f, double x) {
  if (f.curve) return f.curve(x);
  const std::vector<double>& xs = f.sample_x;
  if (xs.empty() || f.sample_f.size() != xs.size() || std::isnan(x)) return std::nan("");
  // Outside the samples the result is NaN, not an extrapolation; the two end values are returned
  // exactly.
  if (x <= xs.front()) return x == xs.front() ? f.sample_f.front() : std::nan("");
  if (x >= xs.back()) return x == xs.back() ? f.sample_f.back() : std::nan("");
  // x now lies strictly between the first and last sample, so i has a neighbour on each side and
  // xs[i - 1] <= x < xs[i]. The division below thus can't be by 0, even with repeated x values.
  const size_t i = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
  const double t = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
  return f.sample_f[i - 1] + t * (f.sample_f[i] - f.sample_f[i - 1]);
}

CurveSamples SampleCurve(const Figure& fig, const std::function<double(double)>& page_x,
                         const std::function<double(double)>& page_y, double tolerance) {
  CurveSamples s;
  if (!fig.curve) {
    s.x = fig.sample_x;
    s.f = fig.sample_f;
    s.sigma = fig.sample_sigma;
    // Lists of unequal length can't be paired, so the curve is dropped; a sigma list that doesn't
    // match costs only the band.
    if (s.f.size() != s.x.size()) s.x.clear(), s.f.clear();
    if (s.sigma.size() != s.x.size()) s.sigma.clear();
    return s;
  }
  const double a = fig.curve_xmin, b = fig.curve_xmax;
  if (!std::isfinite(a) || !std::isfinite(b) || !(b > a)) return s;
  Sampler sampler{fig, page_x, page_y, tolerance, {}};
  double x0 = a, f0 = fig.curve(a);
  sampler.Push(x0, f0);
  for (int i = 1; i <= kFirstIntervals; ++i) {
    // The last end is b itself, free of rounding, so the curve reaches exactly to its limit.
    const double x1 = i == kFirstIntervals ? b : a + (b - a) * i / kFirstIntervals;
    const double f1 = fig.curve(x1);
    sampler.Interval(x0, f0, x1, f1, 0);
    x0 = x1;
    f0 = f1;
  }
  s = std::move(sampler.out);
  if (fig.sigma) {
    s.sigma.reserve(s.x.size());
    // Sigma is evaluated only at the samples kept, so the band has no say in how dense they are.
    for (double x : s.x) s.sigma.push_back(fig.sigma(x));
  }
  return s;
}
