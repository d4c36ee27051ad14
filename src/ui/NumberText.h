#pragma once
// The number texts that the fields and the terms question accept.
//
// A real is an optional sign, digits, an optional point and digits, with
// at least one digit in all ("5.", ".5" and "-.5" are numbers; "-", "."
// and "" are not). There are no exponents, no blanks and no commas.
// A whole number is an optional sign and at least one digit.
// The conversion does not depend on the locale.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace number_text {

inline std::optional<double> ParseReal(std::string_view text) {
  size_t i = 0;
  bool minus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    minus = text[i] == '-';
    ++i;
  }
  const size_t body = i;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  double value = 0;
  const char* first = text.data() + body;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (ec != std::errc() || end != last) return std::nullopt;
  // "-0" is the number 0, shown without a sign.
  if (value == 0) return 0.0;
  return minus ? -value : value;
}

// A whole number; nothing when the text is not one or its magnitude
// passes 10^15 (every caller's range is far below that).
inline std::optional<int64_t> ParseWhole(std::string_view text) {
  size_t i = 0;
  bool minus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    minus = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 1000000000000000) return std::nullopt;
  }
  return minus ? -value : value;
}

}  // namespace number_text
