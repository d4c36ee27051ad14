#pragma once
// chifit as a library: the weighted least-squares fit of the program's
// batch fit, called from C++ on points in memory.
//
//   chifit::Points points{x, y, err};          // three spans of equal length
//   chifit::Request request;                    // Legendre, 5 terms, ...
//   request.family = chifit::Family::Legendre;
//   request.terms = 5;
//   chifit::Result r = chifit::Fit(points, request);
//   if (r.status != chifit::Status::Ok) std::puts(r.reason.c_str());
//
// The contract:
// - No globals in this interface and no exceptions across it: every
//   refusal is a Status with a reason in words. (std::bad_alloc, when memory
//   runs out, is the one exception the standard library may still throw.)
// - Thread-safe for separate requests: Fit, Scan, Predict, Sigma and ToJson
//   may be called from any number of threads at once, each on its own
//   points and results; each call fits on a workspace of its own.
// - The numbers are those of `chifit --fit=... --format=json` on a file of
//   the same points, bit for bit: the same fit, computed by the same code.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chifit/version.h"

namespace chifit {

// The families of the catalog, in its order; Model marks a result of the
// user's own model (Request::model).
enum class Family : uint8_t {
  Powerseries, Sines, Cosines, Fourier, Oddsines, Bessels, Tchebychev, Legendre, Exponential, Gaussian, Model,
};
inline constexpr int kFamilyCount = 10;  // the catalog's, Powerseries..Gaussian
// The catalog name of a family ("Legendre", "Tchebychev"...; "Model").
std::string_view FamilyName(Family family);
// The family of a catalog name or its letter (any case), as --fit takes them.
std::optional<Family> FamilyFromName(std::string_view name);

// How the linear coefficients are solved: the normal equations when they
// can be trusted, else Householder QR in extended precision (Auto); always
// the normal equations (Classic); always QR.
enum class Solver : uint8_t { Auto, Classic, QR };

// The measured points: x, the measured y and the standard error of y, all
// of the same length. The spans are only read, during the call.
struct Points {
  std::span<const double> x;
  std::span<const double> y;
  std::span<const double> err;
};

// A parameter's allowed interval (either end may be infinite).
struct Bound {
  std::string name;
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
};
struct NamedValue {
  std::string name;
  double value = 0;
};

struct Request {
  Family family = Family::Powerseries;
  int terms = 0;  // 2..12; 0: the family's own (Exponential 2, Gaussian 3), else required; 0 for a model
  // The argument of the basis at the smallest and largest x of the plot
  // range (the power series, Chebyshev, Legendre, Exponential and Bessel
  // families); unset: the range itself (0..1 for the Bessels).
  std::optional<std::pair<double, double>> xequiv;
  std::optional<double> cycles;  // periods over the x range (the four trigonometric families); unset: 1
  Solver solver = Solver::Auto;
  // A linear family's coefficients, covariance and chi-square from the
  // accurate solve of the batch fit's outputs (Householder QR in extended
  // precision refined in twice that precision: correct to the last digit
  // or two), as `chifit --fit` gives them; false: from the solve the
  // program's screens show (the solver above), about ten times faster for
  // 1024 points and 12 terms, its coefficients trusted to the error bound.
  bool precise = true;
  bool scale_errors = false;  // the errors times sqrt(chisq/dof), as --scale-errors gives them
  bool refine = false;      // the Exponential and the Gaussian refined in y units
  bool background = false;  // with refine: a constant background fitted too
  // The user's own model: a formula of x and named parameters (as
  // --model takes it), fitted in place of the family when not empty, with
  // start values, fixed parameters and bounds by name (--start, --fix,
  // --bounds). The parameters that enter it linearly need no start; the
  // others are found by a scan when not given.
  std::string model;
  std::vector<NamedValue> start;
  std::vector<NamedValue> fix;
  std::vector<Bound> bounds;
  // Points left out of the fit (as --xrange and --exclude leave them):
  // those with x outside [lo, hi] (either end infinite: open), and those
  // at the places listed (0-based, in the order of the points given). They
  // stay in the result with their ycalc, marked excluded; npts, chi-square
  // and dof are those of the points fitted; the mapping of x is made from
  // every point.
  std::optional<std::pair<double, double>> range;
  std::vector<size_t> exclude;
};

enum class Status : uint8_t {
  Ok,           // a fit was made (see warnings and refinement_failure)
  Usage,        // the request cannot be fitted as asked (an unknown option value, terms out of range)
  BadData,      // the points are refused: lengths differ, a value is not a finite number, an error is not above 0
  TooFewData,   // too few points for the terms, or no logarithm of a y for the log-linear families
  FitFailed,    // the solve failed: a singular matrix, a result that is not a number, no start
  Unsupported,  // a part of the request this build cannot fit yet
};
// "ok", "usage", "bad_data", "too_few_data", "fit_failed", "unsupported".
std::string_view StatusName(Status status);

struct Parameter {
  std::string name;    // "a0", "a1"... ("c0"... for the ln y polynomial); a model's own names
  double value = 0;
  double error = 0;    // standard error; NaN for none: a model's parameter fixed or held at a bound,
                       // or a covariance with no square root there
  double percent = 0;  // error in percent of the value, as the results screen forms it
};

// A point as fitted, in increasing x (equal x in the order given).
struct FittedPoint {
  double x = 0, y = 0, err = 0;
  double ycalc = 0;       // the fitted model at x
  bool excluded = false;  // left out of the fit (range, exclude)
};

// The fit's own record, kept for ToJson (opaque).
struct ResultDetail;

struct Result {
  Status status = Status::Usage;
  std::string reason;  // why there is no fit (status not Ok); empty otherwise

  Family family = Family::Powerseries;
  std::string family_name;  // "Legendre"
  char letter = 'P';        // the catalog's key
  std::string formula;      // the catalog's formula
  int terms = 0;
  bool log_linear = false;  // the Exponential or the Gaussian, fitted on ln y
  // The mapping of x to the basis argument: x' = (x - xmin)/len + xequivmin.
  double xmin = 0, xmax = 0, len = 1, xequivmin = 0;
  bool has_xequivmax = false;
  double xequivmax = 0;
  bool has_cycles = false;
  double cycles = 0;
  std::string solver;        // how the coefficients were solved, in words
  double condition = 0;      // of the normal matrix scaled to unit diagonal
  double error_bound = 0;    // estimated relative error of the coefficients
  // The coefficients of the basis (of the ln y polynomial, c0..., for a
  // log-linear fit) and their covariance, row-major, terms x terms (empty,
  // with no_covariance saying why, when there is none).
  std::vector<Parameter> coefficients;
  std::vector<double> covariance;
  std::string no_covariance;
  // The Exponential's and the Gaussian's parameters a0.. (empty for the others).
  std::vector<Parameter> parameters;
  // refine: "refined", "log-linear" (the refinement failed and the
  // log-linear fit is kept) or empty; why it failed; its trial steps; the
  // refined parameters' covariance (row-major).
  std::string refinement;
  std::string refinement_failure;
  int refinement_steps = 0;
  bool background = false;
  std::vector<double> parameter_covariance;
  // The user's model: the parameters' correlation (row-major), the
  // search's Jacobians, how it ended, and the parameters solved linearly,
  // held fixed and held at a bound.
  std::vector<double> correlation;
  int iterations = 0;
  std::string ending;
  std::vector<std::string> linear, fixed, at_bound;
  double chisq = 0;         // in y units
  int dof = 0;
  double confidence_level = 0;  // as the results screen computes it
  double chisq_upper_tail = 0;  // the exact chi-square upper tail
  std::vector<std::string> warnings;
  // At each point in the order given: the fitted model, y - ycalc, and
  // whether the point was left out of the fit (range, exclude).
  std::vector<double> ycalc;
  std::vector<double> residuals;
  std::vector<bool> excluded;
  std::vector<FittedPoint> points;  // the points as fitted, in increasing x
  std::shared_ptr<const ResultDetail> detail;  // the whole record of the fit, for ToJson
};

// The fit of the points as the request asks.
Result Fit(const Points& points, const Request& request);

// One row of the term scan: the fit of one number of terms, and the F-test
// against the fit before it with fewer terms.
struct ScanRow {
  int terms = 0;
  bool failed = false;
  std::string refusal;  // why the fit was refused (not a number, no peak); empty when the inversion failed
  std::string solver;   // "classic" or "qr"
  double condition = 0;
  std::string warning;
  double chisq = 0;
  int dof = 0;
  double confidence_level = 0;
  double chisq_upper_tail = 0;
  bool has_f = false;
  int f_terms_added = 0;
  double f = 0;
  double f_p = 0;  // P(F >= f): small when the added terms are needed
};
struct ScanResult {
  Status status = Status::Usage;
  std::string reason;
  int first = 0, last = 0;
  std::vector<ScanRow> rows;
  int suggested = 0;        // the suggested number of terms (0 when every fit failed)
  bool reached_cl = false;  // the suggestion's confidence level is at least 0.05
  Result fit;               // the fit with the suggested number of terms
  std::shared_ptr<const ResultDetail> detail;  // the scan's record, for ToJson
};

// Fits first..last terms (2 <= first < last <= 12) of the request's family
// and suggests the number of terms, as `--fit=FAMILY:A..B` does.
ScanResult Scan(const Points& points, const Request& request, int first, int last);

// The fitted model at x (NaN for a result that is not Ok).
double Predict(const Result& result, double x);
// The standard error of the fitted model at x, from the covariance:
// sigma^2 = g^T C g with g the model's gradient in its coefficients (in
// its parameters for a refined fit). NaN where there is no covariance.
double Sigma(const Result& result, double x);

// The result as `--format=json` writes it (file: the "file" member); with a
// scan, the scan's document. Empty for a result that is not Ok (the batch
// fit writes no document then, only its reason), and for one that Fit or
// Scan did not make.
std::string ToJson(const Result& result, std::string_view file = "");
std::string ToJson(const ScanResult& scan, std::string_view file = "");

}  // namespace chifit
