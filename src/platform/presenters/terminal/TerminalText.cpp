/*
 * Maps PC character bytes and colour numbers to what a terminal shows, and typed characters back
 * to bytes.
 */
#include "platform/presenters/terminal/TerminalText.h"

#include "platform/PcChars.h"

char32_t CellGlyph(uint8_t byte, bool utf8) {
  if (byte == 0) return U' ';  // an empty cell, as on the PC
  if (byte >= 32 && byte < 127) return byte;
  if (!utf8) return U'?';
  if (byte < 32) return 0x2400 + byte;  // the control pictures ␁..␟
  if (byte == 127) return 0x2421;       // ␡
  return PcGlyphOfByte(byte);
}

std::optional<uint8_t> PcByteOfChar(char32_t ch) { return PcByteOfGlyph(ch); }

int AnsiColor(int pc_color) {
  // Red and blue trade bits: 1 becomes 4, 6 becomes 3, 12 becomes 9.
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[pc_color & 7] + (pc_color & 8);
}
