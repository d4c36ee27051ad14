// Text fields on the graphics screen, below or beside the plot.
//
// Text is drawn in the 8 x 8 font, left-justified and top-aligned, so each
// character takes 8 pixels and drawing moves the current position to the
// end of the text. Erasing is a solid bar in the plot's background blue.
// A number field keeps at most 14 characters; the blinking cursor shows
// where the next one goes.

#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "ui/NumberText.h"
#include "ui/Ui.h"

namespace {

constexpr int kCharWidth_px = 8;
constexpr size_t kFieldTextMax = 14;
constexpr int kBlinkHalf_ms = 150;

// One key for a graphics field. A special key (0 and a scan code) is read
// whole and kept as its scan code in lastkey; it types nothing.
uint8_t ReadFieldKey(bool& special) {
  special = IsSpecialKey(ReadKey());
  return lastkey;
}

// Reads the text of one number field at the current position until Enter.
// accepts says which characters the field takes.
template <typename Accepts>
std::string ReadFieldText(Accepts accepts) {
  std::string text;
  for (;;) {
    BlinkCursor();
    bool special = false;
    const uint8_t key = ReadFieldKey(special);
    if (special) continue;  // cursor and function keys have no effect
    if (accepts(key)) {
      if (text.size() < kFieldTextMax) {
        text.push_back(static_cast<char>(key));
        GfxText(std::string(1, static_cast<char>(key)));
      }
    } else if (key == kLastBksp) {
      if (!text.empty()) {
        GfxMoveTo(GfxWhereX() - kCharWidth_px, GfxWhereY());
        text.pop_back();
        BlankField(kCharWidth_px);
      }
    } else if (key == kLastEnter) {
      return text;
    }
  }
}

}  // namespace

void BlankField(int16_t w) {
  const int x0 = GfxWhereX();
  const int y0 = GfxWhereY();
  GfxFill(kColorBlue);
  GfxBar(x0, y0, x0 + w, y0 + 8);
  GfxMoveTo(x0, y0);
}

void BlinkCursor() {
  const int x0 = GfxWhereX();
  const int y0 = GfxWhereY();
  do {
    GfxText("_");
    Pause(kBlinkHalf_ms);
    GfxMoveTo(x0, y0);
    GfxFill(kColorBlue);
    GfxBar(x0, y0, x0 + 10, y0 + 10);
    Pause(kBlinkHalf_ms);
  } while (!ConKeyPressed());
}

void ReadGfxReal(double& v) {
  for (;;) {
    const int x0 = GfxWhereX();
    const int y0 = GfxWhereY();
    // plus, comma, minus, point, slash and the digits
    const std::string text = ReadFieldText([](uint8_t key) { return key >= '+' && key <= '9'; });
    if (text.empty()) return;  // nothing typed: v keeps its value
    if (const auto value = number_text::ParseReal(text)) {
      v = *value;
      return;
    }
    GfxMoveTo(x0, y0);
    BlankField(static_cast<int16_t>(kCharWidth_px * text.size()));
    Beep();
  }
}

void ReadGfxInteger(int32_t& n) {
  // minus and the digits
  const std::string text =
      ReadFieldText([](uint8_t key) { return key == '-' || (key >= '0' && key <= '9'); });
  if (text.empty()) return;  // nothing typed: n keeps its value
  const auto value = number_text::ParseWhole(text);
  if (value && *value >= INT32_MIN && *value <= INT32_MAX) {
    n = static_cast<int32_t>(*value);
  } else {
    n = 0;  // no whole number: the caller sees 0
  }
}
