// The data file: reading it as a stream of numbers, sorting the points by
// x, and writing the data set in the 12-column form.
//
// A data file holds three numbers per point (x, y, err) separated by any
// run of characters with codes 0..32 other than 26. After the third number
// of a point the rest of its line is skipped: up to a CR and one LF right
// after it, or up to a lone LF. The physical end of the file or a Ctrl-Z
// ends the data; a number sought when only separators remain reads as 0.
// A point whose err is exactly 0 is dropped, so trailing blank lines and a
// last line without its err drop out. At most 1024 points are kept.
//
// A field that is not a number refuses the whole file: the points are read
// into a scratch set and copied into the data set only when the whole file
// was good, so the data set in memory stays as it was.

#include <charconv>
#include <string>
#include <string_view>

#include "data/Data.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "platform/Services.h"
#include "data/Scale.h"

namespace {

constexpr char kCtrlZ = 26;

bool IsSeparator(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= 32 && u != kCtrlZ;
}

// The points of one file as they are read, before they replace the data set.
struct ScratchPoints {
  uint16_t npts = 0;
  double x[kMaxPoints + 1];
  double y[kMaxPoints + 1];
  double err[kMaxPoints + 1];
  double variance[kMaxPoints + 1];
};

enum class FieldFault { kNone, kNotANumber, kTooLarge };

struct NumberStream {
  std::string_view data;  // the file up to its first Ctrl-Z
  size_t pos = 0;
  size_t field_start = 0;  // where the last number sought began
  FieldFault fault = FieldFault::kNone;

  bool AtEnd() const { return pos >= data.size(); }

  // Reads the next number; 0 when only separators remain. On a field that
  // is not a number, sets fault and leaves field_start at it.
  double ReadNumber() {
    while (pos < data.size() && IsSeparator(data[pos])) ++pos;
    field_start = pos;
    if (pos >= data.size()) return 0.0;
    size_t end = pos;
    while (end < data.size() && !IsSeparator(data[end])) ++end;
    const std::string_view field = data.substr(pos, end - pos);
    pos = end;
    return ParseField(field);
  }

  // Skips the rest of the line: up to and including its CR and one LF
  // directly after it, or a lone LF.
  void SkipLine() {
    while (pos < data.size() && data[pos] != '\r' && data[pos] != '\n') ++pos;
    if (pos >= data.size()) return;
    if (data[pos] == '\r') {
      ++pos;
      if (pos < data.size() && data[pos] == '\n') ++pos;
    } else {
      ++pos;
    }
  }

  // sign? digits* ('.' digits*)? ([Ee] sign? digits+)?, with at least one
  // digit or the point in front of the exponent.
  double ParseField(std::string_view f) {
    size_t i = 0;
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    const size_t mantissa = i;
    size_t int_digits = 0, leading_zeros = 0, frac_zeros_before_digit = 0;
    bool any_nonzero = false, point = false, nonzero_in_int = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      if (f[i] != '0') any_nonzero = nonzero_in_int = true;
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
    if (int_digits == 0 && frac_digits == 0 && !point) return Fault(FieldFault::kNotANumber);
    long long exponent = 0;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
      ++i;
      bool exp_negative = false;
      if (i < f.size() && (f[i] == '+' || f[i] == '-')) exp_negative = f[i++] == '-';
      size_t exp_digits = 0;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        if (exponent < 1000000) exponent = exponent * 10 + (f[i] - '0');
        ++exp_digits;
        ++i;
      }
      if (exp_digits == 0) return Fault(FieldFault::kNotANumber);
      if (exp_negative) exponent = -exponent;
    }
    if (i != f.size()) return Fault(FieldFault::kNotANumber);
    if (!any_nonzero) return negative ? -0.0 : 0.0;

    // from_chars takes no leading '+' and no mantissa without digits.
    const std::string_view text = f.substr(negative ? 0 : mantissa);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // Too large, or so small that it is 0: the decimal exponent of the
      // first significant digit tells which.
      const long long magnitude =
          nonzero_in_int ? exponent + static_cast<long long>(int_digits - leading_zeros)
                         : exponent - static_cast<long long>(frac_zeros_before_digit);
      if (magnitude > 0) return Fault(FieldFault::kTooLarge);
      return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != text.data() + text.size()) return Fault(FieldFault::kNotANumber);
    return value;
  }

  double Fault(FieldFault f) {
    fault = f;
    return 0.0;
  }
};

// Line number (from 1) of a position: a line ends at LF, at CR LF, or at a lone CR.
long long LineOf(std::string_view data, size_t pos) {
  long long line = 1;
  for (size_t i = 0; i < pos && i < data.size(); ++i) {
    if (data[i] == '\n') ++line;
    else if (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n')) ++line;
  }
  return line;
}

// The field as the console shows it: at most 30 characters, control bytes as '?'.
std::string ShownText(std::string_view field) {
  std::string shown;
  for (char c : field.substr(0, 30)) {
    const unsigned char u = static_cast<unsigned char>(c);
    shown += (u < 32 || u == 127) ? '?' : c;
  }
  if (field.size() > 30) shown += "...";
  return shown;
}

void ReportRefusedField(const std::string& path, const NumberStream& s) {
  size_t end = s.field_start;
  while (end < s.data.size() && !IsSeparator(s.data[end])) ++end;
  const std::string field = ShownText(s.data.substr(s.field_start, end - s.field_start));
  const std::string why =
      s.fault == FieldFault::kTooLarge ? " is too large a number." : " is not a number.";
  ConWriteLn("Data file " + ShownText(path) + ", line " +
             FormatInteger(LineOf(s.data, s.field_start)) + ": \"" + field + "\"" + why);
  Beep();
  Pause(1000);
}

double Square(double v) {
  return static_cast<double>(static_cast<long double>(v) * static_cast<long double>(v));
}

// One value of the written form: right-aligned in 12 columns, and always
// with a blank before it when it follows another value.
void AppendValue(std::string& line, double v, int decimals) {
  std::string text = FormatFixed(v, 12, decimals);
  if (!line.empty() && (text.empty() || text.front() != ' ')) line += ' ';
  line += text;
}

}  // namespace

void ReadDataFile() {
  FileFound = true;
  FileRefused = false;
  const std::optional<std::string> path = FileResolveName(DataFileName);
  std::optional<std::string> content;
  if (path) content = FileReadAll(*path);
  if (!content) {
    FileFound = false;
    return;
  }

  NumberStream s;
  s.data = *content;
  if (size_t z = s.data.find(kCtrlZ); z != std::string_view::npos) s.data = s.data.substr(0, z);

  static_assert(sizeof(ScratchPoints) < 64 * 1024, "the scratch set lives on the stack");
  ScratchPoints scratch;
  int count = 0;
  while (!s.AtEnd() && count < kMaxPoints) {
    ++count;
    scratch.x[count] = s.ReadNumber();
    if (s.fault == FieldFault::kNone) scratch.y[count] = s.ReadNumber();
    if (s.fault == FieldFault::kNone) scratch.err[count] = s.ReadNumber();
    if (s.fault != FieldFault::kNone) {
      ReportRefusedField(*path, s);
      FileFound = false;
      FileRefused = true;
      return;
    }
    s.SkipLine();
    if (scratch.err[count] == 0.0)
      --count;  // the next point takes this slot
    else
      scratch.variance[count] = Square(scratch.err[count]);
  }

  DataSet.npts = static_cast<uint16_t>(count);
  for (int i = 1; i <= count; ++i) {
    DataSet.x[i] = scratch.x[i];
    DataSet.y[i] = scratch.y[i];
    DataSet.err[i] = scratch.err[i];
    DataSet.variance[i] = scratch.variance[i];
  }
  SortByX();
  ComputePlotLimits();
}

void SortByX() {
  if (DataSet.npts < 2) return;
  for (int i = 2; i <= DataSet.npts; ++i) {
    const double x = DataSet.x[i], y = DataSet.y[i], err = DataSet.err[i], var = DataSet.variance[i];
    int j = i;
    while (j > 1 && DataSet.x[j - 1] > x) {
      DataSet.x[j] = DataSet.x[j - 1];
      DataSet.y[j] = DataSet.y[j - 1];
      DataSet.err[j] = DataSet.err[j - 1];
      DataSet.variance[j] = DataSet.variance[j - 1];
      --j;
    }
    DataSet.x[j] = x;
    DataSet.y[j] = y;
    DataSet.err[j] = err;
    DataSet.variance[j] = var;
  }
}

bool WriteDataSet(const std::string& file, std::string& why) {
  std::string content;
  for (int i = 1; i <= DataSet.npts; ++i) {
    std::string line;
    AppendValue(line, DataSet.x[i], PlotScale.xdecimals);
    AppendValue(line, DataSet.y[i], PlotScale.ydecimals);
    AppendValue(line, DataSet.err[i], PlotScale.ydecimals);
    content += line;
    content += "\r\n";
  }
  return FileWriteReplace(file, content, why);
}
