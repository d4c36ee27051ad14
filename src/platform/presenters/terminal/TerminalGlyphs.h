#pragma once
// Text on the graphics screen, legible in block symbols.
//
// A terminal cell of block symbols covers about 8 x 19 screen pixels, so
// the 8 x 8 characters of the graphics screen (the verdict line, the
// catalog's names, the numbers typed into a graphic field) would turn to
// blots. The presenter therefore looks for them in the displayed frame:
// wherever the pixels of one colour inside an 8 x 8 box are exactly a
// printable glyph of our font, a character of that colour stands there.
// Such characters in a row form a run (one blank between words allowed),
// and each run is written as terminal text over the block symbols, in the
// cell row under it; where lines of text lie closer together than terminal
// rows, runs that share columns take one row each in their order from top
// to bottom, as near their own rows as the screen allows. A lone glyph that is no letter or
// digit is left to the blocks: short strokes of the plot can look like
// '|' or '-'. Upright text only; text turned a quarter is left to the blocks.

#include <cstdint>
#include <vector>

#include "platform/presenters/terminal/TerminalBlocks.h"
#include "platform/presenters/terminal/TerminalImages.h"

struct GlyphHit {
  int x = 0, y = 0;     // top left of the 8 x 8 box, screen pixels
  uint8_t ch = 0;       // the character
  uint8_t color = 0;    // its displayed colour
  bool operator==(const GlyphHit&) const = default;
};

// Every printable character of our font found on the frame, top to bottom,
// left to right.
std::vector<GlyphHit> FindGlyphs(const ShownFrame& frame);

// Writes the runs of characters over the block cells (cols x rows over the
// frame); background: the frame's background colour.
void OverlayText(const std::vector<GlyphHit>& hits, int frame_w, int frame_h, int cols, int rows,
                 uint8_t background, std::vector<BlockCell>& cells);
