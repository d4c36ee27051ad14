#include "platform/presenters/terminal/TerminalSymbols.h"

#include <algorithm>
#include <array>

#include "platform/presenters/terminal/TerminalGlyphs.h"

namespace {

constexpr char32_t kQuadrants[16] = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};
constexpr char32_t kAsciiQuadrants[16] = {
    U' ', U'\'', U'\'', U'"', U'.', U'|', U'/', U'P', U'.', U'\\', U'|', U'q', U'_', U'L', U'J', U'#',
};

// Sub-cells of a cell: columns x rows.
void GridOf(SymbolSet set, int& sx, int& sy) {
  sx = 2;
  sy = set == SymbolSet::Braille ? 4 : set == SymbolSet::Sextants ? 3 : 2;
}

// Cell i of n over size pixels covers [Start(i), Start(i + 1)).
int Start(int i, int n, int size) { return static_cast<int>(static_cast<long long>(i) * size / n); }

}  // namespace

char32_t SymbolOf(SymbolSet set, unsigned bits, bool utf8) {
  if (!utf8 || set == SymbolSet::Quadrants) {
    unsigned q = bits & 15;
    if (set == SymbolSet::Braille) {
      // Rows 0-1 to the upper quadrants, rows 2-3 to the lower ones.
      q = ((bits | bits >> 2) & 3) | (((bits >> 4 | bits >> 6) & 3) << 2);
    } else if (set == SymbolSet::Sextants) {
      // The middle row to both.
      q = ((bits | bits >> 2) & 3) | (((bits >> 2 | bits >> 4) & 3) << 2);
    }
    return (utf8 ? kQuadrants : kAsciiQuadrants)[q & 15];
  }
  if (set == SymbolSet::Sextants) {
    const unsigned v = bits & 63;
    if (v == 0) return U' ';
    if (v == 63) return U'█';
    if (v == 21) return U'▌';
    if (v == 42) return U'▐';
    return static_cast<char32_t>(0x1FB00 + v - 1 - (v > 21 ? 1 : 0) - (v > 42 ? 1 : 0));
  }
  // Braille: dots 1-2-3-7 down the left column, 4-5-6-8 down the right.
  static constexpr unsigned kDot[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned code = 0;
  for (int i = 0; i < 8; ++i) {
    if (bits & (1u << i)) code |= kDot[i];
  }
  return static_cast<char32_t>(0x2800 + code);
}

namespace {

void RenderDots(const ShownFrame& frame, int cols, int rows, SymbolSet set, bool utf8, uint8_t background,
                std::vector<BlockCell>& out) {
  int sx = 2, sy = 4;
  GridOf(set, sx, sy);
  const int w = frame.width, h = frame.height;
  // Pixel column -> cell and sub-column; pixel row -> sub-row.
  const int gw = cols * sx, gh = rows * sy;
  std::vector<int> sub_of_x(w), sub_of_y(h);
  for (int g = 0; g < gw; ++g) {
    for (int x = Start(g, gw, w); x < Start(g + 1, gw, w); ++x) sub_of_x[x] = g;
  }
  for (int g = 0; g < gh; ++g) {
    for (int y = Start(g, gh, h); y < Start(g + 1, gh, h); ++y) sub_of_y[y] = g;
  }
  // Per cell of a row: pixel counts per colour, and per sub-cell the
  // colours present (a bit each).
  std::vector<std::array<uint32_t, 16>> counts(cols);
  std::vector<std::array<uint16_t, 8>> present(cols);
  for (int r = 0; r < rows; ++r) {
    for (auto& c : counts) c.fill(0);
    for (auto& p : present) p.fill(0);
    const int y0 = Start(r * sy, gh, h), y1 = Start((r + 1) * sy, gh, h);
    for (int y = y0; y < y1; ++y) {
      const int sub_row = sub_of_y[y] - r * sy;
      const uint8_t* line = &frame.pixels[static_cast<size_t>(y) * w];
      for (int x = 0; x < w; ++x) {
        const int g = sub_of_x[x], c = g / sx;
        const int k = line[x] & 15;
        ++counts[c][k];
        present[c][sub_row * sx + (g - c * sx)] |= static_cast<uint16_t>(1u << k);
      }
    }
    for (int c = 0; c < cols; ++c) {
      const auto& total = counts[c];
      int bg = background & 15;
      for (int k = 0; k < 16; ++k) {
        if (total[k] > total[bg]) bg = k;
      }
      int fg = -1;
      for (int k = 0; k < 16; ++k) {
        if (k != bg && total[k] > 0 && (fg < 0 || total[k] > total[fg])) fg = k;
      }
      BlockCell& cell = out[static_cast<size_t>(r) * cols + c];
      if (fg < 0) {
        cell = BlockCell{U' ', static_cast<uint8_t>(bg), static_cast<uint8_t>(bg)};
        continue;
      }
      unsigned bits = 0;
      for (int s = 0; s < sx * sy; ++s) {
        if (present[c][s] & ~(1u << bg)) bits |= 1u << s;
      }
      cell = BlockCell{SymbolOf(set, bits, utf8), static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
    }
  }
}

// A text as it is placed: pieces in one row, in their order.
struct Piece {
  std::vector<uint8_t> text;  // 0 a blank
  uint8_t color = 0;
  int col = 0;                // the cell it wants
  int at = -1;                // the cell it got
};
struct Line {
  int y = 0;                  // its pixel row on the screen, for the order
  int want = 0;               // the terminal row it wants
  int row = -1;               // the row it got
  bool letter = false;        // a letter of vertical text
  std::vector<Piece> pieces;
  int first = 0, end = 0;     // the cells it wants
};

class Placer {
 public:
  Placer(std::vector<BlockCell>& cells, int cols, int rows, uint8_t background)
      : cells_(cells), cols_(cols), rows_(rows), background_(background), taken_(cells.size(), 0) {
    for (size_t i = 0; i < cells.size(); ++i) taken_[i] = cells[i].ch != U' ' ? kPicture : 0;
  }

  void Place(std::vector<Line>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      Line& l = lines[i];
      if (TryRows(lines, i, true)) continue;
      // No row keeps the order: the line takes its own row from the lines
      // that stood there, and they find other rows.
      std::vector<size_t> evicted;
      if (Fit(l, l.want, kPicture)) {
        for (size_t j = 0; j < i; ++j) {
          if (lines[j].row == l.want && Clash(lines[j], l)) {
            Lift(lines[j]);
            evicted.push_back(j);
          }
        }
        Commit(l, l.want);
      } else if (!TryRows(lines, i, false)) {
        Force(l);
      }
      for (size_t j : evicted) {
        if (!TryRows(lines, j, false)) Force(lines[j]);
      }
    }
    for (const Line& l : lines) Write(l);
  }

 private:
  static constexpr uint8_t kPicture = 1, kText = 2;

  static bool Overlap(const Line& a, const Line& b) { return a.first < b.end && b.first < a.end; }
  bool Clash(const Line& placed, const Line& l) const {
    for (const Piece& p : placed.pieces) {
      for (const Piece& q : l.pieces) {
        if (p.at < q.at + Width(q) && q.at < p.at + Width(p)) return true;
      }
    }
    return false;
  }
  int Width(const Piece& p) const { return std::min(static_cast<int>(p.text.size()), cols_); }
  size_t Index(int row, int col) const { return static_cast<size_t>(row) * cols_ + col; }

  // The rows nearest the wanted one (below first on a tie) where the line
  // fits; ordered: above every earlier line it shares columns with that
  // stands higher on the screen, below every one that stands lower.
  bool TryRows(std::vector<Line>& lines, size_t i, bool ordered) {
    Line& l = lines[i];
    const int reach = l.letter ? 1 : rows_;
    for (int d = 0; d <= reach; ++d) {
      for (int r : {l.want + d, l.want - d}) {
        if (r < 0 || r >= rows_ || (d == 0 && r != l.want)) continue;
        bool keeps = true;
        for (size_t j = 0; ordered && keeps && j < lines.size(); ++j) {
          const Line& p = lines[j];
          if (j == i || p.row < 0 || !Overlap(p, l)) continue;
          if ((p.y < l.y && p.row >= r) || (p.y > l.y && p.row <= r)) keeps = false;
        }
        if (keeps && Fit(l, r, kPicture | kText)) {
          Commit(l, r);
          return true;
        }
        if (d == 0) break;
      }
    }
    return false;
  }

  // Each piece at the nearest cells of the row that nothing in mask takes,
  // with a blank between it and any other text, at most half its width (or
  // four cells) from where it wants to be, and right of the piece before it.
  bool Fit(Line& l, int row, uint8_t mask) {
    int min_col = 0;
    for (Piece& p : l.pieces) {
      const int n = Width(p);
      const int reach = l.letter ? 1 : std::max(4, n / 2);
      const int want = std::clamp(p.col, 0, cols_ - n);
      p.at = -1;
      for (int d = 0; d <= reach && p.at < 0; ++d) {
        for (int c : {want - d, want + d}) {
          if (c < min_col || c + n > cols_) continue;
          bool free = true;
          for (int k = 0; k < n && free; ++k) free = (taken_[Index(row, c + k)] & mask) == 0;
          for (int k : {c - 1, c + n}) {
            if (free && k >= 0 && k < cols_) free = (taken_[Index(row, k)] & kText) == 0;
          }
          if (free) {
            p.at = c;
            break;
          }
        }
      }
      if (p.at < 0) return false;
      min_col = p.at + n + 1;
    }
    return true;
  }

  void Commit(Line& l, int row) {
    l.row = row;
    for (const Piece& p : l.pieces) {
      for (int k = 0; k < Width(p); ++k) taken_[Index(row, p.at + k)] |= kText;
    }
  }
  void Lift(Line& l) {
    for (const Piece& p : l.pieces) {
      for (int k = 0; k < Width(p); ++k) taken_[Index(l.row, p.at + k)] &= static_cast<uint8_t>(~kText);
    }
    l.row = -1;
  }
  // Nowhere free: in its own row over the picture, still never over a text.
  void Force(Line& l) {
    const int row = std::clamp(l.want, 0, rows_ - 1);
    if (Fit(l, row, kText)) Commit(l, row);
  }

  void Write(const Line& l) {
    if (l.row < 0) return;
    for (const Piece& p : l.pieces) {
      for (int k = 0; k < Width(p); ++k) {
        BlockCell& cell = cells_[Index(l.row, p.at + k)];
        // The text stands on what the cell mostly shows (a bar, the plot's
        // background), unless that is the text's own colour.
        const uint8_t bg = cell.bg != p.color ? cell.bg : background_;
        const uint8_t ch = p.text[static_cast<size_t>(k)];
        cell = BlockCell{ch ? static_cast<char32_t>(ch) : U' ', p.color, bg};
      }
    }
  }

  std::vector<BlockCell>& cells_;
  int cols_, rows_;
  uint8_t background_;
  std::vector<uint8_t> taken_;
};

}  // namespace

void RenderSymbols(const ShownFrame& frame, int cols, int rows, SymbolSet set, bool utf8,
                   uint8_t background, std::vector<BlockCell>& out) {
  out.assign(static_cast<size_t>(std::max(cols, 0)) * std::max(rows, 0), BlockCell{U' ', background, background});
  if (cols <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) return;
  const std::vector<TextRun> runs = TextRuns(FindAllGlyphs(frame));
  ShownFrame picture = frame;
  EraseTexts(runs, picture);
  RenderDots(picture, cols, rows, set, utf8, background, out);

  const int w = frame.width, h = frame.height;
  auto col_of = [&](int x) { return static_cast<int>((2LL * x + 8) * cols / (2LL * w)); };
  auto row_of = [&](int y) { return std::clamp(static_cast<int>((2LL * y + 8) * rows / (2LL * h)), 0, rows - 1); };
  std::vector<Line> lines;
  // Upright texts: the runs of one pixel row form a line; runs of one
  // colour at most four blanks apart are one piece.
  for (const TextRun& run : runs) {
    if (run.turned) continue;
    Line* line = nullptr;
    for (Line& l : lines) {
      if (l.y == run.y) line = &l;
    }
    if (line == nullptr) {
      Line l;
      l.y = run.y;
      l.want = row_of(run.y);
      lines.push_back(l);
      line = &lines.back();
    }
    line->pieces.push_back(Piece{run.text, run.color, col_of(run.x)});
    line->pieces.back().at = run.x;  // the pixel column, until sorted
  }
  for (Line& l : lines) {
    std::sort(l.pieces.begin(), l.pieces.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
    std::vector<Piece> joined;
    for (Piece& p : l.pieces) {
      if (!joined.empty()) {
        Piece& last = joined.back();
        const int gap = (p.at - last.at) / 8 - static_cast<int>(last.text.size());
        if (last.color == p.color && (p.at - last.at) % 8 == 0 && gap >= 0 && gap <= 4) {
          last.text.insert(last.text.end(), static_cast<size_t>(gap), 0);
          last.text.insert(last.text.end(), p.text.begin(), p.text.end());
          continue;
        }
      }
      joined.push_back(p);
    }
    l.pieces = std::move(joined);
    l.first = l.pieces.front().col;
    l.end = l.pieces.back().col + static_cast<int>(l.pieces.back().text.size());
  }
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.y < b.y; });
  // Vertical texts: a line a letter, after all the others. Letter-spaced
  // text drops its single blanks; wider gaps leave a row.
  for (const TextRun& run : runs) {
    if (!run.turned) continue;
    std::vector<uint8_t> letters;
    for (size_t i = 0; i < run.text.size(); ++i) {
      if (run.text[i] != 0) {
        letters.push_back(run.text[i]);
        continue;
      }
      size_t j = i;
      while (j < run.text.size() && run.text[j] == 0) ++j;
      if (j - i >= 2) letters.push_back(0);
      i = j - 1;
    }
    const int col = col_of(run.x);
    const int top = run.y + 8 - 8 * static_cast<int>(run.text.size());
    const int mid = row_of((top + run.y + 8) / 2 - 4);
    const int n = static_cast<int>(letters.size());
    const int first = std::clamp(mid - n / 2, 0, std::max(rows - n, 0));
    for (int i = 0; i < n; ++i) {
      if (letters[static_cast<size_t>(i)] == 0) continue;
      Line l;
      l.y = h + i;
      l.want = std::min(first + i, rows - 1);
      l.letter = true;
      l.pieces.push_back(Piece{{letters[static_cast<size_t>(i)]}, run.color, col});
      l.first = col;
      l.end = col + 1;
      lines.push_back(l);
    }
  }
  Placer(out, cols, rows, background).Place(lines);
}
