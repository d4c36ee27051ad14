#include "platform/presenters/terminal/TerminalGlyphs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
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

// The 8 x 8 pixels of colour c at (x0, y0), as a Pattern.
Pattern BoxOf(const ColourMasks& cm, int c, int x0, int y0) {
  if (!cm.present[c]) return 0;
  const std::vector<uint64_t>& m = cm.masks[c];
  Pattern p = 0;
  for (int r = 0; r < 8; ++r) {
    const uint64_t* row = &m[static_cast<size_t>(y0 + r) * cm.words];
    const int word = x0 / 64, bit = x0 % 64;
    uint64_t v = row[word] >> bit;
    if (bit != 0) v |= row[word + 1] << (64 - bit);
    p |= (v & 0xFF) << (8 * r);
  }
  return p;
}

// A character of a text that a stroke of another colour crosses (an error
// bar through a label) is no exact glyph any more. Next to a character
// found, a box whose pixels of that colour are part of one glyph alone
// (at least half of it), the rest of the glyph's pixels all of a third
// colour (neither the text's nor what the box mostly shows), is that
// character: the label stays whole.
void RecoverCovered(const ColourMasks& cm, size_t first, std::vector<GlyphHit>& hits) {
  static const std::vector<std::pair<Pattern, uint8_t>> font = [] {
    std::vector<std::pair<Pattern, uint8_t>> f;
    for (int ch = 33; ch <= 126; ++ch) {
      Pattern p = 0;
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
          if (GlyphLit(static_cast<uint8_t>(ch), c, r, false)) p |= Pattern{1} << (8 * r + c);
        }
      }
      if (p != 0) f.emplace_back(p, static_cast<uint8_t>(ch));
    }
    return f;
  }();
  auto taken = [&](int x, int y, uint8_t color) {
    return std::any_of(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), [&](const GlyphHit& h) {
      return !h.turned && h.y == y && h.color == color && h.x > x - 8 && h.x < x + 8;
    });
  };
  for (size_t i = first; i < hits.size(); ++i) {
    const GlyphHit g = hits[i];
    for (const int x0 : {g.x - 8, g.x + 8}) {
      const int y0 = g.y;
      if (x0 < 0 || x0 + 8 > cm.w || taken(x0, y0, g.color)) continue;
      const Pattern mine = BoxOf(cm, g.color, x0, y0);
      if (mine == 0) continue;
      int most = -1, most_n = -1;
      std::array<Pattern, 16> box{};
      for (int c = 0; c < 16; ++c) {
        box[c] = BoxOf(cm, c, x0, y0);
        const int n = std::popcount(box[c]);
        if (c != g.color && n > most_n) {
          most = c;
          most_n = n;
        }
      }
      Pattern others = 0;
      for (int c = 0; c < 16; ++c) {
        if (c != g.color && c != most) others |= box[c];
      }
      int best = -1, best_missing = 65, ties = 0;
      for (size_t k = 0; k < font.size(); ++k) {
        const Pattern p = font[k].first;
        if ((mine & ~p) != 0 || 2 * std::popcount(mine) < std::popcount(p)) continue;
        const Pattern missing = p & ~mine;
        if (missing == 0 || (missing & ~others) != 0) continue;
        const int n = std::popcount(missing);
        if (n < best_missing) {
          best = static_cast<int>(k);
          best_missing = n;
          ties = 0;
        } else if (n == best_missing) {
          ++ties;
        }
      }
      if (best >= 0 && ties == 0) hits.push_back(GlyphHit{x0, y0, font[static_cast<size_t>(best)].second, g.color, false});
    }
  }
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
  if (!turned) RecoverCovered(cm, first, hits);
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

// The picture without its texts: the lit pixels of every character take
// the colour most of the rest of its box shows.
void EraseTexts(const std::vector<TextRun>& runs, ShownFrame& frame) {
  for (const TextRun& run : runs) {
    for (size_t i = 0; i < run.text.size(); ++i) {
      if (run.text[i] == 0) continue;
      int bx = 0, by = 0;
      RunBox(run, i, bx, by);
      std::array<int, 16> count{};
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          const int x = bx + dx, y = by + dy;
          if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || RunPixelLit(run, i, dx, dy)) continue;
          ++count[frame.pixels[static_cast<size_t>(y) * frame.width + x] & 15];
        }
      }
      const auto under = static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          const int x = bx + dx, y = by + dy;
          if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || !RunPixelLit(run, i, dx, dy)) continue;
          uint8_t& px = frame.pixels[static_cast<size_t>(y) * frame.width + x];
          if ((px & 15) == run.color) px = under;
        }
      }
    }
  }
}

namespace {

// The 8 x 8 lit pixels of a character made w x h by dropping whole rows
// and columns, each time the one that differs least from a neighbour (a
// repeated row, one column of a stroke two wide); first one of two blanks
// side by side. Across the reading direction a blank edge goes first;
// along it the blank that parts one character from the next stays while
// the other edge is not blank too.
uint64_t CarveGlyph(const bool lit[8][8], int w, int h, bool upright) {
  std::vector<int> cols = {0, 1, 2, 3, 4, 5, 6, 7}, rows = cols;
  auto line = [&](bool column, int k) {
    unsigned bits = 0;
    const std::vector<int>& other = column ? rows : cols;
    for (size_t j = 0; j < other.size(); ++j) {
      if (column ? lit[other[j]][k] : lit[k][other[j]]) bits |= 1u << j;
    }
    return bits;
  };
  auto carve = [&](bool column, int target) {
    std::vector<int>& keep = column ? cols : rows;
    const bool along = column == upright;  // the reading direction
    while (static_cast<int>(keep.size()) > target) {
      size_t best = 0;
      int best_cost = 1 << 30;
      const size_t n = keep.size();
      for (size_t i = 0; i < n; ++i) {
        const unsigned here = line(column, keep[i]);
        int cost = 1 << 20;
        if (i > 0) cost = std::min(cost, std::popcount(here ^ line(column, keep[i - 1])));
        if (i + 1 < n) cost = std::min(cost, std::popcount(here ^ line(column, keep[i + 1])));
        const bool edge = i == 0 || i + 1 == n;
        if (here == 0 && cost == 0) {
          cost = -1;  // one of two blanks side by side
        } else if (edge && here == 0) {
          const unsigned opposite = line(column, keep[i == 0 ? n - 1 : 0]);
          cost = !along || opposite == 0 ? -1 : 1 << 10;
        }
        if (cost < best_cost) {
          best_cost = cost;
          best = i;
        }
      }
      keep.erase(keep.begin() + static_cast<std::ptrdiff_t>(best));
    }
  };
  carve(true, w);
  carve(false, h);
  uint64_t bits = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (lit[rows[static_cast<size_t>(y)]][cols[static_cast<size_t>(x)]]) bits |= uint64_t{1} << (y * w + x);
    }
  }
  return bits;
}

// The image pixels [first, end) that show the screen pixels [a, b) of an
// axis (src_of: image pixel -> its first screen pixel, -1 for padding).
void ImageSpan(const std::vector<int>& src_of, int a, int b, int& first, int& end) {
  first = end = -1;
  for (size_t u = 0; u < src_of.size(); ++u) {
    if (src_of[u] < 0) continue;
    if (first < 0 && src_of[u] >= a) first = static_cast<int>(u);
    if (src_of[u] >= b) {
      end = static_cast<int>(u);
      return;
    }
    end = static_cast<int>(u) + 1;
  }
}

}  // namespace

std::vector<ScaledGlyph> ShrinkTexts(const std::vector<TextRun>& runs, const ImageLayout& layout) {
  // Smaller than 6 x 6 a glyph of 5 x 7 strokes no longer reads: the
  // characters of a run then stand 6 pixels apart, centred where the run
  // was, a little wider than its place.
  constexpr int kLeast = 6;
  std::vector<ScaledGlyph> glyphs;
  if (layout.shown_w >= layout.src_w && layout.shown_h >= layout.src_h) return glyphs;
  for (const TextRun& run : runs) {
    const int n = static_cast<int>(run.text.size());
    std::vector<ScaledGlyph> placed(static_cast<size_t>(n));
    int lo = 1 << 30, hi = -1;  // the run's image pixels along its reading direction
    bool shown = true;
    for (int i = 0; i < n; ++i) {
      int bx = 0, by = 0, u_end = 0, v_end = 0;
      RunBox(run, static_cast<size_t>(i), bx, by);
      ScaledGlyph& g = placed[static_cast<size_t>(i)];
      ImageSpan(layout.src_x, bx, bx + 8, g.u, u_end);
      ImageSpan(layout.src_y, by, by + 8, g.v, v_end);
      g.w = u_end - g.u;
      g.h = v_end - g.v;
      if (g.u < 0 || g.v < 0 || g.w <= 0 || g.h <= 0) shown = false;
      lo = std::min(lo, run.turned ? g.v : g.u);
      hi = std::max(hi, run.turned ? v_end : u_end);
    }
    if (!shown || n == 0) continue;
    const double natural = static_cast<double>(hi - lo) / n;  // image pixels a character
    const double centre = (lo + hi) / 2.0;
    for (int i = 0; i < n; ++i) {
      ScaledGlyph g = placed[static_cast<size_t>(i)];
      if (run.text[static_cast<size_t>(i)] == 0) continue;
      int& along = run.turned ? g.v : g.u;
      int& along_size = run.turned ? g.h : g.w;
      int& across = run.turned ? g.u : g.v;
      int& across_size = run.turned ? g.w : g.h;
      if (natural < kLeast) {
        // Upright characters left to right, turned ones bottom to top.
        const double first = centre - n * kLeast / 2.0;
        along = static_cast<int>(std::lround(run.turned ? first + kLeast * (n - 1 - i) : first + kLeast * i));
        along_size = kLeast;
      }
      if (across_size < kLeast) {
        across -= (kLeast - across_size) / 2;
        across_size = kLeast;
      }
      bool lit[8][8];
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) lit[dy][dx] = RunPixelLit(run, static_cast<size_t>(i), dx, dy);
      }
      g.w = std::min(g.w, 8);
      g.h = std::min(g.h, 8);
      g.color = run.color;
      g.bits = CarveGlyph(lit, g.w, g.h, !run.turned);
      glyphs.push_back(g);
    }
  }
  return glyphs;
}
