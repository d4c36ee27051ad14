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
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/Data.h"
#include "data/PointFile.h"
#include "fit/Families.h"
#include "fit/Fit.h"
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

// The refusal texts in ParseBatchOptions spell out 2..12 and 25 by hand, so a change to one of
// these limits has to be repeated there. The Bessel limit is exclusive: MAX = 24.9 passes and 25
// is refused.
constexpr int kMinTerms = 2;
constexpr int kMaxTermsAsked = 12;
constexpr double kBesselArgumentLimit = 25;

bool ParseInt(std::string_view s, int& v) {
  // std::from_chars stops at the first character that doesn't fit, so the test on r.ptr is what
  // refuses trailing text: "4x" parses a 4 and still fails. Empty text and a number too big for
  // int fail through r.ec.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseReal(std::string_view s, double& v) {
  // std::from_chars takes a minus sign but no plus, so a leading '+' is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The isfinite test is needed because from_chars also reads "inf" and "nan" as valid numbers.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// The catalog row of a family name or letter, any case; -1 for none.
int FamilyRow(std::string_view name) {
  for (int row = 0; row < kCatalogFamilies; ++row) {
    const std::string_view family = SpeciesNames[row];
    // A single letter is compared with the first letter of each catalog name, and the first row
    // that matches wins. Catalog order therefore decides between families that begin with the same
    // letter.
    if (EqualIgnoringCase(name, family) || (name.size() == 1 && AsciiLower(name[0]) == AsciiLower(family[0]))) return row;
  }
  return -1;
}

bool HasEquivalents(Species species) {
  const MappingKind m = TraitsOf(species).mapping;
  return m == MappingKind::Equivalents || m == MappingKind::BesselEquivalents;
}
bool HasCycles(Species species) { return TraitsOf(species).mapping == MappingKind::Cycles; }

// Returns false so that a caller can store the reason and fail in a single return statement.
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
    // Blank lines are dropped: "a\n\nb" gives two messages. With no newline left, nl is npos and
    // substr takes the whole rest before the loop ends.
    if (nl != 0) SayOnError(file, std::string(text.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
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
  if (EqualIgnoringCase(name, "model")) return ParseModelOptions(t, r, why) && ParseOutputOptions(t, r, why);
  if (t.model_given || t.start_given || t.fix_given || t.bounds_given)
    return Refuse(why, "--model, --start, --fix and --bounds need --fit=model");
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
  return ParseOutputOptions(t, r, why);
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

  // The data step as the session's reader makes it, into a value, saying
  // on standard error what it says on the console.
  BatchRequest request = r;
  TakeCommandLineChoices(request);
  request.ega = ega;
  request.leave_in_records = true;
  BatchData data;
  std::vector<BatchMessage> read_messages;
  if (ReadBatchData(request, file, data, read_messages) != 0) {
    for (const BatchMessage& m : read_messages) std::fputs(BatchErrorLine(file, m).c_str(), stderr);
    return 4;
  }
  // An output file must not be the data file it is made from.
  {
    const struct {
      const char* option;
      const std::string& path;
    } outputs[] = {{"--coefficients", r.coefficients_file}, {"--plot", r.plot_file}, {"--figure", r.figure.file}};
    for (const auto& o : outputs)
      if (!o.path.empty() && FilesAreSame(o.path, data.found)) {
        std::fprintf(stderr, "chifit: %s=%s would replace the data file %s\n", o.option,
                     PrintableText(o.path).c_str(), PrintableText(file).c_str());
        return 2;
      }
  }
  OutputPlan outputs;
  size_t coefficients_output = 0, plot_output = 0, figure_output = 0;
  if (!PlanOutputs(r, outputs, coefficients_output, plot_output, figure_output)) return 2;
  if (!data.message.empty()) SayLinesOnError(file, data.message);
  BatchOutcome outcome;
  FitWorkspaceRecord workspace;
  FitBatchData(request, data, workspace, outcome);
  for (const BatchMessage& m : outcome.messages) std::fputs(BatchErrorLine(file, m).c_str(), stderr);
  if (outcome.status != 0) return outcome.status;
  LeaveOutPoints(r, outcome.fit);
  const BatchFit& fit = outcome.fit;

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
  std::vector<BatchMessage> notes;
  const std::string out = FormatBatchOutput(r, outcome, notes);
  for (const BatchMessage& m : notes) std::fputs(BatchErrorLine(file, m).c_str(), stderr);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "chifit: cannot write the result to standard output: %s\n", std::strerror(errno));
  return 2;
}
