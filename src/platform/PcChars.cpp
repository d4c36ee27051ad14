/*
 * Maps the screen bytes 128 to 255 to Unicode and back through one table, read by index in one
 * direction and searched in the other, so the order of its entries is the mapping. UTF-8 text
 * passes through a strict decoder and then that search, and each decoded character or refused byte
 * becomes exactly one screen byte.
 */
#include "platform/PcChars.h"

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

// The next character of UTF-8 text at i (advanced past it), or -1 for a
// byte that does not begin a well-formed character (i passes that byte).
long NextChar(std::string_view t, size_t& i) {
  const unsigned char b = static_cast<unsigned char>(t[i++]);
  if (b < 0x80) return b;
  int more = 0;
  long cp = 0, min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800, and is refused after
    // the loop.
    more = 2, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3, cp = b & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // The caller's i moves only once the whole sequence has passed, so after a failure decoding
  // resumes right behind the lead byte: E2 41 gives -1, then 'A'.
  size_t j = i;
  for (int k = 0; k < more; ++k, ++j) {
    if (j >= t.size() || (static_cast<unsigned char>(t[j]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<unsigned char>(t[j]) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i = j;
  return cp;
}

}  // namespace

char32_t PcGlyphOfByte(uint8_t byte) { return byte >= 128 ? kHighGlyphs[byte - 128] : byte; }

std::optional<uint8_t> PcByteOfGlyph(char32_t ch) {
  if (ch < 128) return std::nullopt;
  for (int i = 0; i < 128; ++i) {
    if (kHighGlyphs[i] == ch) return static_cast<uint8_t>(128 + i);
  }
  return std::nullopt;
}

std::string PcTextOfUtf8(std::string_view text, size_t max_cells) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const long cp = NextChar(text, i);
    char c = '?';
    if (cp >= 32 && cp < 127) {
      c = static_cast<char>(cp);
    } else if (cp >= 128) {
      if (std::optional<uint8_t> b = PcByteOfGlyph(static_cast<char32_t>(cp))) c = static_cast<char>(*b);
    }
    shown.push_back(c);
  }
  // Length is measured after conversion, when one byte is one cell, so the cut cannot split a
  // character: with max_cells 10, 12 cells become 7 and the dots.
  if (shown.size() > max_cells) {
    shown.resize(max_cells >= 3 ? max_cells - 3 : 0);
    shown += "...";
  }
  return shown;
}
