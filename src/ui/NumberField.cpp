// The console number field: a number typed in place at the text cursor,
// as the x range questions and the keyboard entry table use it.
//
// The field keeps a text of at most 14 characters from the keys minus,
// point, slash and 0..9; Backspace takes the last one back. Enter, Esc and
// the four cursor keys end the field. Because lastkey keeps only the scan
// code of a cursor key, the capitals H, K, M and P typed as ordinary keys
// end the field too, as cursor up, left, right and down.

#include <algorithm>
#include <string>

#include "platform/Console.h"
#include "ui/NumberText.h"
#include "ui/Ui.h"

namespace {

constexpr size_t kFieldTextMax = 14;
constexpr int kFieldWidth = 7;  // the width of the shown number and of the refusal's blanks

bool EndsField(uint8_t key) {
  return key == kLastEnter || key == kLastEsc || key == kLastUp || key == kLastLeft || key == kLastRight ||
         key == kLastDown;
}

// Blanks over the field: the 7 columns of a shown number, or all the
// columns the typed text took when it was longer.
void BlankFieldText(int x0, int y0, size_t typed) {
  ConGoto(x0, y0);
  ConWrite(std::string(std::max<size_t>(kFieldWidth, typed), ' '));
  ConGoto(x0, y0);
}

}  // namespace

void WriteFieldNumber(double v) {
  const double size = v < 0 ? -v : v;
  int decimals = 4;
  if (size >= 1000) {
    decimals = 1;
  } else if (size >= 100) {
    decimals = 2;
  } else if (size >= 10) {
    decimals = 3;
  }
  ConWriteFixed(v, kFieldWidth, decimals);
}

void EditNumberField(double& v) {
  const int x0 = ConWhereX();
  const int y0 = ConWhereY();
  for (;;) {
    std::string text;
    for (;;) {
      ReadKey();  // a special key leaves its scan code
      const uint8_t key = lastkey;
      bool erased = false;
      if (key >= 45 && key <= 57) {
        if (text.size() < kFieldTextMax) text.push_back(static_cast<char>(key));
      } else if (key == kLastBksp && !text.empty()) {
        text.pop_back();
        erased = true;
      }
      ConGoto(x0, y0);
      ConWrite(text);
      if (erased) {
        // The removed character disappears; the cursor stays after the text.
        const int cx = ConWhereX();
        const int cy = ConWhereY();
        ConWrite(" ");
        ConGoto(cx, cy);
      }
      if (EndsField(key)) break;
    }
    if (text.empty()) break;  // nothing typed: v keeps its value
    if (const auto value = number_text::ParseReal(text)) {
      v = *value;
      // The shown number may be shorter than the text typed: clear it all.
      if (text.size() > kFieldWidth) BlankFieldText(x0, y0, text.size());
      break;
    }
    BlankFieldText(x0, y0, text.size());
    Beep();
  }
  ConGoto(x0, y0);
  WriteFieldNumber(v);
}
