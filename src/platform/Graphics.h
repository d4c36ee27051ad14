#pragma once
// The graphics screen: 640 x 480 (VGA, auto-detected) or 640 x 350 (EGA,
// forced), one colour index 0..15 per pixel. Index 0 shows as the
// background colour set by GfxBackground. Text uses our own 8 x 8 font.
// Coordinates are 32-bit; everything is clipped to the screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Colors.h"

inline constexpr int kGfxWidth = 640;
inline constexpr int kGfxMaxHeight = 480;

inline constexpr int kJustLeft = 0, kJustCenter = 1, kJustRight = 2;  // horizontal
inline constexpr int kJustBottom = 0, kJustTop = 2;                   // vertical (1 centre)

struct GfxScreenModel {
  int height = 480;                                // 480 (VGA) or 350 (EGA)
  uint8_t pixels[kGfxMaxHeight][kGfxWidth] = {};   // colour index per pixel
  int cp_x = 0, cp_y = 0;                          // current position
  uint8_t color = 15;                              // drawing colour
  uint8_t fill_color = 15;                         // fill colour of GfxBar
  uint8_t bk_color = 0;                            // colour shown for index 0
  int just_h = kJustLeft, just_v = kJustTop;       // text justification
  bool vertical = false;                           // text drawn bottom to top
  uint64_t generation = 0;                         // bumped on every change
};

enum class DisplayMode { Text, Graphics };

extern GfxScreenModel gGfx;
extern DisplayMode gDisplayMode;

// The displayed colour of a pixel value (index 0 shows as bk_color).
inline uint8_t GfxShownColor(uint8_t index) { return index == 0 ? gGfx.bk_color : index; }
// The 16 colours as RGB, 0xRRGGBB.
extern const uint32_t kPaletteRgb[16];

int GfxRegisterDriver();
int GfxOpen(bool force_ega);          // 0 when the graphics are ready
std::string GfxErrorText(int code);
void GfxTextMode();                   // shows the text screen, cleared, cursor top left
void GfxGraphMode();                  // shows the graphics screen, cleared
void GfxClose();
int GfxMaxY();
int GfxMaxX();
void GfxMoveTo(int x, int y);
int GfxWhereX();
int GfxWhereY();
void GfxLine(int x1, int y1, int x2, int y2);
void GfxRect(int x1, int y1, int x2, int y2);
void GfxFill(int color);              // solid fill in this colour for GfxBar
void GfxBar(int x1, int y1, int x2, int y2);
void GfxPixel(int x, int y, int color);
void GfxColor(int color);
void GfxBackground(int color);
// Text at the current position; left-justified horizontal text moves the
// position to its end.
void GfxText(std::string_view text);
void GfxTextAt(int x, int y, std::string_view text);
void GfxJustify(int horizontal, int vertical);
void GfxVertical(bool on);

// Resets the graphics model (tests).
void GfxReset(int height = 480);

// The 8 x 8 glyph of a character: 8 rows, top first, bit 7 the leftmost pixel.
const uint8_t* Font8x8Glyph(uint8_t ch);
