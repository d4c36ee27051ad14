/*
 * Draws the active text or graphics screen as ARGB pixels into one streaming texture and scales
 * the used part of it into an SDL window. Create comes first; after that a frame is DrawModels
 * followed by Present. They share picture_: DrawModels sets it to the size it renders, and Present
 * uses it to choose what to copy and where it lands. The free functions know nothing of the window
 * and work from their arguments, the global screen models and, for screenshot names, the current
 * folder.
 */
#include "platform/presenters/sdl/SdlScreen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cstring>

namespace {

constexpr int kTextureHeight = kGfxMaxHeight;  // the tallest picture: VGA graphics
constexpr int kCursorFirstRow = 13;            // underline rows of a 16-row cell
constexpr int kCursorLastRow = 14;
constexpr uint32_t kOpaque = 0xff000000u;

// The mask keeps the table lookup in range for every int, and the OR fills the alpha byte that the
// ARGB texture format expects.
uint32_t Argb(int index) { return kOpaque | kPaletteRgb[index & 15]; }

}  // namespace

PictureSize ActivePictureSize() {
  if (gDisplayMode == DisplayMode::Graphics) {
    // RenderGraphicsFrame clamps the height the same way. The two must agree, because DrawModels
    // locks exactly this many rows before it renders.
    return {kGfxWidth, std::clamp(gGfx.height, 1, kGfxMaxHeight)};
  }
  return {kTextFrameWidth, kTextFrameHeight};
}

void RenderTextFrame(uint32_t* frame, int pitch_px, bool cursor_on) {
  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = Argb(i);
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      const TextCell& cell = gTextScreen.cells[row][col];
      const uint32_t fg = palette[cell.attr & 0x0f];
      // Three bits only, so bit 7 of the attribute has no effect here: 0x9e gives foreground 14 on
      // background 1.
      const uint32_t bg = palette[(cell.attr >> 4) & 0x07];
      const uint8_t* glyph = Font8x8Glyph(cell.ch);
      uint32_t* top = frame + static_cast<ptrdiff_t>(row) * kCellHeight * pitch_px + col * kCellWidth;
      for (int gy = 0; gy < 8; ++gy) {
        uint32_t* line = top + static_cast<ptrdiff_t>(2 * gy) * pitch_px;
        const uint8_t bits = glyph[gy];
        for (int gx = 0; gx < kCellWidth; ++gx) line[gx] = (bits & (0x80 >> gx)) ? fg : bg;
        // Glyph row gy fills cell rows 2 * gy and 2 * gy + 1, so gy = 7 ends on row 15 and no row
        // of the cell is left unwritten.
        std::memcpy(line + pitch_px, line, kCellWidth * sizeof(uint32_t));
      }
    }
  }
  if (!cursor_on) return;
  const int cx = gTextScreen.cur_x, cy = gTextScreen.cur_y;
  // A cursor outside the screen is simply not drawn; without this test the lookup below would read
  // past the cell array.
  if (cx < 0 || cx >= kTextCols || cy < 0 || cy >= kTextRows) return;
  const uint32_t fg = palette[gTextScreen.cells[cy][cx].attr & 0x0f];
  for (int r = kCursorFirstRow; r <= kCursorLastRow; ++r) {
    uint32_t* line = frame + static_cast<ptrdiff_t>(cy * kCellHeight + r) * pitch_px + cx * kCellWidth;
    std::fill(line, line + kCellWidth, fg);
  }
}

void RenderGraphicsFrame(uint32_t* frame, int pitch_px) {
  uint32_t palette[16];
  // Index 0 and any other remapping is settled once a frame here, which leaves the pixel loop a
  // plain table lookup.
  for (int i = 0; i < 16; ++i) palette[i] = Argb(GfxShownColor(static_cast<uint8_t>(i)));
  const int height = std::clamp(gGfx.height, 1, kGfxMaxHeight);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = gGfx.pixels[y];
    uint32_t* dst = frame + static_cast<ptrdiff_t>(y) * pitch_px;
    for (int x = 0; x < kGfxWidth; ++x) dst[x] = palette[src[x] & 15];
  }
}

SDL_Rect FitPicture(int pic_w, int pic_h, int out_w, int out_h) {
  if (pic_w <= 0 || pic_h <= 0 || out_w <= 0 || out_h <= 0) return {0, 0, 0, 0};
  int w, h;
  // Integer division gives the whole factor: 640 x 480 in 1920 x 1080 is min(3, 2) = 2, so 1280 x
  // 960 at (320, 60). A result of 0 means the picture is larger than the output in some direction.
  const int factor = std::min(out_w / pic_w, out_h / pic_h);
  if (factor >= 1) {
    w = pic_w * factor;
    h = pic_h * factor;
  } else {
    const double scale = std::min(static_cast<double>(out_w) / pic_w, static_cast<double>(out_h) / pic_h);
    // In 320 x 400 a 640 x 480 picture has scale 0.5 and becomes 320 x 240 at (0, 80). The lower
    // bound of 1 keeps a very narrow output from rounding a side to nothing.
    w = std::max(1, static_cast<int>(pic_w * scale));
    h = std::max(1, static_cast<int>(pic_h * scale));
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

std::string NextShotName(int& last_shot) {
  std::string name;
  std::error_code ec;
  do {
    ++last_shot;
    char buf[32];
    std::snprintf(buf, sizeof buf, "chifit-%03d.png", last_shot);
    name = buf;
  } while (std::filesystem::exists(name, ec));
  return name;
}

bool SdlScreen::Create(const char* title, int width, int height, std::string& why) {
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    why = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kGfxWidth / 2, kGfxMaxHeight / 2);
  // SDL's own renderer, straight into the window: a 640 x 480 picture
  // scaled by a whole factor needs no graphics card, loads no GL driver,
  // and a software GL (as on a virtual display) would cost far more CPU.
  // SDL_RENDER_DRIVER in the environment still chooses another.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // The first call leaves the choice to the driver hint or the environment; if that fails, the
  // software renderer is asked for by name.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    // The reason is taken before Destroy, whose SDL calls could replace the error text.
    why = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    Destroy();
    return false;
  }
  if (!RecreateTexture(why)) {
    Destroy();
    return false;
  }
  return true;
}

bool SdlScreen::RecreateTexture(std::string& why) {
  // After a failure texture_ is null, so DrawModels returns false and Present shows no picture. A
  // new texture has no defined content until DrawModels fills it.
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kGfxWidth, kTextureHeight);
  if (!texture_) {
    why = std::string("cannot make the window's picture (") + SDL_GetError() + ")";
    return false;
  }
  return true;
}

void SdlScreen::Destroy() {
  // Children go before their owners, since destroying a renderer also frees its textures. The null
  // pointers make a second call harmless, as when the destructor runs after a failed Create.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool SdlScreen::DrawModels(bool cursor_on) {
  if (!texture_) return false;
  picture_ = ActivePictureSize();
  const SDL_Rect area{0, 0, picture_.width, picture_.height};
  void* pixels = nullptr;
  int pitch_bytes = 0;
  // Locked memory is write-only and need not hold the previous frame, so the renderers must write
  // every pixel of the area.
  if (SDL_LockTexture(texture_, &area, &pixels, &pitch_bytes) != 0) return false;
  uint32_t* frame = static_cast<uint32_t*>(pixels);
  // SDL gives the pitch in bytes and it may exceed the picture's width; the renderers step in
  // pixels.
  const int pitch_px = pitch_bytes / static_cast<int>(sizeof(uint32_t));
  if (gDisplayMode == DisplayMode::Graphics) {
    RenderGraphicsFrame(frame, pitch_px);
  } else {
    RenderTextFrame(frame, pitch_px, cursor_on);
  }
  SDL_UnlockTexture(texture_);
  return true;
}

void SdlScreen::OutputSize(int& width, int& height) const {
  // Without a renderer the size stays 0 x 0, which FitPicture turns into an empty rectangle.
  width = height = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &width, &height);
}

void SdlScreen::Present(int border_px) {
  if (!renderer_) return;
  int out_w, out_h;
  OutputSize(out_w, out_h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst = FitPicture(picture_.width, picture_.height, out_w, out_h);
  if (texture_ && dst.w > 0) {
    // Whole factors stay sharp; a picture shrunk below its size is smoothed.
    const bool shrunk = dst.w < picture_.width;
    SDL_SetTextureScaleMode(texture_, shrunk ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Only the part last drawn is copied; rows below a 400-line text picture may still hold an
    // older graphics frame.
    const SDL_Rect src{0, 0, picture_.width, picture_.height};
    SDL_RenderCopy(renderer_, texture_, &src, &dst);
  }
  if (border_px > 0) {
    const uint32_t c = kPaletteRgb[15];
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                           static_cast<Uint8>(c), 255);
    // Top, bottom, left and right strips; they overlap at the corners, which does not show because
    // the colour is opaque.
    const SDL_Rect edges[4] = {{0, 0, out_w, border_px},
                               {0, out_h - border_px, out_w, border_px},
                               {0, 0, border_px, out_h},
                               {out_w - border_px, 0, border_px, out_h}};
    SDL_RenderFillRects(renderer_, edges, 4);
  }
  SDL_RenderPresent(renderer_);
}
