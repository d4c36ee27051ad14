// The table forms: .csv, .tsv and whitespace (.txt) files of rows of fields.
//
// Fields are separated by a comma, a semicolon or a tab: a .tsv file by
// tabs; a .csv file by what its whole first row holds outside quotes (a
// semicolon if there is one, else a tab if there is one, else commas); a
// whitespace table by runs of blanks and tabs (bytes 0..32 but the line
// ends), without quoting, a field that begins with '#' ending the row as
// a comment, a Ctrl-Z ending the data.
// Quoting follows RFC 4180: a field in double quotes may hold separators,
// line ends and doubled quotes. Rows end at CR LF, LF or a lone CR. Rows
// that begin with '#' are comments; empty rows and rows of blank fields
// are skipped; a UTF-8 byte order mark at the start is skipped.
//
// A first row with a field that is not a number is a header: it names the
// columns for --columns. Fields are numbers in the .DAT grammar with blanks
// around them allowed; with semicolons as separators the decimal point may
// be a comma. Each point takes x, y and err from its columns, or err from
// --err (one value, the square root of a count of at least 1, or of
// max(count, 1)); a point with err 0 is left out and at most 1024 are
// kept, as in a .DAT file. The header's names of the x and y columns go
// with the points.

#include <cmath>

#include "data/PointStream.h"
#include "platform/AsciiText.h"
#include "platform/Format.h"

namespace {

enum class FieldEnd { kDelimiter, kRowEnd, kEnd };

// The place of the first byte from `from` on that is not a blank or a tab (npos: none).
size_t FirstNonBlank(std::string_view t, size_t from = 0) {
  for (size_t i = from; i < t.size(); ++i)
    if (t[i] != ' ' && t[i] != '\t') return i;
  return std::string_view::npos;
}

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// The separator a .csv file's first row uses, from the row read in pieces.
struct DelimiterCount {
  bool quoted = false;
  size_t semicolons = 0, tabs = 0;

  // Counts the separators of a piece of the row; true when the row ends in it.
  bool Scan(std::string_view piece) {
    for (char c : piece) {
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '\r' || c == '\n') return true;
      semicolons += c == ';';
      tabs += c == '\t';
    }
    return false;
  }
  char Delimiter() const { return semicolons > 0 ? ';' : tabs > 0 ? '\t' : ','; }
};

// One column the reader takes: a 0-based index, or a header name to find.
struct Column {
  std::string name;  // empty: given by number
  long long index = -1;
  long long exact = -1, folded = -1;  // header matches, exact spelling and ignoring case
  std::string folded_text;            // the header's spelling of the match ignoring case
  std::string header_text;            // the header's field at index (given by number)
};

struct Field {
  std::string text;
  long long line = 0;
  bool present = false;
  bool too_long = false;
  bool blank = true;  // nothing but blanks, kept or not
};

class TableReader {
 public:
  TableReader(CharStream& in, PointFileForm form, const PointFileOptions& options, const std::string& name,
              PointFileResult& result)
      : in_(in), form_(form), options_(options), name_(name), result_(result) {}

  void Run() {
    for (const std::string& c : options_.columns) {
      if (columns_.size() == 3) break;
      Column col;
      const bool number = c.find_first_not_of("0123456789") == std::string::npos;
      if (c.empty() || (number && c.size() > 9))
        col.index = 1000000000;  // no such column
      else if (number)
        col.index = std::stoll(c) - 1;
      else
        col.name = c;
      columns_.push_back(col);
    }
    SkipByteOrderMark();
    if (!StartRow()) return;
    if (form_ == PointFileForm::kTsv) delimiter_ = '\t';
    if (form_ == PointFileForm::kCsv && !FindDelimiter()) return;

    // The first row that is not blank is a header, or the first data row.
    bool first = true;
    do {
      if (!ReadRow(first)) return;
      if (first && all_blank_) continue;
      if (first) {
        first = false;
        if (first_row_is_header_) {
          if (!FindNamedColumns()) return;
          continue;
        }
        for (const Column& c : columns_)
          if (!c.name.empty())
            return (void)Refuse("Data file " + ShownText(name_) + " has no header row to find the column \"" +
                                ShownText(c.name) + "\" in: its first row (line " + FormatInteger(row_line_) +
                                ") is all numbers.");
      }
      if (!TakeRow()) return;
    } while (StartRow());
  }

 private:
  // The separator of a .csv file, from its whole first row (the stream is
  // at its start). A row longer than the buffer is read to its end, and the
  // file read again from its start; false when that fails.
  bool FindDelimiter() {
    DelimiterCount count;
    if (count.Scan(in_.Ahead()) || !in_.Rewind()) {
      delimiter_ = count.Delimiter();
      return true;
    }
    // Back at the start: to the first row again, and through it.
    SkipByteOrderMark();
    StartRow();
    count = DelimiterCount{};
    for (std::string_view chunk; !(chunk = in_.TakeChunk()).empty();)
      if (count.Scan(chunk)) break;
    delimiter_ = count.Delimiter();
    if (!in_.Rewind()) {
      Refuse("Data file " + ShownText(name_) + " could not be read again from its start.");
      return false;
    }
    SkipByteOrderMark();
    return StartRow();
  }

  bool FindNamedColumns() {
    for (Column& c : columns_) {
      if (c.name.empty()) continue;
      c.index = c.exact >= 0 ? c.exact : c.folded;
      c.header_text = c.exact >= 0 ? c.name : c.folded_text;
      if (c.index < 0)
        return Refuse("Data file " + ShownText(name_) + ": no column of its header (line " +
                      FormatInteger(row_line_) + ") is named \"" + ShownText(c.name) + "\".");
    }
    result_.x_name = columns_[0].header_text;
    result_.y_name = columns_.size() > 1 ? columns_[1].header_text : std::string();
    return true;
  }

  void SkipByteOrderMark() {
    std::string_view ahead = in_.Ahead();
    if (ahead.substr(0, 3) == "\xEF\xBB\xBF")
      for (int i = 0; i < 3; ++i) in_.Next();
  }

  void SkipLineEnd(int c) {
    in_.Next();
    if (c == '\r' && in_.Peek() == '\n') in_.Next();
  }

  // Skips comments and empty lines; false at the end of the file.
  bool StartRow() {
    for (;;) {
      int c = in_.Peek();
      if (c < 0) return false;
      if (c == '#') {
        while (c >= 0 && c != '\r' && c != '\n') {
          in_.Next();
          c = in_.Peek();
        }
        if (c < 0) return false;
      }
      if (c == '\r' || c == '\n') {
        SkipLineEnd(c);
        continue;
      }
      return true;
    }
  }

  // Takes blanks and tabs (and the other bytes 0..32 but the line ends).
  void SkipBlanks() {
    for (int c = in_.Peek(); c >= 0 && c <= 32 && c != '\r' && c != '\n'; c = in_.Peek()) in_.Next();
  }

  // Where a field of a whitespace table ends: the next field, or the row's
  // end (the line end, or a '#' that begins a comment up to it).
  FieldEnd EndOfWhitespaceField() {
    SkipBlanks();
    int c = in_.Peek();
    if (c == '#') {
      in_.SkipLine();
      return in_.Peek() < 0 ? FieldEnd::kEnd : FieldEnd::kRowEnd;
    }
    if (c < 0) return FieldEnd::kEnd;
    if (c == '\r' || c == '\n') {
      SkipLineEnd(c);
      return FieldEnd::kRowEnd;
    }
    return FieldEnd::kDelimiter;
  }

  // Reads one field of a whitespace table (kept in f when keep).
  FieldEnd ReadWhitespaceField(Field& f, bool keep) {
    f.text.clear();
    f.too_long = false;
    f.blank = true;
    SkipBlanks();
    f.line = in_.Line();
    if (in_.Peek() == '#') return EndOfWhitespaceField();
    const std::string_view word = in_.TakeWord();
    if (!word.empty()) {
      f.blank = false;
      if (keep) f.text.assign(word.substr(0, kMaxFieldLength));
      f.too_long = word.size() > kMaxFieldLength;
    }
    return EndOfWhitespaceField();
  }

  // Reads one field (kept in f when keep); the field begins at the stream's position.
  FieldEnd ReadField(Field& f, bool keep) {
    if (form_ == PointFileForm::kText) return ReadWhitespaceField(f, keep);
    f.text.clear();
    f.too_long = false;
    f.blank = true;
    f.line = in_.Line();
    auto put = [&](int c) {
      if (c != ' ' && c != '\t') f.blank = false;
      if (!keep) return;
      if (f.text.size() < kMaxFieldLength)
        f.text.push_back(static_cast<char>(c));
      else
        f.too_long = true;
    };
    int c = in_.Peek();
    if (c == '"') {
      in_.Next();
      for (;;) {
        c = in_.Peek();
        if (c < 0) {
          unclosed_line_ = f.line;
          return FieldEnd::kEnd;
        }
        in_.Next();
        if (c == '"') {
          if (in_.Peek() != '"') break;
          in_.Next();
        }
        put(c);
      }
    }
    // The rest up to the delimiter or the row's end. Blanks before and
    // after the text are not part of it, so they are not kept while the
    // field is blank and do not make it too long at its end.
    for (std::string_view piece; !(piece = in_.TakeFieldPiece(delimiter_)).empty();) {
      const size_t text = FirstNonBlank(piece);
      if (text == std::string_view::npos && (f.blank || !keep)) continue;
      if (!keep) {
        f.blank = false;
        continue;
      }
      if (f.blank) {
        f.text.clear();
        piece.remove_prefix(text);
        f.blank = false;
      }
      const size_t room = kMaxFieldLength - f.text.size();
      f.text.append(piece.substr(0, room));
      if (piece.size() > room && FirstNonBlank(piece, room) != std::string_view::npos) f.too_long = true;
    }
    c = in_.Peek();
    if (c < 0) return FieldEnd::kEnd;
    if (c == delimiter_) {
      in_.Next();
      return FieldEnd::kDelimiter;
    }
    SkipLineEnd(c);
    return FieldEnd::kRowEnd;
  }

  // A field's text as the number grammar takes it: without the blanks
  // around it, a decimal comma as a point where semicolons separate.
  std::string_view NumberText(std::string_view text, std::string& scratch) const {
    text = Trimmed(text);
    if (delimiter_ != ';' || text.find(',') == std::string_view::npos) return text;
    scratch.assign(text);
    for (char& c : scratch)
      if (c == ',') c = '.';
    return scratch;
  }

  // The value of a field; past the cap, where a point is only counted,
  // only whether it is 0 (as 0 or 1), unless it is the count --err=sqrt
  // takes the root of.
  double Value(size_t column, std::string_view text, FieldFault& fault) const {
    std::string scratch;
    const std::string_view number = NumberText(text, scratch);
    if (!result_.Full() || (column == 1 && options_.err_from == ErrSource::kSqrt))
      return ParseNumberField(number, fault);
    bool zero = false;
    fault = CheckNumberField(number, zero);
    return zero ? 0.0 : 1.0;
  }

  // Reads a row's fields into picked_; the first row also decides whether
  // it is a header and finds the named columns in it. False when refused.
  bool ReadRow(bool first) {
    row_line_ = in_.Line();
    nfields_ = 0;
    all_blank_ = true;
    for (Field& p : picked_) p.present = false;
    Field field;
    for (;;) {
      const long long i = nfields_++;
      bool keep = first;
      for (const Column& c : columns_) keep = keep || c.index == i;
      const FieldEnd end = ReadField(field, keep);
      if (unclosed_line_ > 0) {
        Refuse("Data file " + ShownText(name_) + ", line " + FormatInteger(unclosed_line_) +
               ": a quoted field is not closed.");
        return false;
      }
      if (!field.blank) all_blank_ = false;
      if (keep) {
        const std::string_view t = Trimmed(field.text);
        if (first && !t.empty()) {
          FieldFault fault = FieldFault::kNone;
          std::string scratch;
          ParseNumberField(NumberText(t, scratch), fault);
          if (fault != FieldFault::kNone || field.too_long) first_row_is_header_ = true;
        }
        for (size_t j = 0; j < columns_.size(); ++j) {
          Column& c = columns_[j];
          if (c.index == i) {
            picked_[j] = field;
            picked_[j].present = true;
            if (first) c.header_text = t;
          }
          if (first && !c.name.empty()) {
            if (c.exact < 0 && t == c.name) c.exact = i;
            if (c.folded < 0 && EqualIgnoringCase(t, c.name)) {
              c.folded = i;
              c.folded_text = t;
            }
          }
        }
      }
      if (end != FieldEnd::kDelimiter) break;
    }
    return true;
  }

  // Turns the row just read into a point. False when the file is refused
  // or the count must stop.
  bool TakeRow() {
    if (all_blank_) return true;
    static const char* const kWhat[3] = {"x", "y", "err"};
    double v[3] = {0, 0, 0};
    for (size_t j = 0; j < columns_.size(); ++j) {
      const Field& f = picked_[j];
      if (!f.present) {
        std::string why = "Data file " + ShownText(name_) + ", line " + FormatInteger(row_line_) +
                          ": there is no column " + FormatInteger(columns_[j].index + 1) + " for " + kWhat[j] +
                          " (the row has " + FormatInteger(nfields_) + ").";
        // The hint fits a file whose rows have no errors, not one short row.
        if (j == 2 && !row_taken_) why += "\nA file without a column of errors needs --err=VALUE or --err=sqrt.";
        return Refuse(why);
      }
      FieldFault fault = f.too_long ? FieldFault::kNotANumber : FieldFault::kNone;
      if (fault == FieldFault::kNone) v[j] = Value(j, f.text, fault);
      if (fault != FieldFault::kNone) {
        std::string why = RefusedFieldSentence(name_, f.line, Trimmed(f.text), fault);
        // Commas or semicolons in a whitespace table's field: a .csv file misnamed.
        if (form_ == PointFileForm::kText && f.text.find_first_of(",;") != std::string::npos)
          why += "\nA .txt table's fields are apart by blanks or tabs; name CSV files .csv.";
        return Refuse(why);
      }
    }
    row_taken_ = true;
    double err = v[2];
    if (options_.err_from == ErrSource::kValue) err = options_.err_value;
    if (options_.err_from == ErrSource::kSqrt) {
      if (!(v[1] > 0.9999999999))
        return Refuse("Data file " + ShownText(name_) + ", line " + FormatInteger(picked_[1].line) +
                      ": the count \"" + ShownText(Trimmed(picked_[1].text)) +
                      "\" is below 1, so --err=sqrt gives it no error.\n"
                      "--err=poisson gives every count the error sqrt(max(count, 1)): 1 for an empty bin.");
      err = static_cast<double>(std::sqrt(static_cast<long double>(v[1])));
    }
    if (options_.err_from == ErrSource::kPoisson)
      err = static_cast<double>(std::sqrt(static_cast<long double>(std::max(v[1], 1.0))));
    if (err == 0.0) return true;  // left out, as in a .DAT file
    if (!result_.Full()) {
      const int n = ++result_.npts;
      result_.Put(n, v[0], v[1], err);
      result_.variance[static_cast<size_t>(n)] = SquareOf(err);
    } else {
      ++result_.left_out;
    }
    return true;
  }

  bool Refuse(const std::string& why) {
    if (result_.Full()) {
      // Past the cap a fault only ends the count.
      result_.left_out_at_least = true;
      return false;
    }
    result_.status = PointFileStatus::kRefused;
    result_.refusal = why;
    result_.npts = 0;
    return false;
  }

  CharStream& in_;
  PointFileForm form_;
  const PointFileOptions& options_;
  const std::string& name_;
  PointFileResult& result_;
  std::vector<Column> columns_;
  char delimiter_ = ',';
  bool first_row_is_header_ = false;
  long long unclosed_line_ = 0;
  long long row_line_ = 0;
  long long nfields_ = 0;
  bool all_blank_ = true;
  bool row_taken_ = false;  // a data row had all its columns
  Field picked_[3];
};

}  // namespace

void ReadTablePoints(CharStream& in, PointFileForm form, const PointFileOptions& options,
                     const std::string& shown_name, PointFileResult& result) {
  TableReader reader(in, form, options, shown_name, result);
  reader.Run();
}
