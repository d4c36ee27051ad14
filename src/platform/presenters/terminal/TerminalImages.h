#pragma once
// The graphics screen as terminal images: sixel (encoded by libchafa) or
// the kitty image protocol.
//
// The presenter keeps the frame it sent last (the displayed colour of each
// pixel) and, when the graphics model changes, compares: an unchanged frame
// sends nothing; a small change (the blinking cursor, one point) sends
// only the rectangles of cells that hold changed pixels; a large one sends
// the whole frame again.
//
// A sixel image is laid out in terminal cells of known pixel size: the
// screen is scaled by a whole factor when the terminal has room (else
// shrunk to fit), each displayed pixel shows the screen pixel under it, and
// the image is padded to whole cells, so a cell rectangle of the image can
// be encoded alone and drawn at its cell. Kitty images are sent at the
// screen's own size and scaled by the terminal; changes edit the image in
// place (a frame edit), in screen pixels.

#include <cstdint>
#include <string>
#include <vector>

// The displayed colours (0..15) of the graphics screen, row by row.
struct ShownFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const ShownFrame&) const = default;
};
// The graphics model as it is displayed now (index 0 as the background colour).
void CaptureShownFrame(ShownFrame& frame);

struct CellRect {
  int col = 0, row = 0, cols = 0, rows = 0;  // in grid cells
  bool operator==(const CellRect&) const = default;
};

// How screen pixels fall on a grid: source coordinate v shows in grid
// cells first[v]..last[v].
struct AxisMap {
  std::vector<int> first, last;
};

// The rectangles of grid cells (grid_cols x grid_rows) that hold a pixel
// changed between the two frames (of equal size): neighbouring changed
// cells are gathered into one rectangle. Empty when nothing changed.
std::vector<CellRect> ChangedRects(const ShownFrame& before, const ShownFrame& after,
                                   const AxisMap& xs, const AxisMap& ys, int grid_cols,
                                   int grid_rows);

// The layout of the screen as a sixel image in a terminal of term_cols x
// term_rows cells of cell_w x cell_h pixels. The image keeps off the last
// two rows: a sixel image is drawn in bands of six pixel rows, which may
// reach into the row below it, and the cursor then stands below that, so
// drawing never scrolls the terminal.
struct ImageLayout {
  int cell_w = 0, cell_h = 0;  // terminal cell, pixels
  int cols = 0, rows = 0;      // cells the image takes
  int shown_w = 0, shown_h = 0;  // the scaled screen, pixels (the rest is padding)
  int src_w = 0, src_h = 0;    // the screen, pixels
  AxisMap xs, ys;              // screen pixels -> image cells
  std::vector<int> src_x, src_y;  // image pixel -> screen pixel, -1 for padding
};
ImageLayout LayoutImage(int term_cols, int term_rows, int cell_w, int cell_h, int src_w, int src_h);

// The sixel encoder: libchafa with a fixed terminal description.
class SixelEncoder {
 public:
  SixelEncoder();
  ~SixelEncoder();
  SixelEncoder(const SixelEncoder&) = delete;
  SixelEncoder& operator=(const SixelEncoder&) = delete;
  // The sixel sequence of the image cells in rect, to be drawn with the
  // cursor at the rect's top left cell. background: the padding colour.
  std::string Encode(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect,
                     uint8_t background);

 private:
  struct Impl;
  Impl* impl_;
};

// The kitty protocol: the whole frame as image `id` placed over cols x rows
// cells at the cursor (the cursor stays), and an edit of the rectangle
// (in screen pixels) of that image.
std::string KittyImage(const ShownFrame& frame, uint32_t id, int cols, int rows);
std::string KittyEdit(const ShownFrame& frame, uint32_t id, const CellRect& pixels);
// Removes image `id` from the terminal.
std::string KittyDelete(uint32_t id);
// The grid of screen tiles in which kitty edits are gathered.
inline constexpr int kKittyTile = 8;
AxisMap TileAxis(int size, int tile);
