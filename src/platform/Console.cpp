// The text console model. The screen is 80 x 25 cells; the text window is
// a rectangle of it in which writing, clearing and scrolling happen, as on
// a PC text console. Writing a character in the window's last column moves
// the cursor to the start of the next line at once; a line feed on the
// window's bottom line scrolls the window up by one line.

#include "platform/Console.h"

#include <algorithm>

#include "platform/Format.h"
#include "platform/Keyboard.h"
#include "platform/Presenter.h"

// The one screen that all functions here work on. Cells, window edges and cursor count from 0 with
// both edges included, while the public functions take columns and rows from 1. The cursor must
// stay inside the window, since PutChar stores at it without a check.
TextScreenModel gTextScreen;

namespace {

TextScreenModel& S() { return gTextScreen; }

// Foreground in the low four bits, background in the next three: yellow (14) on blue (1) gives
// 0x1e. The top bit stays clear.
uint8_t Attr() { return static_cast<uint8_t>((S().fg & 0x0f) | ((S().bg & 0x07) << 4)); }

void Changed() { ++S().generation; }

// Rows are copied from the top down, each from the one below, so none is overwritten before it has
// been moved. The freed bottom row takes the current colours. In a window of one row only the
// blanking happens.
void ScrollWindowUp() {
  TextScreenModel& s = S();
  for (int row = s.win_top; row < s.win_bottom; ++row)
    for (int col = s.win_left; col <= s.win_right; ++col) s.cells[row][col] = s.cells[row + 1][col];
  for (int col = s.win_left; col <= s.win_right; ++col) s.cells[s.win_bottom][col] = {' ', Attr()};
}

void LineFeed() {
  TextScreenModel& s = S();
  if (s.cur_y >= s.win_bottom)
    ScrollWindowUp();
  else
    ++s.cur_y;
}

// A line feed keeps the column and a carriage return keeps the row, so a new line needs both. Code
// 8 moves left without erasing. Since the last column wraps at once, a text that exactly fills the
// line and is written by ConWriteLn leaves an empty line after it.
void PutChar(uint8_t c) {
  TextScreenModel& s = S();
  switch (c) {
    case '\r': s.cur_x = s.win_left; return;
    case '\n': LineFeed(); return;
    case 7: Beep(); return;
    case 8:
      if (s.cur_x > s.win_left) --s.cur_x;
      return;
    default: break;
  }
  s.cells[s.cur_y][s.cur_x] = {c, Attr()};
  if (s.cur_x >= s.win_right) {
    s.cur_x = s.win_left;
    LineFeed();
  } else {
    ++s.cur_x;
  }
}

}  // namespace

void ConReset() {
  gTextScreen = TextScreenModel{};
  Changed();
}

void ConClear() {
  TextScreenModel& s = S();
  for (int row = s.win_top; row <= s.win_bottom; ++row)
    for (int col = s.win_left; col <= s.win_right; ++col) s.cells[row][col] = {' ', Attr()};
  s.cur_x = s.win_left;
  s.cur_y = s.win_top;
  Changed();
}

void ConClearEol() {
  TextScreenModel& s = S();
  for (int col = s.cur_x; col <= s.win_right; ++col) s.cells[s.cur_y][col] = {' ', Attr()};
  Changed();
}

// Relative to the window: with columns from 11 and rows from 5, position 1, 1 is cell column 10,
// row 4. A position outside the window is ignored and the cursor stays.
void ConGoto(int x, int y) {
  TextScreenModel& s = S();
  int col = s.win_left + x - 1;
  int row = s.win_top + y - 1;
  if (x < 1 || y < 1 || col > s.win_right || row > s.win_bottom) return;
  s.cur_x = col;
  s.cur_y = row;
  Changed();
}

int ConWhereX() { return S().cur_x - S().win_left + 1; }
int ConWhereY() { return S().cur_y - S().win_top + 1; }

void ConColor(int fg) { S().fg = static_cast<uint8_t>(fg & 0x0f); }
void ConBackground(int bg) { S().bg = static_cast<uint8_t>(bg & 0x07); }

// A bad rectangle changes nothing. A good one sends the cursor to its top left corner, as the old
// position may lie outside it; the cells are not cleared.
void ConWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kTextCols || y2 > kTextRows || x1 > x2 || y1 > y2) return;
  TextScreenModel& s = S();
  s.win_left = x1 - 1;
  s.win_top = y1 - 1;
  s.win_right = x2 - 1;
  s.win_bottom = y2 - 1;
  s.cur_x = s.win_left;
  s.cur_y = s.win_top;
  Changed();
}

void ConWrite(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  Changed();
}

void ConWriteChar(char c) {
  PutChar(static_cast<uint8_t>(c));
  Changed();
}

void ConWriteLn(std::string_view text) {
  ConWrite(text);
  ConWrite("\r\n");
}

void ConWriteFixed(double v, int width, int decimals) { ConWrite(FormatFixed(v, width, decimals)); }
void ConWriteSci(double v, int width) { ConWrite(FormatScientific(v, width)); }
void ConWriteInt(long long v, int width) { ConWrite(FormatInteger(v, width)); }

uint8_t ConReadKey() {
  Presenter* p = CurrentPresenter();
  if (!KeyBufferNotEmpty()) {
    if (!p) PlatformExit(1);  // nothing can ever deliver a key
    // WaitForKey must leave a byte in the buffer, because the pop below does not check again.
    p->WaitForKey();
  }
  uint8_t byte = KeyPopByte();
  if (p) p->KeyRead(byte);
  return byte;
}

// A special key comes as 0 followed by a second byte, which goes into the high half: 0 then 72
// gives 0x4800. A 0 with nothing behind it is returned as it is, without waiting for more.
KeyWord ConReadKeyWord() {
  const uint8_t low = ConReadKey();
  if (low != 0 || !ConKeyPressed()) return low;
  return static_cast<KeyWord>(ConReadKey() << 8);
}

bool ConKeyPressed() {
  if (KeyBufferNotEmpty()) return true;
  if (Presenter* p = CurrentPresenter()) p->Poll();
  return KeyBufferNotEmpty();
}

std::string ConReadLine(size_t max_len, bool ascii_only) {
  std::string line;
  for (;;) {
    const KeyWord key = ConReadKeyWord();
    if (IsSpecialKey(key)) continue;  // a special key types nothing
    const uint8_t c = static_cast<uint8_t>(key);
    if (c == kKeyEnter) {
      ConWrite("\r\n");
      return line;
    }
    if (c == kKeyBksp) {
      if (line.empty()) continue;
      line.pop_back();
      TextScreenModel& s = S();
      // Undoes the wrap of PutChar: from the window's left edge the cursor goes back to the last
      // column of the row above. In the top left corner it stays and only blanks that cell.
      if (s.cur_x > s.win_left) {
        --s.cur_x;
      } else if (s.cur_y > s.win_top) {
        --s.cur_y;
        s.cur_x = s.win_right;
      }
      s.cells[s.cur_y][s.cur_x] = {' ', Attr()};
      Changed();
      continue;
    }
    if (ascii_only && c > 127) {
      Beep();
      continue;
    }
    // Other control codes, and characters beyond max_len, are dropped without a sound or an echo.
    if (c < 32 || line.size() >= max_len) continue;
    line.push_back(static_cast<char>(c));
    ConWriteChar(static_cast<char>(c));
  }
}

void Pause(int delay_ms) {
  if (Presenter* p = CurrentPresenter()) p->Pause(delay_ms);
}

void Beep() {
  if (Presenter* p = CurrentPresenter()) p->Beep();
}

// The row counts from 1 over the whole screen, not the window; a row outside it gives an empty
// string.
std::string ConRowText(int row) {
  std::string text;
  if (row < 1 || row > kTextRows) return text;
  for (int col = 0; col < kTextCols; ++col) text.push_back(static_cast<char>(S().cells[row - 1][col].ch));
  // For a blank row the search returns npos, and adding 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
