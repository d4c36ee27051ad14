#include "platform/presenters/terminal/TerminalImages.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Graphics.h"

// Stores displayed colours instead of the screen's own indices, so a change of the colour mapping
// alone also shows up as a difference between two captured frames.
void CaptureShownFrame(ShownFrame& frame) {
  frame.width = kGfxWidth;
  frame.height = std::clamp(gGfx.height, 1, kGfxMaxHeight);
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  uint8_t shown[16];
  // The mapping is looked up once per colour, not once per pixel. The mask with 15 below keeps
  // each index inside this table.
  for (int k = 0; k < 16; ++k) shown[k] = GfxShownColor(static_cast<uint8_t>(k));
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) out[x] = shown[gGfx.pixels[y][x] & 15];
  }
}

namespace {

// One sixel character describes a column of six pixels, so sixel pictures are built in bands of
// this height.
constexpr int kSixelBand = 6;

// The ranges are half open: rectangles that only touch do not overlap. Columns 0-2 and 3-5 give 3
// < 3, which is false.
bool Overlap(const CellRect& a, const CellRect& b) {
  return a.col < b.col + b.cols && b.col < a.col + a.cols && a.row < b.row + b.rows &&
         b.row < a.row + a.rows;
}

CellRect Union(const CellRect& a, const CellRect& b) {
  const int c0 = std::min(a.col, b.col), r0 = std::min(a.row, b.row);
  const int c1 = std::max(a.col + a.cols, b.col + b.cols);
  const int r1 = std::max(a.row + a.rows, b.row + b.rows);
  return CellRect{c0, r0, c1 - c0, r1 - r0};
}

}  // namespace

// Marks each cell touched by a changed pixel, gathers nearby marked cells by flood fill into
// bounding boxes, then joins boxes that overlap. An empty result means no change, but also frames
// of different size or an empty grid, so a caller must tell these apart itself. The maps need an
// entry for each pixel column and row, and their cells must lie inside the grid, as they index it
// unchecked.
std::vector<CellRect> ChangedRects(const ShownFrame& before, const ShownFrame& after,
                                   const AxisMap& xs, const AxisMap& ys, int grid_cols,
                                   int grid_rows) {
  std::vector<CellRect> rects;
  if (before.width != after.width || before.height != after.height || grid_cols <= 0 ||
      grid_rows <= 0) {
    return rects;
  }
  const int w = after.width;
  // 0 is a clean cell, 1 a changed one, 2 a changed one already given to a rectangle.
  std::vector<uint8_t> dirty(static_cast<size_t>(grid_cols) * grid_rows, 0);
  bool any = false;
  for (int y = 0; y < after.height; ++y) {
    const uint8_t* a = &before.pixels[static_cast<size_t>(y) * w];
    const uint8_t* b = &after.pixels[static_cast<size_t>(y) * w];
    // Equal rows are skipped whole, which keeps the usual case of few changes cheap.
    if (std::memcmp(a, b, w) == 0) continue;
    for (int x = 0; x < w; ++x) {
      if (a[x] == b[x]) continue;
      any = true;
      // An enlarged screen pixel can reach over several cells, and all of them have to be redrawn.
      for (int r = ys.first[y]; r <= ys.last[y]; ++r) {
        for (int c = xs.first[x]; c <= xs.last[x]; ++c) dirty[static_cast<size_t>(r) * grid_cols + c] = 1;
      }
    }
  }
  if (!any) return rects;

  // Changed cells at most one clean cell apart go into one rectangle.
  std::vector<int> stack;
  for (int start = 0; start < grid_cols * grid_rows; ++start) {
    if (dirty[start] != 1) continue;
    CellRect box{start % grid_cols, start / grid_cols, 1, 1};
    // Marked when pushed, not when popped, so that no cell enters the stack twice.
    dirty[start] = 2;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int c = at % grid_cols, r = at / grid_cols;
      box = Union(box, CellRect{c, r, 1, 1});
      // A reach of two cells bridges one clean cell: changes in columns 3 and 5 join, those in
      // columns 3 and 6 do not, unless other cells link them.
      for (int dr = -2; dr <= 2; ++dr) {
        for (int dc = -2; dc <= 2; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if (nc < 0 || nr < 0 || nc >= grid_cols || nr >= grid_rows) continue;
          const int n = nr * grid_cols + nc;
          if (dirty[n] == 1) {
            dirty[n] = 2;
            stack.push_back(n);
          }
        }
      }
    }
    rects.push_back(box);
  }
  // Rectangles that overlap are drawn as one.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        if (Overlap(rects[i], rects[j])) {
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
  return rects;
}

namespace {

// Image pixel -> screen pixels for one axis, and screen pixel -> image
// cells. The scaled screen begins at image pixel pad and is shown wide.
void MapAxis(int src, int shown, int pad, int cells, int cell, std::vector<int>& src_of,
             std::vector<int>& src_end, AxisMap& map) {
  // Past the last cell: the rows a sixel band of six may add.
  const size_t n = static_cast<size_t>(cells) * cell + kSixelBand;
  src_of.assign(n, -1);
  src_end.assign(n, -1);
  for (int u = 0; u < shown; ++u) {
    const size_t v = static_cast<size_t>(pad + u);
    if (v >= n) break;
    const int a = std::min(src - 1, static_cast<int>(static_cast<long long>(u) * src / shown));
    const int b = static_cast<int>(static_cast<long long>(u + 1) * src / shown);
    src_of[v] = a;
    // Enlarging can make b equal to a; the lower bound a + 1 keeps at least one screen pixel in
    // the range.
    src_end[v] = std::clamp(b, a + 1, src);
  }
  map.first.assign(src, -1);
  map.last.assign(src, -1);
  // The extra sixel rows at the end of the arrays are left out here, as they belong to no cell of
  // the layout.
  for (int v = 0; v < cells * cell; ++v) {
    if (src_of[v] < 0) continue;
    const int c = v / cell;
    for (int s = src_of[v]; s < src_end[v]; ++s) {
      if (map.first[s] < 0) map.first[s] = c;
      map.last[s] = std::max(map.last[s], c);
    }
  }
  // A screen pixel that a shrunk image does not show still changes the
  // cell where it would fall.
  for (int s = 0; s < src; ++s) {
    if (map.first[s] < 0) {
      // Held to the last cell because ChangedRects uses the result as an index.
      const int c = std::min(cells - 1, (pad + static_cast<int>(static_cast<long long>(s) * shown / src)) / cell);
      map.first[s] = map.last[s] = c;
    }
  }
}

// Reads the shown size, padding and cell counts, so it has to run after these are set.
void MapAxes(ImageLayout& l) {
  MapAxis(l.src_w, l.shown_w, l.pad_x, l.cols, l.cell_w, l.src_x, l.src_x_end, l.xs);
  MapAxis(l.src_h, l.shown_h, l.pad_y, l.rows, l.cell_h, l.src_y, l.src_y_end, l.ys);
}

}  // namespace

ImageLayout LayoutImage(int term_cols, int term_rows, int cell_w, int cell_h, int src_w, int src_h) {
  ImageLayout l;
  l.cell_w = std::clamp(cell_w, 1, kMaxImagePx);
  l.cell_h = std::clamp(cell_h, 1, kMaxImagePx);
  // No image larger than kMaxImagePx each way: the cells beyond are not used.
  term_cols = std::min(term_cols, kMaxImagePx / l.cell_w);
  term_rows = std::min(term_rows, kMaxImagePx / l.cell_h);
  l.src_w = std::max(src_w, 1);
  l.src_h = std::max(src_h, 1);
  const long long room_w = static_cast<long long>(std::max(term_cols, 1)) * l.cell_w;
  const long long room_h = static_cast<long long>(std::max(term_rows - 2, 1)) * l.cell_h;
  if (room_w >= l.src_w && room_h >= l.src_h) {
    const long long scale = std::min(room_w / l.src_w, room_h / l.src_h);
    l.shown_w = static_cast<int>(l.src_w * scale);
    l.shown_h = static_cast<int>(l.src_h * scale);
  } else if (room_w * l.src_h <= room_h * l.src_w) {
    l.shown_w = static_cast<int>(room_w);
    l.shown_h = std::max(1, static_cast<int>(l.src_h * room_w / l.src_w));
  } else {
    l.shown_h = static_cast<int>(room_h);
    l.shown_w = std::max(1, static_cast<int>(l.src_w * room_h / l.src_h));
  }
  l.cols = (l.shown_w + l.cell_w - 1) / l.cell_w;
  l.rows = (l.shown_h + l.cell_h - 1) / l.cell_h;
  MapAxes(l);
  return l;
}

ImageLayout FitImage(int term_cols, int term_rows, int cell_w, int cell_h, int src_w, int src_h,
                     int keep_px) {
  ImageLayout l;
  l.cell_w = std::clamp(cell_w, 1, kMaxImagePx);
  l.cell_h = std::clamp(cell_h, 1, kMaxImagePx);
  // No image larger than kMaxImagePx each way: the cells beyond are not used.
  term_cols = std::min(term_cols, kMaxImagePx / l.cell_w);
  term_rows = std::min(term_rows, kMaxImagePx / l.cell_h);
  l.src_w = std::max(src_w, 1);
  l.src_h = std::max(src_h, 1);
  const long long win_w = static_cast<long long>(std::max(term_cols, 1)) * l.cell_w;
  const long long win_h = static_cast<long long>(std::max(term_rows, 1)) * l.cell_h;
  const long long room_w = win_w, room_h = std::max<long long>(win_h - std::max(keep_px, 0), 1);
  if (room_w * l.src_h <= room_h * l.src_w) {
    l.shown_w = static_cast<int>(room_w);
    l.shown_h = std::max(1, static_cast<int>(l.src_h * room_w / l.src_w));
  } else {
    l.shown_h = static_cast<int>(room_h);
    l.shown_w = std::max(1, static_cast<int>(l.src_w * room_h / l.src_h));
  }
  // Centred in the window, as far as the room at the bottom allows.
  const long long left = (win_w - l.shown_w) / 2;
  const long long top = std::min((win_h - l.shown_h) / 2, room_h - l.shown_h);
  l.col0 = static_cast<int>(left / l.cell_w);
  l.row0 = static_cast<int>(top / l.cell_h);
  l.pad_x = static_cast<int>(left - static_cast<long long>(l.col0) * l.cell_w);
  l.pad_y = static_cast<int>(top - static_cast<long long>(l.row0) * l.cell_h);
  l.cols = (l.pad_x + l.shown_w + l.cell_w - 1) / l.cell_w;
  l.rows = (l.pad_y + l.shown_h + l.cell_h - 1) / l.cell_h;
  l.exact_height = true;
  MapAxes(l);
  return l;
}

// Fills out with w x h colour indices for one rectangle of cells. The height is passed separately
// because a sixel picture may go a few rows beyond the rectangle. Margins keep the background, and
// so does the whole buffer when the frame does not have the layout's size; out is empty only when
// w or h is not positive.
void ScaleRect(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect, int h,
               uint8_t background, std::vector<uint8_t>& out, const std::vector<ScaledGlyph>* glyphs) {
  const int w = rect.cols * layout.cell_w;
  out.assign(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), background);
  if (w <= 0 || h <= 0 || frame.width != layout.src_w || frame.height != layout.src_h) return;
  const size_t y_first = static_cast<size_t>(rect.row) * layout.cell_h;
  const size_t x_first = static_cast<size_t>(rect.col) * layout.cell_w;
  const uint8_t* px = frame.pixels.data();
  for (int y = 0; y < h; ++y) {
    const size_t iy = y_first + y;
    if (iy >= layout.src_y.size() || layout.src_y[iy] < 0) continue;
    const int sy0 = layout.src_y[iy], sy1 = layout.src_y_end[iy];
    uint8_t* line = &out[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      const size_t ix = x_first + x;
      if (ix >= layout.src_x.size() || layout.src_x[ix] < 0) continue;
      const int sx0 = layout.src_x[ix], sx1 = layout.src_x_end[ix];
      if (sy1 - sy0 == 1 && sx1 - sx0 == 1) {
        line[x] = px[static_cast<size_t>(sy0) * frame.width + sx0];
        continue;
      }
      // Several screen pixels: the most frequent colour besides the background.
      uint8_t count[16] = {};
      for (int sy = sy0; sy < sy1; ++sy) {
        const uint8_t* row = px + static_cast<size_t>(sy) * frame.width;
        for (int sx = sx0; sx < sx1; ++sx) ++count[row[sx] & 15];
      }
      int best = background & 15;
      // Any other colour beats the background however rare it is, so thin lines survive shrinking:
      // three background pixels and one of colour 7 give 7. Among the others the highest count
      // wins, and on a tie the lower index.
      for (int k = 0; k < 16; ++k) {
        if (k != (background & 15) && count[k] > 0 && (best == (background & 15) || count[k] > count[best])) best = k;
      }
      line[x] = static_cast<uint8_t>(best);
    }
  }
  if (glyphs == nullptr) return;
  const int u0 = static_cast<int>(x_first), v0 = static_cast<int>(y_first);
  for (const ScaledGlyph& g : *glyphs) {
    // Glyph positions are pixels of the whole image, so each glyph is cut to this rectangle. One
    // that lies across its edge gets just the part inside.
    const int ya = std::max(g.v, v0), yb = std::min(g.v + g.h, v0 + h);
    const int xa = std::max(g.u, u0), xb = std::min(g.u + g.w, u0 + w);
    for (int y = ya; y < yb; ++y) {
      for (int x = xa; x < xb; ++x) {
        // The bits run row by row from the top left: in a glyph 6 wide, column 2 of row 1 is bit
        // 8. Unlit bits leave the picture below as it is.
        if ((g.bits >> ((y - g.v) * g.w + (x - g.u))) & 1) {
          out[static_cast<size_t>(y - v0) * w + (x - u0)] = g.color;
        }
      }
    }
  }
}

// Writes the header with the pixel size, the colours in use, then the bands. In each band every
// colour present is drawn as its own pass over the same six rows.
std::string SixelOfPixels(const uint8_t* pixels, int w, int h) {
  std::string out = "\033P0;1;0q\"1;1;";
  out += std::to_string(w);
  out += ';';
  out += std::to_string(h);
  if (w <= 0 || h <= 0) return out + "\033\\";
  bool used[16] = {};
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) used[pixels[i] & 15] = true;
  for (int k = 0; k < 16; ++k) {
    if (!used[k]) continue;
    const uint32_t rgb = kPaletteRgb[k];
    out += '#';
    out += std::to_string(k);
    out += ";2";
    for (int shift : {16, 8, 0}) {
      out += ';';
      // Sixel colours are percentages, rounded here to the nearest: 255 gives 100 and 170 gives
      // 67.
      out += std::to_string((((rgb >> shift) & 255) * 100 + 127) / 255);
    }
  }
  std::vector<uint8_t> bits(static_cast<size_t>(16) * w);
  auto run = [&](char ch, int n) {
    // From four equal characters on, the repeat form is shorter: "!4" and the character are three
    // bytes instead of four.
    if (n >= 4) {
      out += '!';
      out += std::to_string(n);
      out += ch;
    } else {
      out.append(static_cast<size_t>(n), ch);
    }
  };
  for (int band = 0; band * kSixelBand < h; ++band) {
    // One row of w column masks per colour, cleared for each band so that no pixels carry over
    // from the last one.
    std::fill(bits.begin(), bits.end(), 0);
    bool in_band[16] = {};
    const int y0 = band * kSixelBand, y1 = std::min(h, y0 + kSixelBand);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = pixels + static_cast<size_t>(y) * w;
      const auto bit = static_cast<uint8_t>(1 << (y - y0));
      for (int x = 0; x < w; ++x) {
        const int k = row[x] & 15;
        bits[static_cast<size_t>(k) * w + x] |= bit;
        in_band[k] = true;
      }
    }
    bool first = true;
    for (int k = 0; k < 16; ++k) {
      if (!in_band[k]) continue;
      // '$' goes back to the left edge of the same band, so the next colour is laid over the
      // previous ones.
      if (!first) out += '$';
      first = false;
      out += '#';
      out += std::to_string(k);
      const uint8_t* b = &bits[static_cast<size_t>(k) * w];
      // Empty columns at the right are dropped; the next '$' or '-' ends the pass anyway.
      int end = w;
      while (end > 0 && b[end - 1] == 0) --end;
      for (int x = 0; x < end;) {
        int n = 1;
        while (x + n < end && b[x + n] == b[x]) ++n;
        // Bit 0 is the top row and '?' stands for no pixel: rows 0 and 2 lit give the mask 5 and
        // the character 'D'.
        run(static_cast<char>('?' + b[x]), n);
        x += n;
      }
    }
    out += '-';
  }
  out += "\033\\";
  return out;
}

SixelEncoder::SixelEncoder() = default;
SixelEncoder::~SixelEncoder() = default;

// Scales into pixels_, which is reused from call to call, so one encoder must not be used by two
// threads at once.
std::string SixelEncoder::Encode(const ShownFrame& frame, const ImageLayout& layout,
                                 const CellRect& rect, uint8_t background,
                                 const std::vector<ScaledGlyph>* glyphs) {
  // Sixel images are drawn in bands of six pixel rows: unless the image
  // ends at its last row, the last band takes the image rows below the
  // rectangle, drawn as they are.
  const int w = rect.cols * layout.cell_w;
  // Two rows of 19 pixels are 38 and become 42. At most five rows are added, which the kSixelBand
  // spare entries made by MapAxis cover.
  const int h = layout.exact_height ? rect.rows * layout.cell_h
                                    : (rect.rows * layout.cell_h + kSixelBand - 1) / kSixelBand * kSixelBand;
  if (w <= 0 || h <= 0 || frame.width != layout.src_w || frame.height != layout.src_h) return {};
  ScaleRect(frame, layout, rect, h, background, pixels_, glyphs);
  return SixelOfPixels(pixels_.data(), w, h);
}

// Holds what outlasts a call: the terminal description, owned from constructor to destructor, and
// the pixel buffers.
struct ItermEncoder::Impl {
  ChafaTermInfo* term = nullptr;
  std::vector<uint8_t> pixels, rgba;
};

ItermEncoder::ItermEncoder() : impl_(new Impl) {
  // One thread: handing a frame to a pool costs more than it saves.
  chafa_set_n_threads(1);
  impl_->term = chafa_term_info_new();
  // The two arguments are the size in cells. The aspect ratio is not preserved, so the image fills
  // exactly the cells it was made for.
  chafa_term_info_set_seq(impl_->term, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE,
                          "\033]1337;File=inline=1;width=%1;height=%2;preserveAspectRatio=0:", nullptr);
  chafa_term_info_set_seq(impl_->term, CHAFA_TERM_SEQ_END_ITERM2_IMAGE, "\a", nullptr);
}

ItermEncoder::~ItermEncoder() {
  chafa_term_info_unref(impl_->term);
  delete impl_;
}

std::string ItermEncoder::Encode(const ShownFrame& frame, const ImageLayout& layout, const CellRect& rect,
                                 uint8_t background, const std::vector<ScaledGlyph>* glyphs) {
  const int w = rect.cols * layout.cell_w, h = rect.rows * layout.cell_h;
  if (w <= 0 || h <= 0 || frame.width != layout.src_w || frame.height != layout.src_h) return {};
  ScaleRect(frame, layout, rect, h, background, impl_->pixels, glyphs);
  auto& rgba = impl_->rgba;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < impl_->pixels.size(); ++i) {
    const uint32_t rgb = kPaletteRgb[impl_->pixels[i] & 15];
    rgba[4 * i] = static_cast<uint8_t>(rgb >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(rgb);
    rgba[4 * i + 3] = 255;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, rect.cols, rect.rows);
  chafa_canvas_config_set_cell_geometry(config, layout.cell_w, layout.cell_h);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_ITERM2);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), w, h, w * 4);
  GString* printed = chafa_canvas_print(canvas, impl_->term);
  std::string out(printed->str, printed->len);
  (g_string_free)(printed, TRUE);  // the function, never a newer glib's macro
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return out;
}

namespace {

// Three bytes become four digits, with '=' for bytes missing at the end: the single byte 0x4D
// gives "TQ==".
std::string Base64(const uint8_t* data, size_t n) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (i + 1 < n ? uint32_t{data[i + 1]} << 8 : 0) |
                       (i + 2 < n ? uint32_t{data[i + 2]} : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kDigits[v & 63] : '=';
  }
  return out;
}

// RGB pixels of displayed colours (a row of `stride`), compressed, in base64.
std::string RgbPayload(const uint8_t* px, int w, int h, size_t stride) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = px + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = kPaletteRgb[line[x] & 15];
      *out++ = static_cast<uint8_t>(c >> 16);
      *out++ = static_cast<uint8_t>(c >> 8);
      *out++ = static_cast<uint8_t>(c);
    }
  }
  uLongf packed_len = compressBound(rgb.size());
  std::vector<uint8_t> packed(packed_len);
  // packed_len goes in as the room available and comes back as the length used; only that much is
  // encoded.
  if (compress2(packed.data(), &packed_len, rgb.data(), rgb.size(), Z_BEST_SPEED) != Z_OK) return {};
  return Base64(packed.data(), packed_len);
}

// A kitty command with its payload in chunks of at most 4096 characters.
std::string KittyChunks(const std::string& control, const std::string& payload) {
  constexpr size_t kChunk = 4096;
  std::string out;
  size_t at = 0;
  do {
    const size_t n = std::min(kChunk, payload.size() - at);
    const bool more = at + n < payload.size();
    out += "\033_G";
    out += at == 0 ? control + "," : std::string("q=2,");
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, n);
    out += "\033\\";
    at += n;
  } while (at < payload.size());
  return out;
}

// The RGB pixels of a screen rectangle, compressed, in base64.
std::string KittyPayload(const ShownFrame& frame, const CellRect& px) {
  return RgbPayload(&frame.pixels[static_cast<size_t>(px.row) * frame.width + px.col], px.cols, px.rows,
                    static_cast<size_t>(frame.width));
}

}  // namespace

// Sends the frame unscaled and lets the terminal stretch it over cols x rows cells. C=1 leaves the
// cursor where it is, and q=2 suppresses replies that would otherwise arrive as input.
std::string KittyImage(const ShownFrame& frame, uint32_t id, int cols, int rows) {
  const std::string payload = KittyPayload(frame, CellRect{0, 0, frame.width, frame.height});
  if (payload.empty()) return {};
  const std::string control = "a=T,i=" + std::to_string(id) + ",f=24,o=z,s=" +
                              std::to_string(frame.width) + ",v=" + std::to_string(frame.height) +
                              ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",C=1,q=2";
  return KittyChunks(control, payload);
}

// Replaces a rectangle, given in screen pixels, in the image sent earlier under the same id. r=1
// addresses its first frame, and X=1 overwrites pixels instead of blending them.
std::string KittyEdit(const ShownFrame& frame, uint32_t id, const CellRect& px) {
  const std::string payload = KittyPayload(frame, px);
  if (payload.empty()) return {};
  const std::string control = "a=f,r=1,i=" + std::to_string(id) + ",x=" + std::to_string(px.col) +
                              ",y=" + std::to_string(px.row) + ",s=" + std::to_string(px.cols) +
                              ",v=" + std::to_string(px.rows) + ",f=24,o=z,X=1,q=2";
  return KittyChunks(control, payload);
}

// Sends the picture already scaled to the layout, margins included. No cell counts are given, so
// the terminal shows it at its own pixel size.
std::string KittyFittedImage(const ShownFrame& frame, const ImageLayout& layout, uint32_t id,
                             uint8_t background, const std::vector<ScaledGlyph>* glyphs) {
  std::vector<uint8_t> px;
  const CellRect all{0, 0, layout.cols, layout.rows};
  const int w = layout.cols * layout.cell_w, h = layout.rows * layout.cell_h;
  ScaleRect(frame, layout, all, h, background, px, glyphs);
  if (px.empty()) return {};
  const std::string payload = RgbPayload(px.data(), w, h, static_cast<size_t>(w));
  if (payload.empty()) return {};
  const std::string control = "a=T,i=" + std::to_string(id) + ",f=24,o=z,s=" + std::to_string(w) +
                              ",v=" + std::to_string(h) + ",C=1,q=2";
  return KittyChunks(control, payload);
}

// The counterpart of KittyFittedImage for one rectangle of cells. Its offsets count image pixels
// from the layout's first cell, so layout and id must be those the image was sent with.
std::string KittyFittedEdit(const ShownFrame& frame, const ImageLayout& layout, uint32_t id,
                            const CellRect& rect, uint8_t background, const std::vector<ScaledGlyph>* glyphs) {
  std::vector<uint8_t> px;
  const int w = rect.cols * layout.cell_w, h = rect.rows * layout.cell_h;
  ScaleRect(frame, layout, rect, h, background, px, glyphs);
  if (px.empty()) return {};
  const std::string payload = RgbPayload(px.data(), w, h, static_cast<size_t>(w));
  if (payload.empty()) return {};
  const std::string control = "a=f,r=1,i=" + std::to_string(id) + ",x=" + std::to_string(rect.col * layout.cell_w) +
                              ",y=" + std::to_string(rect.row * layout.cell_h) + ",s=" + std::to_string(w) +
                              ",v=" + std::to_string(h) + ",f=24,o=z,X=1,q=2";
  return KittyChunks(control, payload);
}

std::string KittyDelete(uint32_t id) {
  return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\";
}

// Gives ChangedRects a grid of tiles in place of terminal cells; each pixel belongs to exactly one
// tile, so first and last are equal. A size of 40 with tiles of 16 gives tiles 0 to 2, the last
// one partial, so the grid count must be rounded up. The tile size must not be zero.
AxisMap TileAxis(int size, int tile) {
  AxisMap map;
  map.first.resize(size);
  for (int v = 0; v < size; ++v) map.first[v] = v / tile;
  map.last = map.first;
  return map;
}
