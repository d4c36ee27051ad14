// The batch fit's CSV outputs: the point table (or the scan table) and the
// coefficients, RFC 4180 with CR LF line ends; and the numbers of every format.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "data/Selection.h"
#include "report/BatchReport.h"
#include "report/BatchShared.h"

namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace

// The numbers of every format: the shortest text that reads back as the
// same double, and in text and CSV an empty field for one that is not finite.
std::string ShortestReal(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string FieldReal(double v) { return std::isfinite(v) ? ShortestReal(v) : std::string(); }

std::string FormatBatchCsv(const BatchFit& fit, const BatchScan* scan) {
  std::string out;
  if (scan) {
    out += CsvLine({"nterms", "failed", "chisq", "dof", "chisq_per_dof", "confidence_level", "chisq_upper_tail",
                    "f", "f_terms_added", "f_p", "suggested", "reason"});
    for (const TermScanRow& r : scan->rows) {
      if (r.failed) {
        out += CsvLine({std::to_string(r.nterms), "1", "", "", "", "", "", "", "", "", "0", r.reason});
        continue;
      }
      out += CsvLine({std::to_string(r.nterms), "0", FieldReal(r.chisq), std::to_string(r.dof),
                      FieldReal(PerDof(r.chisq, r.dof)), FieldReal(r.conflevel), FieldReal(r.upper_tail),
                      r.has_f ? FieldReal(r.f) : "", std::to_string(r.f_terms_added),
                      r.has_f ? FieldReal(r.f_p) : "", r.nterms == scan->suggested ? "1" : "0", ""});
    }
    return out;
  }
  // with points left out, a column more: why each is (empty: fitted)
  const bool excluded = ExcludedPoints(fit) > 0;
  std::vector<std::string> head = {"x", "y", "err", "ycalc", "residual", "residual_per_err", "fudged"};
  if (excluded) head.push_back("excluded");
  out += CsvLine(head);
  for (const BatchPoint& p : fit.points) {
    std::vector<std::string> row = {FieldReal(p.x), FieldReal(p.y), FieldReal(p.err), FieldReal(p.ycalc),
                                    FieldReal(Residual(p)), FieldReal(ResidualPerErr(p)), p.fudged ? "1" : "0"};
    if (excluded) row.push_back(ExcludedWhy(p.excluded));
    out += CsvLine(row);
  }
  return out;
}

std::string FormatCoefficientsCsv(const BatchFit& fit) {
  // --scale-errors: the errors are named scaled
  const char* error = fit.error_scale > 0 ? "scaled_error" : "error";
  const char* percent = fit.error_scale > 0 ? "scaled_percent_error" : "percent_error";
  std::string out = CsvLine({"kind", "name", "value", error, percent});
  for (const BatchTerm& t : fit.coefficients)
    out += CsvLine({"coefficient", t.name, FieldReal(t.value), FieldReal(t.error), FieldReal(t.percent)});
  for (const BatchTerm& t : fit.parameters)
    out += CsvLine({"parameter", t.name, FieldReal(t.value), FieldReal(t.error), FieldReal(t.percent)});
  return out;
}

std::string CsvRow(const std::vector<std::string>& fields) { return CsvLine(fields); }
