// The batch fit's output formats. They format a BatchFit record and
// compute nothing of the fit: the values are those FinishFit left, as the
// results screen shows them rounded.
//
// JSON is written with nlohmann-json's string quoting and std::to_chars for
// the reals, so that every real is its shortest round-trip form. A real
// that is NaN or infinite is written null, and a line of the document's
// "messages" names the field and says why.

#include "report/BatchReport.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/Selection.h"
#include "fit/Fit.h"
#include "report/BatchShared.h"
#include "platform/Format.h"
#include "report/Report.h"

namespace {


// Returns the text with its surrounding quotes. The replace handler puts U+FFFD in place of bytes
// that are not valid UTF-8; with the library's default handler dump would throw on them, for
// example on a Latin-1 file name.
std::string Quote(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Where a value stands in the document, spelt out only when a message needs it:
// base, then [i] and [j] when given, then .field when given.
struct Where {
  const char* base;
  // -1 means no index, so 0 is a real index and is written as [0].
  long i = -1, j = -1;
  const char* field = nullptr;
  // {"points", 3, -1, "x"} gives "points[3].x", and {"covariance", 1, 2} gives "covariance[1][2]".
  std::string Text() const {
    std::string t = base;
    if (i >= 0) t += "[" + std::to_string(i) + "]";
    if (j >= 0) t += "[" + std::to_string(j) + "]";
    if (field) t += std::string(".") + field;
    return t;
  }
};

// A JSON writer: objects one member a line, "compact" containers on one line.
class JsonWriter {
 public:
  // The writer keeps a reference to messages and appends to it, so the vector has to outlive the
  // writer.
  explicit JsonWriter(std::vector<std::string>& messages) : messages_(messages) {}

  void Begin(char bracket, bool compact = false) {
    // Pre runs before the new level is pushed: the comma and the indentation in front of the
    // bracket belong to the enclosing container.
    Pre();
    out_ += bracket;
    levels_.push_back({compact, true});
  }
  // Needs a matching Begin: the level stack must not be empty, and the caller chooses the closing
  // bracket. The level is popped first so that the bracket is indented like the line that opened
  // it; an empty container closes on the spot, as "[]".
  void End(char bracket) {
    const Level l = levels_.back();
    levels_.pop_back();
    if (!l.compact && !l.first) NewLine();
    out_ += bracket;
  }
  // Keys are this program's own identifiers: nothing in them needs quoting.
  void Key(std::string_view key) {
    Pre();
    out_ += '"';
    out_ += key;
    out_ += "\": ";
    // Makes the next Pre write nothing, so that the value follows its key on the same line without
    // a comma.
    after_key_ = true;
  }
  // Writes the number, or null plus a message that names its place. A reason in why is used only
  // when v is not finite, so callers may pass one unconditionally; when it is empty the kind of
  // non-finite value is the reason.
  void Real(double v, const Where& where, std::string_view why = {}) {
    Pre();
    if (std::isfinite(v)) {
      out_ += ShortestReal(v);
      return;
    }
    out_ += "null";
    std::string reason(why);
    // NaN has to be tested first: v > 0 is false for it, and it would be reported as minus
    // infinity.
    if (reason.empty()) reason = std::isnan(v) ? "not a number" : v > 0 ? "infinite" : "minus infinity";
    messages_.push_back(where.Text() + " is null: " + reason);
  }
  void Int(long long v) {
    Pre();
    out_ += std::to_string(v);
  }
  void String(std::string_view s) {
    Pre();
    out_ += Quote(s);
  }
  void Bool(bool b) {
    Pre();
    out_ += b ? "true" : "false";
  }
  void Null() {
    Pre();
    out_ += "null";
  }
  // For a whole value that is missing rather than a single real; the reason goes to the messages,
  // while the plain Null() leaves no trace there.
  void Null(const Where& where, const std::string& why) {
    Null();
    messages_.push_back(where.Text() + " is null: " + why);
  }
  std::string& Text() { return out_; }

 private:
  struct Level {
    bool compact;
    // True until the first member or element is written; it decides whether a comma is due and
    // whether End needs a line of its own.
    bool first;
  };
  void NewLine() {
    out_ += '\n';
    // Two blanks for each container open at this moment, so the depth follows from the level stack
    // alone.
    out_.append(2 * levels_.size(), ' ');
  }
  // Has to run exactly once before each key, value or opening bracket. In an ordinary object the
  // first key gets a new line, its value nothing, and the second key a comma and a new line; in a
  // compact container the separator is ", " and no line is broken. The outermost value has no
  // level and gets neither.
  void Pre() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (levels_.empty()) return;
    Level& l = levels_.back();
    if (!l.first) out_ += l.compact ? ", " : ",";
    if (!l.compact) NewLine();
    l.first = false;
  }
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::vector<std::string>& messages_;
};

// Explains a null error of term i by a negative variance, whose square root is not real. An empty
// result leaves the wording to Real; that is also the case when there is no row i, as with an
// empty covariance.
std::string ErrorReason(const BatchFit& fit, size_t i) {
  if (i < fit.covariance.size() && fit.covariance[i][i] < 0)
    return "its diagonal element of the covariance matrix is negative (a badly conditioned matrix)";
  return {};
}

// Covers 0/0 only; for any other percentage that is not finite the result is empty and Real names
// the kind of value.
std::string PercentReason(const BatchTerm& t) {
  if (t.value == 0 && t.error == 0) return "the value and its error are both 0";
  return {};
}

const char kNoDof[] = "there are no degrees of freedom";

// The key serves also as the base of the message paths, as in "coefficients[2].error". With
// from_covariance, term i is matched with diagonal element i of fit.covariance, so it may be true
// only for terms in the order of that matrix; the parameters of a log-linear fit are written with
// false.
void WriteTerms(JsonWriter& j, const char* key, const std::vector<BatchTerm>& terms, const BatchFit& fit,
                bool from_covariance) {
  j.Key(key);
  j.Begin('[');
  for (size_t i = 0; i < terms.size(); ++i) {
    const BatchTerm& t = terms[i];
    const long n = static_cast<long>(i);
    j.Begin('{', true);
    j.Key("name");
    j.String(t.name);
    j.Key("value");
    j.Real(t.value, {key, n, -1, "value"});
    j.Key("error");
    j.Real(t.error, {key, n, -1, "error"}, from_covariance ? ErrorReason(fit, i) : std::string());
    j.Key("percent_error");
    j.Real(t.percent, {key, n, -1, "percent_error"}, PercentReason(t));
    j.End('}');
  }
  j.End(']');
}

// A square matrix by rows, or null with the reason when there is none.
// where: the matrix's place in the document, for the messages.
void WriteMatrix(JsonWriter& j, const char* key, const char* where, const std::vector<std::vector<double>>& m,
                 const std::string& none) {
  j.Key(key);
  // An empty matrix without a reason falls through and is written as an empty array, with no
  // message.
  if (m.empty() && !none.empty()) {
    j.Null({where}, none);
    return;
  }
  j.Begin('[');
  for (size_t r = 0; r < m.size(); ++r) {
    j.Begin('[', true);
    for (size_t c = 0; c < m[r].size(); ++c) j.Real(m[r][c], {where, static_cast<long>(r), static_cast<long>(c)});
    j.End(']');
  }
  j.End(']');
}

// The members of a fit, into an object already begun.
void WriteFitMembers(JsonWriter& j, const BatchFit& fit) {
  j.Key("file");
  j.String(fit.file);
  // One name is enough for both members to be written; the other is then an empty string.
  if (!fit.x_name.empty() || !fit.y_name.empty()) {  // a table with a header
    j.Key("x_name");
    j.String(fit.x_name);
    j.Key("y_name");
    j.String(fit.y_name);
  }
  j.Key("npts");
  j.Int(fit.npts);
  j.Key("points_left_out");
  j.Int(fit.left_out);
  j.Key("points_left_out_at_least");
  // True means that the count before it is a lower bound; the text report then says "at least".
  j.Bool(fit.left_out_at_least);
  j.Key("family");
  j.String(fit.family);
  j.Key("letter");
  j.String(std::string(1, fit.letter));
  j.Key("formula");
  j.String(fit.formula);
  j.Key("nterms");
  j.Int(fit.nterms);
  j.Key("log_linear");
  j.Bool(fit.logfit);

  j.Key("mapping");
  j.Begin('{');
  j.Key("xmin");
  // The nested place is spelt out in base, since Where appends only indices and one field.
  j.Real(fit.xmin, {"mapping.xmin"});
  j.Key("xmax");
  j.Real(fit.xmax, {"mapping.xmax"});
  j.Key("len");
  j.Real(fit.len, {"mapping.len"});
  j.Key("xequivmin");
  j.Real(fit.xequivmin, {"mapping.xequivmin"});
  if (fit.has_xequivmax) {
    j.Key("xequivmax");
    j.Real(fit.xequivmax, {"mapping.xequivmax"});
  }
  if (fit.has_cycles) {
    j.Key("cycles");
    j.Real(fit.cycles, {"mapping.cycles"});
  }
  j.Key("argument");
  j.String(ArgumentFormula(fit));
  j.End('}');

  j.Key("solver");
  j.String(fit.solver);
  j.Key("condition");
  // Given to Real as the reason for condition and error_bound, where it counts only if they are
  // not finite. Without a background it is empty and the generic wording applies.
  const char* no_solve = fit.background ? "a fit with a background has no linear solve" : "";
  j.Real(fit.condition, {"condition"}, no_solve);
  j.Key("error_bound");
  j.Real(fit.error_bound, {"error_bound"}, no_solve);
  if (fit.error_scale > 0) {  // --scale-errors
    j.Key("error_scale");
    j.Real(fit.error_scale, {"error_scale"});
  }
  WriteTerms(j, "coefficients", fit.coefficients, fit, true);
  WriteMatrix(j, "covariance", "covariance", fit.covariance, fit.no_covariance);
  // In a log-linear fit the coefficients belong to ln y and the parameters to y itself, so both
  // lists are written; other fits have the coefficients alone.
  if (fit.logfit) WriteTerms(j, "parameters", fit.parameters, fit, false);

  j.Key("refinement");
  // An empty refinement means that none was tried: the member is still there, as null, so that
  // readers find the same key in each fit.
  if (fit.refinement.empty()) {
    j.Null();
  } else {
    j.Begin('{');
    j.Key("result");
    j.String(fit.refinement);
    j.Key("failure");
    if (fit.refinement_failure.empty())
      j.Null();
    else
      j.String(fit.refinement_failure);
    j.Key("steps");
    j.Int(fit.refinement_steps);
    j.Key("background");
    j.Bool(fit.background);
    if (fit.logfit)
      WriteMatrix(j, "parameter_covariance", "refinement.parameter_covariance", fit.parameter_covariance,
                  fit.parameter_covariance.empty() ? "the refinement failed: the log-linear fit is kept" : "");
    j.End('}');
  }

  // Below one degree of freedom PerDof returns NaN, and this text then becomes the reason in the
  // messages. It explains the two probabilities below in the same way if they are not finite.
  const char* dof_why = fit.dof < 1 ? kNoDof : "";
  j.Key("chisq");
  j.Real(fit.chisq, {"chisq"});
  j.Key("dof");
  j.Int(fit.dof);
  j.Key("chisq_per_dof");
  j.Real(PerDof(fit.chisq, fit.dof), {"chisq_per_dof"}, dof_why);
  j.Key("confidence_level");
  j.Real(fit.conflevel, {"confidence_level"}, dof_why);
  j.Key("chisq_upper_tail");
  j.Real(fit.upper_tail, {"chisq_upper_tail"}, dof_why);

  const int excluded = ExcludedPoints(fit);
  j.Key("points");
  // A note stands in place of the point list: points becomes null and no array is opened. The loop
  // below runs regardless, so a note has to come with an empty fit.points; otherwise its objects
  // would land among the members of the fit.
  if (!fit.points_note.empty()) j.Null({"points"}, fit.points_note);
  else j.Begin('[');
  for (size_t i = 0; i < fit.points.size(); ++i) {
    const BatchPoint& p = fit.points[i];
    const long n = static_cast<long>(i);
    j.Begin('{', true);
    j.Key("x");
    j.Real(p.x, {"points", n, -1, "x"});
    j.Key("y");
    j.Real(p.y, {"points", n, -1, "y"});
    j.Key("err");
    j.Real(p.err, {"points", n, -1, "err"});
    j.Key("ycalc");
    j.Real(p.ycalc, {"points", n, -1, "ycalc"});
    j.Key("residual");
    j.Real(Residual(p), {"points", n, -1, "residual"});
    j.Key("residual_per_err");
    j.Real(ResidualPerErr(p), {"points", n, -1, "residual_per_err"});
    j.Key("fudged");
    j.Bool(p.fudged);
    // Depends on the whole fit, not on this point: once one point is excluded, every point carries
    // the member, true or false.
    if (excluded > 0) {
      j.Key("excluded");
      j.Bool(p.excluded != 0);
    }
    j.End('}');
  }
  // Must test the same condition as the opening above, or the brackets and the level stack no
  // longer match.
  if (fit.points_note.empty()) j.End(']');
  if (excluded > 0) {
    // The points not fitted, why, and their residuals, which chi-square does not count.
    j.Key("points_excluded");
    j.Int(excluded);
    j.Key("excluded");
    j.Begin('[');
    for (size_t i = 0; i < fit.points.size(); ++i) {
      const BatchPoint& p = fit.points[i];
      if (!p.excluded) continue;
      const long n = static_cast<long>(i);
      j.Begin('{', true);
      j.Key("x");
      j.Real(p.x, {"excluded", n, -1, "x"});
      j.Key("y");
      j.Real(p.y, {"excluded", n, -1, "y"});
      j.Key("why");
      j.String(ExcludedWhy(p.excluded));
      j.Key("residual");
      j.Real(Residual(p), {"excluded", n, -1, "residual"});
      j.Key("residual_per_err");
      j.Real(ResidualPerErr(p), {"excluded", n, -1, "residual_per_err"});
      j.End('}');
    }
    j.End(']');
  }
  j.Key("warnings");
  j.Begin('[');
  for (const std::string& w : fit.warnings) j.String(w);
  j.End(']');
}

// Writes one row of the scan on one line. A failed row ends early with its reason and, when they
// are not empty, a refusal and a warning; it has no chisq, dof or F members, so a reader has to
// look at "failed" first.
void WriteScanRow(JsonWriter& j, const TermScanRow& r, long n) {
  j.Begin('{', true);
  j.Key("nterms");
  j.Int(r.nterms);
  j.Key("failed");
  j.Bool(r.failed);
  if (r.failed) {
    j.Key("reason");
    j.String(r.reason);
    if (!r.refusal.empty()) {
      j.Key("refusal");
      j.String(r.refusal);
    }
    if (!r.warning.empty()) {
      j.Key("warning");
      j.String(r.warning);
    }
    j.End('}');
    return;
  }
  j.Key("solver");
  j.String(SolverName(r.solve));
  j.Key("condition");
  j.Real(r.condition, {"scan", n, -1, "condition"});
  // Written even when empty, unlike in a failed row, where an empty warning is left out.
  j.Key("warning");
  j.String(r.warning);
  const char* dof_why = r.dof < 1 ? kNoDof : "";
  j.Key("chisq");
  j.Real(r.chisq, {"scan", n, -1, "chisq"});
  j.Key("dof");
  j.Int(r.dof);
  j.Key("chisq_per_dof");
  j.Real(PerDof(r.chisq, r.dof), {"scan", n, -1, "chisq_per_dof"}, dof_why);
  j.Key("confidence_level");
  j.Real(r.conflevel, {"scan", n, -1, "confidence_level"}, dof_why);
  j.Key("chisq_upper_tail");
  j.Real(r.upper_tail, {"scan", n, -1, "chisq_upper_tail"}, dof_why);
  j.Key("f");
  // A row without an F test gets a plain null and no message, because nothing went wrong; an F
  // that exists but is not finite goes through Real and is reported.
  if (r.has_f)
    j.Real(r.f, {"scan", n, -1, "f"});
  else
    j.Null();
  j.Key("f_terms_added");
  j.Int(r.f_terms_added);
  j.Key("f_p");
  if (r.has_f)
    j.Real(r.f_p, {"scan", n, -1, "f_p"});
  else
    j.Null();
  j.End('}');
}


// Text: a real in a column of the given width, right-aligned.
std::string Col(double v, size_t width = 24) {
  // Empty for a value that is not finite, which leaves a column of blanks and keeps the following
  // columns in place.
  std::string s = FieldReal(v);
  // Longer text is not cut. The shortest form of a double has at most 24 characters, as in
  // -2.2250738585072014e-308, so a width of 25 keeps at least one blank before the number.
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}
// Pads headings and integers to the widths that Col uses for the numbers. It counts bytes, so it
// lines up only for single-byte characters.
std::string ColText(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void TextTerms(std::string& out, const std::vector<BatchTerm>& terms) {
  for (const BatchTerm& t : terms)
    out += "          " + t.name + " = " + Col(t.value) + "   +/- " + Col(t.error) + "  (" +
           FieldReal(t.percent) + " % )\n";
}

// An empty matrix with a reason takes one line, "title: none, reason"; without a reason only the
// title is written.
void TextMatrix(std::string& out, const std::string& title, const std::vector<std::vector<double>>& m,
                const std::string& none) {
  if (m.empty() && !none.empty()) {
    out += "\n" + title + ": none, " + none + "\n";
    return;
  }
  out += "\n" + title + ":\n";
  for (const auto& row : m) {
    for (double v : row) out += Col(v, 25);
    out += "\n";
  }
}

// Builds the report from top to bottom: data and function, mapping, terms, covariance, the table
// of points, chi-square and the warnings. Reals go through FieldReal, so one that is not finite
// leaves a gap here, where JSON has null and a message.
std::string TextFit(const BatchFit& fit) {
  std::string out;
  out += "Data file: " + PrintableText(fit.file) + "  (" + std::to_string(fit.npts) + " points";
  // With 10 points fitted and 2 excluded the line reads "(10 points fitted, 2 not fitted (x)"; the
  // x is the mark these points carry in the table below.
  if (ExcludedPoints(fit) > 0) out += " fitted, " + std::to_string(ExcludedPoints(fit)) + " not fitted (x)";
  if (fit.left_out > 0)
    out += std::string(", ") + (fit.left_out_at_least ? "at least " : "") + std::to_string(fit.left_out) +
           " more left out past the " + FormatOrdinal(fit.npts);
  out += ")\n";
  if (!fit.x_name.empty() || !fit.y_name.empty())
    out += "Columns: x = " + PrintableText(fit.x_name) + "  y = " + PrintableText(fit.y_name) + "\n";
  // The exact word "refined" marks success. Any other text that is not empty is reported further
  // down as a failed refinement, so a new value of this field would need a case of its own.
  const std::string label = fit.family + (fit.refinement == "refined" ? " refined" : "");
  out += "Function: " + label + ", " + std::to_string(fit.nterms) + " terms";
  // The background is the last term: with 4 terms it is a3.
  if (fit.background) out += " (a" + std::to_string(fit.nterms - 1) + " the background)";
  out += "   solver: " + fit.solver + "\n";
  if (fit.refinement == "refined")
    out += "Refined: least squares in y units (Levenberg-Marquardt), " + std::to_string(fit.refinement_steps) +
           " steps from the log-linear " + (fit.background ? "start" : "fit") + "\n";
  else if (!fit.refinement.empty())
    out += "Refinement failed: " + fit.refinement_failure + "; the log-linear " +
           (fit.background ? "start" : "fit") + " is kept\n";
  if (!fit.background)
    out += "Condition = " + FieldReal(fit.condition) + "   error bound = " + FieldReal(fit.error_bound) + "\n";
  out += "Mapping: xmin = " + FieldReal(fit.xmin) + "  xmax = " + FieldReal(fit.xmax) +
         "  len = " + FieldReal(fit.len) + "  xequivmin = " + FieldReal(fit.xequivmin);
  if (fit.has_xequivmax) out += "  xequivmax = " + FieldReal(fit.xequivmax);
  if (fit.has_cycles) out += "  cycles = " + FieldReal(fit.cycles);
  out += "\n         x/len stands for " + ArgumentFormula(fit) + "\n\n";

  // The a[i] of the report are the parameters in a log-linear fit and the coefficients otherwise;
  // the solved c[i] of a log-linear fit follow in a list of their own.
  const std::vector<BatchTerm>& shown = fit.logfit ? fit.parameters : fit.coefficients;
  out += "a[i] for " + fit.formula;
  // The size test guards shown[1]: a gaussian with fewer than two terms shown falls back to len.
  if (fit.gaussian && shown.size() > 1)
    out += " center (a1) = " + FieldReal(shown[1].value);
  else
    out += " len = " + FieldReal(fit.len);
  if (!fit.refinement.empty()) out += "  " + fit.refinement;
  out += "\n\n";
  TextTerms(out, shown);
  if (fit.error_scale > 0)
    out += "(errors scaled by sqrt(chisq/dof) = " + FieldReal(fit.error_scale) + ", --scale-errors)\n";
  if (fit.logfit) {
    out += "\nln y = c0 + c1*x/len";
    // Two coefficients make a straight line in x/len; from three on the square is part of the
    // formula.
    if (fit.coefficients.size() > 2) out += " + c2*(x/len)^2";
    out += fit.refinement == "refined" ? ", as solved (the refinement's start):\n" : ", as solved:\n";
    TextTerms(out, fit.coefficients);
  }
  // This matrix belongs to the coefficients as solved, hence c[i] in a log-linear fit. The one for
  // the a[i] of such a fit is the separate matrix below, printed only when there is one.
  TextMatrix(out, "Covariance of the " + std::string(fit.logfit ? "c" : "a") + "[i]", fit.covariance,
             fit.no_covariance);
  if (!fit.parameter_covariance.empty())
    TextMatrix(out, "Covariance of the a[i] at the minimum", fit.parameter_covariance, "");

  const int excluded = ExcludedPoints(fit);
  out += "\n   " + PrintableText(fit.file) + ": COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged" +
         (excluded > 0 ? ", x = not fitted: residual not in chisq)\n" : ")\n");
  if (fit.points_note.empty())
    out += ColText("x", 24) + ColText("ydata", 25) + ColText("err", 25) + ColText("ycalc", 25) +
           ColText("residual", 25) + ColText("residual/err", 25) + "\n";
  else
    out += "   " + fit.points_note + "\n";
  for (const BatchPoint& p : fit.points) {
    // The first column is 24 wide and the others 25, as in the heading. The marks follow the last
    // column: "*" for a fudged point, " x" and the reason for an excluded one, "*x" and the reason
    // for both, so that the x stands in the same place either way.
    out += Col(p.x) + Col(p.y, 25) + Col(p.err, 25) + Col(p.ycalc, 25) + Col(Residual(p), 25) +
           Col(ResidualPerErr(p), 25) + (p.fudged ? "*" : "") +
           (p.excluded ? std::string(p.fudged ? "" : " ") + "x " + ExcludedWhy(p.excluded) : "") + "\n";
  }
  out += "\nChisq = " + FieldReal(fit.chisq) + " for " + std::to_string(fit.dof) +
         " degrees of freedom.     Confidence level = " + FieldReal(fit.conflevel) + "\n";
  out += "Chisq per degree of freedom = " + FieldReal(PerDof(fit.chisq, fit.dof)) +
         "     exact chi-square upper tail = " + FieldReal(fit.upper_tail) + "\n";
  for (const std::string& w : fit.warnings) out += "Warning: " + w + "\n";
  return out;
}

// Shared by the text and the JSON output so that both give the same wording. reached_cl selects
// whether the suggestion also met the 0.05 confidence level or rests on the F-test alone.
std::string SuggestionSentence(const BatchScan& scan) {
  if (scan.reached_cl)
    return "Suggested: " + std::to_string(scan.suggested) +
           " terms, the fewest with a confidence level (the exact chi-square upper tail) of at least "
           "0.05 beyond which no added term is significant at 0.05 (F-test).";
  return "Suggested: " + std::to_string(scan.suggested) +
         " terms, the fewest beyond which no added term is significant at 0.05 (F-test); no fit "
         "in the range reaches a confidence level (the exact chi-square upper tail) of 0.05.";
}

}  // namespace

// Positive when the data point lies above the calculated value. The subtraction is done in long
// double and rounded to double at the end; the CSV table uses the same function, so the formats
// agree.
double Residual(const BatchPoint& p) {
  return static_cast<double>(static_cast<long double>(p.y) - p.ycalc);
}

// Starts from the residual already rounded to double, so it is consistent with the printed one: y
// = 5, ycalc = 4 and err = 0.5 give 2. An err of 0 gives an infinity or NaN, which the formats
// show as null or as an empty field.
double ResidualPerErr(const BatchPoint& p) {
  return static_cast<double>(static_cast<long double>(Residual(p)) / p.err);
}

// NaN stands for "not defined" below one degree of freedom, instead of a division by zero or a
// negative ratio. A chisq of 3 with 2 degrees of freedom gives 1.5.
double PerDof(double chisq, int dof) {
  return dof >= 1 ? static_cast<double>(static_cast<long double>(chisq) / dof)
                  : std::numeric_limits<double>::quiet_NaN();
}

int ExcludedPoints(const BatchFit& fit) {
  int n = 0;
  // Any code other than 0 counts as excluded; ExcludedWhy turns the code into words. Each call
  // walks through all points.
  for (const BatchPoint& p : fit.points) n += p.excluded != 0;
  return n;
}

// Spells out the mapping and leaves out the parts that change nothing: xmin = 2, len = 4 and
// xequivmin = -1 give "(x - 2)/4 - 1", while xmin = 0, len = 1 and xequivmin = 0 give just "x".
std::string ArgumentFormula(const BatchFit& fit) {
  std::string s;
  // Also true for -0.0, which the sign test below would otherwise turn into "(x + 0)".
  if (fit.xmin == 0)
    s = "x";
  else if (std::signbit(fit.xmin))
    s = "(x + " + FieldReal(-fit.xmin) + ")";
  else
    s = "(x - " + FieldReal(fit.xmin) + ")";
  if (fit.len != 1) s += "/" + FieldReal(fit.len);
  if (fit.xequivmin != 0)
    s += (std::signbit(fit.xequivmin) ? " - " : " + ") + FieldReal(std::fabs(fit.xequivmin));
  return s;
}

// A fit of the user's own model goes to its own formatter and any scan is ignored. Otherwise the
// scan table, if there is one, comes first and the full report of the fit follows it.
std::string FormatBatchText(const BatchFit& fit, const BatchScan* scan) {
  if (fit.model) return FormatModelText(fit);  // the user's own model: report/ModelReport.cpp
  std::string out;
  if (scan) {
    out += "Term scan: " + fit.family + ", " + std::to_string(scan->first) + ".." + std::to_string(scan->last) +
           " terms, " + PrintableText(fit.file) + " (" + std::to_string(fit.npts) + " points)\n";
    out += "terms" + ColText("chisq", 25) + ColText("dof", 6) + ColText("chisq/dof", 25) +
           ColText("confidence level", 25) + ColText("exact upper tail", 25) + ColText("F", 25) +
           ColText("P(F)", 25) + "\n";
    for (const TermScanRow& r : scan->rows) {
      out += ColText(std::to_string(r.nterms), 5);
      // A failed row has no numbers: a refusal is printed when there is one, else the failed
      // inversion with its reason if known.
      if (r.failed) {
        out += r.refusal.empty() ? "   MATRIX INVERSION BOMBED" + (r.reason.empty() ? "" : " (" + r.reason + ")") + "\n"
                                 : "   FIT REFUSED: " + r.refusal + "\n";
        continue;
      }
      // The widths repeat those of the heading, 5, 25, 6 and then 25 each, and have to change
      // together with it. "-" means that no F test was made, a blank column that its value is not
      // finite; "<" marks the suggested row.
      out += Col(r.chisq, 25) + ColText(std::to_string(r.dof), 6) + Col(PerDof(r.chisq, r.dof), 25) +
             Col(r.conflevel, 25) + Col(r.upper_tail, 25) + (r.has_f ? Col(r.f, 25) : ColText("-", 25)) +
             (r.has_f ? Col(r.f_p, 25) : ColText("-", 25)) + (r.nterms == scan->suggested ? "  <" : "") + "\n";
    }
    // Collected below the table so that each row keeps to one line; failed rows can have a warning
    // here too.
    for (const TermScanRow& r : scan->rows)
      if (!r.warning.empty()) out += std::to_string(r.nterms) + " terms: " + r.warning + "\n";
    out += SuggestionSentence(*scan) + "\n\n";
  }
  return out + TextFit(fit);
}

// nulls may be null; otherwise it receives the same messages as the document's "messages" member.
// For a model fit it is passed on to FormatModelJson.
std::string FormatBatchJson(const BatchFit& fit, const BatchScan* scan, std::vector<std::string>* nulls) {
  if (fit.model) return FormatModelJson(fit, nulls);
  std::vector<std::string> messages;
  JsonWriter j(messages);
  j.Begin('{');
  // Without a scan the fit's members stand at the top level of the document; with one they move
  // into "fit", beside the rows and the suggestion.
  if (!scan) {
    WriteFitMembers(j, fit);
  } else {
    j.Key("scan");
    j.Begin('[');
    for (size_t i = 0; i < scan->rows.size(); ++i) WriteScanRow(j, scan->rows[i], static_cast<long>(i));
    j.End(']');
    j.Key("suggested");
    j.Int(scan->suggested);
    j.Key("suggested_reaches_confidence_level");
    j.Bool(scan->reached_cl);
    j.Key("suggestion");
    j.String(SuggestionSentence(*scan));
    j.Key("fit");
    j.Begin('{');
    WriteFitMembers(j, fit);
    j.End('}');
  }
  // Every null above has said why by now.
  const std::vector<std::string> said = messages;
  // Replaces whatever the caller's vector held, also when there is nothing to report.
  if (nulls) *nulls = said;
  j.Key("messages");
  j.Begin('[');
  for (const std::string& m : said) j.String(m);
  j.End(']');
  j.End('}');
  return j.Text() + "\n";
}

// Makes Quote available outside this file's unnamed namespace; the result already includes the
// quotes.
std::string JsonString(std::string_view text) { return Quote(text); }
