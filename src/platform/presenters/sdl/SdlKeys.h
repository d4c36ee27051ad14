#pragma once
// The window's keyboard as the program's keys, apart from any window:
// printable characters come from SDL's text input, so keyboard layouts
// work; Enter, Esc, Backspace, Tab, the cursor keys and F1..F10 from the
// key events. Print Screen is no key of the program: it saves the screen.

#include <SDL_keycode.h>

#include <cstdint>
#include <vector>

#include "platform/Keyboard.h"

// What one key pressed in the window does.
struct SdlKeyAction {
  KeyWord key = 0;           // the key for the keyboard queue; 0: none
  bool save_screen = false;  // Print Screen pressed (not its auto-repeat)
};

// The action of a key-down event with this key, these modifiers (the
// keypad's digits are cursor keys while Num Lock is off) and whether it
// is the key's auto-repeat.
SdlKeyAction SdlKeyDown(SDL_Keycode sym, uint16_t mod, bool repeat);

// The keys of a piece of typed text (UTF-8). The program's character set
// is ASCII: a character from beyond it has no key of its own and is left out.
std::vector<KeyWord> SdlTextKeys(const char* utf8);
