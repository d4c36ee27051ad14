// The data file readers' shared parts: the buffered byte stream, the
// number grammar, file forms and options, and the entry points.

#include "data/PointFile.h"

#include <charconv>
#include <cstring>

#include "data/PointStream.h"
#include "platform/AsciiText.h"
#include "platform/Format.h"
#include "platform/Services.h"

namespace {

// Ahead can never show more than this many bytes. It must also stay larger than kMaxFieldLength:
// TakeWord gathers a word inside the buffer, and FillMore cannot add to a full one.
constexpr size_t kBufferSize = 64 * 1024;

// Serves a text already in memory through the same interface as a file. It keeps only a view, so
// the text must outlive the source.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  long Read(char* buffer, size_t n) override {
    // At the end of the text this is 0, which FillMore takes as the end of the data.
    const size_t take = std::min(n, text_.size() - pos_);
    std::memcpy(buffer, text_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  bool CanRewind() const override { return true; }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Borrows the open file: the InputFile must outlive the source, as it does in LoadPointFile, where
// it is declared first.
class FileSource : public ByteSource {
 public:
  explicit FileSource(InputFile& file) : file_(file) {}
  long Read(char* buffer, size_t n) override { return file_.Read(buffer, n); }
  bool CanRewind() const override { return true; }  // InputFile opens regular files only
  bool Rewind() override { return file_.Rewind(); }

 private:
  InputFile& file_;
};

// Splits at commas and keeps blanks as they stand. An empty item makes it false, so "", "1,,3" and
// "1,2," all fail; items then holds what was split so far, the empty item included.
bool SplitList(const std::string& text, std::vector<std::string>& items) {
  items.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (items.back().empty()) return false;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

CharStream::CharStream(ByteSource& source, bool ctrl_z_ends)
    : source_(source), ctrl_z_ends_(ctrl_z_ends), buffer_(kBufferSize) {}

// True when bytes were added. The untaken bytes move to the front, so every pointer or view into
// the buffer is stale after a call, and callers must work out their pointers again from pos_. With
// 10 bytes untaken at the end of a full 65536-byte buffer, those 10 go to the front and up to
// 65526 are read after them. False means that the source has ended or that the buffer is full of
// untaken bytes.
bool CharStream::FillMore() {
  // Keep what is not yet taken at the front, then read after it.
  const size_t before = len_ - pos_;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, before);
    len_ = before;
    pos_ = 0;
  }
  if (!ended_ && len_ < buffer_.size()) {
    const long got = source_.Read(buffer_.data() + len_, buffer_.size() - len_);
    // A failed read ends the data just as a normal end does, so the readers finish as usual;
    // read_error_ is what lets ReadPoints tell the two apart afterwards.
    if (got < 0) read_error_ = -1;
    if (got <= 0)
      ended_ = true;
    else
      len_ += static_cast<size_t>(got);
  }
  return len_ > before;
}

// True when there is at least one byte to take, whether or not this call read it.
bool CharStream::Fill() {
  FillMore();
  return pos_ < len_;
}

void CharStream::SkipSeparators() {
  for (;;) {
    if (pos_ == len_ && !Fill()) return;
    const char* p = buffer_.data() + pos_;
    const char* const end = buffer_.data() + len_;
    // The line count and the CR state are worked on in local copies; they must be written back
    // before the next Fill or return, or the line named in a refusal would be wrong.
    long long line = line_;
    bool after_cr = after_cr_;
    while (p < end) {
      const unsigned char c = static_cast<unsigned char>(*p);
      // Runs of NUL bytes (the holes of a sparse file) go 32 at a time.
      if (c == 0 && !after_cr && end - p >= 32) {
        uint64_t w[4];
        std::memcpy(w, p, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) == 0) {
          p += 32;
          continue;
        }
      }
      // A Ctrl-Z stops the run here even when it does not end the data for this stream.
      if (c > 32 || c == 26) break;
      // A CR counts the line at once and the LF right after it does not count again, so CR LF is
      // one line and a lone CR or LF is one too. CR LF LF gives two. The state lives in after_cr_,
      // so a pair split between two buffer loads still counts once.
      if (c == '\r') {
        ++line;
        after_cr = true;
      } else {
        if (c == '\n' && !after_cr) ++line;
        after_cr = false;
      }
      ++p;
    }
    line_ = line;
    after_cr_ = after_cr;
    pos_ = static_cast<size_t>(p - buffer_.data());
    if (p < end) return;
  }
}

// Takes the bytes up to the next one of 32 or below; empty when there is none to take. The view
// points into the buffer, or into long_word_ for an overlong word, so it must be used or copied
// before the stream is read further.
std::string_view CharStream::TakeWord() {
  // (a Ctrl-Z, 26, is below 32 and so ends a word too)
  auto in_word = [](char c) { return static_cast<unsigned char>(c) > 32; };
  // Counted as an offset, not kept as a pointer, because FillMore may move the word to the front
  // of the buffer; a word cut by the end of a load is then scanned on from where it stopped.
  size_t scanned = 0;  // bytes from pos_ known to be in the word
  for (;;) {
    const char* const start = buffer_.data() + pos_;
    const char* const end = buffer_.data() + len_;
    const char* p = start + scanned;
    while (p < end && in_word(*p)) ++p;
    scanned = static_cast<size_t>(p - start);
    if (p < end || scanned > kMaxFieldLength || !FillMore()) break;
  }
  if (scanned == 0) return {};
  after_cr_ = false;
  const std::string_view word(buffer_.data() + pos_, scanned);
  pos_ += scanned;
  // The word returned below for longer input has kMaxFieldLength + 1 bytes: one more than allowed,
  // so a caller's size check still sees that it is too long. It has to be a copy, since skipping
  // the rest refills the buffer over it.
  if (scanned <= kMaxFieldLength) return word;
  // Too long to be a number: its first bytes stand for it while the rest
  // is skipped.
  long_word_.assign(word.substr(0, kMaxFieldLength + 1));
  for (;;) {
    const char* p = buffer_.data() + pos_;
    const char* const end = buffer_.data() + len_;
    while (p < end && in_word(*p)) ++p;
    pos_ = static_cast<size_t>(p - buffer_.data());
    if (p < end || !Fill()) break;
  }
  return long_word_;
}

// Returns only what is already buffered of a field, so a field that crosses a load comes in
// several pieces. Call it until it returns empty, which means a delimiter, a line end or the end
// of the data is next; none of these is taken. Each piece is valid only until the next fill.
std::string_view CharStream::TakeFieldPiece(char delimiter) {
  if (pos_ == len_ && !Fill()) return {};
  const char* const start = buffer_.data() + pos_;
  const char* const end = buffer_.data() + len_;
  const char* p = start;
  while (p < end && *p != delimiter && *p != '\r' && *p != '\n') ++p;
  if (p == start) return {};
  after_cr_ = false;
  pos_ += static_cast<size_t>(p - start);
  return std::string_view(start, static_cast<size_t>(p - start));
}

void CharStream::SkipLine() {
  for (;;) {
    const char* p = buffer_.data() + pos_;
    const char* const end = buffer_.data() + len_;
    while (p < end && *p != '\r' && *p != '\n' && !(*p == 26 && ctrl_z_ends_)) ++p;
    // Once other bytes have been passed, an LF that follows is a line end of its own and not the
    // second half of an earlier CR LF.
    if (p > buffer_.data() + pos_) after_cr_ = false;
    pos_ = static_cast<size_t>(p - buffer_.data());
    if (p < end || !Fill()) break;
  }
  const int c = Peek();
  if (c != '\r' && c != '\n') return;  // the end of the data
  Next();
  if (c == '\r' && Peek() == '\n') Next();
}

// Hands out all that is buffered without looking at it. Neither line_ nor after_cr_ follows, so
// line numbers do not hold after this call until a Rewind.
std::string_view CharStream::TakeChunk() {
  if (pos_ == len_ && !Fill()) return {};
  const std::string_view chunk(buffer_.data() + pos_, len_ - pos_);
  pos_ = len_;
  return chunk;
}

// The source goes back first; if it cannot, the stream's own state is left untouched. Clearing
// ended_ is what lets FillMore ask the source again.
bool CharStream::Rewind() {
  if (!source_.CanRewind() || !source_.Rewind()) return false;
  pos_ = len_ = 0;
  ended_ = false;
  read_error_ = 0;
  line_ = 1;
  after_cr_ = false;
  return true;
}

// Shows what comes next without taking it: the loop ends when the buffer is full or the source has
// ended, so long data is seen only in part.
std::string_view CharStream::Ahead() {
  while (FillMore()) {
  }
  return std::string_view(buffer_.data() + pos_, len_ - pos_);
}

namespace {

// What the grammar of a number finds in a field.
struct NumberShape {
  bool negative = false;
  bool nonzero = false;  // a digit other than 0 in the mantissa
  size_t mantissa = 0;   // where the mantissa starts (after the sign)
  // The decimal exponent of the first significant digit, plus one: the
  // value lies in [10^(magnitude-1), 10^magnitude).
  long long magnitude = 0;
};

// sign? digits* ('.' digits*)? ([Ee] sign? digits+)?, with at least one
// digit or the point before the exponent; false when f is not of it.
bool ScanNumber(std::string_view f, NumberShape& shape) {
  size_t i = 0;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) shape.negative = f[i++] == '-';
  shape.mantissa = i;
  size_t int_digits = 0, leading_zeros = 0, frac_zeros_before_digit = 0;
  bool any_nonzero = false, point = false, nonzero_in_int = false;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    if (f[i] != '0') any_nonzero = nonzero_in_int = true;
    // Counts zeros only up to the first other digit: "007" has two, which leaves one significant
    // integer digit.
    if (!nonzero_in_int) ++leading_zeros;
    ++int_digits;
    ++i;
  }
  size_t frac_digits = 0;
  if (i < f.size() && f[i] == '.') {
    point = true;
    ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      if (f[i] != '0') any_nonzero = true;
      if (!any_nonzero) ++frac_zeros_before_digit;
      ++frac_digits;
      ++i;
    }
  }
  // A point alone is enough, so "." passes and reads as 0, while an empty field or a lone sign
  // does not.
  if (int_digits == 0 && frac_digits == 0 && !point) return false;
  long long exponent = 0;
  if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) exp_negative = f[i++] == '-';
    size_t exp_digits = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      // Stops growing once it has reached 1000000, so a long run of exponent digits cannot
      // overflow; the digits after that are still checked and passed over. Such an exponent is far
      // outside a double anyway.
      if (exponent < 1000000) exponent = exponent * 10 + (f[i] - '0');
      ++exp_digits;
      ++i;
    }
    if (exp_digits == 0) return false;
    if (exp_negative) exponent = -exponent;
  }
  if (i != f.size()) return false;
  shape.nonzero = any_nonzero;
  // "12.5e3" has two integer digits and exponent 3, giving 5: 12500 lies in [10^4, 10^5). "0.0025"
  // has two zeros after the point, giving -2: it lies in [10^-3, 10^-2).
  shape.magnitude = nonzero_in_int ? exponent + static_cast<long long>(int_digits - leading_zeros)
                                   : exponent - static_cast<long long>(frac_zeros_before_digit);
  return true;
}

}  // namespace

// Sets fault only on failure and never clears it, so the caller must pass it in as kNone. The
// value is 0 whenever a fault is set.
double ParseNumberField(std::string_view f, FieldFault& fault) {
  NumberShape shape;
  if (!ScanNumber(f, shape)) {
    fault = FieldFault::kNotANumber;
    return 0.0;
  }
  // Zeros are answered here because from_chars would refuse forms such as "." that the grammar
  // allows. The sign is kept: DataFile.cpp compares bits when it checks that a written value reads
  // back.
  if (!shape.nonzero) return shape.negative ? -0.0 : 0.0;

  // from_chars takes no leading '+' and no mantissa without digits.
  const std::string_view text = f.substr(shape.negative ? 0 : shape.mantissa);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1e400" has magnitude 401 and is refused as too large; "1e-400" has magnitude -399 and becomes
  // 0 with its sign.
  if (ec == std::errc::result_out_of_range) {
    // Too large, or so small that it is 0: the magnitude tells which.
    if (shape.magnitude > 0) {
      fault = FieldFault::kTooLarge;
      return 0.0;
    }
    return shape.negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || end != text.data() + text.size()) {
    fault = FieldFault::kNotANumber;
    return 0.0;
  }
  return value;
}

// The cheap check for points that are only counted: it must agree with ParseNumberField on what is
// a number and what is 0, or the count of points left out would follow other rules than the
// loading. zero is not set when the field is not a number.
FieldFault CheckNumberField(std::string_view f, bool& zero) {
  NumberShape shape;
  if (!ScanNumber(f, shape)) return FieldFault::kNotANumber;
  // "1e-300" has magnitude -299 and is settled by its shape; "1e-301" has -300 and goes through
  // the full conversion, which alone knows whether a value near the ends overflows or becomes 0.
  zero = !shape.nonzero;
  // Far from the ends of a double the shape is the answer.
  if (zero || (shape.magnitude > -300 && shape.magnitude < 300)) return FieldFault::kNone;
  FieldFault fault = FieldFault::kNone;
  zero = ParseNumberField(f, fault) == 0.0;
  return fault;
}

// Makes text fit for a message: control bytes, line ends among them, become '?', so the sentence
// stays on its line. 30 bytes are shown whole; from 31 on, the first 30 and "...".
std::string ShownText(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 30)) {
    const unsigned char u = static_cast<unsigned char>(c);
    shown += (u < 32 || u == 127) ? '?' : c;
  }
  if (text.size() > 30) shown += "...";
  return shown;
}

// The product is formed in long double and rounded to double at the end. Where long double is the
// wider type, a plain v * v can differ in the last bit.
double SquareOf(double v) {
  return static_cast<double>(static_cast<long double>(v) * static_cast<long double>(v));
}

std::string RefusedFieldSentence(const std::string& shown_name, long long line, std::string_view field,
                                 FieldFault fault) {
  const char* why = fault == FieldFault::kTooLarge ? " is too large a number." : " is not a number.";
  return "Data file " + ShownText(shown_name) + ", line " + FormatInteger(line) + ": \"" + ShownText(field) +
         "\"" + why;
}

// The options LoadDataFile and ReadDataFile work with; they have to be set before the load they
// are meant for.
PointFileOptions DataFileOptions;

PointFileForm FormOfName(std::string_view name) {
  if (EndsWithIgnoringCase(name, ".csv")) return PointFileForm::kCsv;
  if (EndsWithIgnoringCase(name, ".tsv")) return PointFileForm::kTsv;
  if (EndsWithIgnoringCase(name, ".txt")) return PointFileForm::kText;
  return PointFileForm::kDat;
}

// Giving --columns or --err turns a name that would be read as .DAT into a text table, since the
// .DAT form has fixed columns; .csv and .tsv keep their own form.
PointFileForm FormOfFile(std::string_view name, const PointFileOptions& options) {
  const PointFileForm form = FormOfName(name);
  return form == PointFileForm::kDat && options.given ? PointFileForm::kText : form;
}

bool ParsePointFileOptions(const std::string& columns, const std::string& err, PointFileOptions& options,
                           std::string& why) {
  // Everything is reset, the selection and listings included, so those must be filled in after
  // this call. When it returns false, options may be partly set.
  options = PointFileOptions{};
  options.given = !columns.empty() || !err.empty();
  if (!err.empty()) {
    if (err == "sqrt") {
      options.err_from = ErrSource::kSqrt;
    } else if (err == "poisson") {
      options.err_from = ErrSource::kPoisson;
    } else {
      FieldFault fault = FieldFault::kNone;
      const double v = ParseNumberField(err, fault);
      // The test is on the converted value, so "1e-400", which becomes 0, is refused along with 0
      // and negative numbers.
      if (fault != FieldFault::kNone || !(v > 0)) {
        why = "--err wants a positive number, sqrt or poisson, not '" + err + "'";
        return false;
      }
      options.err_from = ErrSource::kValue;
      options.err_value = v;
    }
    // The columns used when --err comes without --columns; a list given there replaces them below.
    options.columns = {"1", "2"};
  }
  if (!columns.empty()) {
    std::vector<std::string> items;
    if (!SplitList(columns, items) || items.size() < 2 || items.size() > 3) {
      why = "--columns wants X,Y,ERR or X,Y (numbers from 1 or header names), not '" + columns + "'";
      return false;
    }
    for (const std::string& item : items) {
      // An item of digits only is a column number. The length is tested first, so std::stol sees
      // at most six digits and cannot throw for a number out of range; "0" is refused, and so is
      // "0000001" for its seven digits.
      if (item.find_first_not_of("0123456789") == std::string::npos && (item.size() > 6 || std::stol(item) < 1)) {
        why = "--columns: no column '" + item + "'";
        return false;
      }
      if (item.size() > kMaxFieldLength) {
        why = "--columns: a header name is at most " + FormatInteger(static_cast<long long>(kMaxFieldLength)) +
              " characters long, as any field of a table";
        return false;
      }
    }
    // Together with the next check this leaves exactly one source for the error: a third column or
    // --err.
    if (items.size() == 3 && !err.empty()) {
      why = "give the error either as a third column or with --err, not both";
      return false;
    }
    if (items.size() == 2 && err.empty()) {
      why = "--columns=" + columns + " names no error column: add --err=VALUE, --err=sqrt or --err=poisson";
      return false;
    }
    options.columns = items;
  }
  return true;
}

void ReadPoints(ByteSource& in, PointFileForm form, const PointFileOptions& options,
                const std::string& shown_name, PointFileResult& result) {
  result.status = PointFileStatus::kRead;
  result.npts = 0;
  // Slot 0 is a filler, so that points sit at 1..npts as in DataSet. The cap is not reset: it is
  // the caller's setting.
  for (std::vector<double>* v : {&result.x, &result.y, &result.err, &result.variance}) v->assign(1, 0.0);
  result.left_out = 0;
  result.left_out_at_least = false;
  result.refusal.clear();
  result.x_name.clear();
  result.y_name.clear();
  // A Ctrl-Z ends the data of a .DAT file, also when it is read as a table.
  CharStream stream(in, form == PointFileForm::kDat || form == PointFileForm::kText);
  if (form == PointFileForm::kDat)
    ReadDatPoints(stream, shown_name, result);
  else
    ReadTablePoints(stream, form, options, shown_name, result);
  // A refusal the reader has already given keeps its own sentence. The points read before the
  // error stay in the result, so callers must look at status before using them.
  if (result.status == PointFileStatus::kRead && stream.ReadError() != 0) {
    result.status = PointFileStatus::kRefused;
    result.refusal = "Data file " + ShownText(shown_name) + " could not be read to its end.";
  }
}

void ReadPointsFromText(std::string_view text, PointFileForm form, const PointFileOptions& options,
                        const std::string& shown_name, PointFileResult& result) {
  TextSource source(text);
  ReadPoints(source, form, options, shown_name, result);
}

// The status is set first, so a name that does not resolve and a file that does not open both end
// as kNotOpened. The form follows the name as given, while messages show the resolved path.
void LoadPointFile(const std::string& name, const PointFileOptions& options, PointFileResult& result) {
  result.status = PointFileStatus::kNotOpened;
  const std::optional<std::string> path = FileResolveName(name, options.listings);
  InputFile file;
  result.file = path.value_or(name);
  if (!path || !file.Open(*path)) return;
  FileSource source(file);
  ReadPoints(source, FormOfFile(name, options), options, *path, result);
}

// Empty when no point was counted as left out. Otherwise two lines parted by '\n', which
// ReadDataFile writes one by one.
std::string LeftOutSentence(const std::string& shown_name, const PointFileResult& result) {
  if (result.left_out == 0) return {};
  const long long cap = static_cast<long long>(result.cap);
  return "Data file " + ShownText(shown_name) + " holds more than " + FormatInteger(cap) +
         " points.\nThe first " + FormatInteger(cap) + " are read; " + (result.left_out_at_least ? "at least " : "") +
         FormatInteger(static_cast<long long>(result.left_out)) + " more are left out.";
}
