// Placing the graphics screen as an image on the terminal: a sixel, kitty
// or iTerm2 image as large as the window allows (or at a whole multiple of
// the screen's pixels), sent whole for a new frame and in the pieces of
// cells that changed for a small change. The screen's texts are drawn by
// their own glyphs where the image is smaller than the screen
// (TerminalGlyphs.h).

#include <curses.h>

#include <algorithm>
#include <vector>

#include "platform/Graphics.h"
#include "platform/presenters/terminal/TerminalPresenter.h"

void TerminalPresenter::ShowImage() {
  if (shown_ != Shown::Graphics) {
    ClearTerminal();
    shown_ = Shown::Graphics;
    curs_set(0);
    // Black around the image, as around the PC's screen.
    for (int r = 0; r < LINES; ++r) {
      for (int c = 0; c < COLS; ++c) PutCell(r, c, U' ', 0, 0);
    }
    Refresh();  // the terminal is cleared before the image comes
  }
  if (gfx_valid_ && gGfx.generation == gfx_gen_) return;
  CaptureShownFrame(frame_);
  if (image_scale_ == ImageScale::Whole) {
    ShowWholeFactorImage();
  } else {
    ShowFittedImage();
  }
  frame_sent_ = frame_;
  gfx_valid_ = true;
  gfx_gen_ = gGfx.generation;
}

std::string TerminalPresenter::EncodeCells(const CellRect& rect) {
  const uint8_t background = GfxShownColor(0);
  const ShownFrame& from = glyphs_.empty() ? frame_ : picture_;
  const std::vector<ScaledGlyph>* glyphs = glyphs_.empty() ? nullptr : &glyphs_;
  if (graphics_ == TerminalGraphics::Iterm) return iterm_->Encode(from, layout_, rect, background, glyphs);
  return sixel_->Encode(from, layout_, rect, background, glyphs);
}

void TerminalPresenter::PrepareTexts() {
  runs_.clear();
  glyphs_.clear();
  if (layout_.shown_w >= layout_.src_w && layout_.shown_h >= layout_.src_h) return;
  runs_ = TextRuns(FindAllGlyphs(frame_));
  glyphs_ = ShrinkTexts(runs_, layout_);
  if (glyphs_.empty()) return;
  picture_ = frame_;
  EraseTexts(runs_, picture_);
}

// The frame to compare with the one sent: a text that came, went or
// changed changes all the pixels its glyphs may take (the glyphs of a run
// are spread from its centre, a little wider than the run).
const ShownFrame& TerminalPresenter::ChangesOfTexts(const std::vector<TextRun>& before) {
  auto same = [](const TextRun& a, const TextRun& b) {
    return a.x == b.x && a.y == b.y && a.turned == b.turned && a.color == b.color && a.text == b.text;
  };
  bool changed = false;
  marked_ = frame_;
  auto mark_missing = [&](const std::vector<TextRun>& from, const std::vector<TextRun>& in) {
    for (const TextRun& run : from) {
      if (std::any_of(in.begin(), in.end(), [&](const TextRun& r) { return same(r, run); })) continue;
      changed = true;
      const int n = static_cast<int>(run.text.size());
      const int along = 8 + 2 * n, across = 4;
      int x0 = run.x - (run.turned ? across : along), x1 = run.x + (run.turned ? 8 + across : 8 * n + along);
      int y0 = run.turned ? run.y - 8 * (n - 1) - along : run.y - across;
      int y1 = run.turned ? run.y + 8 + along : run.y + 8 + across;
      x0 = std::max(x0, 0);
      y0 = std::max(y0, 0);
      x1 = std::min(x1, marked_.width);
      y1 = std::min(y1, marked_.height);
      for (int y = y0; y < y1; ++y) {
        std::fill_n(&marked_.pixels[static_cast<size_t>(y) * marked_.width + x0], std::max(x1 - x0, 0), 0xFF);
      }
    }
  };
  mark_missing(before, runs_);
  mark_missing(runs_, before);
  return changed ? marked_ : frame_;
}

void TerminalPresenter::WriteImage(const std::string& bytes) {
  WriteRaw(passthrough_ ? ThroughTmux(bytes) : bytes);
}

// Where an image is to be drawn. Through tmux the move goes with the image
// to the terminal outside, whose cursor tmux moves only when it redraws.
std::string TerminalPresenter::ImageCursor(int row, int col) const {
  if (!passthrough_) return CursorTo(row, col);
  return "\033[" + std::to_string(pane_row_ + row + 1) + ";" + std::to_string(pane_col_ + col + 1) + "H";
}

void TerminalPresenter::ShowFittedImage() {
  const uint8_t background = GfxShownColor(0);
  const bool kitty = graphics_ == TerminalGraphics::Kitty;
  bool whole = !gfx_valid_ || frame_sent_.width != frame_.width || frame_sent_.height != frame_.height;
  if (!whole) {
    const std::vector<TextRun> before = std::move(runs_);
    PrepareTexts();
    const std::vector<CellRect> rects =
        ChangedRects(frame_sent_, ChangesOfTexts(before), layout_.xs, layout_.ys, layout_.cols, layout_.rows);
    long area = 0;
    for (const CellRect& r : rects) area += static_cast<long>(r.cols) * r.rows;
    // Past half the image one whole frame is lighter than its pieces.
    whole = area * 2 > static_cast<long>(layout_.cols) * layout_.rows;
    for (size_t i = 0; !whole && i < rects.size(); ++i) {
      const CellRect& r = rects[i];
      if (kitty) {
        WriteImage(KittyFittedEdit(glyphs_.empty() ? frame_ : picture_, layout_, kKittyImageId, r, background,
                                   glyphs_.empty() ? nullptr : &glyphs_));
      } else {
        WriteImage(ImageCursor(layout_.row0 + r.row, layout_.col0 + r.col) + EncodeCells(r));
      }
    }
  }
  if (!whole) return;
  // A sixel or iTerm2 image may move the cursor below it: the last row
  // stays free, so nothing scrolls.
  const int keep_px = kitty ? 0 : cell_h_;
  layout_ = FitImage(COLS, LINES, cell_w_, cell_h_, frame_.width, frame_.height, keep_px);
  PrepareTexts();
  if (kitty) {
    WriteRaw(CursorTo(layout_.row0, layout_.col0));
    if (kitty_placed_) WriteImage(KittyDelete(kKittyImageId));
    WriteImage(KittyFittedImage(glyphs_.empty() ? frame_ : picture_, layout_, kKittyImageId, background,
                                glyphs_.empty() ? nullptr : &glyphs_));
    kitty_placed_ = true;
  } else {
    WriteImage(ImageCursor(layout_.row0, layout_.col0) + EncodeCells(CellRect{0, 0, layout_.cols, layout_.rows}));
  }
}

void TerminalPresenter::ShowWholeFactorImage() {
  const bool sixel = graphics_ != TerminalGraphics::Kitty;
  std::string out;
  bool whole = !gfx_valid_ || frame_sent_.width != frame_.width || frame_sent_.height != frame_.height;
  if (!whole) {
    std::vector<CellRect> rects;
    int grid_cols = 0, grid_rows = 0;
    if (sixel) {
      grid_cols = layout_.cols;
      grid_rows = layout_.rows;
      const std::vector<TextRun> before = std::move(runs_);
      PrepareTexts();
      rects = ChangedRects(frame_sent_, ChangesOfTexts(before), layout_.xs, layout_.ys, grid_cols, grid_rows);
    } else {
      grid_cols = (frame_.width + kKittyTile - 1) / kKittyTile;
      grid_rows = (frame_.height + kKittyTile - 1) / kKittyTile;
      rects = ChangedRects(frame_sent_, frame_, TileAxis(frame_.width, kKittyTile),
                           TileAxis(frame_.height, kKittyTile), grid_cols, grid_rows);
    }
    long area = 0;
    for (const CellRect& r : rects) area += static_cast<long>(r.cols) * r.rows;
    // Past half the image one whole frame is lighter than its pieces.
    whole = area * 2 > static_cast<long>(grid_cols) * grid_rows;
    for (size_t i = 0; !whole && i < rects.size(); ++i) {
      const CellRect& r = rects[i];
      if (sixel) {
        out += ImageCursor(r.row, r.col);
        out += EncodeCells(r);
      } else {
        const int x0 = r.col * kKittyTile, y0 = r.row * kKittyTile;
        const CellRect px{x0, y0, std::min(r.cols * kKittyTile, frame_.width - x0),
                          std::min(r.rows * kKittyTile, frame_.height - y0)};
        out += KittyEdit(frame_, kKittyImageId, px);
      }
    }
  }
  if (whole) {
    layout_ = LayoutImage(COLS, LINES, cell_w_, cell_h_, frame_.width, frame_.height);
    out = ImageCursor(0, 0);
    if (sixel) {
      PrepareTexts();
      out += EncodeCells(CellRect{0, 0, layout_.cols, layout_.rows});
    } else {
      if (kitty_placed_) out = KittyDelete(kKittyImageId) + out;
      out += KittyImage(frame_, kKittyImageId, layout_.cols, layout_.rows);
      kitty_placed_ = true;
    }
  }
  WriteImage(out);
}
