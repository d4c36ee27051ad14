// The graphics screen model. The framebuffer holds a colour index per
// pixel; what a person sees is GfxShownColor of it (index 0 shows as the
// background colour). Every drawing operation clips to the screen, so any
// 32-bit coordinates are safe: lines are first cut to a slightly larger
// rectangle with exact 64-bit arithmetic, so no loop runs longer than the
// screen is wide or high. Text is drawn with our own 8 x 8 font; the
// justification says where the text box stands relative to the position.

#include "platform/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "platform/Console.h"
#include "platform/Presenter.h"

GfxScreenModel gGfx;
DisplayMode gDisplayMode = DisplayMode::Text;

const uint32_t kPaletteRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr int kErrNoPresenter = -2;
constexpr int kErrOpenFailed = -3;

std::string open_failure;  // why the last GfxOpen failed

void Changed() { ++gGfx.generation; }

void Plot(int x, int y, uint8_t color) {
  if (x < 0 || y < 0 || x >= kGfxWidth || y >= gGfx.height) return;
  gGfx.pixels[y][x] = color;
}

void ResetState() {
  gGfx.cp_x = gGfx.cp_y = 0;
  gGfx.color = 15;
  gGfx.fill_color = 15;
  gGfx.bk_color = 0;
  gGfx.just_h = kJustLeft;
  gGfx.just_v = kJustTop;
  gGfx.vertical = false;
}

void ClearPixels() {
  for (int y = 0; y < kGfxMaxHeight; ++y)
    for (int x = 0; x < kGfxWidth; ++x) gGfx.pixels[y][x] = 0;
}

// Bresenham's line between points already within a bounded range.
void BresenhamLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t color) {
  int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
  int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t e = dx + dy;
  for (;;) {
    Plot(static_cast<int>(x1), static_cast<int>(y1), color);
    if (x1 == x2 && y1 == y2) return;
    int64_t e2 = 2 * e;
    if (e2 >= dy) { e += dy; x1 += sx; }
    if (e2 <= dx) { e += dx; y1 += sy; }
  }
}

// Cuts the segment to [lo, hi] in both axes (Liang-Barsky on exact
// integers, rounding the cut points to nearest). False when nothing is left.
bool ClipSegment(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t lo_x, int64_t lo_y,
                 int64_t hi_x, int64_t hi_y) {
  long double t0 = 0, t1 = 1;
  long double dx = static_cast<long double>(x2 - x1), dy = static_cast<long double>(y2 - y1);
  auto edge = [&](long double p, long double q) {
    if (p == 0) return q >= 0;
    long double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
    return true;
  };
  if (!edge(-dx, static_cast<long double>(x1 - lo_x)) || !edge(dx, static_cast<long double>(hi_x - x1)) ||
      !edge(-dy, static_cast<long double>(y1 - lo_y)) || !edge(dy, static_cast<long double>(hi_y - y1)))
    return false;
  int64_t nx1 = x1 + static_cast<int64_t>(std::llround(t0 * dx));
  int64_t ny1 = y1 + static_cast<int64_t>(std::llround(t0 * dy));
  int64_t nx2 = x1 + static_cast<int64_t>(std::llround(t1 * dx));
  int64_t ny2 = y1 + static_cast<int64_t>(std::llround(t1 * dy));
  x1 = nx1; y1 = ny1; x2 = nx2; y2 = ny2;
  return true;
}

void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t color) {
  // Lines that stay near the screen are drawn exactly, pixel by pixel;
  // longer ones are cut first to a margin around it.
  constexpr int64_t kNear = 4096;
  auto near = [](int64_t v) { return v > -kNear && v < kNear; };
  if (!(near(x1) && near(y1) && near(x2) && near(y2))) {
    if (!ClipSegment(x1, y1, x2, y2, -2, -2, kGfxWidth + 1, gGfx.height + 1)) return;
  }
  BresenhamLine(x1, y1, x2, y2, color);
}

void DrawGlyph(uint8_t ch, int left, int top, bool vertical, uint8_t color) {
  const uint8_t* rows = Font8x8Glyph(ch);
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 8; ++gx) {
      if (!(rows[gy] & (0x80 >> gx))) continue;
      if (vertical)  // turned a quarter left: the glyph's top faces left, read bottom to top
        Plot(left + gy, top + 7 - gx, color);
      else
        Plot(left + gx, top + gy, color);
    }
}

void DrawTextAt(int x, int y, std::string_view text) {
  const int length = static_cast<int>(text.size()) * 8;
  if (!gGfx.vertical) {
    int left = x, top = y;
    if (gGfx.just_h == kJustCenter) left = x - length / 2;
    if (gGfx.just_h == kJustRight) left = x - length;
    if (gGfx.just_v == 1) top = y - 4;
    if (gGfx.just_v == kJustBottom) top = y - 7;
    for (size_t i = 0; i < text.size(); ++i)
      DrawGlyph(static_cast<uint8_t>(text[i]), left + 8 * static_cast<int>(i), top, false, gGfx.color);
  } else {
    // The text runs upward; its first character is at the bottom.
    int bottom = y, left = x;
    if (gGfx.just_v == 1) bottom = y + length / 2 - 1;
    if (gGfx.just_v == kJustTop) bottom = y + length - 1;
    if (gGfx.just_h == kJustCenter) left = x - 4;
    if (gGfx.just_h == kJustRight) left = x - 7;
    for (size_t i = 0; i < text.size(); ++i)
      DrawGlyph(static_cast<uint8_t>(text[i]), left, bottom - 8 * static_cast<int>(i) - 7, true, gGfx.color);
  }
  Changed();
}

}  // namespace

int GfxRegisterDriver() { return 0; }

int GfxOpen(bool force_ega) {
  Presenter* p = CurrentPresenter();
  if (!p) {
    open_failure = PresenterFailure().empty() ? "no display is available" : PresenterFailure();
    return kErrNoPresenter;
  }
  GfxReset(force_ega ? 350 : 480);
  std::string why;
  if (!p->Open(why)) {
    open_failure = why.empty() ? "the display could not be opened" : why;
    return kErrOpenFailed;
  }
  gDisplayMode = DisplayMode::Graphics;
  Changed();
  return 0;
}

std::string GfxErrorText(int code) {
  if (code == 0) return "No error";
  if (code == kErrNoPresenter || code == kErrOpenFailed) return open_failure;
  return "Graphics error " + std::to_string(code);
}

void GfxTextMode() {
  gDisplayMode = DisplayMode::Text;
  // A mode switch clears the text screen and puts the cursor top left.
  uint8_t fg = gTextScreen.fg, bg = gTextScreen.bg;
  ConReset();
  gTextScreen.fg = fg;
  gTextScreen.bg = bg;
  Changed();
}

void GfxGraphMode() {
  ClearPixels();
  ResetState();
  gDisplayMode = DisplayMode::Graphics;
  Changed();
  ++gTextScreen.generation;
}

void GfxClose() { GfxTextMode(); }

int GfxMaxY() { return gGfx.height - 1; }
int GfxMaxX() { return kGfxWidth - 1; }

void GfxMoveTo(int x, int y) {
  gGfx.cp_x = x;
  gGfx.cp_y = y;
}
int GfxWhereX() { return gGfx.cp_x; }
int GfxWhereY() { return gGfx.cp_y; }

void GfxLine(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y2, gGfx.color);
  Changed();
}

void GfxRect(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y1, gGfx.color);
  DrawLine(x2, y1, x2, y2, gGfx.color);
  DrawLine(x2, y2, x1, y2, gGfx.color);
  DrawLine(x1, y2, x1, y1, gGfx.color);
  Changed();
}

void GfxFill(int color) { gGfx.fill_color = static_cast<uint8_t>(color & 0x0f); }

void GfxBar(int x1, int y1, int x2, int y2) {
  int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kGfxWidth - 1);
  int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), gGfx.height - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) gGfx.pixels[y][x] = gGfx.fill_color;
  Changed();
}

void GfxPixel(int x, int y, int color) {
  Plot(x, y, static_cast<uint8_t>(color & 0x0f));
  Changed();
}

void GfxColor(int color) { gGfx.color = static_cast<uint8_t>(color & 0x0f); }

void GfxBackground(int color) {
  gGfx.bk_color = static_cast<uint8_t>(color & 0x0f);
  Changed();
}

void GfxText(std::string_view text) {
  DrawTextAt(gGfx.cp_x, gGfx.cp_y, text);
  if (!gGfx.vertical && gGfx.just_h == kJustLeft) gGfx.cp_x += static_cast<int>(text.size()) * 8;
}

void GfxTextAt(int x, int y, std::string_view text) { DrawTextAt(x, y, text); }

void GfxJustify(int horizontal, int vertical) {
  gGfx.just_h = horizontal;
  gGfx.just_v = vertical;
}

void GfxVertical(bool on) { gGfx.vertical = on; }

void GfxReset(int height) {
  gGfx.height = height == 350 ? 350 : 480;
  ClearPixels();
  ResetState();
  Changed();
}
