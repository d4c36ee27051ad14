#pragma once
// The number forms of the console and the printer, from one formatter.
//
// Fixed form (width w, d decimals): a minus sign for negative values, the
// integer digits (a single 0 below 1 in magnitude), a point and d decimals
// when d > 0; right-aligned in w, wider when it needs more room.
// Scientific form (width w): a blank or a minus sign, one digit, a point,
// n - 1 further digits, "E", a sign and a four-digit exponent, with
// n = max(w - 8, 2) significant digits; right-aligned in w.
// Integers: an optional minus and the digits, right-aligned in w.
//
// Rounding is of the exact binary value of the double to the last digit
// kept; an exact half (0.125 to 2 decimals, 2.5 to 0) goes away from zero,
// which printf does not do. A rounding that carries moves the exponent
// (9.99996 at width 13 is " 1.0000E+0001"). Infinities and NaNs are written
// "Inf", "-Inf" and "NaN", right-aligned in the field.

#include <string>

std::string FormatFixed(double v, int width, int decimals);
std::string FormatScientific(double v, int width);
std::string FormatInteger(long long v, int width = 0);
// An ordinal number: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st...
std::string FormatOrdinal(long long n);
