// Comparisons of names and words that ignore the case of ASCII letters
// only: family names, file name endings, header names, directory entries.
// Bytes above 127 compare as they are, whatever the locale.
#pragma once

#include <string_view>

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

inline bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && EqualIgnoringCase(name.substr(name.size() - tail.size()), tail);
}
