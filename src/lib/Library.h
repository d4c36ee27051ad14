#pragma once
// The library's own record behind a result.

#include <chifit/chifit.h>

#include <optional>
#include <string>
#include <vector>

#include "fit/Formula.h"
#include "report/BatchReport.h"

namespace chifit {

// What the batch fit's road left for the output formats: the record of
// the fit (and of the scan), from which ToJson writes the document.
struct ResultDetail {
  BatchFit fit;
  BatchScan scan;
  bool scanning = false;
  std::optional<Formula> formula;  // the user's model, compiled: its curve
};

// Fit and Scan on points the caller has checked in its own way (check
// false): the program's data file reader keeps a negative error, which
// weighs as its size, where the interface refuses one. messages: what the
// fit said, one message an element, in the order said (Result::reason
// joins them). The program's batch fit of many files runs on these.
Result FitPoints(const Points& points, const Request& request, bool check, std::vector<std::string>* messages);
ScanResult ScanPoints(const Points& points, const Request& request, int first, int last, bool check,
                      std::vector<std::string>* messages);

}  // namespace chifit
