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
    field.clear();
    bool too_long = false;
    for (int c = in.Peek(); c > 32; c = in.Peek()) {
      if (field.size() < kMaxFieldLength)
        field.push_back(static_cast<char>(c));
      else
        too_long = true;
      in.Next();
    }
    if (field.empty()) return 0.0;  // only separators remained
    if (too_long) {
      fault = FieldFault::kNotANumber;
      return 0.0;
    }
    return ParseNumberField(field, fault);
  }

  // Reads x, y and err; false at a field that is not a number.
  bool ReadPoint(double& x, double& y, double& err) {
    x = ReadNumber();
    if (fault == FieldFault::kNone) y = ReadNumber();
    if (fault == FieldFault::kNone) err = ReadNumber();
    return fault == FieldFault::kNone;
  }

  // Skips the rest of the line: up to and including its CR and one LF
  // directly after it, or a lone LF.
  void SkipLine() {
    int c = in.Peek();
    while (c >= 0 && c != '\r' && c != '\n') {
      in.Next();
      c = in.Peek();
    }
    if (c < 0) return;
    in.Next();
    if (c == '\r' && in.Peek() == '\n') in.Next();
  }
};

}  // namespace

void ReadDatPoints(CharStream& in, const std::string& shown_name, PointFileResult& result) {
  DatFields s(in);
  int count = 0;
  while (!s.AtEnd() && count < kMaxPoints) {
    ++count;
    if (!s.ReadPoint(result.x[count], result.y[count], result.err[count])) {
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

  double x = 0, y = 0, err = 0;
  while (!s.AtEnd()) {
    if (!s.ReadPoint(x, y, err)) {
      result.left_out_at_least = true;
      break;
    }
    s.SkipLine();
    if (err != 0.0) ++result.left_out;
  }
}
