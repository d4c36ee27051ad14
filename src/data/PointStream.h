#pragma once
// What the data file readers share: a byte stream read through a fixed
// buffer that counts lines as it goes, the number grammar of a field, and
// the way a refused field is shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/PointFile.h"

// A field longer than this is no number (and is kept only this long).
inline constexpr size_t kMaxFieldLength = 4096;

class CharStream {
 public:
  // ctrl_z_ends: a Ctrl-Z byte (26) ends the data, as in a .DAT file.
  CharStream(ByteSource& source, bool ctrl_z_ends);

  // The next byte (0..255), or -1 at the end of the data.
  int Peek() {
    if (pos_ == len_ && !Fill()) return -1;
    const unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
    if (c == 26 && ctrl_z_ends_) return -1;
    return c;
  }
  // Takes the byte Peek showed. A line ends at LF, at CR LF or at a lone CR.
  void Next() {
    const char c = buffer_[pos_++];
    if (c == '\r') {
      ++line_;
      after_cr_ = true;
    } else {
      if (c == '\n' && !after_cr_) ++line_;
      after_cr_ = false;
    }
  }
  // Skips bytes 0..32 other than 26, quickly: a file may hold gigabytes of them.
  void SkipSeparators();
  // Takes the run of bytes above 32 that starts here (none at a byte of
  // 0..32 or at the end) and gives it, valid until the stream is used
  // again. A run longer than kMaxFieldLength is taken whole and given as
  // its first kMaxFieldLength + 1 bytes.
  std::string_view TakeWord();
  // Takes bytes up to the next delimiter, CR or LF, as far as the buffer
  // holds them, and gives them, valid until the stream is used again;
  // empty at such a byte or at the end. A table's field is its pieces.
  std::string_view TakeFieldPiece(char delimiter);
  // Takes the bytes up to the end of the line: the next CR and one LF
  // right after it, or the next LF; stops before a Ctrl-Z that ends the data.
  void SkipLine();
  // The bytes from here on as far as the buffer holds them (at most its
  // size), without taking them.
  std::string_view Ahead();
  // Takes every byte the buffer holds (reading more when it holds none)
  // and gives them; empty at the end of the data.
  std::string_view TakeChunk();
  // Back to the source's first byte, as if the stream were new; false when
  // the source cannot go back.
  bool Rewind();
  // The line (from 1) of the next byte.
  long long Line() const { return line_; }
  // A read error ended the data: its errno.
  int ReadError() const { return read_error_; }

 private:
  // Keeps the bytes from pos_ on at the front of the buffer and reads once
  // after them; false when no byte more came (the end of the data, or a
  // full buffer).
  bool FillMore();
  // FillMore when every byte is taken: false at the end of the data.
  bool Fill();

  ByteSource& source_;
  bool ctrl_z_ends_;
  std::vector<char> buffer_;
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
  long long line_ = 1;
  bool after_cr_ = false;
  std::string long_word_;  // the start of a word too long for TakeWord to give in the buffer
};

enum class FieldFault { kNone, kNotANumber, kTooLarge };

// sign? digits* ('.' digits*)? ([Ee] sign? digits+)?, with at least one
// digit or the point before the exponent. A value too small for a double
// is 0; one too large is kTooLarge.
double ParseNumberField(std::string_view field, FieldFault& fault);

// The same verdict as ParseNumberField without forming the value, and
// whether the value is 0 (for counting points: err 0 leaves one out).
FieldFault CheckNumberField(std::string_view field, bool& zero);

// A field or a name as a message shows it: at most 30 characters, control
// bytes as '?', "..." after a cut.
std::string ShownText(std::string_view text);

// err squared, formed in extended precision.
double SquareOf(double v);

// The sentence of a refused field: Data file F, line L: "text" is not a number.
std::string RefusedFieldSentence(const std::string& shown_name, long long line, std::string_view field,
                                 FieldFault fault);

// The readers of each form.
void ReadDatPoints(CharStream& in, const std::string& shown_name, PointFileResult& result);
void ReadTablePoints(CharStream& in, PointFileForm form, const PointFileOptions& options,
                     const std::string& shown_name, PointFileResult& result);
