// A result as the batch fit's JSON: the record the batch fit's road left
// (kept in the result's detail), written by the batch output's one
// formatter, so that a fit called from the library and `chifit --fit=...
// --format=json` write the same text.

#include <chifit/chifit.h>

#include "lib/Library.h"
#include "report/BatchReport.h"

namespace chifit {

std::string ToJson(const Result& r, std::string_view file) {
  if (r.status != Status::Ok || !r.detail) return "";
  BatchFit fit = r.detail->fit;
  fit.file = std::string(file);
  return FormatBatchJson(fit, nullptr);
}

std::string ToJson(const ScanResult& s, std::string_view file) {
  if (s.status != Status::Ok || !s.detail || !s.fit.detail) return "";
  BatchFit fit = s.fit.detail->fit;
  fit.file = std::string(file);
  return FormatBatchJson(fit, &s.detail->scan);
}

}  // namespace chifit
