#pragma once
// The graphics screen as terminal images: sixel, the kitty image protocol,
// or iTerm2 inline images (encoded by libchafa).
//
// The presenter keeps the frame it sent last (the displayed colour of each
// pixel) and, when the graphics model changes, compares: an unchanged frame
// sends nothing; a small change (the blinking cursor, one point) sends
// only the rectangles of cells that hold changed pixels; a large one sends
// the whole frame again.
//
// An image is laid out in terminal cells of known pixel size and padded to
// whole cells, so that a cell rectangle of it can be encoded alone and
// drawn at its cell. The fitted layout (the program's own) shows the
// screen as large as the window allows, aspect kept, centred; the layout
// by whole factors shows it at a whole multiple of its pixels (else
// shrunk) at the top left, and kitty images are then sent at the screen's
// own size and scaled by the terminal, edited in screen pixels.
//
// Scaling up, each displayed pixel shows the screen pixel under it.
// Scaling down, a displayed pixel covers a few screen pixels and shows the
// most frequent colour among them that is not the background, so no line
// or point is lost. The screen's texts are then taken out of the picture
// and each character is drawn by its own glyph, made smaller by dropping
// the rows and columns that repeat their neighbours (TerminalGlyphs.h): an
// 8 x 8 character shrunk as a picture runs together at 6 x 6 ('0' turns to
// '8'), a shrunk glyph stays legible.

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
// The largest image sent, in pixels each way (16384 x 16384): a terminal
// window of more pixels is used up to that.
inline constexpr int kMaxImagePx = 16384;

struct ImageLayout {
  int col0 = 0, row0 = 0;      // the terminal cell of the image's top left
  int pad_x = 0, pad_y = 0;    // where the scaled screen begins in the image, pixels
  int cell_w = 0, cell_h = 0;  // terminal cell, pixels
  int cols = 0, rows = 0;      // cells the image takes
  int shown_w = 0, shown_h = 0;  // the scaled screen, pixels (the rest is padding)
  int src_w = 0, src_h = 0;    // the screen, pixels
  AxisMap xs, ys;              // screen pixels -> image cells
  // A sixel image of cells ends at their last pixel row, its last band
  // cut short (the fitted layout): a terminal then never finds the image
  // reaching into the row below and scrolling.
  bool exact_height = false;
  // Image pixel -> the screen pixels [src_x, src_x_end) it covers; -1 for padding.
  std::vector<int> src_x, src_y, src_x_end, src_y_end;
};
ImageLayout LayoutImage(int term_cols, int term_rows, int cell_w, int cell_h, int src_w, int src_h);

// The fitted layout: the screen as large as term_cols x term_rows cells
// allow with keep_px pixel rows left free at the bottom, aspect kept,
// centred in the whole window.
ImageLayout FitImage(int term_cols, int term_rows, int cell_w, int cell_h, int src_w, int src_h,
                     int keep_px);

// A character of the screen's texts as the image shows it: w x h image
// pixels from (u, v), bit (y * w + x) lit in its colour.
struct ScaledGlyph {
  int u = 0, v = 0, w = 0, h = 0;
  uint8_t color = 0;
  uint64_t bits = 0;
};

// The displayed colours of the image pixels of the cell rectangle, h
// pixel rows of it (rows past the image show the screen rows below, or
// the background), row by row, into out; the glyphs drawn over them.
void ScaleRect(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect, int h,
               uint8_t background, std::vector<uint8_t>& out, const std::vector<ScaledGlyph>* glyphs = nullptr);

// A sixel image of w x h pixels of displayed colours, the sixteen colours
// as its palette; a last band of fewer than six rows sets only those.
std::string SixelOfPixels(const uint8_t* pixels, int w, int h);

// The sixel encoder of cell rectangles.
class SixelEncoder {
 public:
  SixelEncoder();
  ~SixelEncoder();
  SixelEncoder(const SixelEncoder&) = delete;
  SixelEncoder& operator=(const SixelEncoder&) = delete;
  // The sixel sequence of the image cells in rect, to be drawn with the
  // cursor at the rect's top left cell. background: the padding colour;
  // glyphs: characters drawn over the picture (ScaleRect).
  std::string Encode(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect,
                     uint8_t background, const std::vector<ScaledGlyph>* glyphs = nullptr);

 private:
  std::vector<uint8_t> pixels_;
};

// iTerm2 inline images of cell rectangles: libchafa with a fixed terminal
// description. The image fills its cells exactly.
class ItermEncoder {
 public:
  ItermEncoder();
  ~ItermEncoder();
  ItermEncoder(const ItermEncoder&) = delete;
  ItermEncoder& operator=(const ItermEncoder&) = delete;
  std::string Encode(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect,
                     uint8_t background, const std::vector<ScaledGlyph>* glyphs = nullptr);

 private:
  struct Impl;
  Impl* impl_;
};

// The kitty protocol for a fitted layout: the image as `id` at its own
// pixel size at the cursor (the cursor stays), and an edit of a cell
// rectangle of it.
std::string KittyFittedImage(const ShownFrame& frame, const ImageLayout& layout, uint32_t id,
                             uint8_t background, const std::vector<ScaledGlyph>* glyphs = nullptr);
std::string KittyFittedEdit(const ShownFrame& frame, const ImageLayout& layout, uint32_t id,
                            const CellRect& rect, uint8_t background,
                            const std::vector<ScaledGlyph>* glyphs = nullptr);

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
