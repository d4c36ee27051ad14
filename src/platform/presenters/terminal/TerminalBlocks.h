#pragma once
// A terminal cell of the graphics screen drawn in characters
// (TerminalSymbols.h): a symbol of lit dots, a blank, or a character of
// the screen's texts, with its two PC colours.

#include <cstdint>

struct BlockCell {
  char32_t ch = U' ';  // a symbol, a blank or a text character
  uint8_t fg = 0;      // PC colour of the lit dots or the character
  uint8_t bg = 0;      // PC colour of the rest
  bool operator==(const BlockCell&) const = default;
};
