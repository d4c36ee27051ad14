#include "platform/presenters/terminal/TerminalText.h"

namespace {

// The PC character set above 127, as Unicode characters.
constexpr char32_t kHighGlyphs[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0',
};

}  // namespace

char32_t CellGlyph(uint8_t byte, bool utf8) {
  if (byte == 0) return U' ';  // an empty cell, as on the PC
  if (byte >= 32 && byte < 127) return byte;
  if (!utf8) return U'?';
  if (byte < 32) return 0x2400 + byte;  // the control pictures ␁..␟
  if (byte == 127) return 0x2421;       // ␡
  return kHighGlyphs[byte - 128];
}

std::optional<uint8_t> PcByteOfChar(char32_t ch) {
  if (ch < 128) return std::nullopt;
  for (int i = 0; i < 128; ++i) {
    if (kHighGlyphs[i] == ch) return static_cast<uint8_t>(128 + i);
  }
  return std::nullopt;
}

int AnsiColor(int pc_color) {
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[pc_color & 7] + (pc_color & 8);
}
