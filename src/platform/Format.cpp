#include "platform/Format.h"
#include <cstdio>
// STUB: to be replaced by the exact formatter.
std::string FormatFixed(double v, int width, int decimals) {
  char b[512]; std::snprintf(b, sizeof b, "%*.*f", width, decimals, v); return b;
}
std::string FormatScientific(double v, int width) {
  char b[512]; std::snprintf(b, sizeof b, "%*.*E", width, width > 10 ? width - 9 : 1, v); return b;
}
std::string FormatInteger(long long v, int width) {
  char b[64]; std::snprintf(b, sizeof b, "%*lld", width, v); return b;
}
