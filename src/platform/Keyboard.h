#pragma once
// The keyboard queue. A key is one 16-bit word: the character in the low
// byte, or 0 in the low byte and the scan code in the high byte for a
// special key. The program reads bytes: a special key arrives as 0
// followed by its scan code.

#include <cstdint>

using KeyWord = uint16_t;

inline constexpr KeyWord kKeyEnter = 13;
inline constexpr KeyWord kKeyEsc = 27;
inline constexpr KeyWord kKeyBksp = 8;
inline constexpr KeyWord kKeyTab = 9;
inline constexpr KeyWord kKeyUp = 72 << 8;
inline constexpr KeyWord kKeyDown = 80 << 8;
inline constexpr KeyWord kKeyLeft = 75 << 8;
inline constexpr KeyWord kKeyRight = 77 << 8;
inline constexpr KeyWord kKeyF1 = 59 << 8;  // F1..F10 are 59..68
inline constexpr KeyWord KeyF(int n) { return static_cast<KeyWord>((58 + n) << 8); }

// True for a special key: 0 in the low byte, a scan code in the high byte.
inline constexpr bool IsSpecialKey(KeyWord key) { return (key & 0xff) == 0 && key != 0; }

// Scan codes as the program sees them in the second byte.
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;

// Presenters put host keys here.
void KeyPush(KeyWord key);
// True when a byte can be read without waiting.
bool KeyBufferNotEmpty();
// Takes the next byte (0, then the scan code, for a special key).
// Only valid when KeyBufferNotEmpty().
uint8_t KeyPopByte();
// Empties the queue (tests, start-up).
void KeyClear();
