#pragma once
// The PC character set of the text screen: the characters of the bytes
// above 127, and text from UTF-8 (a file name) as the screen can show it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The character (Unicode) of a byte 128..255.
char32_t PcGlyphOfByte(uint8_t byte);
// The byte 128..255 that shows a character, if the PC set has it.
std::optional<uint8_t> PcByteOfGlyph(char32_t ch);

// UTF-8 text as screen bytes, one per character: ASCII as it is, other
// characters as their PC byte, and control characters, characters the PC
// set has not got and bytes that are not UTF-8 as '?'. When it would take
// more than max_cells, it is cut to max_cells - 3 and "..." follows.
std::string PcTextOfUtf8(std::string_view text, size_t max_cells = std::string::npos);
