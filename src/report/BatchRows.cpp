// The outputs of a batch fit of many files: a JSON line a file (the
// one-file document on one line, with its status), rows of results as CSV,
// and the text block of a file that was not fitted.

#include <string>
#include <vector>

#include "report/BatchReport.h"
#include "report/BatchShared.h"
#include "report/Report.h"

namespace {

// The JSON text without the white space outside its strings.
std::string Compact(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false, escaped = false;
  for (char c : json) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    } else if (c == '"') {
      in_string = true;
    }
    out += c;
  }
  return out;
}

// Where the JSON string that opens at text[at] ends (one past its quote).
size_t StringEnd(const std::string& text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i + 1;
  }
  return text.size();
}

}  // namespace

std::string BatchJsonLine(const std::string& json, const std::string& file) {
  const std::string doc = Compact(json);
  const std::string head = "{\"file\":";
  std::string line;
  if (doc.compare(0, head.size(), head) == 0) {
    const size_t end = StringEnd(doc, head.size());
    line = doc.substr(0, end) + ",\"status\":0" + (doc[end] == '}' ? "" : ",") + doc.substr(end + (doc[end] == ','));
  } else {
    const std::string rest = doc.size() > 1 ? doc.substr(1) : "}";
    line = head + JsonString(file) + ",\"status\":0" + (rest == "}" ? "" : ",") + rest;
  }
  return line + "\n";
}

std::string BatchJsonDocument(const std::string& json, const std::string& file) {
  // the members' indent, as the document has it
  if (json.compare(0, 2, "{\n") != 0) return json;
  size_t at = 2;
  while (at < json.size() && json[at] == ' ') ++at;
  const std::string indent = json.substr(2, at - 2);
  const std::string head = "\"file\": ";
  if (json.compare(at, head.size(), head) == 0) {
    const size_t end = StringEnd(json, at + head.size());
    if (end < json.size() && json[end] == ',')
      return json.substr(0, end + 1) + "\n" + indent + "\"status\": 0," + json.substr(end + 1);
    return json.substr(0, end) + ",\n" + indent + "\"status\": 0" + json.substr(end);
  }
  return json.substr(0, 2) + indent + head + JsonString(file) + ",\n" + indent + "\"status\": 0,\n" + json.substr(2);
}

std::string BatchFailureJsonLine(const std::string& file, int status, const std::string& reason) {
  return "{\"file\":" + JsonString(file) + ",\"status\":" + std::to_string(status) +
         ",\"reason\":" + JsonString(reason) + "}\n";
}

std::string BatchRowsHeader(int max_terms, const std::vector<std::string>& names) {
  std::vector<std::string> fields = {"file", "family", "terms"};
  for (int i = 0; i < max_terms; ++i) {
    std::string name(1, 'a');
    name += std::to_string(i);
    if (static_cast<size_t>(i) < names.size()) name = names[static_cast<size_t>(i)];
    fields.push_back(name);
    fields.push_back(name + "_error");
  }
  for (const char* f : {"chisq", "dof", "confidence_level", "chisq_upper_tail", "status", "reason", "warnings"})
    fields.push_back(f);
  return CsvRow(fields);
}

std::string BatchRow(const std::string& file, const BatchFit* fit, const std::string& family,
                     const std::string& terms, int max_terms, int status, const std::string& reason) {
  std::vector<std::string> fields = {file, fit ? fit->family : family, fit ? std::to_string(fit->nterms) : terms};
  // The values the results screen shows: the Exponential's and the
  // Gaussian's parameters, a model's, else the coefficients.
  const std::vector<BatchTerm>* shown =
      fit ? (fit->logfit || fit->model ? &fit->parameters : &fit->coefficients) : nullptr;
  for (int i = 0; i < max_terms; ++i) {
    const bool have = shown && i < static_cast<int>(shown->size());
    fields.push_back(have ? FieldReal((*shown)[static_cast<size_t>(i)].value) : "");
    fields.push_back(have ? FieldReal((*shown)[static_cast<size_t>(i)].error) : "");
  }
  std::string warnings;
  if (fit)
    for (const std::string& w : fit->warnings) warnings += (warnings.empty() ? "" : "; ") + w;
  fields.push_back(fit ? FieldReal(fit->chisq) : "");
  fields.push_back(fit ? std::to_string(fit->dof) : "");
  fields.push_back(fit ? FieldReal(fit->conflevel) : "");
  fields.push_back(fit ? FieldReal(fit->upper_tail) : "");
  fields.push_back(std::to_string(status));
  fields.push_back(reason);
  fields.push_back(warnings);
  return CsvRow(fields);
}

std::string BatchFailureText(const std::string& file, int status, const std::string& reason) {
  return "Data file: " + PrintableText(file) + "  not fitted (status " + std::to_string(status) + "): " + reason + "\n";
}
