// The number forms of the console and the printer.
//
// Every double is an exact binary fraction v = M * 2^E with M odd, so its
// decimal expansion is finite and rounding it to a last kept digit at
// 10^-d is exact arithmetic. The C library's %f and %E conversions are
// correctly rounded but send an exact half to the even digit; the forms here
// send it away from zero. An exact half at d decimals means v * 10^d =
// M * 5^d * 2^(E+d) is an odd multiple of 1/2, which holds exactly when
// E == -(d + 1); for d < 0 (a scientific rounding left of the point) 5^-d
// must divide M as well. Such a value has exactly d + 1 decimals, so the C
// library prints it with one more digit without rounding, ending in 5; that
// string is then rounded away from zero here, carrying. Every other value is
// left to the library's correct rounding.

#include "platform/Format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// One printf conversion of a single double into a string, of any length.
std::string PrintDouble(const char* format, int precision, double v) {
  char small[128];
  int n = std::snprintf(small, sizeof small, format, precision, v);
  if (n < 0) return std::string();
  if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, precision, v);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The odd integer M and exponent E with a = M * 2^E, for finite a > 0.
void OddMantissa(double a, uint64_t& m, int& e) {
  int b = 0;
  double f = std::frexp(a, &b);  // a = f * 2^b, 0.5 <= f < 1
  m = static_cast<uint64_t>(std::ldexp(f, 53));
  e = b - 53;
  while ((m & 1u) == 0) {
    m >>= 1;
    ++e;
  }
}

// True when a > 0 lies exactly halfway between two multiples of 10^-d.
bool IsExactHalf(double a, int d) {
  uint64_t m = 0;
  int e = 0;
  OddMantissa(a, m, e);
  if (e != -(d + 1)) return false;
  if (d >= 0) return true;
  if (-d > 22) return false;  // 5^23 exceeds every 53-bit mantissa
  uint64_t p = 1;
  for (int i = 0; i < -d; ++i) p *= 5;
  return m % p == 0;
}

// Adds one unit to the last digit of a digit string (points are skipped),
// carrying; returns true when the carry runs off the front.
bool IncrementDigits(std::string& s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return false;
    }
    s[i] = '0';
  }
  return true;
}

std::string RightAlign(std::string s, int width) {
  if (width > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// "NaN", "Inf" or "-Inf" for a value that is not finite.
std::string NonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Inf" : "Inf";
}

bool AllZeroDigits(const std::string& s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

std::string FormatFixed(double v, int width, int decimals) {
  if (!std::isfinite(v)) return RightAlign(NonFinite(v), width);
  const int d = decimals < 0 ? 0 : decimals;
  const double a = std::fabs(v);
  std::string digits;
  if (a != 0 && IsExactHalf(a, d)) {
    // Exact with d + 1 decimals, the last one a 5: drop it and round up.
    digits = PrintDouble("%.*f", d + 1, a);
    digits.pop_back();
    if (d == 0) digits.pop_back();  // the point
    if (IncrementDigits(digits)) digits.insert(0, 1, '1');
  } else {
    digits = PrintDouble("%.*f", d, a);
  }
  // A value that rounds to zero is written without a sign: "0.00", not "-0.00".
  if (std::signbit(v) && !AllZeroDigits(digits)) digits.insert(0, 1, '-');
  return RightAlign(std::move(digits), width);
}

std::string FormatScientific(double v, int width) {
  if (!std::isfinite(v)) return RightAlign(NonFinite(v), width);
  const int n = width - 8 > 2 ? width - 8 : 2;  // significant digits
  const double a = std::fabs(v);

  // The n significant digits (no point) and the decimal exponent.
  std::string mant;
  int exp10 = 0;
  bool done = false;
  if (a != 0) {
    // A half at n digits, rounded at 10^(exp10 - n + 1), needs
    // E == exp10 - n; a cheap estimate of exp10 rules out almost every value
    // before the extra printing.
    uint64_t m = 0;
    int e = 0;
    OddMantissa(a, m, e);
    const int estimate = static_cast<int>(std::floor(std::log10(a)));
    const int candidate = n + e;  // the exponent a half at n digits would need
    if (candidate >= estimate - 1 && candidate <= estimate + 1) {
      // One more digit: exact for a half, whose exponent it then shows.
      std::string s = PrintDouble("%.*E", n, a);
      const size_t epos = s.find('E');
      const int x = std::atoi(s.c_str() + epos + 1);
      if (s[epos - 1] == '5' && IsExactHalf(a, n - 1 - x)) {
        mant = s.substr(0, 1) + s.substr(2, static_cast<size_t>(n - 1));
        exp10 = x;
        if (IncrementDigits(mant)) {
          mant.assign(static_cast<size_t>(n), '0');
          mant[0] = '1';
          ++exp10;
        }
        done = true;
      }
    }
  }
  if (!done) {
    std::string s = PrintDouble("%.*E", n - 1, a);
    const size_t epos = s.find('E');
    mant = s.substr(0, 1) + s.substr(2, epos - 2);
    exp10 = a == 0 ? 0 : std::atoi(s.c_str() + epos + 1);
  }

  std::string out;
  out.reserve(static_cast<size_t>(n) + 8);
  out += (std::signbit(v) && a != 0) ? '-' : ' ';
  out += mant[0];
  out += '.';
  out.append(mant, 1, std::string::npos);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  out += tail;
  return RightAlign(std::move(out), width);
}

std::string FormatInteger(long long v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%lld", v);
  return RightAlign(b, width);
}

std::string FormatOrdinal(long long n) {
  const long long tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}
