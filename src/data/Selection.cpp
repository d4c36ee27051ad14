// The x range and the list of excluded points: their syntax and which
// points they leave out.

#include "data/Selection.h"

#include "data/PointStream.h"
#include "platform/Format.h"

namespace {

// The whole text must be one number, so blanks or trailing letters fail it. v is written even when
// the result is false.
bool ParseValue(const std::string& text, double& v) {
  FieldFault fault = FieldFault::kNone;
  v = ParseNumberField(text, fault);
  return fault == FieldFault::kNone;
}

// Digits only, so a sign or a blank is refused. At most nine of them (999999999) keeps stoll from
// ever throwing on range. "0" fails because points count from 1.
bool ParseCount(const std::string& text, long long& n) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::stoll(text);
  return n >= 1;
}

std::string NumbersText(const std::pair<long long, long long>& r) {
  return r.first == r.second ? FormatInteger(r.first) : FormatInteger(r.first) + "-" + FormatInteger(r.second);
}

}  // namespace

bool ParseXRange(const std::string& text, PointSelection& s, std::string& why) {
  // Set before any check, so each early return already carries a message; success clears it. After
  // a failure s may be partly written.
  why = "--xrange wants A..B (numbers, either one may be left out), not '" + text + "'";
  // The first ".." splits the text: "0...5" gives "0" and ".5", the range 0 to 0.5.
  const size_t dots = text.find("..");
  if (dots == std::string::npos) return false;
  const std::string a = text.substr(0, dots), b = text.substr(dots + 2);
  if (a.empty() && b.empty()) return false;
  s.has_low = !a.empty();
  s.has_high = !b.empty();
  if ((s.has_low && !ParseValue(a, s.low)) || (s.has_high && !ParseValue(b, s.high))) return false;
  if (s.has_low && s.has_high && s.low > s.high) {
    why = "--xrange=" + text + ": the lower end is above the upper one";
    return false;
  }
  why.clear();
  return true;
}

// Items are appended as they are read, so those before a refused one stay in s. An empty item, as
// after the last comma of "3,", is refused by ParseCount.
bool ParseExcludeList(const std::string& text, PointSelection& s, std::string& why) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    why = "--exclude wants point numbers from 1 (3,7,10-12) or x values (x=2.5), not '" + item + "'";
    if (item.size() > 2 && (item[0] == 'x' || item[0] == 'X') && item[1] == '=') {
      double v = 0;
      if (!ParseValue(item.substr(2), v)) return false;
      // xs and x_texts grow together: UnmatchedItems uses one index for both.
      s.xs.push_back(v);
      s.x_texts.push_back(item);
    } else {
      const size_t dash = item.find('-');
      long long first = 0, last = 0;
      if (!ParseCount(item.substr(0, dash), first)) return false;
      last = first;
      if (dash != std::string::npos && !ParseCount(item.substr(dash + 1), last)) return false;
      if (last < first) {
        why = "--exclude: " + item + " runs backwards";
        return false;
      }
      s.numbers.push_back({first, last});
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  why.clear();
  return true;
}

// Arrays are indexed 1..n, so excluded needs n + 1 entries.
void MarkExcluded(const PointSelection& s, const double* x, int n, uint8_t* excluded) {
  for (int i = 1; i <= n; ++i) {
    uint8_t why = 0;
    // Both ends belong to the range. The negated comparisons also leave out an x that is NaN.
    if ((s.has_low && !(x[i] >= s.low)) || (s.has_high && !(x[i] <= s.high))) why |= kExcludedByRange;
    for (const auto& r : s.numbers)
      if (i >= r.first && i <= r.second) why |= kExcludedByList;
    // Exact equality without tolerance; every point with that x is marked.
    for (double v : s.xs)
      if (x[i] == v) why |= kExcludedByList;
    // Replaces the whole byte, so a kExcludedByKey mark set earlier is lost.
    excluded[i] = why;
  }
}

// A number range counts as matched once its first point exists: with n = 11, 10-12 passes and
// 12-15 is reported.
std::vector<std::string> UnmatchedItems(const PointSelection& s, const double* x, int n) {
  std::vector<std::string> items;
  for (const auto& r : s.numbers)
    if (r.first > n) items.push_back(NumbersText(r));
  for (size_t k = 0; k < s.xs.size(); ++k) {
    bool found = false;
    for (int i = 1; i <= n && !found; ++i) found = x[i] == s.xs[k];
    if (!found) items.push_back(s.x_texts[k]);
  }
  return items;
}

std::string UnmatchedSentences(const PointSelection& s, const double* x, int n, const std::string& file) {
  std::string text;
  for (const std::string& item : UnmatchedItems(s, x, n)) {
    if (!text.empty()) text += '\n';
    text += "--exclude: ";
    text += item;
    text += " names no point of ";
    text += ShownText(file);
    text += '.';
  }
  return text;
}

// Reasons are joined in a fixed order, such as "range, list"; 0 gives an empty string.
std::string ExcludedWhy(uint8_t reasons) {
  std::string words;
  auto add = [&](const char* w) { words += (words.empty() ? "" : ", ") + std::string(w); };
  if (reasons & kExcludedByRange) add("range");
  if (reasons & kExcludedByList) add("list");
  if (reasons & kExcludedByKey) add("plot");
  return words;
}
