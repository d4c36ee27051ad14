#include "platform/Graphics.h"
// STUB: the 8 x 8 font (a filled box for every printable character).
const uint8_t* Font8x8Glyph(uint8_t ch) {
  static const uint8_t kBox[8] = {0x7e, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7e, 0};
  static const uint8_t kBlank[8] = {};
  return (ch > 32 && ch < 127) ? kBox : kBlank;
}
