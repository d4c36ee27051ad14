#pragma once
// The library's side of the shared records: one fit at a time holds them.
// The fit still runs on the records the session and the batch fit use, so
// the library serialises its calls with one lock: separate requests are
// safe on any number of threads, and wait for one another.

#include <mutex>

// Held by every call of the library that reads or writes the shared records.
extern std::mutex SharedRecordsMutex;

#include "report/BatchReport.h"

namespace chifit {

// What the batch fit's road left for the output formats: the record of
// the fit (and of the scan), from which ToJson writes the document.
struct ResultDetail {
  BatchFit fit;
  BatchScan scan;
  bool scanning = false;
};

}  // namespace chifit
