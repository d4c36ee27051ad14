#pragma once
// The PC's sixteen colours. The graphics palette (kPaletteRgb in
// Graphics.h) gives each index its displayed colour; the text screen uses
// the same sixteen for its characters and the first eight as backgrounds.

#include <cstdint>

// The sixteen colours by name, as indices into the palette; the text
// screen's backgrounds are the first eight.
enum PcColor : uint8_t {
  kColorBlack = 0, kColorBlue = 1, kColorGreen = 2, kColorCyan = 3,
  kColorRed = 4, kColorMagenta = 5, kColorBrown = 6, kColorLightGray = 7,
  kColorDarkGray = 8, kColorLightBlue = 9, kColorLightGreen = 10, kColorLightCyan = 11,
  kColorLightRed = 12, kColorLightMagenta = 13, kColorYellow = 14, kColorWhite = 15,
};
