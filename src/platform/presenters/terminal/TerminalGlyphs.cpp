#include "platform/presenters/terminal/TerminalGlyphs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <unordered_map>

#include "platform/Graphics.h"

namespace {

// A glyph as 8 row bytes in one word, row 0 in the low byte, bit 0 of a
// row byte the leftmost pixel.
using Pattern = uint64_t;

// The font's printable glyphs, grouped by the place of their first lit
// pixel (top row first, then left to right): a glyph can only start at a
// pixel of its colour whose box holds nothing of that colour before it.
struct Anchor {
  int dx = 0, dy = 0;
  std::unordered_map<Pattern, uint8_t> glyphs;
};

// Whether pixel (x, y) of a character's box is lit, upright or turned a
// quarter left (the glyph's top facing left, read bottom to top).
bool GlyphLit(uint8_t ch, int x, int y, bool turned) {
  const uint8_t* rows = Font8x8Glyph(ch);
  if (turned) return (rows[x] & (0x80 >> (7 - y))) != 0;
  return (rows[y] & (0x80 >> x)) != 0;
}

std::vector<Anchor> BuildAnchors(bool turned) {
  std::vector<Anchor> anchors;
  for (int ch = 33; ch <= 126; ++ch) {
    Pattern p = 0;
    int dx = -1, dy = -1;
    for (int r = 0; r < 8; ++r) {
      uint8_t flipped = 0;
      for (int c = 0; c < 8; ++c) {
        if (GlyphLit(static_cast<uint8_t>(ch), c, r, turned)) {
          flipped |= static_cast<uint8_t>(1 << c);
          if (dy < 0) {
            dx = c;
            dy = r;
          }
        }
      }
      p |= static_cast<Pattern>(flipped) << (8 * r);
    }
    // Empty, or (upright) no blank column at its left.
    if (dy < 0 || (dx == 0 && !turned)) continue;
    auto it = std::find_if(anchors.begin(), anchors.end(),
                           [&](const Anchor& a) { return a.dx == dx && a.dy == dy; });
    if (it == anchors.end()) {
      anchors.push_back(Anchor{dx, dy, {}});
      it = anchors.end() - 1;
    }
    it->glyphs.emplace(p, static_cast<uint8_t>(ch));
  }
  return anchors;
}

const std::vector<Anchor>& Anchors(bool turned) {
  static const std::vector<Anchor> upright = BuildAnchors(false);
  static const std::vector<Anchor> quarter = BuildAnchors(true);
  return turned ? quarter : upright;
}

std::vector<GlyphHit> Find(const ShownFrame& frame, bool turned) {
  std::vector<GlyphHit> hits;
  const int w = frame.width, h = frame.height;
  if (w < 8 || h < 8) return hits;
  const int words = (w + 63) / 64 + 1;  // one spare word for reading past the edge
  // Per colour, a bit per pixel: bit x % 64 of word x / 64 of the row.
  std::array<std::vector<uint64_t>, 16> masks;
  std::array<bool, 16> present{};
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      const int c = line[x] & 15;
      if (!present[c]) {
        present[c] = true;
        masks[c].assign(static_cast<size_t>(words) * h, 0);
      }
      masks[c][static_cast<size_t>(y) * words + x / 64] |= uint64_t{1} << (x % 64);
    }
  }
  auto row_bits = [&](const std::vector<uint64_t>& m, int x, int y) -> uint64_t {
    const uint64_t* row = &m[static_cast<size_t>(y) * words];
    const int word = x / 64, bit = x % 64;
    uint64_t v = row[word] >> bit;
    if (bit != 0) v |= row[word + 1] << (64 - bit);
    return v & 0xFF;
  };
  const std::vector<Anchor>& anchors = Anchors(turned);
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(y) * w];
    for (int x = turned ? 0 : 1; x < w; ++x) {
      const uint8_t c = line[x] & 15;
      // Every upright glyph has a blank column at its left.
      const bool left = x > 0 && (line[x - 1] & 15) == c;
      if (left && !turned) continue;
      const std::vector<uint64_t>& m = masks[c];
      const bool above = y > 0 && (frame.pixels[static_cast<size_t>(y - 1) * w + x] & 15) == c;
      if (turned && left && above) continue;
      for (const Anchor& a : anchors) {
        if (above && a.dy > 0) continue;
        if (left && a.dx > 0) continue;
        const int x0 = x - a.dx, y0 = y - a.dy;
        if (x0 < 0 || y0 < 0 || x0 + 8 > w || y0 + 8 > h) continue;
        Pattern p = 0;
        for (int r = 0; r < 8; ++r) p |= row_bits(m, x0, y0 + r) << (8 * r);
        const auto it = a.glyphs.find(p);
        if (it != a.glyphs.end()) hits.push_back(GlyphHit{x0, y0, it->second, c, turned});
      }
    }
  }
  std::sort(hits.begin(), hits.end(), [](const GlyphHit& a, const GlyphHit& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return hits;
}

}  // namespace

std::vector<GlyphHit> FindGlyphs(const ShownFrame& frame) { return Find(frame, false); }
std::vector<GlyphHit> FindTurnedGlyphs(const ShownFrame& frame) { return Find(frame, true); }

void RunBox(const TextRun& run, size_t i, int& x, int& y) {
  x = run.turned ? run.x : run.x + 8 * static_cast<int>(i);
  y = run.turned ? run.y - 8 * static_cast<int>(i) : run.y;
}

bool RunPixelLit(const TextRun& run, size_t i, int dx, int dy) {
  return run.text[i] != 0 && GlyphLit(run.text[i], dx, dy, run.turned);
}

namespace {

using Run = TextRun;

// Turned runs: hits of one column and colour, read bottom to top.
std::vector<Run> TurnedRuns(const std::vector<GlyphHit>& hits) {
  std::vector<GlyphHit> sorted = hits;
  std::sort(sorted.begin(), sorted.end(), [](const GlyphHit& a, const GlyphHit& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.color != b.color) return a.color < b.color;
    return a.y > b.y;
  });
  std::vector<Run> runs;
  for (const GlyphHit& g : sorted) {
    Run* last = runs.empty() ? nullptr : &runs.back();
    const int next_y = last ? last->y - 8 * static_cast<int>(last->text.size()) : 0;
    if (last && last->x == g.x && last->color == g.color && g.y <= next_y && g.y >= next_y - 8 * 3 &&
        (next_y - g.y) % 8 == 0) {
      for (int gap = (next_y - g.y) / 8; gap > 0; --gap) last->text.push_back(0);
      last->text.push_back(g.ch);
    } else {
      runs.push_back(Run{g.x, g.y, g.color, true, {g.ch}});
    }
  }
  std::vector<Run> kept;
  // A lone turned character is no text.
  for (const Run& r : runs) {
    if (r.text.size() > 1) kept.push_back(r);
  }
  return kept;
}

std::vector<Run> Runs(const std::vector<GlyphHit>& hits) {
  // Hits of one row and colour, by x; a run goes on while the next
  // character follows at 8 pixels, or at 16 with a blank between.
  std::vector<GlyphHit> sorted = hits;
  std::sort(sorted.begin(), sorted.end(), [](const GlyphHit& a, const GlyphHit& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.color != b.color) return a.color < b.color;
    return a.x < b.x;
  });
  std::vector<Run> runs;
  for (const GlyphHit& g : sorted) {
    Run* last = runs.empty() ? nullptr : &runs.back();
    const int next_x = last ? last->x + 8 * static_cast<int>(last->text.size()) : 0;
    if (last && last->y == g.y && last->color == g.color && (g.x == next_x || g.x == next_x + 8)) {
      if (g.x != next_x) last->text.push_back(0);
      last->text.push_back(g.ch);
    } else {
      runs.push_back(Run{g.x, g.y, g.color, false, {g.ch}});
    }
  }
  // Parts of a character can look like another one ('p' in the top of a
  // 'P', '_' in the foot of a 'w'): of runs whose boxes overlap in one
  // colour, the one that covers more lit pixels stands.
  auto ink = [](const Run& r) {
    int n = 0;
    for (uint8_t ch : r.text) {
      const uint8_t* rows = Font8x8Glyph(ch);
      for (int i = 0; ch != 0 && i < 8; ++i) n += std::popcount(rows[i]);
    }
    return n;
  };
  std::stable_sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return ink(a) > ink(b); });
  std::vector<Run> kept;
  for (const Run& r : runs) {
    const int r_end = r.x + 8 * static_cast<int>(r.text.size());
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Run& k) {
      const int k_end = k.x + 8 * static_cast<int>(k.text.size());
      return k.color == r.color && r.x < k_end && k.x < r_end && r.y < k.y + 8 && k.y < r.y + 8;
    });
    // A lone stroke-like character is no text.
    const bool stroke = r.text.size() == 1 && !std::isalnum(r.text[0]);
    if (!overlaps && !stroke) kept.push_back(r);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return kept;
}

}  // namespace

std::vector<TextRun> TextRuns(const std::vector<GlyphHit>& hits) {
  std::vector<GlyphHit> upright, turned;
  for (const GlyphHit& h : hits) (h.turned ? turned : upright).push_back(h);
  std::vector<TextRun> runs = Runs(upright);
  // A character that reads the same turned ('o', 'x') is upright text.
  std::vector<GlyphHit> only_turned;
  for (const GlyphHit& t : turned) {
    const bool upright_too = std::any_of(upright.begin(), upright.end(), [&](const GlyphHit& u) {
      return u.x == t.x && u.y == t.y && u.color == t.color;
    });
    if (!upright_too) only_turned.push_back(t);
  }
  for (TextRun& r : TurnedRuns(only_turned)) runs.push_back(std::move(r));
  return runs;
}

void OverlayText(const std::vector<GlyphHit>& hits, int frame_w, int frame_h, int cols, int rows,
                 uint8_t background, std::vector<BlockCell>& cells) {
  if (cols <= 0 || rows <= 0 || frame_w <= 0 || frame_h <= 0) return;
  struct Placed {
    Run run;
    int col = 0, text_end = 0, end = 0;  // cells of the text, and of its pixels
    int want = 0, row = 0;               // the row under it, the row it gets
  };
  std::vector<Placed> placed;
  for (const Run& run : Runs(hits)) {
    Placed p{run};
    const int len = static_cast<int>(run.text.size());
    // The cell under the middle of the first character's ink.
    p.col = static_cast<int>((2LL * run.x + 7) * cols / (2LL * frame_w));
    p.want = static_cast<int>((2LL * run.y + 7) * rows / (2LL * frame_h));
    p.text_end = std::min(cols, p.col + len);
    // A terminal of more than 80 columns has more cells under the pixels
    // than the text needs.
    const int ink_end = run.x + 8 * len - 3;  // the last character's last column of ink
    p.end = std::max(p.text_end, std::min(cols, static_cast<int>(1LL * ink_end * cols / frame_w) + 1));
    placed.push_back(p);
  }
  // Runs side by side in columns keep their order from top to bottom, one
  // row each: first each goes below those above it, then up again from the
  // bottom where that ran past the last row.
  auto side_by_side = [](const Placed& a, const Placed& b) { return a.col < b.text_end && b.col < a.text_end; };
  for (size_t i = 0; i < placed.size(); ++i) {
    placed[i].row = placed[i].want;
    for (size_t j = 0; j < i; ++j) {
      if (side_by_side(placed[i], placed[j])) placed[i].row = std::max(placed[i].row, placed[j].row + 1);
    }
  }
  for (size_t i = placed.size(); i-- > 0;) {
    placed[i].row = std::min(placed[i].row, rows - 1);
    for (size_t k = i + 1; k < placed.size(); ++k) {
      if (side_by_side(placed[i], placed[k])) placed[i].row = std::min(placed[i].row, placed[k].row - 1);
    }
  }
  // The blocks under the characters' pixels are blanked, at the text's own
  // row too when it had to move, and then the texts are written.
  for (const Placed& p : placed) {
    for (int r : {p.want, p.row}) {
      if (r < 0 || r >= rows) continue;
      for (int c = p.col; c < p.end; ++c) {
        BlockCell& cell = cells[static_cast<size_t>(r) * cols + c];
        cell = BlockCell{U' ', cell.bg, cell.bg};
      }
    }
  }
  for (const Placed& p : placed) {
    if (p.row < 0) continue;  // no room above the runs below it
    for (int c = p.col; c < p.text_end; ++c) {
      BlockCell& cell = cells[static_cast<size_t>(p.row) * cols + c];
      // The text stands on what the cell mostly shows (a bar, the plot's
      // background), unless that is the text's own colour.
      const uint8_t bg = cell.bg != p.run.color ? cell.bg : background;
      const uint8_t ch = p.run.text[static_cast<size_t>(c - p.col)];
      cell = BlockCell{ch ? static_cast<char32_t>(ch) : U' ', p.run.color, bg};
    }
  }
}
