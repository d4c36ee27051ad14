#pragma once
// The text console: an 80 x 25 screen of cells, each a character byte and
// a colour attribute, as on a PC text console. Coordinates of ConGoto,
// ConWhereX/Y are 1-based and relative to the current text window.
// A character written in the window's last column moves the cursor to the
// next line at once; a line end at the window's bottom scrolls the window.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Colors.h"
#include "platform/Keyboard.h"

inline constexpr int kTextCols = 80;
inline constexpr int kTextRows = 25;

struct TextCell {
  uint8_t ch = ' ';     // character byte
  uint8_t attr = 0x07;  // foreground in bits 0..3, background in bits 4..6
};

struct TextScreenModel {
  TextCell cells[kTextRows][kTextCols];  // [row 0..24][column 0..79]
  int win_left = 0, win_top = 0;         // window corners, 0-based screen cells, inclusive
  int win_right = kTextCols - 1, win_bottom = kTextRows - 1;
  int cur_x = 0, cur_y = 0;              // cursor, 0-based screen cell
  uint8_t fg = 7;                        // current foreground 0..15
  uint8_t bg = 0;                        // current background 0..7
  uint64_t generation = 0;               // bumped on every change (presenters redraw on change)
};

extern TextScreenModel gTextScreen;

// Resets the text screen to its start state: blank, grey on black, whole window.
void ConReset();

void ConClear();
void ConClearEol();
void ConGoto(int x, int y);
int ConWhereX();
int ConWhereY();
void ConColor(int fg);
void ConBackground(int bg);
void ConWindow(int x1, int y1, int x2, int y2);

// Writes text at the cursor. CR returns to the window's first column, LF
// moves one line down (scrolling at the bottom), BEL beeps, BS moves one
// column left; other bytes are written as characters.
void ConWrite(std::string_view text);
void ConWriteChar(char c);
// Writes text (may be empty) and a line end.
void ConWriteLn(std::string_view text = {});
void ConWriteFixed(double v, int width, int decimals);
void ConWriteSci(double v, int width);
void ConWriteInt(long long v, int width = 0);

// Reads one byte from the keyboard, waiting for it.
uint8_t ConReadKey();
// Reads one whole key as its 16-bit word: a character in the low byte, or
// for a special key (0 and its scan code) the scan code in the high byte.
KeyWord ConReadKeyWord();
// True when a key is waiting; never waits.
bool ConKeyPressed();
// Reads a typed line: echoes it, Backspace edits, at most max_len
// characters are kept (further ones are ignored), Enter ends it and its
// line end is echoed. Special keys are ignored. With ascii_only a key
// above 127 is refused with a beep.
std::string ConReadLine(size_t max_len, bool ascii_only = false);

void Pause(int delay_ms);
void Beep();

// Console text of a cell range, for tests and snapshots: row 1..25.
std::string ConRowText(int row);
