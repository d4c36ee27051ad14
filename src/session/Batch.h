#pragma once
// The batch fit: one fit (or a term scan) of a data file from the command
// line, with no screen at all, its result printed on standard output.

#include <string>
#include <vector>

#include "report/BatchReport.h"
#include "session/FitFigure.h"

enum class BatchFormat { Text, Json, Csv };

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
  FigureRequest figure;           // --figure: the fit's figure for a paper (SVG, PDF, PNG)
  // The graphics screen as PNG bytes, each pixel a scale x scale block
  // (the script display's writer, given by the program's entry point).
  bool (*png_bytes)(int scale, std::string& bytes) = nullptr;
};

// The batch options as the command line gives them (empty: not given).
struct BatchOptionText {
  std::string fit, xequiv, cycles, format, coefficients, plot, plot_scale;
  bool fit_given = false, xequiv_given = false, cycles_given = false, format_given = false,
       coefficients_given = false, plot_given = false, plot_scale_given = false;
};

// Reads the batch options into a request. False, with the reason, for a
// usage error: an unknown family, terms outside 2..12 (or other than the
// Exponential's 2 and the Gaussian's 3), an option the family does not
// take, the refusals of the range dialogue (equal equivalents, 0 cycles,
// a Bessel upper value that is not above the lower one or not below 25).
bool ParseBatchOptions(const BatchOptionText& text, BatchRequest& request, std::string& why);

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
