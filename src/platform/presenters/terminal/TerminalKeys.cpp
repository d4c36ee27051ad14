/*
 * Turns what a terminal sends into the PC's key words, in two steps with HostKey between them. One
 * table of escape sequences serves both ways in: curses is taught the entries it lacks, and bytes
 * read before curses started are matched against the table directly. PcKeyOf then gives the key
 * word, or nothing.
 */
#include "platform/presenters/terminal/TerminalKeys.h"

#include <curses.h>

#include <cstring>

#include "platform/presenters/terminal/TerminalText.h"

namespace {

struct ExtraKey {
  const char* sequence;
  int code;
};
constexpr ExtraKey kExtraKeys[] = {
    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
    {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},  {"\033[H", KEY_HOME},   {"\033[F", KEY_END},    {"\033OH", KEY_HOME},
    {"\033OF", KEY_END},    {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE}, {"\033OM", KEY_ENTER},  {"\033[E", KEY_B2},     {"\033[Z", KEY_BTAB},
};

}  // namespace

void DefineExtraKeys() {
  for (const ExtraKey& k : kExtraKeys) {
    // key_defined gives 0 for a sequence bound to nothing. A positive code, or -1 for a clash with
    // a longer bound sequence, leaves the terminal's own description in force.
    if (key_defined(k.sequence) == 0) define_key(k.sequence, k.code);
  }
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
    // F11 and F12 are in the table but end here without a key.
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

std::vector<HostKey> DecodeTypedBytes(std::string_view bytes) {
  std::vector<HostKey> keys;
  for (size_t at = 0; at < bytes.size();) {
    size_t best = 0;
    int code = 0;
    for (const ExtraKey& k : kExtraKeys) {
      const size_t n = std::strlen(k.sequence);
      // The longest match wins, whatever the table's order. A sequence cut short at the end of the
      // bytes does not match, and its Esc becomes character 27.
      if (n > best && bytes.substr(at, n) == k.sequence) {
        best = n;
        code = k.code;
      }
    }
    if (best > 0) {
      keys.push_back(HostKey{true, static_cast<uint32_t>(code)});
      at += best;
      continue;
    }
    const auto b = static_cast<unsigned char>(bytes[at]);
    // The lead byte gives the length and the top bits: C3 A9 has n = 2 and starts with 3, then (3
    // << 6) | 0x29 = 0xE9.
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    uint32_t ch = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool whole = at + n <= bytes.size();
    for (size_t i = 1; whole && i < n; ++i) {
      const auto c = static_cast<unsigned char>(bytes[at + i]);
      if ((c & 0xC0) != 0x80) whole = false;
      ch = (ch << 6) | (c & 0x3F);
    }
    // On a broken character the lead byte stands for itself and reading goes on at the next byte,
    // so no key after it is swallowed.
    if (!whole) {
      ch = b;
      at += 1;
    } else {
      at += n;
    }
    keys.push_back(HostKey{false, ch});
  }
  return keys;
}
