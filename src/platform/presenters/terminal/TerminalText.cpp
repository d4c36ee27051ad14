#include "platform/presenters/terminal/TerminalText.h"

#include <curses.h>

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

std::optional<KeyWord> PcKeyOf(HostKey key) {
  if (key.is_code) {
    switch (key.value) {
      case KEY_UP: return kKeyUp;
      case KEY_DOWN: return kKeyDown;
      case KEY_LEFT: return kKeyLeft;
      case KEY_RIGHT: return kKeyRight;
      case KEY_BACKSPACE: return kKeyBksp;
      case KEY_ENTER: return kKeyEnter;
      default: break;
    }
    for (int n = 1; n <= 10; ++n) {
      if (key.value == static_cast<uint32_t>(KEY_F(n))) return KeyF(n);
    }
    return std::nullopt;
  }
  const uint32_t ch = key.value;
  if (ch == '\r' || ch == '\n') return kKeyEnter;
  if (ch == 127 || ch == 8) return kKeyBksp;  // DEL and ^H are both Backspace
  if (ch == 0) return std::nullopt;  // NUL would read as a special key
  if (ch < 128) return static_cast<KeyWord>(ch);
  if (auto byte = PcByteOfChar(ch)) return *byte;
  return std::nullopt;
}
