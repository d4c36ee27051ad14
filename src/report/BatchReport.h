#pragma once
// The batch fit's output: the result of one fit (and of a term scan) as a
// readable text, one JSON document or CSV tables. Every real is written in
// its shortest form that reads back as the same double; in JSON a NaN or
// an infinity is null, and the document's "messages" say why.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fit/Scan.h"

struct BatchTerm {
  std::string name;   // "a0", "a1", ... (or "c0", ... for the ln y polynomial)
  double value = 0;   // the coefficient or parameter
  double error = 0;   // its standard error
  double percent = 0; // its error in percent, as the results screen forms it
};

struct BatchPoint {
  double x = 0, y = 0, err = 0;  // the measured point
  double ycalc = 0;              // the fitted model at x, in y units
  bool fudged = false;           // corrected on the plot (never in a batch fit)
  uint8_t excluded = 0;          // why the fit leaves it out (ExcludedBy bits, data/Selection.h); 0: fitted
};

struct BatchFit {
  std::string file;            // the data file as named on the command line
  std::string x_name, y_name;  // its header's names of the x and y columns; empty without a header
  int npts = 0;                // points fitted
  long long left_out = 0;      // points of the file after the 1024th, not fitted
  bool left_out_at_least = false;  // counted up to a field that is not a number: at least so many
  std::string family;          // catalog name, e.g. "Powerseries"
  char letter = 'P';           // catalog key
  std::string formula;         // the catalog's formula, with x/len for the argument
  int nterms = 0;
  bool logfit = false;         // Exponential or Gaussian: fitted on ln y
  bool gaussian = false;       // the formula line shows the centre instead of len
  double xmin = 0, xmax = 0;   // the plot's x range, which the mapping starts from
  double len = 1;              // scale of the mapping
  double xequivmin = 0;        // argument value at xmin
  bool has_xequivmax = false;  // the family has x equivalents
  double xequivmax = 0;        // argument value at xmax
  bool has_cycles = false;     // a trigonometric family
  double cycles = 0;           // periods over the x range
  std::string solver;          // how the coefficients were solved
  double condition = 0;        // condition of the normal matrix scaled to unit diagonal
  double error_bound = 0;      // estimated relative error of the coefficients
  // The coefficients of the basis functions (of the ln y polynomial, c0..,
  // for the log-linear families) with errors from the covariance diagonal.
  std::vector<BatchTerm> coefficients;
  std::vector<std::vector<double>> covariance;  // of the coefficients
  std::string no_covariance;   // why there is none (covariance empty), e.g. a failed refinement
  std::vector<BatchTerm> parameters;            // a0.. of the Exponential or Gaussian formula
  // --refine: what came of the refinement of the Exponential or the
  // Gaussian in y units. A refined log-linear fit keeps the ln y
  // polynomial, its start, in coefficients; its parameters, their errors,
  // ycalc and chisq are the refined ones. A fit with a background is in y
  // units throughout: not logfit, its coefficients a0.. with the
  // background last.
  std::string refinement;          // "refined", "log-linear" (it failed and the log-linear fit is kept) or ""
  std::string refinement_failure;  // why it failed
  int refinement_steps = 0;        // Levenberg-Marquardt's trial steps
  bool background = false;         // y = b + the family's model
  // Of the refined parameters at the minimum, for a refined log-linear fit
  // (a fit with a background has it as its covariance).
  std::vector<std::vector<double>> parameter_covariance;
  double chisq = 0;            // in y units
  int dof = 0;
  double conflevel = 0;        // as the results screen computes it
  double upper_tail = 0;       // the exact chi-square upper tail
  // Every point of the data, the fitted and (with --xrange or --exclude)
  // the excluded ones, in x order; npts counts the fitted ones.
  std::vector<BatchPoint> points;
  std::string points_note;     // why the point table is left out of the outputs (points then empty)
  // The points of a table the batch fit knew it would leave out and so did
  // not make (points then empty), for the note that says so.
  size_t points_not_made = 0;
  std::vector<std::string> warnings;  // said alongside the result
  // The user's own model (--fit=model): family "Model", the formula as
  // given, nterms its parameters, which are in parameters by name (a fixed
  // one with error 0); covariance and correlation over all of them in that
  // order (the rows of fixed ones and ones held at a bound 0, their
  // correlations NaN).
  bool model = false;
  std::vector<std::vector<double>> correlation;
  int iterations = 0;                 // Jacobians of the search that gave the result
  std::string ending;                 // how the fit ended
  bool start_found = false;           // the search began from the start scan
  int scanned = 0;                    // points of the start scan
  std::vector<std::string> linear;    // the parameters solved linearly at every step
  std::vector<std::string> fixed;     // held fixed (--fix)
  std::vector<std::string> at_bound;  // held at a bound (--bounds) at the end
  double error_scale = 0;      // --scale-errors: the errors are times this, sqrt(chisq/dof); 0 when not scaled
};

struct BatchScan {
  int first = 2, last = 12;        // the range of numbers of terms
  std::vector<TermScanRow> rows;   // one per number of terms
  int suggested = 0;               // the suggested number of terms
  bool reached_cl = true;          // the suggestion's confidence level is at least 0.05
};

// The argument of the basis functions as a formula of x, e.g. "(x - 2)/0.5 - 1".
std::string ArgumentFormula(const BatchFit& fit);
// The shortest text that reads back as the same double (std::to_chars).
std::string ShortestReal(double v);

// A scan is printed before the fit of its suggestion when scan is not null.
std::string FormatBatchText(const BatchFit& fit, const BatchScan* scan);
// nulls, when given, gets the messages that say why a value is null.
std::string FormatBatchJson(const BatchFit& fit, const BatchScan* scan, std::vector<std::string>* nulls = nullptr);
// The point table (or, for a scan, the scan table) with a header row; RFC 4180.
std::string FormatBatchCsv(const BatchFit& fit, const BatchScan* scan);
// The coefficients (and parameters) with their errors; RFC 4180.
std::string FormatCoefficientsCsv(const BatchFit& fit);
// The text and the JSON of a fit of the user's own model (fit.model);
// FormatBatchText and FormatBatchJson hand such a fit to them.
std::string FormatModelText(const BatchFit& fit);
std::string FormatModelJson(const BatchFit& fit, std::vector<std::string>* nulls = nullptr);

// text as a JSON string, quotes included (invalid UTF-8 replaced).
std::string JsonString(std::string_view text);
// One CSV row of these fields, quoted where RFC 4180 needs it, with CR LF.
std::string CsvRow(const std::vector<std::string>& fields);

// Many files in one run (report/BatchRows.cpp). The one-file JSON document
// json on one line, its white space outside strings left out, with the
// file's name first (where the document has none: a term scan) and then
// "status": 0.
std::string BatchJsonLine(const std::string& json, const std::string& file);
// The one-file JSON document json as an element of the array of several
// files: "status": 0 after its file's name (the name first where it has
// none: a term scan), as the line of a file not fitted has its status.
std::string BatchJsonDocument(const std::string& json, const std::string& file);
// The line of a file that was not fitted: its name, status and reason.
std::string BatchFailureJsonLine(const std::string& file, int status, const std::string& reason);
// The header of the rows of results, for at most max_terms coefficients
// a0.., or, for a model, its parameters by name (names).
std::string BatchRowsHeader(int max_terms, const std::vector<std::string>& names = {});
// A file's row of results: fit (null when it was not fitted: family and
// terms as asked, then its status and reason).
std::string BatchRow(const std::string& file, const BatchFit* fit, const std::string& family,
                     const std::string& terms, int max_terms, int status, const std::string& reason);
// A file's block of text when it was not fitted.
std::string BatchFailureText(const std::string& file, int status, const std::string& reason);
