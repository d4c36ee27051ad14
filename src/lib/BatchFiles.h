#pragma once
// The batch fit of many data files in one run: each file fitted as the
// batch fit of one file fits it, the outputs written in the order the files
// were named, a file that cannot be read or fitted given its line with its
// status and reason while the run goes on.

#include <string>
#include <vector>

#include "session/Batch.h"


// Runs the batch fit on the system's command line words: data files, then
// "/e" for the 640 x 350 plot. One file (but with --format=jsonl) is
// RunBatch's. Several: text blocks, a JSON array of the documents, a JSON
// line a file, or with --format=csv a row of results a file under one
// header; --coefficients and --plot are usage errors (status 2) with
// several files or jsonl. Returns the worst (largest) of the files'
// statuses, 2 when standard output cannot be written.
int RunBatchFiles(const BatchRequest& request, const std::vector<std::string>& words);
