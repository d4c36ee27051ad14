// The batch fit runs the road of one fit with every answer given on the
// command line: the data step through the data file reader, the family,
// the mapping the range dialogue would give with its defaults (or the
// equivalents or cycles asked for), the number of terms, the solve, the
// refinement that --refine asks for (or the fit with a background), the
// finish of the fit that the results screen formats, and the plot as the
// graphics screen draws it. Nothing is shown and no key is read: the
// console and graphics models are written as in a session, and only what
// is asked for leaves the program (the result on standard output, the
// reader's refusals on standard error, the files named).

#include "session/Batch.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/Data.h"
#include "data/PointFile.h"
#include "fit/Fit.h"
#include "fit/Precise.h"
#include "fit/Refine.h"
#include "fit/Scan.h"
#include "platform/AsciiText.h"
#include "platform/OutputFile.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "plot/Plot.h"
#include "report/BatchReport.h"
#include "report/Report.h"
#include "session/Session.h"

namespace {

constexpr int kMinTerms = 2;
constexpr int kMaxTermsAsked = 12;
constexpr double kBesselArgumentLimit = 25;

bool ParseInt(std::string_view s, int& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseReal(std::string_view s, double& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// The catalog row of a family name or letter, any case; -1 for none.
int FamilyRow(std::string_view name) {
  for (int row = 0; row < kCatalogFamilies; ++row) {
    const std::string_view family = SpeciesNames[row];
    if (EqualIgnoringCase(name, family) || (name.size() == 1 && AsciiLower(name[0]) == AsciiLower(family[0]))) return row;
  }
  return -1;
}

bool HasEquivalents(Species species) {
  return species == Species::Powerseries || species == Species::Tchebychev || species == Species::Legendre || species == Species::Exponential ||
         species == Species::Bessels;
}
bool HasCycles(Species species) {
  return species == Species::Sines || species == Species::Cosines || species == Species::Fourier ||
         species == Species::Oddsines;
}

bool Refuse(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// A message of the data step on standard error, naming the file.
void SayOnError(const std::string& file, const std::string& text) {
  std::fprintf(stderr, "chifit: %s: %s\n", PrintableText(file).c_str(), text.c_str());
}

// The lines of a message (apart at '\n') on standard error.
void SayLinesOnError(const std::string& file, std::string_view text) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    if (nl != 0) SayOnError(file, std::string(text.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

void SetFamily(int row) {
  FitSetup.Species = CatalogSpecies[row];
  FitSetup.SpeciesName = SpeciesNames[row];
  FitSetup.FormulaText = FormulaTexts[row];
  FitSetup.logfit = FitSetup.Species == Species::Exponential || FitSetup.Species == Species::Gaussian;
  // A fit with a background is in y units throughout, with one term more.
  if (BackgroundFitChosen()) {
    FitSetup.logfit = false;
    FitSetup.FormulaText = BackgroundFormulaText(FitSetup.Species);
  }
}

// The mapping the range dialogue leaves with its defaults accepted, or
// with the equivalents or cycles of the request.
void SetMapping(const BatchRequest& r) {
  FitSetupRecord& s = FitSetup;
  switch (s.Species) {
    case Species::Powerseries:
    case Species::Tchebychev:
    case Species::Legendre:
    case Species::Exponential:
      s.xequivmin = r.has_xequiv ? r.xequivmin : PlotScale.xmin;
      s.xequivmax = r.has_xequiv ? r.xequivmax : PlotScale.xmax;
      break;
    case Species::Bessels:
      s.xequivmin = r.has_xequiv ? r.xequivmin : 0;
      s.xequivmax = r.has_xequiv ? r.xequivmax : 1;
      break;
    case Species::Sines:
    case Species::Cosines:
    case Species::Fourier:
    case Species::Oddsines:
      s.xequivmin = 0;
      s.cycles = r.has_cycles ? r.cycles : 1;
      break;
    default:
      break;
  }
  MapRange();
}

// The full-precision outputs take the coefficients, their covariance and
// chi-square from the accurate solve (fit/Precise.cpp); the
// solve named, its condition and error bound stay those of the automatic
// choice, as a session shows them.
void UsePreciseSolve() {
  const PreciseResult p = SolvePrecisely(CurrentPreciseProblem());
  if (!p.solved) return;
  const int n = FitSetup.maxterm + 1;
  for (int i = 0; i < n; ++i) {
    FitResult.a[i] = p.a[i];
    FitResult.scaled_da[i] = p.da[i];
    for (int j = 0; j < n; ++j) FitResult.InverseMatrix[i][j] = p.covariance[i][j];
  }
  // ycalc from the coefficients as the curve is drawn (and as the library's
  // curve gives it at the points); chi-square from the accurate residuals.
  for (int k = 1; k <= DataSet.npts && k <= kMaxPoints; ++k) DataSet.ycalc[k] = ModelValue(DataSet.x[k]);
  FitResult.Chisq = p.chisq;
}

// One solve with n terms, as the terms step runs it; false when the inversion failed.
bool SolveWithTerms(int n) {
  FitSetup.nterms = n;
  FitSetup.maxterm = n - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - n);
  SolveFit();
  if (!FitResult.MatrixFailed) {
    ComputeChisq();
    CheckFit();  // a result that is not a number is refused
  }
  if (!FitResult.MatrixFailed && !FitSetup.logfit) UsePreciseSolve();
  return !FitResult.MatrixFailed;
}

double PercentError(long double a, long double da) {
  return static_cast<double>(100.0L * da / std::fabs(a + 0.0001L * da));
}

std::string TermName(char letter, int i) {
  std::string name(1, letter);
  name += std::to_string(i);
  return name;
}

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
void CollectRefinement(BatchFit& f) {
  const RefinementRecord& r = Refinement;
  f.refinement = RefinementMark();
  if (f.refinement.empty()) return;
  const bool converged = r.outcome.status == RefineStatus::Converged;
  if (!converged) f.refinement_failure = RefineStatusText(r.outcome.status);
  f.refinement_steps = r.outcome.iterations;
  f.background = r.problem.background;
  if (!f.background) {
    if (converged) f.parameter_covariance = Matrix(r.outcome.covariance, r.outcome.nparams);
    return;
  }
  // In y units throughout: the coefficients are the parameters.
  f.covariance.clear();
  if (converged)
    f.covariance = Matrix(r.outcome.covariance, r.outcome.nparams);
  else
    f.no_covariance = "the refinement failed: the errors are those of the log-linear start, the background's 0";
}

// The finished fit's record for the output formats.
BatchFit Collect(const std::string& file, int row) {
  BatchFit f;
  const FitSetupRecord& s = FitSetup;
  f.file = file;
  f.x_name = DataFile.XName;
  f.y_name = DataFile.YName;
  f.npts = DataSet.npts;
  f.left_out = static_cast<long long>(DataFile.PointsLeftOut);
  f.left_out_at_least = DataFile.PointsLeftOutAtLeast;
  f.family = s.SpeciesName;
  f.letter = SpeciesNames[row][0];
  std::string formula = s.FormulaText;
  formula.erase(0, formula.find_first_not_of(' '));
  formula.erase(formula.find_last_not_of(' ') + 1);
  f.formula = formula;
  f.nterms = s.nterms;
  f.logfit = s.logfit;
  f.gaussian = s.Species == Species::Gaussian;
  f.xmin = PlotScale.xmin;
  f.xmax = PlotScale.xmax;
  f.len = s.len;
  f.xequivmin = s.xequivmin;
  f.has_xequivmax = HasEquivalents(s.Species);
  f.xequivmax = s.xequivmax;
  f.has_cycles = HasCycles(s.Species);
  f.cycles = s.cycles;
  f.solver = FitResult.solve == SolverQR ? "qr: Householder QR in extended precision"
                                         : "classic: normal equations, Gauss-Jordan inversion";
  f.condition = FitResult.condition;
  f.error_bound = FitResult.errorbound;
  if (BackgroundFitChosen()) {
    f.solver = "none: least squares in y units (Levenberg-Marquardt) from a log-linear start";
    f.condition = f.error_bound = std::nan("");
  }
  if (!FitResult.warning.empty()) f.warnings.push_back(FitResult.warning);
  for (int i = 0; i <= s.maxterm; ++i) {
    if (s.logfit) {
      const long double v = FitResult.InverseMatrix[i][i];
      const double dc = v >= 0 ? static_cast<double>(std::sqrt(v)) : std::nan("");
      f.coefficients.push_back(Term(TermName('c', i), FitResult.lna[i], dc, PercentError(FitResult.lna[i], dc)));
      f.parameters.push_back(
          Term(TermName('a', i), FitResult.a[i], FitResult.da[i], FitResult.relerr[i]));
    } else {
      f.coefficients.push_back(
          Term(TermName('a', i), FitResult.a[i], FitResult.da[i], FitResult.relerr[i]));
    }
    f.covariance.emplace_back(FitResult.InverseMatrix[i], FitResult.InverseMatrix[i] + s.nterms);
  }
  CollectRefinement(f);
  f.chisq = FitResult.Chisq;
  f.dof = FitResult.dof;
  f.conflevel = FitResult.conflevel;
  f.upper_tail = ChisqUpperTail(f.chisq, f.dof);
  for (int p = 1; p <= DataSet.npts; ++p) {
    BatchPoint pt;
    pt.x = DataSet.x[p];
    pt.y = DataSet.y[p];
    pt.err = DataSet.err[p];
    pt.ycalc = DataSet.ycalc[p];
    pt.fudged = DataSet.fudged[p];
    f.points.push_back(pt);
  }
  return f;
}

// The graphics screen of the fit as the plot shows it, without the verdict's question.
bool PlotPng(const BatchRequest& r, bool ega, std::string& png) {
  GfxReset(ega ? 350 : 480);
  PlotScale.plotheight = static_cast<int16_t>(GfxMaxY() - 50);
  DrawPlotFrame();
  DrawAllPoints();
  DrawFittedCurve();
  if (!FitSetup.logfit) DrawChisqLine();
  return r.png_bytes && r.png_bytes(r.plot_scale, png);
}

// Every output looked at before any is written (OutputFile.h): false,
// said on standard error, for one that cannot be written.
bool PlanOutputs(const BatchRequest& r, OutputPlan& plan, size_t& coefficients, size_t& plot, size_t& figure) {
  const struct {
    const char* option;
    const std::string& path;
    size_t& number;
  } outputs[] = {{"--coefficients", r.coefficients_file, coefficients}, {"--plot", r.plot_file, plot},
                 {"--figure", r.figure.file, figure}};
  size_t n = 0;
  for (const auto& o : outputs) {
    if (o.path.empty()) continue;
    std::string why;
    if (!plan.Add(o.option, o.path, why)) {
      std::fprintf(stderr, "chifit: %s=%s: %s\n", o.option, PrintableText(o.path).c_str(), why.c_str());
      return false;
    }
    o.number = n++;
  }
  return true;
}

}  // namespace

bool ParseBatchOptions(const BatchOptionText& t, BatchRequest& r, std::string& why) {
  r = BatchRequest{};
  const std::string& spec = t.fit;
  const size_t colon = spec.find(':');
  const std::string name = spec.substr(0, colon);
  r.row = FamilyRow(name);
  if (r.row < 0) return Refuse(why, "--fit: no family '" + name + "' in the catalog");
  const Species species = CatalogSpecies[r.row];
  const bool logfit = species == Species::Exponential || species == Species::Gaussian;
  const int fixed = species == Species::Gaussian ? 3 : 2;
  const std::string family = SpeciesNames[r.row];

  if (colon == std::string::npos) {
    if (!logfit)
      return Refuse(why, "--fit=" + name + " needs the number of terms (" + name + ":4) or a range (" + name +
                             ":2..12)");
    r.first_terms = r.last_terms = fixed;
  } else {
    const std::string terms = spec.substr(colon + 1);
    const size_t dots = terms.find("..");
    bool ok;
    if (dots == std::string::npos) {
      ok = ParseInt(terms, r.first_terms);
      r.last_terms = r.first_terms;
    } else {
      ok = ParseInt(std::string_view(terms).substr(0, dots), r.first_terms) &&
           ParseInt(std::string_view(terms).substr(dots + 2), r.last_terms);
    }
    if (!ok) return Refuse(why, "--fit: '" + terms + "' is not a number of terms nor a range A..B");
    if (r.first_terms < kMinTerms || r.last_terms > kMaxTermsAsked || r.first_terms > r.last_terms)
      return Refuse(why, "--fit: the number of terms must lie within 2..12 (a range A..B with A <= B)");
    if (logfit && (r.first_terms != fixed || r.last_terms != fixed))
      return Refuse(why, "--fit: the " + family + " has " + std::to_string(fixed) + " terms");
  }

  if (t.xequiv_given) {
    if (!HasEquivalents(species)) return Refuse(why, "--xequiv: the " + family + " has no x equivalents");
    const size_t comma = t.xequiv.find(',');
    if (comma == std::string::npos || !ParseReal(std::string_view(t.xequiv).substr(0, comma), r.xequivmin) ||
        !ParseReal(std::string_view(t.xequiv).substr(comma + 1), r.xequivmax))
      return Refuse(why, "--xequiv wants MIN,MAX, two numbers, not '" + t.xequiv + "'");
    if (r.xequivmin == r.xequivmax)
      return Refuse(why, "--xequiv: equal equivalents leave the mapping without a scale");
    if (species == Species::Bessels && r.xequivmax >= kBesselArgumentLimit)
      return Refuse(why, "--xequiv: Program can\"t calculate Bessel funct for arguments this big (MAX must be below 25)");
    if (species == Species::Bessels && r.xequivmax <= r.xequivmin)
      return Refuse(why, "--xequiv: the Bessels need MAX above MIN");
    r.has_xequiv = true;
  }
  if (t.cycles_given) {
    if (!HasCycles(species)) return Refuse(why, "--cycles: the " + family + " has no cycles");
    if (!ParseReal(t.cycles, r.cycles)) return Refuse(why, "--cycles wants a number, not '" + t.cycles + "'");
    if (r.cycles == 0) return Refuse(why, "--cycles: 0 cycles leave the mapping without a scale");
    r.has_cycles = true;
  }
  if (t.format_given) {
    if (t.format == "text")
      r.format = BatchFormat::Text;
    else if (t.format == "json")
      r.format = BatchFormat::Json;
    else if (t.format == "csv")
      r.format = BatchFormat::Csv;
    else
      return Refuse(why, "--format wants text, json or csv, not '" + t.format + "'");
  }
  if (t.coefficients_given) {
    if (t.coefficients.empty()) return Refuse(why, "--coefficients needs a file name");
    r.coefficients_file = t.coefficients;
  }
  if (t.plot_given) {
    if (t.plot.empty()) return Refuse(why, "--plot needs a file name");
    r.plot_file = t.plot;
  }
  if (t.plot_scale_given) {
    if (!t.plot_given) return Refuse(why, "--plot-scale needs --plot");
    if (!ParseInt(t.plot_scale, r.plot_scale) || r.plot_scale < 1 || r.plot_scale > 4)
      return Refuse(why, "--plot-scale wants 1, 2, 3 or 4, not '" + t.plot_scale + "'");
  }
  return true;
}

int FitLoadedData(const BatchRequest& r, const std::string& file, bool ega, BatchOutcome& o) {
  o = BatchOutcome{};
  if (DataSet.npts < 3) {
    o.Say("Not enough valid points");
    return o.status = 4;
  }

  SetFamily(r.row);
  const bool background = BackgroundFitChosen();
  if (FitSetup.logfit && !DataFitForLogForm()) {
    o.Say("There are negative or zero values of y in your data.");
    o.Say("Can\"t use this species of function with your data");
    return o.status = 4;
  }
  if (r.last_terms >= DataSet.npts && !FitSetup.logfit) {
    o.Say("*****TOO MANY TERMS, NOT ENOUGH DATA *****");
    return o.status = 4;
  }

  if (FitSetup.logfit) ToLogForm();
  SetMapping(r);
  PrecalculateBasis();

  BatchScan& scan = o.scan;
  const bool scanning = o.scanning = r.first_terms != r.last_terms;
  int nterms = r.first_terms;
  if (scanning) {
    scan.first = r.first_terms;
    scan.last = r.last_terms;
    for (int n = r.first_terms; n <= r.last_terms; ++n) {
      TermScanRow row;
      row.nterms = n;
      row.failed = !SolveWithTerms(n);
      row.refusal = FitResult.refusal;
      row.warning = FitResult.warning;  // also the remedy for a rank lost to rounding
      if (!row.failed) {
        row.solve = FitResult.solve;
        row.condition = FitResult.condition;
        row.chisq = FitResult.Chisq;
        row.dof = FitResult.dof;
        row.conflevel = ShownConfidenceLevel(row.chisq, FitResult.dof);
        row.upper_tail = ChisqUpperTail(row.chisq, row.dof);
      }
      scan.rows.push_back(row);
    }
    ComputeFTests(scan.rows);
    scan.suggested = SuggestTerms(scan.rows, scan.reached_cl);
    if (scan.suggested == 0) {
      std::string refusals;
      for (const TermScanRow& row : scan.rows)
        refusals += (refusals.empty() ? "" : "; ") + std::to_string(row.nterms) + " terms: " +
                    (row.refusal.empty() ? "MATRIX INVERSION BOMBED" : row.refusal);
      bool refused = false;
      for (const TermScanRow& row : scan.rows) refused = refused || !row.refusal.empty();
      o.Say(refused ? "no fit for any number of terms of the scan (" + refusals + ")"
                               : "MATRIX INVERSION BOMBED for every number of terms of the scan");
      return o.status = 5;
    }
    nterms = scan.suggested;
  }
  ForgetRefinement();
  if (background) {
    // The background start and its refinement, in y units; without a start nothing to show.
    FitSetup.nterms = nterms + 1;
    FitSetup.maxterm = nterms;
    FitResult.dof = static_cast<int16_t>(DataSet.npts - FitSetup.nterms);
    if (!FitWithBackground()) {
      o.Say(RefinementFailedReason());
      o.Say(RefinementFailedOutcome());
      return o.status = 5;
    }
  } else if (!SolveWithTerms(nterms)) {
    if (!FitResult.refusal.empty()) {
      o.Say(FitResult.refusal);
    } else {
      o.Say("MATRIX INVERSION BOMBED (the normal matrix of " + std::to_string(nterms) +
                           " terms is singular)");
      if (!FitResult.warning.empty()) o.Say(FitResult.warning);  // singular to rounding only
    }
    return o.status = 5;
  } else {
    RefineLogLinearFit();  // with --refine: the Exponential and the Gaussian
  }
  if (Refinement.tried && Refinement.outcome.status != RefineStatus::Converged) {
    o.Say(RefinementFailedReason());
    o.Say(RefinementFailedOutcome());
  }

  if (!r.plot_file.empty() && !PlotPng(r, ega, o.plot_png)) {
    o.messages.push_back({false, "cannot make the plot file " + PrintableText(r.plot_file)});
    return o.status = 2;
  }
  if (FitSetup.logfit) FromLogForm();
  FinishFit();
  o.fit = Collect(file, r.row);
  std::string why;
  if (!r.figure.file.empty() && !RenderFitFigure(r.figure, o.figure, why)) {
    o.messages.push_back({false, "cannot draw the figure " + PrintableText(r.figure.file) + ": " + why});
    return o.status = 2;
  }
  return o.status = 0;

}

int RunBatch(const BatchRequest& r, const std::vector<std::string>& words) {
  ReadCommandLine(words);
  if (DataFile.DataFileName.empty() || EqualIgnoringCase(DataFile.DataFileName, "NONAME")) {
    std::fprintf(stderr, "chifit: --fit needs a data file name (of more than two characters)\n");
    return 2;
  }
  const std::string file = DataFile.DataFileName;
  const bool ega = Session.graphoption == "/e" || Session.graphoption == "/E";
  if (words.size() > 2 || (words.size() == 2 && !ega)) {
    std::fprintf(stderr,
                 "chifit: --fit fits one data file, then /e for the 640 x 350 plot: '%s' is neither "
                 "(fit many files with xargs -P or GNU parallel)\n",
                 PrintableText(words[words.size() == 2 ? 1 : 2]).c_str());
    return 2;
  }

  // The data step through the session's reader, saying on standard error
  // what it says on the console.
  for (int i = 1; i <= kMaxPoints; ++i) DataSet.fudged[i] = false;
  UpcaseName(DataFile.DataFileName);
  LoadDataFile();
  if (!DataFile.FileFound) {
    if (DataFile.FileRefused) SayLinesOnError(file, DataFile.DataFileMessage);
    else SayOnError(file, "******* file not found *******");
    const std::optional<std::string> there = FileResolveName(DataFile.DataFileName);
    if (!DataFile.FileRefused && there && !FileIsRegular(*there))
      SayOnError(file, "not a regular file (a folder, a pipe or a device): save the data in a file");
    return 4;
  }
  // An output file must not be the data file it is made from.
  if (const std::optional<std::string> data = FileResolveName(DataFile.DataFileName)) {
    const struct {
      const char* option;
      const std::string& path;
    } outputs[] = {{"--coefficients", r.coefficients_file}, {"--plot", r.plot_file}, {"--figure", r.figure.file}};
    for (const auto& o : outputs)
      if (!o.path.empty() && FilesAreSame(o.path, *data)) {
        std::fprintf(stderr, "chifit: %s=%s would replace the data file %s\n", o.option,
                     PrintableText(o.path).c_str(), PrintableText(file).c_str());
        return 2;
      }
  }
  OutputPlan outputs;
  size_t coefficients_output = 0, plot_output = 0, figure_output = 0;
  if (!PlanOutputs(r, outputs, coefficients_output, plot_output, figure_output)) return 2;
  if (!DataFile.DataFileMessage.empty()) SayLinesOnError(file, DataFile.DataFileMessage);
  BatchOutcome outcome;
  FitLoadedData(r, file, ega, outcome);
  for (const BatchMessage& m : outcome.messages) {
    if (m.of_file) SayOnError(file, m.text);
    else std::fprintf(stderr, "chifit: %s\n", m.text.c_str());
  }
  if (outcome.status != 0) return outcome.status;
  const BatchFit& fit = outcome.fit;
  const bool scanning = outcome.scanning;
  const BatchScan& scan = outcome.scan;

  const struct {
    const std::string& path;
    size_t number;
    std::string content;
  } written[] = {{r.plot_file, plot_output, std::move(outcome.plot_png)},
                 {r.coefficients_file, coefficients_output, r.coefficients_file.empty() ? "" : FormatCoefficientsCsv(fit)},
                 {r.figure.file, figure_output, std::move(outcome.figure)}};
  for (const auto& w : written) {
    std::string why;
    if (!w.path.empty() && !outputs.Write(w.number, w.content, why)) {
      std::fprintf(stderr, "chifit: cannot write %s: %s\n", PrintableText(w.path).c_str(), why.c_str());
      return 2;
    }
  }
  // The point table has no place for the ill-condition warning: it is said
  // on standard error instead.
  if (r.format == BatchFormat::Csv)
    for (const std::string& w : fit.warnings) SayOnError(file, w);
  const BatchScan* s = scanning ? &scan : nullptr;
  // Text and CSV leave a value that is not a number empty; why, on standard error.
  if (r.format != BatchFormat::Json || !r.coefficients_file.empty()) {
    std::vector<std::string> nulls;
    FormatBatchJson(fit, s, &nulls);
    for (std::string& m : nulls) {
      const size_t at = m.find(" is null: ");
      if (at != std::string::npos) m.replace(at, 10, " is left empty: ");
      if (m.find("has no linear solve") != std::string::npos) continue;  // not written in text or CSV
      const bool coefficient = m.rfind("coefficients", 0) == 0 || m.rfind("parameters", 0) == 0;
      const bool table = m.rfind("points", 0) == 0 || m.rfind("scan", 0) == 0;  // what the CSV holds
      if (r.format == BatchFormat::Text || (r.format == BatchFormat::Csv && table) || (!r.coefficients_file.empty() && coefficient))
        SayOnError(file, m);
    }
  }
  std::string out;
  switch (r.format) {
    case BatchFormat::Text: out = FormatBatchText(fit, s); break;
    case BatchFormat::Json: out = FormatBatchJson(fit, s); break;
    case BatchFormat::Csv: out = FormatBatchCsv(fit, s); break;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "chifit: cannot write the result to standard output: %s\n", std::strerror(errno));
  return 2;
}
