#pragma once
// Text on the graphics screen, found so that it can be written as
// terminal text.
//
// A terminal cell of symbols covers about 8 x 19 screen pixels, so the 8 x 8
// characters of the graphics screen (the verdict line, the catalog's names,
// the numbers typed into a graphic field) would turn to blots. The
// presenter therefore looks for them in the displayed frame: wherever the
// pixels of one colour inside an 8 x 8 box are exactly a printable glyph of
// our font, a character of that colour stands there, upright or turned a
// quarter left (vertical text). Such characters in a row (or a column) form
// a run, one blank between words allowed; TerminalSymbols.h places the runs
// on the terminal. A lone glyph that is no letter or digit is left to the
// picture: short strokes of the plot can look like '|' or '-'. Beside a
// character found, a character that a stroke of another colour crosses (an
// error bar through a label) is still read when what is left of it fits one
// glyph alone, so that the text stays whole.

#include <cstdint>
#include <vector>

#include "platform/presenters/terminal/TerminalImages.h"

struct GlyphHit {
  int x = 0, y = 0;     // top left of the 8 x 8 box, screen pixels
  uint8_t ch = 0;       // the character
  uint8_t color = 0;    // its displayed colour
  bool turned = false;  // turned a quarter left (vertical text, read bottom to top)
  bool operator==(const GlyphHit&) const = default;
};

// Every printable character of our font found on the frame, top to bottom,
// left to right.
std::vector<GlyphHit> FindGlyphs(const ShownFrame& frame);
// Every character of vertical text (turned a quarter left) on the frame.
std::vector<GlyphHit> FindTurnedGlyphs(const ShownFrame& frame);
// Both: the upright ones, then the turned ones.
std::vector<GlyphHit> FindAllGlyphs(const ShownFrame& frame);

// Characters in a row (upright) or a column (turned, read bottom to top),
// one blank between words allowed; runs that are parts of larger ones and
// lone stroke-like characters left out.
struct TextRun {
  int x = 0, y = 0;   // the first character's box
  uint8_t color = 0;
  bool turned = false;  // each next character 8 pixels higher
  std::vector<uint8_t> text;  // 0 for a blank between words
};
std::vector<TextRun> TextRuns(const std::vector<GlyphHit>& hits);

// The 8 x 8 box of character i of a run, and whether its pixel (dx, dy) of
// the box is lit by the character.
void RunBox(const TextRun& run, size_t i, int& x, int& y);
bool RunPixelLit(const TextRun& run, size_t i, int dx, int dy);

// The picture without its texts: the lit pixels of every character take
// the colour most of the rest of its box shows.
void EraseTexts(const std::vector<TextRun>& runs, ShownFrame& frame);

// The characters of the runs as an image smaller than the screen shows
// them (TerminalImages.h): each in the image pixels its box falls on, at
// least 6 x 6 (a run that small is spread from its centre), its glyph made
// that small by dropping the rows and columns that repeat their
// neighbours, and the blank that parts it from the next character kept.
// Empty where the image is not smaller.
std::vector<ScaledGlyph> ShrinkTexts(const std::vector<TextRun>& runs, const ImageLayout& layout);
