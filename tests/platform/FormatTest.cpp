// The number forms: fixed, scientific and integer, rounding the exact binary
// value of the double with exact halves away from zero.

#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FixedCase {
  double v;
  int width;
  int decimals;
  const char* expected;
};

struct SciCase {
  double v;
  int width;
  const char* expected;
};

// Reference rounding, independent of the formatter's shortcut: the full exact
// expansion from the C library (long enough to hold every digit of any
// double), then the first dropped digit and everything after it decide.
// Returns the kept digits (with the point, if any) rounded away from zero on
// a half; the carry may add a leading digit.
std::string RoundDigitString(const std::string& exact, size_t keep) {
  std::string kept = exact.substr(0, keep);
  bool up = false;
  if (keep < exact.size()) {
    size_t i = keep;
    if (exact[i] == '.') ++i;
    if (i < exact.size()) up = exact[i] >= '5';  // 5 followed by anything rounds up
  }
  if (kept.back() == '.') kept.pop_back();
  if (up) {
    size_t i = kept.size();
    bool carry = true;
    while (carry && i-- > 0) {
      if (kept[i] == '.') continue;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        carry = false;
      }
    }
    if (carry) kept.insert(0, 1, '1');
  }
  return kept;
}

std::string ReferenceFixed(double v, int decimals) {
  char buf[1600];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  std::string exact = buf;
  size_t point = exact.find('.');
  std::string s = RoundDigitString(exact, point + (decimals > 0 ? 1 + decimals : 0));
  bool zero = s.find_first_of("123456789") == std::string::npos;
  return (v < 0 && !zero) ? "-" + s : s;
}

std::string ReferenceScientific(double v, int n) {
  char buf[1600];
  std::snprintf(buf, sizeof buf, "%.800E", std::fabs(v));
  std::string exact = buf;
  size_t e = exact.find('E');
  int x = std::atoi(buf + e + 1);
  std::string mant = exact.substr(0, e);  // d.ddd... exactly
  std::string kept = RoundDigitString(mant, static_cast<size_t>(n) + 1);
  if (kept.size() > static_cast<size_t>(n) + 1) {  // 9.99.. carried to 10.0..
    kept = "1." + std::string(static_cast<size_t>(n) - 1, '0');
    ++x;
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", x < 0 ? '-' : '+', std::abs(x));
  return std::string(v < 0 ? "-" : " ") + kept + tail;
}

// A double of random magnitude and mantissa (finite, either sign).
double RandomDouble(std::mt19937_64& rng) {
  for (;;) {
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) return v;
  }
}

}  // namespace

TEST(FormatFixed, RoundsExactBinaryValueWithHalvesAwayFromZero) {
  const FixedCase cases[] = {
      // Exact halves go away from zero (printf would go to even).
      {0.125, 0, 2, "0.13"},
      {0.625, 0, 2, "0.63"},
      {2.5, 0, 0, "3"},
      {0.5, 0, 0, "1"},
      {-2.5, 0, 0, "-3"},
      {-0.5, 0, 0, "-1"},
      {-10.125, 0, 2, "-10.13"},
      {0.015625, 0, 5, "0.01563"},
      {2251799813685248.5, 0, 0, "2251799813685249"},
      // Halves that carry into a new digit.
      {9.5, 0, 0, "10"},
      {-999.5, 0, 0, "-1000"},
      {9.9375, 0, 3, "9.938"},
      // Decimal halves that are not binary halves round by their exact value:
      // 1.005 is 1.00499999999999989..., 0.005 is 0.00500000000000000010...
      {1.005, 0, 2, "1.00"},
      {9.995, 0, 2, "9.99"},
      {0.005, 0, 2, "0.01"},
      {-0.005, 0, 2, "-0.01"},
      // No rounding needed, or plainly up or down.
      {3.14159, 0, 2, "3.14"},
      {2.71828, 0, 3, "2.718"},
      {-1.23456, 0, 4, "-1.2346"},
      {123.456, 0, 0, "123"},
      {7.0, 0, 3, "7.000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.v, c.width, c.decimals), c.expected)
        << "v=" << c.v << " w=" << c.width << " d=" << c.decimals;
  }
}

TEST(FormatFixed, WritesOneZeroBeforeThePointBelowOneAndNoSignOnZero) {
  // Given values below 1 in magnitude and values that round to zero.
  // Then there is a single 0 before the point, and a value whose written
  // digits are all 0 carries no minus sign ("0.00", not "-0.00").
  const FixedCase cases[] = {
      {0.001, 0, 3, "0.001"},
      {-0.25, 0, 2, "-0.25"},
      {0.75, 0, 0, "1"},
      {0.25, 0, 0, "0"},
      {0.0, 0, 2, "0.00"},
      {-0.0, 0, 2, "0.00"},
      {-0.0001, 0, 2, "0.00"},
      {-0.004, 0, 2, "0.00"},
      {-0.25, 0, 0, "0"},
      {-0.5, 0, 0, "-1"},
      {1e-300, 0, 4, "0.0000"},
      {5e-324, 0, 2, "0.00"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.v, c.width, c.decimals), c.expected)
        << "v=" << c.v << " d=" << c.decimals;
  }
}

TEST(FormatFixed, RightAlignsInTheWidthAndTakesMoreRoomWhenNeeded) {
  const FixedCase cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {-3.14159, 8, 2, "   -3.14"},
      {0.0, 12, 4, "      0.0000"},
      {42.0, 5, 0, "   42"},
      {-1234.5678, 4, 2, "-1234.57"},
      {12345.0, 3, 0, "12345"},
      {1e20, 0, 0, "100000000000000000000"},
      {1e20, 12, 1, "100000000000000000000.0"},
      {-0.0001, 6, 2, "  0.00"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.v, c.width, c.decimals), c.expected)
        << "v=" << c.v << " w=" << c.width << " d=" << c.decimals;
  }
}

TEST(FormatFixed, WritesEveryDigitOfTheLargestDouble) {
  // Given the largest finite double, when written with 2 decimals,
  // then all 309 integer digits appear, exactly.
  std::string s = FormatFixed(std::numeric_limits<double>::max(), 10, 2);
  ASSERT_EQ(s.size(), 309u + 3u);
  EXPECT_EQ(s.substr(0, 17), "17976931348623157");
  EXPECT_EQ(s.substr(s.size() - 3), ".00");
}

TEST(FormatFixed, WritesNonFiniteValuesAsWordsInTheField) {
  EXPECT_EQ(FormatFixed(kNaN, 6, 2), "   NaN");
  EXPECT_EQ(FormatFixed(-kNaN, 0, 2), "NaN");
  EXPECT_EQ(FormatFixed(kInf, 0, 2), "Inf");
  EXPECT_EQ(FormatFixed(-kInf, 6, 2), "  -Inf");
}

TEST(FormatFixed, TreatsNegativeDecimalsAsNone) {
  EXPECT_EQ(FormatFixed(2.5, 0, -3), "3");
}

TEST(FormatFixed, AgreesWithExactDecimalRoundingOnRandomAndHalfValues) {
  // Given random doubles of every magnitude and constructed exact halves,
  // when written with 0..6 decimals, then the result equals the rounding of
  // the full exact expansion with halves away from zero.
  std::mt19937_64 rng(20240601);
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    int d = static_cast<int>(rng() % 7);
    double v;
    switch (i % 3) {
      case 0:  // any double of moderate size
        v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 90);
        if (rng() & 1) v = -v;
        break;
      case 1: {  // an exact half at d decimals: odd / 2^(d+1)
        double odd = static_cast<double>((rng() >> 20) | 1);
        v = std::ldexp(odd, -(d + 1));
        if (rng() & 1) v = -v;
        break;
      }
      default: {  // a random double that fits the reference's 1100 decimals
        v = RandomDouble(rng);
        if (std::fabs(v) > 1e300) v = std::ldexp(v, -800);
        break;
      }
    }
    ASSERT_EQ(FormatFixed(v, 0, d), ReferenceFixed(v, d)) << "v=" << v << " d=" << d;
    ++checked;
  }
  EXPECT_EQ(checked, 3000);
}

TEST(FormatScientific, WritesTheDigitsTheWidthAllows) {
  // Given widths 13 (5 significant digits) and 10 (2 digits), then a blank
  // or minus, one digit, a point, the rest, E, a sign and four exponent digits.
  const SciCase cases[] = {
      {0.0, 13, " 0.0000E+0000"},
      {-0.0, 13, " 0.0000E+0000"},
      {0.0, 10, " 0.0E+0000"},
      {1.0, 13, " 1.0000E+0000"},
      {123456.0, 13, " 1.2346E+0005"},
      {-6.02214076e23, 13, "-6.0221E+0023"},
      {0.001, 13, " 1.0000E-0003"},
      {1000.0, 10, " 1.0E+0003"},
      {-0.000123, 10, "-1.2E-0004"},
      {3.14159265, 16, " 3.1415927E+0000"},
      {std::numeric_limits<double>::max(), 13, " 1.7977E+0308"},
      {-std::numeric_limits<double>::max(), 10, "-1.8E+0308"},
      {1e-300, 10, " 1.0E-0300"},
      {5e-324, 13, " 4.9407E-0324"},
      {std::numeric_limits<double>::min(), 13, " 2.2251E-0308"},
  };
  for (const SciCase& c : cases) {
    EXPECT_EQ(FormatScientific(c.v, c.width), c.expected) << "v=" << c.v << " w=" << c.width;
  }
}

TEST(FormatScientific, RoundsHalvesAwayFromZeroAndCarriesIntoTheExponent) {
  const SciCase cases[] = {
      {9.99996, 13, " 1.0000E+0001"},
      {-9.99996, 13, "-1.0000E+0001"},
      {99.5, 10, " 1.0E+0002"},
      {9.96, 10, " 1.0E+0001"},
      {0.0999999, 10, " 1.0E-0001"},
      // Exact halves, right and left of the point.
      {1.25, 10, " 1.3E+0000"},
      {-1.25, 10, "-1.3E+0000"},
      {0.125, 10, " 1.3E-0001"},
      {-0.0625, 10, "-6.3E-0002"},
      {1.03125, 13, " 1.0313E+0000"},
      {125.0, 10, " 1.3E+0002"},
      {1250.0, 10, " 1.3E+0003"},
      {123465.0, 13, " 1.2347E+0005"},
      // Not halves: rounded by the exact binary value.
      {1.35, 10, " 1.4E+0000"},  // 1.350000000000000088...
      {1.15, 10, " 1.1E+0000"},  // 1.149999999999999911...
      {123464.0, 13, " 1.2346E+0005"},
  };
  for (const SciCase& c : cases) {
    EXPECT_EQ(FormatScientific(c.v, c.width), c.expected) << "v=" << c.v << " w=" << c.width;
  }
}

TEST(FormatScientific, NarrowFieldsKeepTwoDigitsAndGrow) {
  // Given a width below 10, then 2 significant digits and 10 characters.
  EXPECT_EQ(FormatScientific(1.5, 8), " 1.5E+0000");
  EXPECT_EQ(FormatScientific(-1.5, 0), "-1.5E+0000");
  // Given a width of 20, then 12 digits, right-aligned in 20.
  EXPECT_EQ(FormatScientific(2.0 / 3.0, 20), " 6.66666666667E-0001");
}

TEST(FormatScientific, WritesNonFiniteValuesAsWordsInTheField) {
  EXPECT_EQ(FormatScientific(kNaN, 13), "          NaN");
  EXPECT_EQ(FormatScientific(kInf, 10), "       Inf");
  EXPECT_EQ(FormatScientific(-kInf, 10), "      -Inf");
}

TEST(FormatScientific, AgreesWithExactDecimalRoundingOnRandomAndHalfValues) {
  // Given random doubles and constructed halves (short odd mantissas times
  // powers of two and of five), when written at widths 10..20, then the
  // result equals the rounding of the full exact expansion.
  std::mt19937_64 rng(7041);
  for (int i = 0; i < 3000; ++i) {
    int width = 10 + static_cast<int>(rng() % 11);
    int n = width - 8;
    double v;
    switch (i % 4) {
      case 0:
        v = RandomDouble(rng);
        break;
      case 1: {
        // n + 1 digits ending in 5, times 10^k: a half at n digits when exact
        // (k >= 0), a near miss otherwise (k < 0).
        uint64_t digits = 1 + rng() % 9;
        for (int j = 1; j < n; ++j) digits = digits * 10 + rng() % 10;
        digits = digits * 10 + 5;
        if (digits >= (uint64_t{1} << 53)) digits = 125;
        v = static_cast<double>(digits) * std::pow(10.0, static_cast<int>(rng() % 7) - 3);
        break;
      }
      case 2:  // short odd mantissas over powers of two: 0.375, 1.03125, ...
        v = std::ldexp(static_cast<double>((rng() % 100000) | 1), -static_cast<int>(rng() % 24));
        break;
      default:  // short odd mantissas times powers of two above 1
        v = std::ldexp(static_cast<double>((rng() % 100000) | 1), static_cast<int>(rng() % 40));
        break;
    }
    if (rng() & 1) v = -v;
    ASSERT_EQ(FormatScientific(v, width), ReferenceScientific(v, n)) << "v=" << v << " w=" << width;
  }
}

TEST(FormatInteger, WritesDigitsRightAlignedOrAsWideAsNeeded) {
  struct Case {
    long long v;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "0"},
      {-42, 0, "-42"},
      {42, 5, "   42"},
      {-7, 3, " -7"},
      {123456, 3, "123456"},
      {std::numeric_limits<long long>::min(), 0, "-9223372036854775808"},
      {std::numeric_limits<long long>::max(), 22, "   9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatInteger(c.v, c.width), c.expected) << "v=" << c.v << " w=" << c.width;
  }
  EXPECT_EQ(FormatInteger(17), "17");
}
