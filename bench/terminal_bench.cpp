// Cost of the terminal display. A typed character must redraw in well
// under a millisecond, writing only the cells that changed; a whole plot
// must encode in under 30 ms as a sixel image fitted to the window and in
// under 5 ms as braille, sextants or quadrants, so that the blinking cursor
// (every 150 ms) never lags; a blink itself sends only the cells (or the
// cells of the image) it changes.

#include <benchmark/benchmark.h>

#ifdef CHIFIT_HAVE_TERMINAL

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/presenters/terminal/TerminalBlocks.h"
#include "platform/presenters/terminal/TerminalGlyphs.h"
#include "platform/presenters/terminal/TerminalImages.h"
#include "platform/presenters/terminal/TerminalPresenter.h"
#include "platform/presenters/terminal/TerminalSymbols.h"

namespace {

// A pseudo-terminal of cols x rows whose output a thread reads and counts.
class Pty {
 public:
  Pty(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    openpty(&master_, &slave_, nullptr, nullptr, &ws);
    reader_ = std::thread([this] {
      char buf[65536];
      while (!stop_) {
        struct pollfd p {master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) bytes_ += n;
      }
    });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  long bytes() const { return bytes_; }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long> bytes_{0};
};

// A fit on the graphics screen: frame, ticks, error bars, curve, labels.
void DrawPlot() {
  GfxReset(480);
  GfxGraphMode();
  GfxColor(15);
  GfxRect(100, 10, 600, 439);
  for (int x = 100; x <= 600; x += 50) GfxLine(x, 439, x, 445);
  GfxColor(12);
  for (int k = 0; k < 40; ++k) {
    const int x = 110 + 12 * k;
    const int y = static_cast<int>(std::nearbyint(225 - 150 * std::sin(k / 6.0)));
    GfxLine(x, y - 12, x, y + 12);
    for (int dy = -1; dy <= 1; ++dy) {
      GfxPixel(x - 1, y + dy, 12);
      GfxPixel(x + 1, y + dy, 12);
    }
  }
  GfxColor(10);
  for (int i = 1; i <= 125; ++i) {
    const auto row = [](int j) { return static_cast<int>(std::nearbyint(225 - 150 * std::sin(j / 20.8))); };
    GfxLine(100 + 4 * (i - 1), row(i - 1), 100 + 4 * i, row(i));
  }
  GfxTextAt(250, 455, "Powerseries, 4 terms");
  GfxTextAt(120, 468, "Chisq = 38.21 for 36 degrees of freedom.   Accept fit? ");
}

void BM_TextRedrawAfterOneTypedCharacter(benchmark::State& state) {
  setenv("TERM", "xterm-256color", 1);
  Pty pty(100, 30);
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  setup.graphics = TerminalGraphics::Symbols;
  TerminalPresenter p(setup);
  std::string why;
  if (!p.Open(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  ConReset();
  for (int row = 1; row <= 20; ++row) ConWriteLn("        Powerseries   y = a0 + a1*x/len + a2*(x/len)^2 + . . .");
  ConWrite("Enter number of data file to use: ");
  p.Poll();
  const long before = pty.bytes();
  int typed = 0;
  for (auto _ : state) {
    // One character typed and echoed; Backspace now and then keeps the line short.
    if (++typed % 20 == 0) {
      for (int i = 0; i < 19; ++i) ConWrite("\b \b");
    } else {
      ConWriteChar(static_cast<char>('0' + typed % 10));
    }
    p.Poll();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  state.counters["bytes_per_redraw"] =
      benchmark::Counter(static_cast<double>(pty.bytes() - before) / static_cast<double>(state.iterations()));
  p.Close();
}
BENCHMARK(BM_TextRedrawAfterOneTypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_SixelWholeFrame(benchmark::State& state) {
  DrawPlot();
  ShownFrame frame;
  CaptureShownFrame(frame);
  // 100 x 30 cells of 10 x 20 pixels: the screen at its own size
  const ImageLayout layout = LayoutImage(100, 30, 10, 20, frame.width, frame.height);
  SixelEncoder encoder;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = encoder.Encode(frame, layout, CellRect{0, 0, layout.cols, layout.rows}, 0);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SixelWholeFrame)->Unit(benchmark::kMillisecond);

// The whole plot as a sixel image fitted to a terminal of cols x rows
// cells of cell_w x cell_h pixels (80 x 25 of 9 x 18: 720 x 450, the plot
// 576 x 432), as the presenter draws it: smaller than the screen, its
// texts are found, taken out and drawn by their own glyphs.
void BM_SixelFittedWholeFrame(benchmark::State& state) {
  DrawPlot();
  ShownFrame frame;
  CaptureShownFrame(frame);
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  const int cell_w = static_cast<int>(state.range(2)), cell_h = static_cast<int>(state.range(3));
  const ImageLayout layout = FitImage(cols, rows, cell_w, cell_h, frame.width, frame.height, cell_h);
  SixelEncoder encoder;
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<ScaledGlyph> glyphs;
    ShownFrame picture;
    if (layout.shown_w < layout.src_w) {
      const std::vector<TextRun> runs = TextRuns(FindAllGlyphs(frame));
      glyphs = ShrinkTexts(runs, layout);
      picture = frame;
      EraseTexts(runs, picture);
    }
    const std::string out = encoder.Encode(glyphs.empty() ? frame : picture, layout,
                                           CellRect{0, 0, layout.cols, layout.rows}, 0,
                                           glyphs.empty() ? nullptr : &glyphs);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["width"] = layout.shown_w;
  state.counters["height"] = layout.shown_h;
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SixelFittedWholeFrame)
    ->ArgNames({"cols", "rows", "cell_w", "cell_h"})
    ->Args({80, 25, 9, 18})
    ->Args({80, 25, 7, 14})
    ->Args({120, 40, 9, 18})
    ->Args({200, 60, 9, 18})
    ->Unit(benchmark::kMillisecond);

// The whole plot in symbols with its texts as terminal text, as the
// presenter draws it: braille, sextants, quadrants.
void BM_SymbolsWholeFrame(benchmark::State& state) {
  DrawPlot();
  ShownFrame frame;
  CaptureShownFrame(frame);
  const auto set = static_cast<SymbolSet>(state.range(0));
  const int cols = static_cast<int>(state.range(1)), rows = static_cast<int>(state.range(2));
  std::vector<BlockCell> cells;
  for (auto _ : state) {
    RenderSymbols(frame, cols, rows, set, true, 0, cells);
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_SymbolsWholeFrame)
    ->ArgNames({"set", "cols", "rows"})
    ->Args({static_cast<int>(SymbolSet::Braille), 80, 25})
    ->Args({static_cast<int>(SymbolSet::Braille), 200, 60})
    ->Args({static_cast<int>(SymbolSet::Sextants), 80, 25})
    ->Args({static_cast<int>(SymbolSet::Quadrants), 80, 25})
    ->Unit(benchmark::kMillisecond);

// The blinking cursor of "Accept fit?" through the presenter, on an 80 x 25
// terminal of 9 x 18 pixel cells: each half blink draws or clears the
// cursor and shows the screen. bytes_per_blink against whole_plot_bytes
// (what showing the plot sent) shows that only its cells go out.
void BM_BlinkingCursorThroughThePresenter(benchmark::State& state) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  Pty pty(80, 25);
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  setup.graphics = static_cast<TerminalGraphics>(state.range(0));
  setup.cell_w = 9;
  setup.cell_h = 18;
  TerminalPresenter p(setup);
  std::string why;
  if (!p.Open(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  DrawPlot();
  p.Poll();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const long whole = pty.bytes();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    if (on) {
      GfxColor(10);
      GfxTextAt(560, 468, "_");
    } else {
      GfxFill(0);
      GfxBar(560, 468, 570, 478);
    }
    p.Poll();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  state.counters["whole_plot_bytes"] = static_cast<double>(whole);
  state.counters["bytes_per_blink"] =
      benchmark::Counter(static_cast<double>(pty.bytes() - whole) / static_cast<double>(state.iterations()));
  p.Close();
}
BENCHMARK(BM_BlinkingCursorThroughThePresenter)
    ->ArgName("graphics")
    ->Arg(static_cast<int>(TerminalGraphics::Sixel))
    ->Arg(static_cast<int>(TerminalGraphics::Kitty))
    ->Arg(static_cast<int>(TerminalGraphics::Symbols))
    ->Unit(benchmark::kMicrosecond);

void BM_KittyWholeFrame(benchmark::State& state) {
  DrawPlot();
  ShownFrame frame;
  CaptureShownFrame(frame);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = KittyImage(frame, 1, 64, 24);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KittyWholeFrame)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL

BENCHMARK_MAIN();
