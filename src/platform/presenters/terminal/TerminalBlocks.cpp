#include "platform/presenters/terminal/TerminalBlocks.h"

#include <algorithm>
#include <array>

namespace {

// Quadrant symbols by lit quadrants: bit 0 upper left, 1 upper right,
// 2 lower left, 3 lower right.
constexpr char32_t kQuadrants[16] = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
    U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};
constexpr char32_t kAsciiQuadrants[16] = {
    U' ', U'\'', U'\'', U'"', U'.', U'|', U'/', U'P',
    U'.', U'\\', U'|', U'q', U'_', U'L', U'J', U'#',
};

// Cell i of n over size pixels covers [start(i), start(i + 1)), its second
// half begins at half(i). Needs n <= size, so every half covers a pixel
// when the cell has two or more.
int Start(int i, int n, int size) { return static_cast<int>(static_cast<long long>(i) * size / n); }
int Half(int i, int n, int size) {
  const int a = Start(i, n, size), b = Start(i + 1, n, size);
  return a + (b - a + 1) / 2;
}

using QuadCounts = std::array<std::array<uint32_t, 16>, 4>;  // [quadrant][colour]

BlockCell CellOf(const QuadCounts& counts, int background, const char32_t* symbols) {
  std::array<uint32_t, 16> total{};
  std::array<uint32_t, 4> pixels{};
  for (int q = 0; q < 4; ++q) {
    for (int k = 0; k < 16; ++k) {
      total[k] += counts[q][k];
      pixels[q] += counts[q][k];
    }
  }
  int bg = background;
  for (int k = 0; k < 16; ++k) {
    if (total[k] > total[bg]) bg = k;
  }
  int fg = -1;
  for (int k = 0; k < 16; ++k) {
    if (k != bg && total[k] > 0 && (fg < 0 || total[k] > total[fg])) fg = k;
  }
  if (fg < 0) return BlockCell{U' ', static_cast<uint8_t>(bg), static_cast<uint8_t>(bg)};
  int lit = 0;
  for (int q = 0; q < 4; ++q) {
    if (counts[q][bg] != pixels[q]) lit |= 1 << q;
  }
  return BlockCell{symbols[lit], static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
}

}  // namespace

void RenderBlocks(const uint8_t* shown, int width, int height, int cols, int rows,
                  uint8_t background, bool utf8, std::vector<BlockCell>& out) {
  const uint8_t bk = background & 15;
  out.assign(static_cast<size_t>(std::max(cols, 0)) * std::max(rows, 0), BlockCell{U' ', bk, bk});
  // A terminal of more cells than the screen has pixels uses one cell a pixel.
  const int used_cols = std::min(cols, width), used_rows = std::min(rows, height);
  if (used_cols <= 0 || used_rows <= 0) return;
  const char32_t* symbols = utf8 ? kQuadrants : kAsciiQuadrants;

  // Column -> quadrant column (cell * 2 + right half).
  std::vector<int> quad_of_x(width);
  for (int c = 0; c < used_cols; ++c) {
    const int half = Half(c, used_cols, width), end = Start(c + 1, used_cols, width);
    for (int x = Start(c, used_cols, width); x < end; ++x) quad_of_x[x] = c * 2 + (x >= half ? 1 : 0);
  }
  std::vector<QuadCounts> counts(used_cols);
  for (int r = 0; r < used_rows; ++r) {
    for (auto& cell : counts) {
      for (auto& q : cell) q.fill(0);
    }
    const int half = Half(r, used_rows, height), end = Start(r + 1, used_rows, height);
    for (int y = Start(r, used_rows, height); y < end; ++y) {
      const int lower = y >= half ? 2 : 0;
      const uint8_t* line = shown + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const int qx = quad_of_x[x];
        ++counts[qx >> 1][lower + (qx & 1)][line[x] & 15];
      }
    }
    for (int c = 0; c < used_cols; ++c) {
      out[static_cast<size_t>(r) * cols + c] = CellOf(counts[c], bk, symbols);
    }
  }
}
