// The data file: loading it into the data set with what the console says
// about it, sorting the points by x, and writing the data set in the
// 12-column form. The reading itself is in PointFile.cpp and its readers.
//
// A saved file reads back as the data set it was written from: a value
// that the plot's decimals would round is written with the fewest
// significant digits that give the same double again; values that the
// decimals hold exactly are written as they always were.
//
// A file that is refused leaves the data set in memory as it was: the
// points are read into a scratch set and copied only when the whole file
// was good.

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "data/Data.h"
#include "data/PointFile.h"
#include "data/PointStream.h"
#include "data/Scale.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "platform/Services.h"

namespace {

// Writes the lines of a message (lines apart at '\n').
void WriteLines(std::string_view text) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    ConWriteLn(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

// Beeps and waits for a key, so that the message above stays until it is read.
void WaitForKey() {
  Beep();
  ConWriteLn("Press a key to go on.");
  ConReadKeyWord();  // any key, a special one whole
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// True when text (blanks around it allowed) reads back as exactly v.
bool ReadsBackAs(std::string_view text, double v) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  FieldFault fault = FieldFault::kNone;
  const double back = ParseNumberField(text.substr(first), fault);
  return fault == FieldFault::kNone && SameBits(back, v);
}

// One value of the written form: right-aligned in 12 columns with the
// given decimals; when that text would not read back as the same double,
// the fewest significant digits that do (wider than 12 where they need
// it). Always with a blank before it when it follows another value.
void AppendValue(std::string& line, double v, int decimals) {
  std::string text = FormatFixed(v, 12, decimals);
  if (!ReadsBackAs(text, v)) {
    char shortest[64];
    const auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, v);
    const std::string_view exact(shortest, ec == std::errc() ? static_cast<size_t>(end - shortest) : 0);
    if (ReadsBackAs(exact, v)) text = std::string(exact.size() < 12 ? 12 - exact.size() : 0, ' ') + std::string(exact);
  }
  if (!line.empty() && (text.empty() || text.front() != ' ')) line += ' ';
  line += text;
}

}  // namespace

void LoadDataFile() {
  DataFile.FileFound = true;
  DataFile.FileRefused = false;
  DataFile.PointsLeftOut = 0;
  DataFile.PointsLeftOutAtLeast = false;
  DataFile.DataFileMessage.clear();
  static_assert(sizeof(PointFileResult) < 64 * 1024, "the scratch set lives on the stack");
  PointFileResult read;
  LoadPointFile(DataFile.DataFileName, DataFileOptions, read);
  if (read.status == PointFileStatus::kNotOpened) {
    DataFile.FileFound = false;
    return;
  }
  if (read.status == PointFileStatus::kRefused) {
    DataFile.DataFileMessage = read.refusal;
    DataFile.FileFound = false;
    DataFile.FileRefused = true;
    return;
  }

  DataSet.npts = static_cast<uint16_t>(read.npts);
  // The points left out are found in file order, before the sort.
  MarkExcluded(DataFileOptions.selection, read.x.data(), read.npts, DataSet.excluded);
  for (int i = 1; i <= read.npts; ++i) {
    DataSet.x[i] = read.x[i];
    DataSet.y[i] = read.y[i];
    DataSet.err[i] = read.err[i];
    DataSet.variance[i] = read.variance[i];
  }
  SortByX();
  ComputePlotLimits();
  DataFile.PointsLeftOut = read.left_out;
  DataFile.PointsLeftOutAtLeast = read.left_out_at_least;
  DataFile.DataFileMessage = LeftOutSentence(read.file, read);
  const std::string unmatched = UnmatchedSentences(DataFileOptions.selection, read.x.data(), read.npts, read.file);
  if (!unmatched.empty())
    DataFile.DataFileMessage += (DataFile.DataFileMessage.empty() ? "" : "\n") + unmatched;
  DataFile.XName = read.x_name;
  DataFile.YName = read.y_name;
}

void ReadDataFile() {
  LoadDataFile();
  if (DataFile.DataFileMessage.empty()) return;
  WriteLines(DataFile.DataFileMessage);
  if (DataFile.FileRefused && FormOfFile(DataFile.DataFileName, DataFileOptions) == PointFileForm::kDat) {
    Beep();
    Pause(1000);
  } else {
    WaitForKey();
  }
}

void SortByX() {
  const int n = DataSet.npts;
  if (n < 2) return;
  const std::vector<uint32_t> order = StableOrderByX(DataSet.x + 1, static_cast<size_t>(n));
  double* const columns[] = {DataSet.x, DataSet.y, DataSet.err, DataSet.variance};
  std::vector<double> moved(static_cast<size_t>(n));
  for (double* column : columns) {
    for (int i = 0; i < n; ++i) moved[static_cast<size_t>(i)] = column[1 + order[static_cast<size_t>(i)]];
    for (int i = 0; i < n; ++i) column[1 + i] = moved[static_cast<size_t>(i)];
  }
  std::vector<uint8_t> excluded(DataSet.excluded + 1, DataSet.excluded + 1 + n);
  for (int i = 0; i < n; ++i) DataSet.excluded[1 + i] = excluded[order[static_cast<size_t>(i)]];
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
