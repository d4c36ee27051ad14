#pragma once
// The library's own record behind a result.

#include <optional>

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

}  // namespace chifit
