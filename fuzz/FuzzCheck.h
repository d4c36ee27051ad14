#pragma once
// What the fuzz targets share: a property check that ends the run with the
// property's name (libFuzzer then keeps the input as a crash), and a
// source of bytes that hands the input over in small pieces of varying
// size, so that the readers' buffer refills fall everywhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "data/PointFile.h"

#define FUZZ_CHECK(cond, what)                                                                 \
  do {                                                                                         \
    if (!(cond)) {                                                                             \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);         \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view text, uint32_t seed) : text_(text), state_(seed | 1) {}
  long Read(char* buffer, size_t n) override {
    if (at_ >= text_.size()) return 0;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    size_t take = 1 + state_ % 7;
    if (take > n) take = n;
    if (take > text_.size() - at_) take = text_.size() - at_;
    std::memcpy(buffer, text_.data() + at_, take);
    at_ += take;
    return static_cast<long>(take);
  }
  // As a file can: the readers go back to the start after a long first row.
  bool CanRewind() const override { return true; }
  bool Rewind() override {
    at_ = 0;
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  uint32_t state_;
};
