#pragma once
// The prompts every dialogue shares, on the text and the graphics screen:
// the yes-or-no key, menu lines with their capitals highlighted, the number
// fields of the text screen and the graphics screen, the blinking cursor,
// and the last key read. Built on the platform alone.

#include <cstdint>
#include <string>

#include "platform/Keyboard.h"

// The last key read; a special key keeps its scan code. Written by the
// prompts and fields here and by the dialogues that read single keys.
extern uint8_t lastkey;
void ResetUi();

// The values of lastkey the dialogues compare with: the characters of
// Enter, Esc and Backspace, and the scan codes the cursor keys leave.
inline constexpr uint8_t kLastEnter = kKeyEnter, kLastEsc = kKeyEsc, kLastBksp = kKeyBksp;
inline constexpr uint8_t kLastUp = kScanUp, kLastDown = kScanDown, kLastLeft = kScanLeft, kLastRight = kScanRight;
// The lastkey of a key word: its character, or a special key's scan code.
inline constexpr uint8_t LastKeyOf(KeyWord key) {
  return static_cast<uint8_t>(IsSpecialKey(key) ? key >> 8 : key & 0xff);
}
// Reads one whole key, leaves it in lastkey (a special key as its scan
// code) and returns its word, so that the caller can tell a special key.
KeyWord ReadKey();

// Waits for Y or N (either case), without echo; the key is left in lastkey.
bool AskYesNo();
// Writes a menu line of up to 80 characters, capitals in colour 14.
void WriteMenuLine(const std::string& text);
// Upper-cases a..z of a name in place.
void UpcaseName(std::string& name);
// A key upper-cased as the prompts read it: a..z only, whatever the locale.
inline uint8_t UpcaseKey(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key; }

// The console number field at the cursor: shows v, edits it in place;
// Enter, Esc and the cursor keys end it, the key in lastkey.
void EditNumberField(double& v);
// A number as the console number field shows it.
void WriteFieldNumber(double v);

// Graphics text fields at the current position.
void BlankField(int16_t w);
void BlinkCursor();
void ReadGfxReal(double& v);
void ReadGfxInteger(int32_t& n);
