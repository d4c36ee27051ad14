// The window display's drawing: one text-mode frame and one graphics
// frame into the window's texture, and one scaled copy of the picture to
// the window. Uses the desktop when there is one, else SDL's dummy video
// driver; skips with a message when neither can be had or chifit was
// built without SDL2.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef CHIFIT_HAVE_SDL

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/presenters/sdl/SdlScreen.h"

namespace {

SdlScreen* screen = nullptr;

// A full text screen: every cell a printable character, colours varied.
void FillTextScreen() {
  for (int r = 0; r < kTextRows; ++r)
    for (int c = 0; c < kTextCols; ++c) {
      gTextScreen.cells[r][c].ch = static_cast<uint8_t>(33 + (r * kTextCols + c) % 94);
      gTextScreen.cells[r][c].attr = static_cast<uint8_t>(1 + (r + c) % 15);
    }
  gTextScreen.cur_x = 40;
  gTextScreen.cur_y = 12;
}

// A busy graphics screen: every pixel set, all 16 indices used.
void FillGraphicsScreen() {
  gGfx.height = kGfxMaxHeight;
  gGfx.bk_color = 1;
  for (int y = 0; y < kGfxMaxHeight; ++y)
    for (int x = 0; x < kGfxWidth; ++x) gGfx.pixels[y][x] = static_cast<uint8_t>((x / 7 + y / 5) % 16);
}

void BM_TextFrameIntoTexture(benchmark::State& state) {
  FillTextScreen();
  gDisplayMode = DisplayMode::Text;
  for (auto _ : state) {
    if (!screen->DrawModels(true)) state.SkipWithError("the texture cannot be locked");
  }
}
BENCHMARK(BM_TextFrameIntoTexture)->Unit(benchmark::kMicrosecond);

void BM_GraphicsFrameIntoTexture(benchmark::State& state) {
  FillGraphicsScreen();
  gDisplayMode = DisplayMode::Graphics;
  for (auto _ : state) {
    if (!screen->DrawModels(false)) state.SkipWithError("the texture cannot be locked");
  }
}
BENCHMARK(BM_GraphicsFrameIntoTexture)->Unit(benchmark::kMicrosecond);

// The picture copied to a window of twice its size, as on a desktop of
// 1600 x 1200 or more.
void BM_PresentGraphicsAtTwice(benchmark::State& state) {
  FillGraphicsScreen();
  gDisplayMode = DisplayMode::Graphics;
  screen->DrawModels(false);
  for (auto _ : state) screen->Present(0);
}
BENCHMARK(BM_PresentGraphicsAtTwice)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(w && *w) && !std::getenv("SDL_VIDEODRIVER")) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::printf("sdl_bench: skipped, no display to draw on (%s)\n", SDL_GetError());
    return 0;
  }
  SdlScreen window;
  std::string why;
  if (!window.Create("chifit benchmark", kGfxWidth * 2, kGfxMaxHeight * 2, why)) {
    std::printf("sdl_bench: skipped, %s\n", why.c_str());
    SDL_Quit();
    return 0;
  }
  std::printf("sdl_bench: video driver %s\n", SDL_GetCurrentVideoDriver());
  screen = &window;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.Destroy();
  SDL_Quit();
  return 0;
}

#else

int main() {
  std::printf("sdl_bench: skipped, chifit was built without the window display (SDL2)\n");
  return 0;
}

#endif
