// The data file reader on many random texts: what it reads does not depend
// on how the bytes arrive (a few at a time or all at once), and a point
// after the 1024th is counted exactly when the same point before the cap
// would have been kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "data/PointFile.h"

namespace {

// Gives the text in pieces of 1, 2, 3, ... bytes, by turns.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view text, uint32_t seed) : text_(text), rng_(seed) {}
  long Read(char* buffer, size_t n) override {
    static const size_t kPieces[] = {1, 2, 3, 5, 8, 13, 64, 4095, 65536};
    const size_t piece = kPieces[rng_() % std::size(kPieces)];
    const size_t take = std::min({n, piece, text_.size() - pos_});
    std::memcpy(buffer, text_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  // As a file can: the readers go back to the start after a long first row.
  bool CanRewind() const override { return true; }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  std::mt19937 rng_;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const PointFileResult& a, const PointFileResult& b, const std::string& label) {
  ASSERT_EQ(a.status, b.status) << label;
  EXPECT_EQ(a.refusal, b.refusal) << label;
  ASSERT_EQ(a.npts, b.npts) << label;
  EXPECT_EQ(a.left_out, b.left_out) << label;
  EXPECT_EQ(a.left_out_at_least, b.left_out_at_least) << label;
  for (int i = 1; i <= a.npts; ++i) {
    EXPECT_TRUE(SameBits(a.x[i], b.x[i]) && SameBits(a.y[i], b.y[i]) && SameBits(a.err[i], b.err[i]) &&
                SameBits(a.variance[i], b.variance[i]))
        << label << ", point " << i;
  }
}

// A random text of the bytes data files hold: rows of numbers of every
// form the grammar takes or refuses, apart by the given separator, and
// between them each other separator, quotes, comments, Ctrl-Z, NUL bytes,
// and now and then a run long enough to cross the reader's buffer.
std::string RandomText(std::mt19937& rng, std::string_view separator) {
  static const std::string_view kNumbers[] = {
      "0", "-0.0", "1", "2.5", "-3.25", ".5", "12.", "1e-400", "4.9e-324", "1e-310", "1.7e308", "1.8e308",
      "1e", "+", "x", "0,5", "1,25", "0,0", "\"7\"", "\"1,5\"", "\"0\"", " 3 ", ""};
  static const std::string_view kNoise[] = {
      "\"", " ", "\t", ",", ";", "\r\n", "\n", "\r", "#", "# note\n", std::string_view("\0", 1), "\x1a", "\"a\"\"b\""};
  std::string text;
  const int n = static_cast<int>(rng() % 30);
  for (int i = 0; i < n; ++i) {
    const uint32_t pick = rng() % 10;
    if (pick < 7) {
      const int fields = rng() % 4 == 0 ? static_cast<int>(rng() % 5) : 3;
      for (int j = 0; j < fields; ++j) {
        if (j > 0) text += separator;
        text += kNumbers[rng() % std::size(kNumbers)];
      }
      text += rng() % 2 ? "\r\n" : "\n";
    } else if (pick < 9) {
      text += kNoise[rng() % std::size(kNoise)];
    } else {
      text += std::string(rng() % 3 ? 70000 : 5000, "1 \0"[rng() % 3]);
    }
  }
  return text;
}

TEST(ReadPointsProperties, TheBytesPieceByPieceReadAsTheWholeText) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 2000; ++round) {
    const std::string_view separators[] = {" ", ",", ";", "\t"};
    const std::string text = RandomText(rng, separators[round % 4]);
    for (PointFileForm form : {PointFileForm::kDat, PointFileForm::kCsv, PointFileForm::kTsv, PointFileForm::kText}) {
      auto whole = std::make_unique<PointFileResult>();
      auto pieces = std::make_unique<PointFileResult>();
      ReadPointsFromText(text, form, PointFileOptions{}, "T", *whole);
      PieceSource source(text, static_cast<uint32_t>(round));
      ReadPoints(source, form, PointFileOptions{}, "T", *pieces);
      ExpectSame(*whole, *pieces, "round " + std::to_string(round) + ", form " + std::to_string(static_cast<int>(form)));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ReadPointsProperties, APointAfterTheCapIsCountedWhenItWouldBeKeptBeforeIt) {
  std::mt19937 rng(1991);
  struct Form {
    PointFileForm form;
    const char* header;  // so that the text's first row is a data row in both readings
    const char* separator;
  } forms[] = {{PointFileForm::kDat, "", " "}, {PointFileForm::kCsv, "x,y,err\r\n", ","},
               {PointFileForm::kCsv, "x;y;err\r\n", ";"}, {PointFileForm::kTsv, "x\ty\terr\r\n", "\t"},
               {PointFileForm::kText, "x y err\r\n", " "}};
  for (const Form& f : forms) {
    std::string full = f.header;
    for (int i = 1; i <= 1024; ++i) full += std::to_string(i) + f.separator + "1" + f.separator + "1\r\n";
    for (int round = 0; round < 1000; ++round) {
      const std::string text = RandomText(rng, f.separator);
      auto alone = std::make_unique<PointFileResult>();
      auto after = std::make_unique<PointFileResult>();
      ReadPointsFromText(f.header + text, f.form, PointFileOptions{}, "T", *alone);
      ReadPointsFromText(full + text, f.form, PointFileOptions{}, "T", *after);
      const std::string label = std::string(f.header) + ", round " + std::to_string(round);
      ASSERT_EQ(after->status, PointFileStatus::kRead) << label << ": " << after->refusal;
      ASSERT_EQ(after->npts, 1024) << label;
      if (alone->status == PointFileStatus::kRead) {
        EXPECT_EQ(after->left_out, static_cast<uint64_t>(alone->npts) + alone->left_out) << label;
        EXPECT_EQ(after->left_out_at_least, alone->left_out_at_least) << label;
      } else {
        EXPECT_TRUE(after->left_out_at_least) << label << ": " << alone->refusal;
      }
    }
  }
}

}  // namespace
