// The batch fit on the fit road: a data file read into a value, fitted by
// Fit (fit/Engine.h) with the mapping the range dialogue leaves, and the
// outcome put into the record the output formats print. No shared record
// is read or written on the way, but to draw the plot file on the one
// graphics screen: that part puts the fit into the session's records, as
// the terms step leaves them when it draws the plot, under a lock.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "data/Data.h"
#include "data/PointFile.h"
#include "data/Scale.h"
#include "data/Selection.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "fit/UserModel.h"
#include "fit/Scan.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "plot/Plot.h"
#include "report/BatchReport.h"
#include "report/Report.h"
#include "session/Batch.h"
#include "session/BatchNotes.h"
#include "session/BatchDraw.h"
#include "session/FitFigure.h"
#include "session/Session.h"
#include "ui/Ui.h"

// The one graphics screen and the records it and the figure draw from.
std::mutex GraphicsScreenLock;

namespace {

constexpr double kLogFitYMin = 0.001;

Points PointsOf(const BatchData& d) { return Points{d.x, d.y, d.err, d.variance}; }

bool AnyExcluded(const BatchData& d) {
  for (const uint8_t e : d.excluded)
    if (e) return true;
  return false;
}

// The points the fit uses (--xrange, --exclude), in x order: all of d, or a copy without the others.
BatchData PointsInUse(const BatchData& d) {
  BatchData used;
  for (size_t k = 0; k < d.x.size(); ++k) {
    if (k < d.excluded.size() && d.excluded[k]) continue;
    used.x.push_back(d.x[k]);
    used.y.push_back(d.y[k]);
    used.err.push_back(d.err[k]);
    used.variance.push_back(d.variance[k]);
  }
  return used;
}

FitRequest RequestOf(const BatchRequest& r, const BatchData& d, int nterms) {
  FitRequest q;
  q.Species = kFamilies[r.row].Species;
  const PlotLimits limits = LimitsOf(d.x.data(), d.y.data(), d.x.size());
  q.xmin = limits.xmin;
  q.xmax = limits.xmax;
  q.solver = r.solver;
  q.refine = r.refine;
  q.background = r.background;
  q.precise = r.precise;  // the batch fit's outputs carry every digit
  q.nterms = nterms + (BackgroundOf(q) ? 1 : 0);
  SetDefaultMapping(q, r.has_xequiv, r.xequivmin, r.xequivmax, r.has_cycles, r.cycles);
  return q;
}

std::string TrimmedFormula(const char* text) {
  std::string formula = text;
  formula.erase(0, formula.find_first_not_of(' '));
  formula.erase(formula.find_last_not_of(' ') + 1);
  return formula;
}

std::string TermName(char letter, int i) { return std::string(1, letter) + std::to_string(i); }

BatchTerm Term(const std::string& name, double value, double error, double percent) {
  BatchTerm t;
  t.name = name;
  t.value = value;
  t.error = error;
  t.percent = percent;
  return t;
}

std::vector<std::vector<double>> Matrix(const double m[][kMaxRefineParams], int n) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < n; ++i) rows.emplace_back(m[i], m[i] + n);
  return rows;
}

// What came of the refinement, into the record for the output formats.
void CollectRefinement(const FitOutcome& o, BatchFit& f) {
  if (!o.refine_tried) return;
  const bool converged = o.refinement.status == RefineStatus::Converged;
  f.refinement = converged ? "refined" : "log-linear";
  if (!converged) f.refinement_failure = RefineStatusText(o.refinement.status);
  f.refinement_steps = o.refinement.iterations;
  f.background = o.background;
  if (!f.background) {
    if (converged) f.parameter_covariance = Matrix(o.refinement.covariance, o.refinement.nparams);
    return;
  }
  // In y units throughout: the coefficients are the parameters.
  f.covariance.clear();
  if (converged)
    f.covariance = Matrix(o.refinement.covariance, o.refinement.nparams);
  else
    f.no_covariance = "the refinement failed: the errors are those of the log-linear start, the background's 0";
}

// The finished fit's record for the output formats; its point table only
// when the outputs write it (table), else the number of points it would hold.
BatchFit Collect(const BatchData& d, const FitRequest& q, const FitOutcome& o, bool table) {
  BatchFit f;
  const FamilyTraits& family = TraitsOf(q.Species);
  f.file = d.file;
  f.x_name = d.x_name;
  f.y_name = d.y_name;
  f.npts = static_cast<int>(d.x.size());
  f.left_out = static_cast<long long>(d.left_out);
  f.left_out_at_least = d.left_out_at_least;
  f.family = family.name;
  f.letter = family.letter;
  f.formula = TrimmedFormula(o.background ? family.background_formula : family.formula);
  f.nterms = o.nterms;
  f.logfit = o.logfit;
  f.gaussian = q.Species == Species::Gaussian;
  f.xmin = q.xmin;
  f.xmax = q.xmax;
  f.len = q.len;
  f.xequivmin = q.xequivmin;
  f.has_xequivmax = family.mapping == MappingKind::Equivalents || family.mapping == MappingKind::BesselEquivalents;
  f.xequivmax = q.xequivmax;
  f.has_cycles = family.mapping == MappingKind::Cycles;
  f.cycles = q.cycles;
  f.solver = o.solve == SolverQR ? "qr: Householder QR in extended precision"
                                 : "classic: normal equations, Gauss-Jordan inversion";
  f.condition = o.condition;
  f.error_bound = o.errorbound;
  if (o.background) {
    f.solver = "none: least squares in y units (Levenberg-Marquardt) from a log-linear start";
    f.condition = f.error_bound = std::nan("");
  }
  if (!o.warning.empty()) f.warnings.push_back(o.warning);
  for (int i = 0; i < o.nterms; ++i) {
    if (o.logfit) {
      f.coefficients.push_back(Term(TermName('c', i), o.coef[i], o.coef_err[i], o.coef_percent[i]));
      f.parameters.push_back(Term(TermName('a', i), o.a[i], o.da[i], o.relerr[i]));
    } else {
      f.coefficients.push_back(Term(TermName('a', i), o.a[i], o.da[i], o.relerr[i]));
    }
    f.covariance.emplace_back(o.cov[i], o.cov[i] + o.nterms);
  }
  CollectRefinement(o, f);
  f.chisq = o.chisq;
  f.dof = o.dof;
  f.conflevel = o.conflevel;
  f.upper_tail = o.upper_tail;
  if (!table) {
    f.points_not_made = d.x.size();
    return f;
  }
  f.points.resize(d.x.size());
  for (size_t k = 0; k < d.x.size(); ++k) {
    BatchPoint& pt = f.points[k];
    pt.x = d.x[k];
    pt.y = d.y[k];
    // The error as read (the linear form's err/y * y gave 3.8729830000000005 for 3.872983).
    pt.err = d.err[k];
    pt.ycalc = o.ycalc[k];
  }
  return f;
}

// The lines of a message (apart at '\n'; empty ones left out), each a message of the file.
void SayLines(std::string_view text, std::vector<BatchMessage>& messages) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    if (nl != 0) messages.push_back({true, std::string(text.substr(0, nl))});
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

bool LogFormFits(const std::vector<double>& y) {
  for (const double v : y)
    if (!(v >= kLogFitYMin)) return false;
  return true;
}

std::string RefinementFailedReasonOf(const FitOutcome& o) {
  return std::string("Refinement failed: ") + RefineStatusText(o.refinement.status) + ".";
}

std::string RefinementFailedOutcomeOf(const FitOutcome& o) {
  if (o.refine_shown || !o.background) return "The log-linear fit is kept.";
  return "Too few points above the background, or no peak there";
}

// The term scan: one solve for each number of terms, the F-tests and the suggestion.
void ScanTerms(const BatchRequest& r, const BatchData& all, const BatchData& d, FitWorkspaceRecord& ws,
               BatchScan& scan) {
  scan.first = r.first_terms;
  scan.last = r.last_terms;
  const Points points = PointsOf(d);
  const FitRequest q = RequestOf(r, all, r.first_terms);  // the mapping from every point, as the plot's
  for (int n = r.first_terms; n <= r.last_terms; ++n) {
    SolveState st;
    double chisq = 0;
    SolveTerms(points, q, n, ws, st, chisq, nullptr);
    TermScanRow row;
    row.nterms = n;
    row.failed = st.failed;
    row.refusal = st.refusal;
    row.warning = st.warning;  // also the remedy for a rank lost to rounding
    if (row.failed) row.reason = NoFitReason(d.x, q, n, st);
    if (!row.failed) {
      row.solve = st.solve;
      row.condition = st.condition;
      row.chisq = chisq;
      row.dof = static_cast<int>(d.x.size()) - n;
      row.conflevel = ShownConfidenceLevel(row.chisq, row.dof);
      row.upper_tail = ChisqUpperTail(row.chisq, row.dof);
    }
    scan.rows.push_back(row);
  }
  ComputeFTests(scan.rows);
  scan.suggested = SuggestTerms(scan.rows, scan.reached_cl);
}

}  // namespace

void TakeCommandLineChoices(BatchRequest& r) {
  r.file_options = DataFileOptions;
  r.solver = FitSetup.solver;
  r.refine = FitSetup.refine;
  r.background = FitSetup.background;
}

std::string BatchErrorLine(const std::string& file, const BatchMessage& m) {
  return m.of_file ? "chifit: " + PrintableText(file) + ": " + m.text + "\n" : "chifit: " + m.text + "\n";
}

int ReadBatchData(const BatchRequest& r, const std::string& file, BatchData& d, std::vector<BatchMessage>& messages) {
  d = BatchData{};
  d.file = file;
  std::string name = file;
  UpcaseName(name);
  PointFileResult read;
  read.cap = r.max_points;
  LoadPointFile(name, r.file_options, read);
  d.found = read.file;
  if (read.status != PointFileStatus::kRead) {
    if (read.status == PointFileStatus::kRefused) {
      SayLines(read.refusal, messages);
    } else {
      messages.push_back({true, "******* file not found *******"});
      const std::optional<std::string> there = FileResolveName(name, r.file_options.listings);
      if (there && !FileIsRegular(*there))
        messages.push_back({true, "not a regular file (a folder, a pipe or a device): save the data in a file"});
    }
    return 4;
  }
  // Sorted by x, points of equal x in the order read: the permutation
  // applied in place, cycle by cycle, so that no second copy is made.
  const size_t n = static_cast<size_t>(read.npts);
  // The points left out are found in file order, before the sort.
  std::vector<uint8_t> excluded(n + 1, 0);
  MarkExcluded(r.file_options.selection, read.x.data(), read.npts, excluded.data());
  const std::string unmatched = UnmatchedSentences(r.file_options.selection, read.x.data(), read.npts, read.file);
  for (std::vector<double>* v : {&read.x, &read.y, &read.err, &read.variance}) {
    v->resize(n + 1);
    v->erase(v->begin());  // slot 0
  }
  const std::vector<uint32_t> order = StableOrderByX(read.x.data(), n);
  std::vector<bool> placed(n, false);
  for (size_t start = 0; start < n; ++start) {
    if (placed[start]) continue;
    // Position i takes the point at order[i]: follow the cycle from start.
    const double x0 = read.x[start], y0 = read.y[start], e0 = read.err[start], v0 = read.variance[start];
    size_t i = start;
    for (;;) {
      placed[i] = true;
      const size_t from = order[i];
      if (from == start) {
        read.x[i] = x0, read.y[i] = y0, read.err[i] = e0, read.variance[i] = v0;
        break;
      }
      read.x[i] = read.x[from], read.y[i] = read.y[from], read.err[i] = read.err[from];
      read.variance[i] = read.variance[from];
      i = from;
    }
  }
  if (r.file_options.selection.Any()) {
    d.excluded.resize(n);
    for (size_t k = 0; k < n; ++k) d.excluded[k] = excluded[order[k] + 1];
  }
  d.x = std::move(read.x);
  d.y = std::move(read.y);
  d.err = std::move(read.err);
  d.variance = std::move(read.variance);
  d.left_out = read.left_out;
  d.left_out_at_least = read.left_out_at_least;
  d.message = LeftOutSentence(read.file, read);
  if (!unmatched.empty()) d.message += (d.message.empty() ? "" : "\n") + unmatched;
  d.x_name = read.x_name;
  d.y_name = read.y_name;
  return 0;
}

// The fit of the points in use shown with every point: ycalc (and the
// error a log-linear fit restores) of the excluded ones from the fitted
// model, as the session computes them.
FitOutcome WithExcludedPoints(const BatchData& all, const FitRequest& q, const FitOutcome& fit) {
  FitOutcome shown = fit;
  shown.ycalc.clear();
  shown.back_err.clear();
  Basis basis;
  basis.Species = q.Species;
  basis.xmin = q.xmin;
  basis.len = q.len;
  basis.xequivmin = q.xequivmin;
  basis.last = fit.nterms - 1;
  RefineProblem problem;
  problem.Species = q.Species;
  problem.background = fit.background;
  problem.xmin = q.xmin;
  problem.len = q.len;
  problem.xequivmin = q.xequivmin;
  size_t j = 0;  // the next fitted point
  for (size_t k = 0; k < all.x.size(); ++k) {
    const bool excluded = k < all.excluded.size() && all.excluded[k];
    if (!excluded) {
      shown.ycalc.push_back(fit.ycalc[j]);
      if (fit.logfit) shown.back_err.push_back(fit.back_err[j]);
      ++j;
      continue;
    }
    const double x = all.x[k];
    double ycalc = 0;
    if (fit.refine_shown || fit.background)
      ycalc = RefinedValue(problem, fit.refinement.p, x);
    else if (fit.logfit)
      ycalc = BackToY(ModelAt(basis, fit.coef, x));
    else
      ycalc = ModelAt(basis, fit.coef, x);
    shown.ycalc.push_back(ycalc);
    if (fit.logfit) {
      const double y = all.y[k];
      const double relative = y > 0 ? static_cast<double>(static_cast<long double>(all.err[k]) / y) : all.err[k];
      shown.back_err.push_back(y > 0 ? static_cast<double>(static_cast<long double>(relative) * y) : all.err[k]);
    }
  }
  return shown;
}

int FitBatchData(const BatchRequest& r, const BatchData& all, FitWorkspaceRecord& ws, BatchOutcome& o) {
  if (r.model) return FitModelBatchData(r, all, o);  // the user's own model: session/ModelBatch.cpp
  o = BatchOutcome{};
  // --xrange, --exclude: the fit of the points in use; the outputs show every point.
  const bool excluding = AnyExcluded(all);
  const BatchData used = excluding ? PointsInUse(all) : BatchData{};
  const BatchData& d = excluding ? used : all;
  const int npts = static_cast<int>(d.x.size());
  if (npts < 3) {
    o.Say("Not enough valid points");
    return o.status = 4;
  }
  const FamilyTraits& family = kFamilies[r.row];
  const bool background = r.refine && r.background && family.log_linear;
  const bool logfit = family.log_linear && !background;
  if (logfit && !LogFormFits(d.y)) {  // the points in use, as the catalog looks at them
    o.Say("There are negative or zero values of y in your data.");
    o.Say("Can\"t use this species of function with your data");
    return o.status = 4;
  }
  if (r.last_terms >= npts && !logfit) {
    o.Say("*****TOO MANY TERMS, NOT ENOUGH DATA *****");
    return o.status = 4;
  }

  int nterms = r.first_terms;
  o.scanning = r.first_terms != r.last_terms;
  if (o.scanning) {
    BatchScan& scan = o.scan;
    ScanTerms(r, all, d, ws, scan);
    if (scan.suggested == 0) {
      std::string refusals;
      bool refused = false;
      for (const TermScanRow& row : scan.rows) {
        refusals += (refusals.empty() ? "" : "; ") + std::to_string(row.nterms) + " terms: " +
                    (row.refusal.empty() ? "MATRIX INVERSION BOMBED" : row.refusal);
        refused = refused || !row.refusal.empty();
      }
      o.Say(refused ? "no fit for any number of terms of the scan (" + refusals + ")"
                    : "MATRIX INVERSION BOMBED for every number of terms of the scan");
      return o.status = 5;
    }
    nterms = scan.suggested;
  }

  const FitRequest q = RequestOf(r, all, nterms);
  // A series' errors of 1e-300 fitted as errors near 1 (the log forms weigh
  // err/y): the errors copied only when they are scaled.
  const double factor = family.log_linear ? 1 : ErrorScaleFactor(d.err, d.variance);
  std::vector<double> scaled_err, scaled_variance;
  if (factor != 1) {
    scaled_err = d.err;
    scaled_variance = d.variance;
    ScaleErrorsIntoRange(scaled_err, scaled_variance);
  }
  FitOutcome fit = Fit(factor == 1 ? PointsOf(d) : Points{d.x, d.y, scaled_err, scaled_variance}, q, ws, nullptr);
  UnscaleOutcome(factor, fit);
  if (fit.status != FitStatus::Fitted) {
    if (fit.background) {
      o.Say(RefinementFailedReasonOf(fit));
      o.Say(RefinementFailedOutcomeOf(fit));
    } else if (!fit.refusal.empty()) {
      o.Say(fit.refusal);
    } else {
      o.Say("MATRIX INVERSION BOMBED (the normal matrix of " + std::to_string(nterms) + " terms is singular)");
      if (!fit.warning.empty()) o.Say(fit.warning);  // singular to rounding only
    }
    return o.status = 5;
  }
  if (fit.refine_tried && fit.refinement.status != RefineStatus::Converged) {
    o.Say(RefinementFailedReasonOf(fit));
    o.Say(RefinementFailedOutcomeOf(fit));
  }
  const double refined_chisq = RefinedChisqOf(PointsOf(d), q, ws);  // for the --refine suggestion
  if (excluding) {
    const FitOutcome shown = WithExcludedPoints(all, q, fit);
    const bool table = PointTableWritten(r, all.x.size());
    o.fit = Collect(all, q, shown, table);
    AddBatchNotes(r, fit, refined_chisq, o.fit);
    o.fit.npts = npts;
    if (table)
      for (size_t k = 0; k < all.x.size(); ++k) o.fit.points[k].excluded = all.excluded[k];
    if (!DrawBatchOutputs(r, all, q, shown, o)) return o.status = 2;
    return o.status = 0;
  }
  o.fit = Collect(d, q, fit, PointTableWritten(r, d.x.size()));
  AddBatchNotes(r, fit, refined_chisq, o.fit);
  if (!DrawBatchOutputs(r, d, q, fit, o)) return o.status = 2;
  return o.status = 0;
}

int FitLoadedData(const BatchRequest& request, const std::string& file, bool ega, BatchOutcome& outcome) {
  // The data set (sorted, as loaded) as a value, and the command line's choices from FitSetup.
  BatchRequest r = request;
  r.ega = ega;
  r.solver = FitSetup.solver;
  r.refine = FitSetup.refine;
  r.background = FitSetup.background;
  BatchData d;
  d.file = file;
  d.left_out = DataFile.PointsLeftOut;
  d.left_out_at_least = DataFile.PointsLeftOutAtLeast;
  d.x_name = DataFile.XName;
  d.y_name = DataFile.YName;
  const size_t n = DataSet.npts;
  d.x.assign(DataSet.x + 1, DataSet.x + 1 + n);
  d.y.assign(DataSet.y + 1, DataSet.y + 1 + n);
  d.err.assign(DataSet.err + 1, DataSet.err + 1 + n);
  d.variance.assign(DataSet.variance + 1, DataSet.variance + 1 + n);
  d.excluded.assign(DataSet.excluded + 1, DataSet.excluded + 1 + n);
  FitWorkspaceRecord ws;
  return FitBatchData(r, d, ws, outcome);
}

BatchFileResult FitBatchFile(const BatchRequest& r, const std::string& file, FitWorkspaceRecord& ws) {
  return FitBatchFile(r, file, [&](const BatchData& d, BatchOutcome& o) { return FitBatchData(r, d, ws, o); });
}

BatchFileResult FitBatchFile(const BatchRequest& r, const std::string& file, const BatchFitStep& fit) {
  BatchFileResult result;
  BatchData d;
  std::vector<BatchMessage> messages;
  result.status = ReadBatchData(r, file, d, messages);
  size_t first_failure = 0;
  if (result.status == 0) {
    SayLines(d.message, messages);
    first_failure = messages.size();
    result.status = fit(d, result.outcome);
    messages.insert(messages.end(), result.outcome.messages.begin(), result.outcome.messages.end());
  }
  // A failure's reason: the first message of the step that failed.
  if (result.status != 0 && !messages.empty()) result.reason = messages[first_failure < messages.size() ? first_failure : 0].text;
  if (result.status == 0) {
    LeaveOutPoints(r, result.outcome.fit);  // --points
    result.output = FormatBatchOutput(r, result.outcome, messages);
  }
  for (const BatchMessage& m : messages) result.errors += BatchErrorLine(file, m);
  return result;
}
