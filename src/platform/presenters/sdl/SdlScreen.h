#pragma once
// The window's picture.
//
// The models are drawn, one frame at a time, into a streaming texture of
// 640 x 480 pixels in the 16 displayed colours. The text screen becomes
// 80 x 25 cells of 8 x 16 pixels (640 x 400): every row of our 8 x 8 glyph
// is drawn twice, the background colour fills the rest of the cell, and the
// cursor is an underline on the cell's rows 13 and 14 in the cell's
// foreground colour. The graphics screen is copied pixel for pixel (640 x
// 480, or 640 x 350 for EGA), index 0 shown as the background colour.
//
// The texture is copied to the window scaled by the largest whole factor
// that fits, centred, black around it; a window too small for the picture
// at its own size shows it shrunk to fit, aspect kept.
//
// Only the window presenter's files include this header (it includes SDL).

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/Graphics.h"

inline constexpr int kCellWidth = 8;    // pixels of one text cell
inline constexpr int kCellHeight = 16;  // each glyph row drawn twice
inline constexpr int kTextFrameWidth = kTextCols * kCellWidth;    // 640
inline constexpr int kTextFrameHeight = kTextRows * kCellHeight;  // 400

// The size in pixels of the picture that the active screen shows.
struct PictureSize {
  int width;
  int height;
};
PictureSize ActivePictureSize();

// Draws the text screen into a 640 x 400 frame of 0xAARRGGBB pixels,
// pitch_px pixels per row; the cursor when cursor_on.
void RenderTextFrame(uint32_t* frame, int pitch_px, bool cursor_on);
// Draws the graphics screen into a 640 x gGfx.height frame.
void RenderGraphicsFrame(uint32_t* frame, int pitch_px);

// Where a picture of pic_w x pic_h goes in an output of out_w x out_h:
// the largest whole factor that fits, centred; shrunk to fit when even
// factor 1 does not. Empty when the output is empty.
SDL_Rect FitPicture(int pic_w, int pic_h, int out_w, int out_h);

// The name of the next screen saved with Print Screen: chifit-NNN.png in
// the current folder, NNN the first number after last_shot that no file
// has; last_shot becomes that number.
std::string NextShotName(int& last_shot);

// The window, its renderer and the texture the models are drawn into.
class SdlScreen {
 public:
  SdlScreen() = default;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { Destroy(); }

  // Opens a resizable window of width x height in the middle of the
  // desktop. The video subsystem must be initialised. False, with a
  // reason, when the window, a renderer or the texture cannot be had.
  bool Create(const char* title, int width, int height, std::string& why);
  void Destroy();
  // Makes a new texture after the renderer lost its textures.
  bool RecreateTexture(std::string& why);

  // Draws the active screen into the texture (cursor only in text mode).
  bool DrawModels(bool cursor_on);
  // Copies the picture to the window; border_px > 0 draws a light frame of
  // that width along the window's edges (the silent beep).
  void Present(int border_px);

  SDL_Window* window() const { return window_; }
  // The window's drawable size in pixels.
  void OutputSize(int& width, int& height) const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  PictureSize picture_{kTextFrameWidth, kTextFrameHeight};  // part of the texture in use
};
