#pragma once
// What the terminal presenter puts in a terminal cell and takes from a key.
//
// A text cell holds a byte of the PC character set. Printable ASCII shows
// as itself; bytes above 127 show as the PC's own characters (box drawing,
// accented letters, Greek) in Unicode; control bytes, which can only come
// from data (a file name from the directory, a typed text), are never
// written raw: they show as the Unicode control pictures. Without a UTF-8
// locale everything outside printable ASCII shows as "?".
//
// Colours are PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms); terminals
// number the same colours in ANSI order (1 red, 4 blue...).

#include <cstdint>
#include <optional>

#include "platform/Keyboard.h"

// The character shown for a cell byte.
char32_t CellGlyph(uint8_t byte, bool utf8);
// The PC byte of a typed Unicode character above ASCII, if the PC
// character set has it.
std::optional<uint8_t> PcByteOfChar(char32_t ch);

// The ANSI colour number (0..15) of a PC colour number (0..15).
int AnsiColor(int pc_color);

// A key as the terminal reported it: a character, or a curses key code.
struct HostKey {
  bool is_code = false;  // a curses key code (KEY_UP...), else a character
  uint32_t value = 0;    // the code or the character
};
// The PC key of a host key; nothing for keys the PC keyboard has not got
// here (Home, Page Up...) and for characters outside the PC character set.
std::optional<KeyWord> PcKeyOf(HostKey key);
