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
  // The first two rows of every glyph in glyphs, a bit each: most boxes
  // are ruled out by those alone.
  std::vector<uint64_t> top_rows = std::vector<uint64_t>(65536 / 64, 0);
  bool MayStartWith(uint64_t rows01) const { return (top_rows[rows01 >> 6] >> (rows01 & 63)) & 1; }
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
    const uint64_t top = p & 0xFFFF;
    it->top_rows[top >> 6] |= uint64_t{1} << (top & 63);
  }
  return anchors;
}

const std::vector<Anchor>& Anchors(bool turned) {
  static const std::vector<Anchor> upright = BuildAnchors(false);
  static const std::vector<Anchor> quarter = BuildAnchors(true);
  return turned ? quarter : upright;
}

// Per colour, a bit per pixel: bit x % 64 of word x / 64 of the row, one
// spare word a row for reading past the edge.
struct ColourMasks {
  int w = 0, h = 0, words = 0;
  std::array<std::vector<uint64_t>, 16> masks;
  std::array<bool, 16> present{};
};

ColourMasks MasksOf(const ShownFrame& frame) {
  ColourMasks cm;
  cm.w = frame.width;
  cm.h = frame.height;
  cm.words = (cm.w + 63) / 64 + 1;
  for (int y = 0; y < cm.h; ++y) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(y) * cm.w];
    for (int x0 = 0; x0 < cm.w; x0 += 64) {
      std::array<uint64_t, 16> word{};
      const int n = std::min(64, cm.w - x0);
      for (int i = 0; i < n; ++i) word[line[x0 + i] & 15] |= uint64_t{1} << i;
      for (int c = 0; c < 16; ++c) {
        if (word[c] == 0) continue;
        if (!cm.present[c]) {
          cm.present[c] = true;
          cm.masks[c].assign(static_cast<size_t>(cm.words) * cm.h, 0);
        }
        cm.masks[c][static_cast<size_t>(y) * cm.words + x0 / 64] = word[c];
      }
    }
  }
  return cm;
}

void Find(const ColourMasks& cm, bool turned, std::vector<GlyphHit>& hits) {
  const int w = cm.w, h = cm.h, words = cm.words;
  const size_t first = hits.size();
  if (w < 8 || h < 8) return;
  auto row_bits = [&](const std::vector<uint64_t>& m, int x, int y) -> uint64_t {
    const uint64_t* row = &m[static_cast<size_t>(y) * words];
    const int word = x / 64, bit = x % 64;
    uint64_t v = row[word] >> bit;
    if (bit != 0) v |= row[word + 1] << (64 - bit);
    return v & 0xFF;
  };
  const std::vector<Anchor>& anchors = Anchors(turned);
  for (int c = 0; c < 16; ++c) {
    if (!cm.present[c]) continue;
    const std::vector<uint64_t>& m = cm.masks[c];
    for (int y = 0; y < h; ++y) {
      const uint64_t* row = &m[static_cast<size_t>(y) * words];
      const uint64_t* up = y > 0 ? row - words : nullptr;
      for (int k = 0; k + 1 < words; ++k) {
        // Pixels of the colour whose left neighbour (and the one above) has it too.
        const uint64_t left = row[k] & (row[k] << 1 | (k > 0 ? row[k - 1] >> 63 : 0));
        const uint64_t above = up ? row[k] & up[k] : 0;
        // Every upright glyph has a blank column at its left.
        uint64_t starts = turned ? row[k] & ~(left & above) : row[k] & ~left;
        if (!turned && k == 0) starts &= ~uint64_t{1};
        while (starts != 0) {
          const int bit = std::countr_zero(starts);
          starts &= starts - 1;
          const int x = 64 * k + bit;
          const bool is_left = (left >> bit) & 1, is_above = (above >> bit) & 1;
          for (const Anchor& a : anchors) {
            if (is_above && a.dy > 0) continue;
            if (is_left && a.dx > 0) continue;
            const int x0 = x - a.dx, y0 = y - a.dy;
            if (x0 < 0 || y0 < 0 || x0 + 8 > w || y0 + 8 > h) continue;
            Pattern p = row_bits(m, x0, y0) | row_bits(m, x0, y0 + 1) << 8;
            if (!a.MayStartWith(p)) continue;
            for (int r = 2; r < 8; ++r) p |= row_bits(m, x0, y0 + r) << (8 * r);
            const auto it = a.glyphs.find(p);
            if (it != a.glyphs.end()) hits.push_back(GlyphHit{x0, y0, it->second, static_cast<uint8_t>(c), turned});
          }
        }
      }
    }
  }
  std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), [](const GlyphHit& a, const GlyphHit& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
}

}  // namespace

std::vector<GlyphHit> FindGlyphs(const ShownFrame& frame) {
  std::vector<GlyphHit> hits;
  Find(MasksOf(frame), false, hits);
  return hits;
}
std::vector<GlyphHit> FindTurnedGlyphs(const ShownFrame& frame) {
  std::vector<GlyphHit> hits;
  Find(MasksOf(frame), true, hits);
  return hits;
}
std::vector<GlyphHit> FindAllGlyphs(const ShownFrame& frame) {
  const ColourMasks masks = MasksOf(frame);
  std::vector<GlyphHit> hits;
  Find(masks, false, hits);
  Find(masks, true, hits);
  return hits;
}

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
