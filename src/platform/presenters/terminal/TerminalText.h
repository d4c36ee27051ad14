#pragma once
// What the terminal presenter puts in a terminal cell.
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

// The character shown for a cell byte.
char32_t CellGlyph(uint8_t byte, bool utf8);
// The PC byte of a typed Unicode character above ASCII, if the PC
// character set has it.
std::optional<uint8_t> PcByteOfChar(char32_t ch);

// The ANSI colour number (0..15) of a PC colour number (0..15).
int AnsiColor(int pc_color);
