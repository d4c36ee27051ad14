// Many files in one run, through the library's interface: each file is
// read as the batch fit reads one (FitBatchFile), its points and the
// command line's request, as a chifit::Request, go to chifit::Fit's road
// (chifit::Scan's for a range of terms; FitPoints, which is chifit::Fit
// but for the checks of a caller's points, as the reader has checked a
// file's in its own way), and the result's record is formatted as the
// batch fit of one file formats its fit (a text block, a JSON document or
// line, a row of results): one road for the library and the program. Each file keeps to its own records, so
// files are fitted on many threads; a file's output is written when every
// file named before it has been: the output is in the order of the command
// line whatever order the files finish in. Standard error gets a file's
// lines just before its output.

#include "lib/BatchFiles.h"

#include <chifit/chifit.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "data/Data.h"
#include "data/Selection.h"
#include "fit/Fit.h"
#include "fit/Formula.h"
#include "lib/Library.h"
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

// The library's request for the command line's: the family and terms (or
// the user's model with what is said of its parameters, by name), the
// mapping, the solve, --refine, --background, --scale-errors and --xrange.
// --exclude names points of each file: PutExcluded adds them.
chifit::Request LibraryRequest(const BatchRequest& r) {
  chifit::Request q;
  q.solver = r.solver == SolverClassic ? chifit::Solver::Classic : r.solver == SolverQR ? chifit::Solver::QR
                                                                                        : chifit::Solver::Auto;
  q.precise = r.precise;
  q.scale_errors = r.scale_errors;
  const PointSelection& s = r.file_options.selection;
  if (s.has_low || s.has_high) q.range = {s.has_low ? s.low : -HUGE_VAL, s.has_high ? s.high : HUGE_VAL};
  if (r.model) {
    q.family = chifit::Family::Model;
    q.model = r.model_text;
    const std::optional<Formula> f = ParseFormula(r.model_text);
    for (size_t i = 0; f && i < f->names.size() && i < r.model_settings.size(); ++i) {
      const ModelParamSetting& m = r.model_settings[i];
      const std::string& name = f->names[i];
      if (m.fixed)
        q.fix.push_back({name, m.start});
      else if (m.has_start)
        q.start.push_back({name, m.start});
      if (m.lo > -HUGE_VAL || m.hi < HUGE_VAL) q.bounds.push_back({name, m.lo, m.hi});
    }
    return q;
  }
  q.family = static_cast<chifit::Family>(r.row);
  q.terms = r.first_terms;
  if (r.has_xequiv) q.xequiv = std::make_pair(r.xequivmin, r.xequivmax);
  if (r.has_cycles) q.cycles = r.cycles;
  q.refine = r.refine;
  q.background = r.refine && r.background;
  return q;
}

// The points of the file that --exclude names (the reader's marks, in x
// order as the points are given), beside the range the request holds.
void PutExcluded(const BatchData& d, chifit::Request& q) {
  q.exclude.clear();
  for (size_t k = 0; k < d.excluded.size(); ++k)
    if (d.excluded[k] & kExcludedByList) q.exclude.push_back(k);
}

// The exit status a file alone gives for a library status.
int ExitStatusOf(chifit::Status status) {
  switch (status) {
    case chifit::Status::Ok: return 0;
    case chifit::Status::TooFewData: return 4;
    case chifit::Status::FitFailed: return 5;
    default: return 2;
  }
}

// The fit of a file's points through the library: chifit::Fit's road
// (chifit::Scan's for a range of terms) on the points as the reader gave
// them, which it has checked in its own way, and the result's record for
// the output formats, with what the file, not its points, says: its name,
// the points not read and (but for the user's model, whose record has
// never carried them) the header's names. The exit status a file alone gives.
int FitThroughLibrary(const BatchRequest& r, const chifit::Request& request, const BatchData& d, BatchOutcome& o) {
  o = BatchOutcome{};
  chifit::Request q = request;
  PutExcluded(d, q);
  const chifit::Points points{d.x, d.y, d.err};
  std::vector<std::string> said;
  if (r.first_terms != r.last_terms && !r.model) {
    const chifit::ScanResult scan = chifit::ScanPoints(points, q, r.first_terms, r.last_terms, false, &said);
    o.status = ExitStatusOf(scan.status);
    if (o.status == 0) {
      o.fit = scan.fit.detail->fit;
      o.scan = scan.detail->scan;
      o.scanning = true;
    }
  } else {
    const chifit::Result fit = chifit::FitPoints(points, q, false, &said);
    o.status = ExitStatusOf(fit.status);
    if (o.status == 0) o.fit = fit.detail->fit;
  }
  for (std::string& m : said) o.messages.push_back({true, std::move(m)});
  BatchFit& f = o.fit;
  f.file = d.file;
  if (!f.model) {
    f.x_name = d.x_name;
    f.y_name = d.y_name;
  }
  f.left_out = static_cast<long long>(d.left_out);
  f.left_out_at_least = d.left_out_at_least;
  return o.status;
}

// max_terms: the columns of coefficients of a row of results; extra: the
// background's term, which a fit with one adds to the family's. each: the
// request of one file (a JSON line's document is the one-file JSON).
FileOutput FitAndFormat(const BatchRequest& request, const BatchRequest& each, const chifit::Request& library,
                        const std::string& file, int max_terms, int extra) {
  BatchFileResult r = FitBatchFile(each, file, [&](const BatchData& d, BatchOutcome& outcome) {
    return FitThroughLibrary(each, library, d, outcome);
  });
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
  FolderListings listings;  // a folder of thousands of files listed once, not once a file
  each.file_options.listings = &listings;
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
  const chifit::Request library = LibraryRequest(each);
  auto work = [&] {
    for (size_t i; (i = next++) < n;) {
      FileOutput o = FitAndFormat(request, each, library, files[i], max_terms, extra);
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = std::move(o);
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  if (threads > 1)
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);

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
      o = FitAndFormat(request, each, library, files[i], max_terms, extra);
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
