#pragma once
// The graphics screen as colour block symbols, for terminals without an
// image protocol. Each terminal cell covers a rectangle of the screen and
// is split into four quadrants; it takes two colours, the one most of its
// pixels show (the cell's background) and the most frequent other one, and
// the quadrant symbol that lights every quadrant holding a pixel of another
// colour. So no line, point or cursor of one pixel is lost, whatever the
// terminal's size, and the colours stay the screen's own 16.

#include <cstdint>
#include <vector>

struct BlockCell {
  char32_t ch = U' ';  // a quadrant symbol, or a blank
  uint8_t fg = 0;      // PC colour of the lit quadrants
  uint8_t bg = 0;      // PC colour of the others
  bool operator==(const BlockCell&) const = default;
};

// shown: width x height displayed colours (0..15), row by row.
// background: the colour that wins a tie for the cell's background.
// Fills out with rows x cols cells, row by row. Without UTF-8 the symbols
// are ASCII stand-ins.
void RenderBlocks(const uint8_t* shown, int width, int height, int cols, int rows,
                  uint8_t background, bool utf8, std::vector<BlockCell>& out);
