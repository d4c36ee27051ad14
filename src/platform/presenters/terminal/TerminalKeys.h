#pragma once
// Keys from the terminal: curses decodes the escape sequences of the
// terminal's description, and a table adds the ones terminals send besides
// (normal and application cursor keys, the function keys of the Linux
// console and rxvt, the editing keys), so that none of them falls apart
// into an Esc and characters. A decoded key becomes the PC's key word.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Keyboard.h"

// The lone Esc key arrives after this many milliseconds without a
// following byte of an escape sequence.
inline constexpr int kEscDelayMs = 25;

// Teaches the current curses screen the sequences of the table that its
// terminal description lacks.
void DefineExtraKeys();

// A key as the terminal reported it: a character, or a curses key code.
struct HostKey {
  bool is_code = false;  // a curses key code (KEY_UP...), else a character
  uint32_t value = 0;    // the code or the character
};
// The PC key of a host key; nothing for keys the PC keyboard has not got
// here (Home, Page Up...) and for characters outside the PC character set.
std::optional<KeyWord> PcKeyOf(HostKey key);

// The keys in bytes that were read before curses had the terminal (typed
// while the terminal was asked about itself): the sequences of the table,
// UTF-8 characters, and other bytes as themselves.
std::vector<HostKey> DecodeTypedBytes(std::string_view bytes);
