// Many files in one run. Each file goes through FitBatchFile, which keeps to
// its own records and the workspace of its thread; what it comes to is
// formatted at once (a text block, a JSON document or line, a row of
// results) and written when every file named before it has been: the
// output is in the order of the command line whatever order the files
// finish in. Standard error gets a file's lines just before its output.

#include "session/BatchFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Formula.h"
#include "platform/AsciiText.h"
#include "platform/Services.h"
#include "report/BatchReport.h"
#include "report/Report.h"
#include "session/Session.h"

namespace {

bool IsEgaWord(const std::string& w) { return w == "/e" || w == "/E"; }

// What one file contributes to the run's output.
struct FileOutput {
  int status = 0;
  std::string out;                  // its part of standard output
  std::string errors;               // its lines for standard error
};

// max_terms: the columns of coefficients of a row of results; extra: the
// background's term, which a fit with one adds to the family's. each: the
// request of one file (a JSON line's document is the one-file JSON).
FileOutput FitAndFormat(const BatchRequest& request, const BatchRequest& each, const std::string& file, int max_terms,
                        int extra, FitWorkspaceRecord& ws) {
  BatchFileResult r = FitBatchFile(each, file, ws);
  FileOutput o;
  o.status = r.status;
  o.errors = std::move(r.errors);
  const bool fitted = r.status == 0;
  switch (request.format) {
    case BatchFormat::Text:
      o.out = fitted ? std::move(r.output) : BatchFailureText(file, r.status, r.reason);
      break;
    case BatchFormat::Json:
      o.out = fitted ? BatchJsonDocument(r.output, file) : BatchFailureJsonLine(file, r.status, r.reason);
      break;
    case BatchFormat::JsonLines:
      o.out = fitted ? BatchJsonLine(r.output, file) : BatchFailureJsonLine(file, r.status, r.reason);
      break;
    case BatchFormat::Csv: {
      const std::string terms = request.model ? std::to_string(max_terms)
                                : request.first_terms == request.last_terms ? std::to_string(request.first_terms + extra)
                                                                            : "";
      o.out = BatchRow(file, fitted ? &r.outcome.fit : nullptr, request.model ? "Model" : SpeciesNames[request.row],
                       terms, max_terms, r.status, r.reason);
      break;
    }
  }
  return o;
}

}  // namespace

void LeaveOutPoints(const BatchRequest& r, BatchFit& fit) {
  using Points = BatchRequest::Points;
  const size_t n = fit.points.size();
  if (r.points == Points::All || (r.points == Points::Auto && n <= static_cast<size_t>(kBatchPointTableLimit))) return;
  fit.points_note = r.points == Points::None
                        ? "the point table is left out (--points=none)"
                        : "the point table of " + std::to_string(n) + " points is left out, as beyond " +
                              std::to_string(kBatchPointTableLimit) + " points (--points=all shows it)";
  fit.points.clear();
  fit.points.shrink_to_fit();
}


int RunBatchFiles(const BatchRequest& request, const std::vector<std::string>& words) {
  std::vector<std::string> files = words;
  bool ega = false;
  if (!files.empty() && IsEgaWord(files.back())) {
    ega = true;
    files.pop_back();
  }
  for (const std::string& w : files)
    if (IsEgaWord(w)) {
      std::fprintf(stderr, "chifit: --fit takes data files, then /e for the 640 x 350 plot: '%s' is neither\n",
                   w.c_str());
      return 2;
    }
  if (files.size() <= 1 && request.format != BatchFormat::JsonLines) return RunBatch(request, words);
  if (files.empty()) return RunBatch(request, words);  // says that a data file is needed
  if (!request.coefficients_file.empty() || !request.plot_file.empty() || !request.figure.file.empty()) {
    if (files.size() > 1)
      std::fprintf(stderr,
                   "chifit: --coefficients, --plot and --figure write the files of one fit: name one data file, "
                   "not %zu (the coefficients of many are in --format=csv or jsonl)\n",
                   files.size());
    else
      std::fprintf(stderr, "chifit: --coefficients, --plot and --figure go with the text, json or csv of one data file\n");
    return 2;
  }
  // The request of each file: the command line's choices, a JSON line's
  // document the one-file JSON.
  BatchRequest each = request;
  TakeCommandLineChoices(each);
  each.ega = ega;
  if (each.format == BatchFormat::JsonLines) each.format = BatchFormat::Json;
  // A background adds its term to the family's.
  const Species species = CatalogSpecies[request.row];
  const bool background =
      each.refine && each.background && (species == Species::Exponential || species == Species::Gaussian);
  const int extra = background ? 1 : 0;
  // A model's columns are its parameters, by name.
  std::vector<std::string> names;
  if (request.model) {
    const std::optional<Formula> f = ParseFormula(request.model_text);
    if (f) names = f->names;
  }
  const int max_terms = request.model ? static_cast<int>(names.size()) : request.last_terms + extra;

  const size_t n = files.size();
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads =
      static_cast<int>(std::min<size_t>(n, static_cast<size_t>(request.jobs > 0 ? request.jobs : processors)));

  std::vector<std::optional<FileOutput>> done(n);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  auto work = [&] {
    FitWorkspaceRecord ws;  // the thread's scratch
    for (size_t i; (i = next++) < n;) {
      FileOutput o = FitAndFormat(request, each, files[i], max_terms, extra, ws);
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = std::move(o);
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  if (threads > 1)
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);

  FitWorkspaceRecord ws;  // for one thread, this one
  int worst = 0;
  if (request.format == BatchFormat::Csv) std::fputs(BatchRowsHeader(max_terms, names).c_str(), stdout);
  if (request.format == BatchFormat::Json) std::fputs("[\n", stdout);
  for (size_t i = 0; i < n; ++i) {
    FileOutput o;
    if (threads > 1) {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return done[i].has_value(); });
      o = std::move(*done[i]);
      done[i].reset();
    } else {
      o = FitAndFormat(request, each, files[i], max_terms, extra, ws);
    }
    worst = std::max(worst, o.status);
    std::fputs(o.errors.c_str(), stderr);
    std::fflush(stderr);
    // Text blocks apart by an empty line; JSON documents by commas.
    if (i > 0 && request.format == BatchFormat::Text) std::fputc('\n', stdout);
    if (request.format == BatchFormat::Json && o.out.size() > 1 && o.out.back() == '\n') o.out.pop_back();
    std::fwrite(o.out.data(), 1, o.out.size(), stdout);
    if (request.format == BatchFormat::Json) std::fputs(i + 1 < n ? ",\n" : "\n", stdout);
  }
  if (request.format == BatchFormat::Json) std::fputs("]\n", stdout);
  for (std::thread& t : pool) t.join();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return worst;
  std::fprintf(stderr, "chifit: cannot write the result to standard output: %s\n", std::strerror(errno));
  return std::max(worst, 2);
}
