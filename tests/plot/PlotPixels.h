#pragma once
// Pixel helpers for the plot tests: where a text lands when drawn with a
// given position and justification, found by drawing it alone on a blank
// copy of the screen.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Graphics.h"

namespace plot_test {

using Pixels = std::vector<std::pair<int, int>>;  // (x, y)

inline Pixels TextPixels(int x, int y, int just_h, int just_v, bool vertical, const std::string& text) {
  auto saved = std::make_unique<GfxScreenModel>(gGfx);
  std::memset(gGfx.pixels, 0, sizeof gGfx.pixels);
  gGfx.color = 15;
  gGfx.just_h = just_h;
  gGfx.just_v = just_v;
  gGfx.vertical = vertical;
  GfxTextAt(x, y, text);
  Pixels lit;
  for (int row = 0; row < gGfx.height; ++row)
    for (int col = 0; col < kGfxWidth; ++col)
      if (gGfx.pixels[row][col]) lit.emplace_back(col, row);
  gGfx = *saved;
  return lit;
}

// True when the text's pixels are all lit in this colour on the screen.
inline bool TextShown(int x, int y, int just_h, int just_v, bool vertical, const std::string& text,
                      int color) {
  const Pixels lit = TextPixels(x, y, just_h, just_v, vertical, text);
  if (lit.empty()) return false;
  for (auto [col, row] : lit)
    if (gGfx.pixels[row][col] != color) return false;
  return true;
}

inline int CountColor(int color, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = gGfx.height - 1;
  int n = 0;
  for (int row = top; row <= bottom; ++row)
    for (int col = 0; col < kGfxWidth; ++col) n += gGfx.pixels[row][col] == color;
  return n;
}

}  // namespace plot_test
