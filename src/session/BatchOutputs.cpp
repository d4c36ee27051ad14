// The options of the batch fit's outputs, which every fit takes: --format,
// --points, --jobs, --coefficients, --plot and --plot-scale, and how many
// points are read (--max-points).

#include <charconv>
#include <climits>
#include <string>
#include <string_view>

#include "session/Batch.h"

namespace {

// Returns false so that a caller can set the reason and fail in one return statement.
bool Refuse(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// The whole text must be the number: "12x", an empty text and "+3" all fail. After "12x", v
// already holds 12, so v counts only when the result is true.
bool ParseInt(std::string_view s, int& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// The first bad option ends the parse with its reason in why. By then r may hold the settings of
// the options before it, so r is complete only on true.
bool ParseOutputOptions(const BatchOptionText& t, BatchRequest& r, std::string& why) {
  if (t.format_given) {
    if (t.format == "text")
      r.format = BatchFormat::Text;
    else if (t.format == "json")
      r.format = BatchFormat::Json;
    else if (t.format == "csv")
      r.format = BatchFormat::Csv;
    else if (t.format == "jsonl")
      r.format = BatchFormat::JsonLines;
    else
      return Refuse(why, "--format wants text, json or csv (or jsonl, a JSON line a file), not '" + t.format + "'");
  }
  // Set back to Auto on each call, unlike the format, which stays as the caller left it when not
  // given.
  r.points = BatchRequest::Points::Auto;
  if (t.points_given) {
    if (t.points == "all") r.points = BatchRequest::Points::All;
    else if (t.points == "none") r.points = BatchRequest::Points::None;
    else return Refuse(why, "--points wants none or all, not '" + t.points + "'");
  }
  // The range is looked at only after a successful parse; 0 and 1025 are refused, though r.jobs
  // then already holds them.
  if (t.jobs_given && (!ParseInt(t.jobs, r.jobs) || r.jobs < 1 || r.jobs > 1024))
    return Refuse(why, "--jobs wants a number of files fitted at once, 1..1024, not '" + t.jobs + "'");
  if (t.coefficients_given) {
    if (t.coefficients.empty()) return Refuse(why, "--coefficients needs a file name");
    r.coefficients_file = t.coefficients;
  }
  if (t.plot_given) {
    if (t.plot.empty()) return Refuse(why, "--plot needs a file name");
    r.plot_file = t.plot;
  }
  if (t.plot_scale_given) {
    if (!t.plot_given) return Refuse(why, "--plot-scale needs --plot");
    if (!ParseInt(t.plot_scale, r.plot_scale) || r.plot_scale < 1 || r.plot_scale > 4)
      return Refuse(why, "--plot-scale wants 1, 2, 3 or 4, not '" + t.plot_scale + "'");
  }
  // Read into a wider local first, so r.max_points changes only once the range is checked:
  // 2147483648 fits n and is refused there, while a number too long for n fails in from_chars.
  if (t.max_points_given) {
    long long n = 0;
    const auto e = std::from_chars(t.max_points.data(), t.max_points.data() + t.max_points.size(), n);
    if (e.ec != std::errc() || e.ptr != t.max_points.data() + t.max_points.size() || n < 1 || n > INT32_MAX)
      return Refuse(why, "--max-points wants a whole number of points from 1 to 2147483647, not '" + t.max_points + "'");
    r.max_points = static_cast<uint64_t>(n);
  }
  return true;
}
