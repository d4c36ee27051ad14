// The .DAT form: three numbers per point (x, y, err) read as a stream.
//
// Numbers are separated by any run of bytes 0..32 other than 26. After the
// third number of a point the rest of its line is skipped: up to a CR and
// one LF right after it, or up to a lone LF. The physical end of the file
// or a Ctrl-Z ends the data; a number sought when only separators remain
// reads as 0. A point whose err is exactly 0 is dropped, so trailing blank
// lines and a last line without its err drop out. At most 1024 points are
// kept; the points after them are read the same way only to be counted.
//
// A field that is not a number refuses the whole file; after the 1024th
// point it only ends the count.

#include "data/PointStream.h"

namespace {

struct DatFields {
  explicit DatFields(CharStream& stream) : in(stream) {}
  CharStream& in;
  std::string field;        // the last number's text
  long long field_line = 1;  // the line it began on
  FieldFault fault = FieldFault::kNone;

  bool AtEnd() { return in.Peek() < 0; }

  double ReadNumber() {
    in.SkipSeparators();
    field_line = in.Line();
    const std::string_view word = in.TakeWord();
    if (word.empty()) return 0.0;  // only separators remained
    const double v = word.size() > kMaxFieldLength ? (fault = FieldFault::kNotANumber, 0.0)
                                                   : ParseNumberField(word, fault);
    if (fault != FieldFault::kNone) field.assign(word.substr(0, kMaxFieldLength));
    return v;
  }

  // Reads x, y and err; false at a field that is not a number.
  bool ReadPoint(double& x, double& y, double& err) {
    x = ReadNumber();
    if (fault == FieldFault::kNone) y = ReadNumber();
    if (fault == FieldFault::kNone) err = ReadNumber();
    return fault == FieldFault::kNone;
  }

  // Reads a point after the cap only to count it: false at a field that
  // is not a number, else whether its err keeps it in (is not 0).
  bool CountPoint(bool& counted) {
    bool zero = true;
    for (int j = 0; j < 3; ++j) {
      in.SkipSeparators();
      const std::string_view word = in.TakeWord();
      zero = true;  // only separators remained: 0
      if (word.empty()) continue;
      if (word.size() > kMaxFieldLength || CheckNumberField(word, zero) != FieldFault::kNone) return false;
    }
    counted = !zero;
    return true;
  }

  // Skips the rest of the line: up to and including its CR and one LF
  // directly after it, or a lone LF.
  void SkipLine() { in.SkipLine(); }
};

}  // namespace

void ReadDatPoints(CharStream& in, const std::string& shown_name, PointFileResult& result) {
  DatFields s(in);
  int count = 0;
  while (!s.AtEnd() && !(result.cap != 0 && static_cast<uint64_t>(count) >= result.cap)) {
    ++count;
    double x = 0, y = 0, err = 0;
    const bool read = s.ReadPoint(x, y, err);
    result.Put(count, x, y, err);
    if (!read) {
      result.status = PointFileStatus::kRefused;
      result.refusal = RefusedFieldSentence(shown_name, s.field_line, s.field, s.fault);
      result.npts = 0;
      return;
    }
    s.SkipLine();
    if (result.err[count] == 0.0)
      --count;  // the next point takes this slot
    else
      result.variance[count] = SquareOf(result.err[count]);
  }
  result.npts = count;

  while (!s.AtEnd()) {
    bool counted = false;
    if (!s.CountPoint(counted)) {
      result.left_out_at_least = true;
      break;
    }
    s.SkipLine();
    if (counted) ++result.left_out;
  }
}
