#pragma once
// The batch fit: one fit (or a term scan) of a data file from the command
// line, with no screen at all, its result printed on standard output.

#include <functional>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "data/PointFile.h"
#include "fit/Fit.h"
#include "fit/ModelFit.h"
#include "report/BatchReport.h"
#include "session/FitFigure.h"

// Json: one document a file; JsonLines: a file's document on one line,
// with its status; Csv: one file's point table, several files' rows of
// results.
enum class BatchFormat { Text, Json, Csv, JsonLines };

// Beyond so many points the outputs leave the point table out unless
// --points=all asks for it.
inline constexpr int kBatchPointTableLimit = 10000;

struct BatchRequest {
  int row = 0;                 // the family's catalog row, 0..9
  int first_terms = 0;         // the number of terms, or the first of a scan
  int last_terms = 0;          // equal to first_terms unless a scan
  bool has_xequiv = false;     // --xequiv given
  double xequivmin = 0, xequivmax = 0;
  bool has_cycles = false;     // --cycles given
  double cycles = 1;
  BatchFormat format = BatchFormat::Text;
  std::string coefficients_file;  // --coefficients: the coefficients as CSV
  std::string plot_file;          // --plot: the graphics screen as PNG
  int plot_scale = 1;             // --plot-scale: each pixel a block this large
  uint64_t max_points = 0;        // --max-points: the most points read (the rest counted); 0: every point
  FigureRequest figure;           // --figure: the fit's figure for a paper (SVG, PDF, PNG)
  bool scale_errors = false;      // --scale-errors: the errors times sqrt(chisq/dof)
  int jobs = 0;                   // --jobs: threads taking the files (0: one per processor)
  // --points: the point table in the outputs: always, never, or (Auto, the
  // command line's default) up to kBatchPointTableLimit points.
  enum class Points { Auto, All, None } points = Points::All;
  // The graphics screen as PNG bytes, each pixel a scale x scale block
  // (the script display's writer, given by the program's entry point).
  bool (*png_bytes)(int scale, std::string& bytes) = nullptr;
  // The command line's other choices (TakeCommandLineChoices): how table
  // files are read, the solve, --refine and --background.
  PointFileOptions file_options;
  bool ega = false;             // "/e": the plot file 640 x 350
  // The fit left in the session's records as a session's FinishFit leaves
  // it (RunBatch's, for one file); a driver of many files leaves this false.
  bool leave_in_records = false;
  uint8_t solver = SolverAuto;
  bool refine = false, background = false;
  // A linear family's coefficients, covariance and chi-square from the
  // accurate solve, as the outputs carry every digit (the program always);
  // false: from the solve the screens show (the library's precise=false).
  bool precise = true;
  // --fit=model: the user's own formula, fitted by name, and what is said
  // of its parameters (--start, --fix, --bounds), by the formula's numbering.
  bool model = false;
  std::string model_text;
  std::vector<ModelParamSetting> model_settings;
};

// The choices above from the records the command line sets (DataFileOptions, FitSetup).
void TakeCommandLineChoices(BatchRequest& request);

// The batch options as the command line gives them (empty: not given).
struct BatchOptionText {
  std::string fit, xequiv, cycles, format, coefficients, plot, plot_scale, jobs, points, max_points;
  bool fit_given = false, xequiv_given = false, cycles_given = false, format_given = false,
       coefficients_given = false, plot_given = false, plot_scale_given = false, jobs_given = false,
       points_given = false, max_points_given = false;
  std::string model, start, fix, bounds;  // the user's own model and its parameters
  bool model_given = false, start_given = false, fix_given = false, bounds_given = false;
};

// Reads the batch options into a request. False, with the reason, for a
// usage error: an unknown family, terms outside 2..12 (or other than the
// Exponential's 2 and the Gaussian's 3), an option the family does not
// take, the refusals of the range dialogue (equal equivalents, 0 cycles,
// a Bessel upper value that is not above the lower one or not below 25).
bool ParseBatchOptions(const BatchOptionText& text, BatchRequest& request, std::string& why);
// --format, --coefficients, --plot and --plot-scale into the request, which
// every fit takes (session/BatchOutputs.cpp); false with the reason.
bool ParseOutputOptions(const BatchOptionText& text, BatchRequest& request, std::string& why);

// Runs the batch fit on the system's command line words (a data file
// name, then "/e" for the 640 x 350 plot). Returns the exit status:
// 0 after a fit; 2 when no data file is named or an output file cannot be
// written; 4 when the data cannot be read, are refused or are too few for
// the terms; 5 when the fit fails. With --refine the Exponential and the
// Gaussian are refined as in a session: a refinement that fails is said on
// standard error and the log-linear fit kept (status 0); a fit with a
// background that has no start fails (5).
int RunBatch(const BatchRequest& request, const std::vector<std::string>& words);

// A message of the fit for standard error: of the data file (said after
// its name), or of the run.
struct BatchMessage {
  bool of_file = true;
  std::string text;
};
// What the fit of a loaded data set came to: the exit status RunBatch
// gives for it, the messages in the order said, and the fit (and scan)
// for the output formats when the status is 0.
struct BatchOutcome {
  int status = 0;
  std::vector<BatchMessage> messages;
  BatchFit fit;
  BatchScan scan;
  bool scanning = false;  // a term scan was made: scan holds it
  std::string plot_png;   // the plot file's bytes, when the request names one
  std::string figure;     // the figure's bytes (--figure), when the request names one
  void Say(const std::string& text) { messages.push_back({true, text}); }
};

// The fit that RunBatch makes once the data file is loaded (the data set
// sorted, the plot limits computed, the fudge marks clear), with the
// family, terms and mapping of the request and the solve, --refine and
// --background in FitSetup; file names the data in the output. The plot
// file's PNG is made when the request names one (ega: 640 x 350), for the
// caller to write with its other outputs (OutputFile.h). Used by
// RunBatch and by the library. Returns outcome.status.
int FitLoadedData(const BatchRequest& request, const std::string& file, bool ega, BatchOutcome& outcome);

// One data file's points as the batch fit reads them: sorted by x (points
// of equal x in the order read), with what the reader said.
struct BatchData {
  std::string file;   // the data file as named on the command line
  std::vector<double> x, y, err, variance;  // index 0..n-1
  uint64_t left_out = 0;           // points after the 1024th, not read
  bool left_out_at_least = false;  // counted up to a field that is not a number: at least so many
  std::string message;             // the reader's note on them (lines apart at '\n'), or empty
  std::string found;               // the file as found on disk (by any case of its name)
  std::string x_name, y_name;      // a table header's names of the x and y columns; empty without one
  // Why the fit leaves each point out (--xrange, --exclude: ExcludedBy bits
  // of data/Selection.h), index 0..n-1; empty or all 0: every point fitted.
  std::vector<uint8_t> excluded;
};

// Reads the data file named into data, as the session's data step reads
// it, into a value (no shared record): 0, or 4 with the reader's refusal,
// "file not found" or why it is no regular file in messages.
int ReadBatchData(const BatchRequest& request, const std::string& file, BatchData& data,
                  std::vector<BatchMessage>& messages);
// The fit of FitLoadedData on the fit road (fit/Engine.h) from a value:
// nothing shared is read or written, so that files can be fitted on many
// threads at once, each with its own workspace. The one exception is the
// plot file (--plot), drawn on the one graphics screen of the session's
// records under a lock. Returns outcome.status.
int FitBatchData(const BatchRequest& request, const BatchData& data, FitWorkspaceRecord& ws, BatchOutcome& outcome);

// The output of a fit in the request's format, and what goes to standard
// error beside it (the CSV's warnings, the values text and CSV leave empty).
std::string FormatBatchOutput(const BatchRequest& request, const BatchOutcome& outcome,
                              std::vector<BatchMessage>& notes);

// One data file fitted whole, for a driver of many files: the read, the
// fit, and the result formatted as the request asks, all as values.
struct BatchFileResult {
  int status = 0;       // the exit status the file alone would give: 0, 4 or 5 (2: the plot)
  std::string reason;   // a failure's first message; empty after a fit
  std::string output;   // the result in the request's format (text, JSON or CSV); empty on a failure
  std::string errors;   // what goes to standard error, "chifit: FILE: ...\n" a line
  BatchOutcome outcome; // the fit (and scan) for other formats
};
// The fit of a file's points as read, into the outcome (its fit or scan
// and its messages): the exit status the file alone would give.
using BatchFitStep = std::function<int(const BatchData& data, BatchOutcome& outcome)>;
// Thread-safe (but for --plot); --coefficients is not written here. The
// fit is FitBatchData on the workspace ws, or the step given (the
// program's many-files driver fits through the library's interface).
BatchFileResult FitBatchFile(const BatchRequest& request, const std::string& file, FitWorkspaceRecord& ws);
BatchFileResult FitBatchFile(const BatchRequest& request, const std::string& file, const BatchFitStep& fit);
// The line standard error shows for a message of a file.
std::string BatchErrorLine(const std::string& file, const BatchMessage& message);

// ---- the user's own model (session/ModelBatch.cpp) ----

// The model's part of the batch options: --model (which must parse),
// --start=NAME=VALUE,..., --fix=NAME=VALUE,..., --bounds=NAME=LO..HI,...
// (either end may be empty), each name one of the formula's parameters, a
// start or fixed value within its bounds, no parameter both started and
// fixed. False, with the reason, for a usage error.
bool ParseModelOptions(const BatchOptionText& text, BatchRequest& request, std::string& why);
// FitBatchData for --fit=model, from a value like it (the plot drawn under
// the graphics screen's lock): 0 after a fit that reached a minimum; 4 for
// fewer points than free parameters; 5, with the reason, when there is no
// minimum (not reached, a parameter the data cannot determine, a model
// that is not a finite number).
int FitModelBatchData(const BatchRequest& request, const BatchData& data, BatchOutcome& outcome);
// The one graphics screen and the session's records it draws from, taken
// by whoever draws a batch fit's plot or figure.
extern std::mutex GraphicsScreenLock;

// Leaves the point table out of the fit's outputs as the request's
// --points says (none, or more than kBatchPointTableLimit points without
// --points=all), with the note that says so (in session/BatchNotes.cpp).
void LeaveOutPoints(const BatchRequest& request, BatchFit& fit);
// Whether the outputs write the point table of n points (--points).
bool PointTableWritten(const BatchRequest& request, size_t n);
