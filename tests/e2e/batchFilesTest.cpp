// Many data files in one batch fit, through the real binary: each JSON line
// is the one-file document of the same file (whatever files come before
// it), a file that cannot be read or fitted gives its line and the run goes
// on, the exit status is the worst one, the CSV rows hold the one-file
// values, the text is the one-file blocks, and the output is the same for
// every --jobs.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Example(const std::string& name) {
  return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/examples/" + name);
}

// The examples, a file that is not there, one with too few points, one the
// Gaussian refuses (a negative y), one whose fit is singular (one x), a
// table with a header naming its columns, one with negative errors (which
// weigh as their size).
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const char* name : {"DECAY.DAT", "PEAK.DAT", "PEAKBG.DAT", "SMOOTH.DAT", "WAVE.DAT"}) files[name] = Example(name);
  files["TWO.DAT"] = "1 2 0.1\n2 3 0.1\n";
  files["NEG.DAT"] = "1 -2 0.1\n2 3 0.1\n3 4 0.1\n4 2 0.1\n5 1 0.1\n";
  files["SAMEX.DAT"] = "1 2 0.1\n1 3 0.1\n1 4 0.1\n1 5 0.1\n";
  files["NAMED.CSV"] = "time,counts,sigma\n1,2.1,0.1\n2,3.9,0.2\n3,6.2,0.1\n4,7.8,0.3\n5,10.1,0.1\n6,12.2,0.2\n7,13.8,0.2\n8,16.1,0.1\n";
  files["NEGERR.DAT"] = "1 2 0.1\n2 3.2 -0.1\n3 5 0.1\n4 6 0.2\n5 8 0.1\n6 9.5 -0.3\n7 11 0.1\n8 12.6 0.2\n";
  // Lower-case names, found by any case as the one-file run finds them
  // (the run lists the folder once): twin.dat has a twin whose name
  // differs only in case, and whichever the folder lists first is the one.
  files["lower.dat"] = "1 1 0.1\n2 4.2 0.1\n3 8.8 0.2\n4 16.1 0.1\n5 25.3 0.3\n6 35.7 0.1\n";
  files["twin.dat"] = "1 3 0.1\n2 5.1 0.1\n3 7.2 0.2\n4 8.7 0.1\n5 11.1 0.3\n6 13.2 0.1\n";
  files["TWIN.dat"] = "1 -3 0.1\n2 -5.4 0.1\n3 -6.9 0.2\n4 -9.2 0.1\n5 -10.8 0.3\n6 -13.1 0.1\n";
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What one file alone gives.
struct Alone {
  int status;
  std::string out, err;
};
Alone FitAlone(const std::vector<std::string>& options, const std::string& file) {
  const RunResult run = RunChifitWith(With(options, {file}), Files());
  return {run.status, run.out, run.err};
}

// The one-file document doc as it stands among several files': its file's
// name (added first where it has none) and then "status": 0.
ordered_json WithStatus(const ordered_json& doc, const std::string& file) {
  ordered_json out = ordered_json::object();
  out["file"] = doc.contains("file") ? doc["file"] : ordered_json(file);
  out["status"] = 0;
  for (const auto& [key, value] : doc.items())
    if (key != "file") out[key] = value;
  return out;
}

// The message of the first standard error line "chifit: FILE: message".
std::string Reason(const std::string& err) {
  const std::string line = Lines(err).at(0);
  return line.substr(line.find(": ", std::string("chifit: ").size()) + 2);
}

TEST(BatchFiles, EachJsonLineIsTheOneFileDocumentAndFailuresGiveTheirLine) {
  const std::vector<std::string> order = {"SMOOTH.DAT", "TWO.DAT", "WAVE.DAT", "NOSUCH.DAT", "SMOOTH.DAT",
                                          "SAMEX.DAT", "PEAK.DAT", "DECAY.DAT", "NAMED.CSV", "NEGERR.DAT",
                                          "lower.dat", "twin.dat", "Twin.DAT"};
  struct Case {
    std::vector<std::string> options;
  } cases[] = {
      {{"--fit=L:6"}},
      {{"--fit=P:2..6"}},  // a scan: the document has no file name of its own
      {{"--fit=G"}},
      {{"--fit=E", "--refine"}},
      {{"--fit=G", "--refine", "--background"}},
      {{"--fit=F:5", "--solver=qr", "--cycles=2"}},
      {{"--fit=P:3", "--exclude=2", "--xrange=..7.5"}},
      {{"--fit=L:2..4", "--scale-errors", "--max-points=7"}},
      {{"--fit=model", "--model=a+b*x+c*x^2", "--start=b=1", "--bounds=c=-10.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    // Given the files fitted together, in an order where each follows others
    std::vector<std::string> args = With(c.options, {"--format=jsonl"});
    const RunResult run = RunChifitWith(With(args, order), Files());
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), order.size()) << run.out << run.err;
    int worst = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(order[i]);
      // Then each line is what the file alone gives, with its status
      const Alone alone = FitAlone(With(c.options, {"--format=json"}), order[i]);
      worst = std::max(worst, alone.status);
      ordered_json line = ordered_json::parse(lines[i]);
      EXPECT_EQ(line.begin().key(), "file");
      EXPECT_EQ(line["file"], order[i]);
      EXPECT_EQ(line["status"], alone.status);
      if (alone.status == 0) {
        json doc = json::parse(alone.out);
        if (!doc.contains("file")) doc["file"] = order[i];
        line.erase("status");
        EXPECT_EQ(json(line), doc);
      } else {
        EXPECT_EQ(line["reason"], Reason(alone.err));
        EXPECT_EQ(line.size(), 3u) << lines[i];
      }
      // and standard error has the file's lines as it alone says them
      EXPECT_NE(run.err.find(alone.err), std::string::npos) << run.err;
    }
    // and the exit status is the worst of the files'
    EXPECT_EQ(run.status, worst);
    EXPECT_GE(worst, 4);
  }
}

TEST(BatchFiles, OneFileWithJsonLinesIsOneLine) {
  const RunResult run = RunChifitWith({"--fit=P:3", "--format=jsonl", "SMOOTH.DAT"}, Files());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 1u);
  ordered_json line = ordered_json::parse(run.out);
  line.erase("status");
  EXPECT_EQ(line, ordered_json::parse(FitAlone({"--fit=P:3", "--format=json"}, "SMOOTH.DAT").out));
}

TEST(BatchFiles, CsvGivesOneRowAFileUnderOneHeader) {
  const std::vector<std::string> order = {"PEAK.DAT", "NOSUCH.DAT", "PEAKBG.DAT", "TWO.DAT"};
  const RunResult run =
      RunChifitWith(With({"--fit=G", "--refine", "--background", "--format=csv"}, order), Files());
  EXPECT_EQ(run.status, 4) << run.err;
  std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 5u) << run.out;
  for (std::string& r : rows) {
    ASSERT_EQ(r.back(), '\r') << "RFC 4180 line ends";
    r.pop_back();
  }
  EXPECT_EQ(rows[0],
            "file,family,terms,a0,a0_error,a1,a1_error,a2,a2_error,a3,a3_error,chisq,dof,confidence_level,"
            "chisq_upper_tail,status,reason,warnings");
  // The values are the one-file document's, in its shortest digits.
  for (size_t i : {0u, 2u}) {
    const ordered_json doc =
        ordered_json::parse(FitAlone({"--fit=G", "--refine", "--background", "--format=json"}, order[i]).out);
    std::string expected = order[i] + ",Gaussian,4";
    auto add = [&](const ordered_json& v) {
      expected += ',';
      expected += v.dump();
    };
    for (const auto& t : doc["coefficients"]) add(t["value"]), add(t["error"]);
    for (const char* field : {"chisq", "dof", "confidence_level", "chisq_upper_tail"}) add(doc[field]);
    expected += ",0,,";
    EXPECT_EQ(rows[1 + i], expected);
  }
  // A file not fitted: the family and terms asked for, its status and reason.
  EXPECT_EQ(rows[2], "NOSUCH.DAT,Gaussian,4,,,,,,,,,,,,,4,******* file not found *******,");
  EXPECT_EQ(rows[4], "TWO.DAT,Gaussian,4,,,,,,,,,,,,,4,Not enough valid points,");
  // A field with a comma or a quote is quoted.
  const RunResult neg = RunChifitWith({"--fit=G", "--format=csv", "NEG.DAT", "PEAK.DAT"}, Files());
  EXPECT_EQ(Lines(neg.out)[1],
            "NEG.DAT,Gaussian,3,,,,,,,,,,,4,There are negative or zero values of y in your data.,\r");
  const RunResult quoted = RunChifitWith({"--fit=L:3", "--format=csv", "BAD,\"NAME\".DAT", "PEAK.DAT"}, Files());
  EXPECT_EQ(Lines(quoted.out)[1], "\"BAD,\"\"NAME\"\".DAT\",Legendre,3,,,,,,,,,,,4,******* file not found *******,\r");
}

TEST(BatchFiles, CsvOfYourOwnModelHasItsParametersByName) {
  const std::vector<std::string> options = {"--fit=model", "--model=a*exp(-x/t) + c", "--start=t=3"};
  const RunResult run = RunChifitWith(With(With(options, {"--format=csv"}), {"DECAY.DAT", "NOSUCH.DAT"}), Files());
  EXPECT_EQ(run.status, 4) << run.err;
  std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 3u) << run.out;
  for (std::string& r : rows) r.pop_back();  // the CR of the line end
  EXPECT_EQ(rows[0], "file,family,terms,a,a_error,t,t_error,c,c_error,chisq,dof,confidence_level,"
                     "chisq_upper_tail,status,reason,warnings");
  const ordered_json doc = ordered_json::parse(FitAlone(With(options, {"--format=json"}), "DECAY.DAT").out);
  std::string expected = "DECAY.DAT,Model,3";
  auto add = [&](const ordered_json& v) {
    expected += ',';
    expected += v.dump();
  };
  for (const auto& p : doc["parameters"]) add(p["value"]), add(p["error"]);
  for (const char* field : {"chisq", "dof", "confidence_level", "chisq_upper_tail"}) add(doc[field]);
  expected += ",0,,";
  EXPECT_EQ(rows[1], expected);
  // a file not fitted names the model and its parameters' count, not a family of the catalog
  EXPECT_EQ(rows[2], "NOSUCH.DAT,Model,3,,,,,,,,,,,4,******* file not found *******,");
}

TEST(BatchFiles, TextIsTheOneFileBlocksApartByAnEmptyLine) {
  const RunResult run = RunChifitWith({"--fit=T:4", "SMOOTH.DAT", "TWO.DAT", "WAVE.DAT"}, Files());
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, FitAlone({"--fit=T:4"}, "SMOOTH.DAT").out + "\n" +
                         "Data file: TWO.DAT  not fitted (status 4): Not enough valid points\n" + "\n" +
                         FitAlone({"--fit=T:4"}, "WAVE.DAT").out);
}

TEST(BatchFiles, JsonOfSeveralFilesIsAnArrayOfTheDocuments) {
  const RunResult run = RunChifitWith({"--fit=C:3", "--format=json", "WAVE.DAT", "NOSUCH.DAT"}, Files());
  EXPECT_EQ(run.status, 4);
  const ordered_json all = ordered_json::parse(run.out);
  ASSERT_EQ(all.size(), 2u);
  // a fitted document is the one-file document with its status after the
  // file's name, as a failed one has its status
  EXPECT_EQ(all[0], WithStatus(ordered_json::parse(FitAlone({"--fit=C:3", "--format=json"}, "WAVE.DAT").out), "WAVE.DAT"));
  EXPECT_EQ(all[1], ordered_json::parse(R"({"file":"NOSUCH.DAT","status":4,"reason":"******* file not found *******"})"));
}

TEST(BatchFiles, EveryJsonDocumentOfSeveralFilesHasItsStatus) {
  // A model fit, a term scan (whose one-file document has no file's name)
  // and a fixed number of terms, each of two files
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--fit=model", "--model=a*x+b"}, {"--fit=L:3..5"}, {"--fit=P:3"}}) {
    SCOPED_TRACE(options[0]);
    const RunResult run = RunChifitWith(With(options, {"--format=json", "SMOOTH.DAT", "WAVE.DAT"}), Files());
    ASSERT_EQ(run.status, 0) << run.err;
    const ordered_json all = ordered_json::parse(run.out);
    ASSERT_EQ(all.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const char* file = i == 0 ? "SMOOTH.DAT" : "WAVE.DAT";
      EXPECT_EQ(all[i], WithStatus(ordered_json::parse(FitAlone(With(options, {"--format=json"}), file).out), file));
    }
  }
}

TEST(BatchFiles, TheOutputIsTheSameForEveryNumberOfJobs) {
  // Given many files, some of them failing, fitted with 1..16 jobs
  std::map<std::string, std::string> files = Files();
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    std::string name = "F";
    name += std::to_string(i) + ".DAT";
    const char* source[] = {"SMOOTH.DAT", "WAVE.DAT", "TWO.DAT", "PEAK.DAT", "SAMEX.DAT", "DECAY.DAT"};
    files[name] = files[source[i % 6]];
    names.push_back(name);
  }
  for (const char* format : {"jsonl", "csv", "text"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> options = {"--fit=L:5", std::string("--format=") + format};
    const RunResult one = RunChifitWith(With(With(options, {"--jobs=1"}), names), files);
    EXPECT_EQ(one.status, 4);  // TWO.DAT: too few points; SAMEX.DAT: too few for 5 terms
    EXPECT_GT(one.out.size(), 10000u);
    for (const char* jobs : {"--jobs=2", "--jobs=7", "--jobs=16"}) {
      const RunResult many = RunChifitWith(With(With(options, {jobs}), names), files);
      EXPECT_EQ(many.status, one.status) << jobs;
      EXPECT_EQ(many.out, one.out) << jobs;
      EXPECT_EQ(many.err, one.err) << jobs;
    }
  }
}

TEST(BatchFiles, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--fit=P:2", "--plot=a.png", "SMOOTH.DAT", "WAVE.DAT"}, "name one data file, not 2"},
      {{"--fit=P:2", "--coefficients=c.csv", "SMOOTH.DAT", "WAVE.DAT", "/e"}, "name one data file, not 2"},
      {{"--fit=P:2", "SMOOTH.DAT", "/e", "WAVE.DAT"}, "'/e' is neither"},
      {{"--fit=P:2", "--jobs=0", "SMOOTH.DAT"}, "--jobs wants a number of files fitted at once, 1..1024, not '0'"},
      {{"--fit=P:2", "--jobs=x", "SMOOTH.DAT"}, "not 'x'"},
      {{"--jobs=2", "SMOOTH.DAT"}, "need --fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const RunResult run = RunChifitWith(c.args, Files());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

namespace {

TEST(BatchFiles, PointsNoneLeavesThePointTableOutAndSaysSo) {
  const std::map<std::string, std::string> files = Files();
  const struct {
    std::vector<std::string> fit;
    const char* heading;  // the comparison table's, which the note follows
  } cases[] = {
      {{"--fit=P:5"}, "COMPARISON OF DATA WITH CALCULATED VALUES  (* = fudged)\n"},
      {{"--fit=model", "--model=a + b*x + c*x^2 + d*x^3 + f*x^4"}, "COMPARISON OF DATA WITH CALCULATED VALUES\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fit[0]);
    const RunResult json = RunChifitWith(With(c.fit, {"--format=json", "--points=none", "SMOOTH.DAT"}), files);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_TRUE(doc["points"].is_null());
    EXPECT_EQ(doc["messages"], nlohmann::json::parse(R"j(["points is null: the point table is left out (--points=none)"])j"));
    // Everything else is the document with the table.
    nlohmann::json all = nlohmann::json::parse(FitAlone(With(c.fit, {"--format=json", "--points=all"}), "SMOOTH.DAT").out);
    EXPECT_EQ(all["points"].size(), 26u);
    all["points"] = nullptr;
    all["messages"] = doc["messages"];
    EXPECT_EQ(doc, all);

    const RunResult text = RunChifitWith(With(c.fit, {"--points=none", "SMOOTH.DAT"}), files);
    EXPECT_NE(text.out.find(std::string(c.heading) + "   the point table is left out (--points=none)\n\nChisq = "),
              std::string::npos)
        << text.out;
    const RunResult csv = RunChifitWith(With(c.fit, {"--format=csv", "--points=none", "SMOOTH.DAT"}), files);
    EXPECT_EQ(csv.out, "x,y,err,ycalc,residual,residual_per_err,fudged\r\n");
    EXPECT_EQ(csv.err, "chifit: SMOOTH.DAT: points is left empty: the point table is left out (--points=none)\n");
  }
  const RunResult bad = RunChifitWith({"--fit=P:5", "--points=some", "SMOOTH.DAT"}, files);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--points wants none or all, not 'some'"), std::string::npos);
}

}  // namespace
