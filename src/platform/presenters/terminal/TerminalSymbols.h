#pragma once
// The graphics screen as characters, for terminals without an image
// protocol, at the highest resolution the characters allow: braille (2 x 4
// dots a cell: 160 x 100 at 80 x 25), or sextants (2 x 3) or quadrants
// (2 x 2). The screen is spread over the whole terminal. Each cell takes
// two colours, the one most of its pixels show (the cell's background) and
// the most frequent other one, and lights every dot whose pixels hold
// another colour than the background: no line, tick, point, error bar or
// cursor of one pixel is lost.
//
// The screen's texts (labels, title, verdict, prompts) are found on it
// (TerminalGlyphs.h), taken out of the picture before the dots are drawn,
// and written as terminal text in the cells the picture leaves free: each
// text takes whole cells, in the row under it, and never stands over
// another (a blank between them); lines of text closer together than
// terminal rows take one row each in their order from top to bottom; a
// text that meets the picture moves to the nearest free cells on its row,
// at most half its width (or four cells) aside; where its row has none, to
// the nearest row that has, in that order; where no row has, it stands in
// its own row over the picture. Vertical text is written one
// letter a row, top to bottom, centred where it was; the blanks that space
// its letters are dropped and a wider gap between words leaves one row.

#include <cstdint>
#include <vector>

#include "platform/presenters/terminal/TerminalBlocks.h"
#include "platform/presenters/terminal/TerminalDetect.h"
#include "platform/presenters/terminal/TerminalImages.h"

// The picture and its texts in cols x rows cells (row by row); set is
// Braille, Sextants or Quadrants. Without UTF-8 the dots are the ASCII
// stand-ins of the quadrants. background: the colour that wins a tie for
// a cell's background.
void RenderSymbols(const ShownFrame& frame, int cols, int rows, SymbolSet set, bool utf8,
                   uint8_t background, std::vector<BlockCell>& out);

// The character of a cell of set whose dots are lit as in bits: bit
// (row * 2 + column) of the cell's sub-grid (2 x 4, 2 x 3 or 2 x 2).
char32_t SymbolOf(SymbolSet set, unsigned bits, bool utf8);
