/*
 * Turns the graphics screen, the text screen or a caller's RGB pixels into PNG bytes with libpng.
 * The two screens share one path: a row callback reads the global screen state and gives colour
 * indices, PalettePng encodes them in memory, and WritePalettePng hands the finished bytes to
 * WriteOutputFile. RGB pixels take a separate path that appends to the caller's string and writes
 * no file. Both encoders report a libpng error by returning false.
 */
#include "platform/ScreenPng.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/OutputFile.h"

namespace {

// A width x height picture in the 16 colours as PNG bytes; row(y, out)
// gives row y as colour indices. A scale above 1 makes each pixel a
// scale x scale block.
bool PalettePng(int width, int height, void (*row_of)(int y, png_byte* out), int scale, std::string& bytes) {
  constexpr int kMaxScale = 4;
  bytes.clear();
  // The width limit keeps both fixed row buffers below large enough: row holds kGfxWidth indices
  // and wide holds that many times kMaxScale.
  if (scale < 1 || scale > kMaxScale || width > kGfxWidth) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in any later call jumps back here with a nonzero value, so this one branch
  // frees everything for all of them. The null tests come first because setjmp needs a live png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, width * scale, height * scale, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPaletteRgb[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPaletteRgb[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPaletteRgb[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_byte row[kGfxWidth];
  png_byte wide[kGfxWidth * kMaxScale];
  for (int y = 0; y < height; ++y) {
    row_of(y, row);
    // With scale 2, wide[0] and wide[1] take row[0], wide[2] and wide[3] take row[1], and the
    // finished line is then written twice.
    for (int x = 0; x < width * scale; ++x) wide[x] = row[x / scale];
    for (int s = 0; s < scale; ++s) png_write_row(png, wide);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The picture written whole through a temporary file (OutputFile.h).
bool WritePalettePng(const std::string& path, int width, int height, void (*row_of)(int y, png_byte* out),
                     int scale = 1) {
  std::string bytes, why;
  // The file is touched only after the whole picture has been encoded; the reason for a failed
  // write is dropped.
  return PalettePng(width, height, row_of, scale, bytes) && WriteOutputFile(path, bytes, why);
}

void GraphicsRow(int y, png_byte* out) {
  for (int x = 0; x < kGfxWidth; ++x) out[x] = GfxShownColor(gGfx.pixels[y][x]);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

}  // namespace

bool EncodeRgbPng(const uint32_t* pixels, int width, int height, int stride, double dpi, std::string& out) {
  if (width < 1 || height < 1 || stride < width) return false;
  // Built before setjmp, so that the error return still destroys it normally.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Bytes are added after whatever out already holds, and a failure midway can leave part of a
  // picture there.
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // An inch is 0.0254 m and PNG stores whole pixels per metre: 300 dpi gives 11811.02, rounded to
  // 11811.
  const auto per_metre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  // The Up filter and a light compression: a figure is mostly flat colour.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<png_byte>(p[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(p[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteGraphicsPng(const std::string& path, int scale) {
  return WritePalettePng(path, kGfxWidth, gGfx.height, GraphicsRow, scale);
}

bool GraphicsPng(int scale, std::string& bytes) { return PalettePng(kGfxWidth, gGfx.height, GraphicsRow, scale, bytes); }

// The cells are 8 x 16 pixels: each row of a glyph of our 8 x 8 font is
// drawn twice, in the cell's foreground on its background, as the window
// shows the text screen (without the cursor).
bool WriteTextPng(const std::string& path) {
  static_assert(kTextCols * 8 <= kGfxWidth);
  return WritePalettePng(path, kTextCols * 8, kTextRows * 16, [](int y, png_byte* out) {
    for (int col = 0; col < kTextCols; ++col) {
      const TextCell& cell = gTextScreen.cells[y / 16][col];
      const uint8_t bits = Font8x8Glyph(cell.ch)[(y % 16) / 2];
      // The highest bit is the leftmost pixel. Attribute 0x1e draws set bits in colour 14 and
      // clear bits in colour 1; the attribute's top bit is ignored.
      for (int gx = 0; gx < 8; ++gx)
        out[col * 8 + gx] = static_cast<png_byte>((bits & (0x80 >> gx)) ? cell.attr & 0x0f : (cell.attr >> 4) & 0x07);
    }
  });
}
