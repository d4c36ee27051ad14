// Golden outputs: whole runs of the binary compared file by file with what
// it showed when each case was recorded. A session run is every screen at
// every key read (a snapshot before each key of the script), events.log, the
// printed record, standard output and error and the exit status; a batch run
// is its standard output and error, its status and the files it wrote (the
// coefficient CSV, the plot PNG). The cases and their expected files live in
// tests/golden/ (see its README).
//
// A file that differs is written beside its golden file as NAME-ACTUAL.EXT
// and the test fails naming both; a golden file the run did not write, or a
// file the run wrote that has no golden file, fails too. PNGs are equal when
// their bytes are, or else when their pixels are, colour index for colour
// index over the whole image. With CHIFIT_UPDATE_GOLDEN=1 in the environment
// the cases are recorded again instead (only for a change an issue asks for).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace fs = std::filesystem;

namespace {

const std::string kGoldenDir = std::string(CHIFIT_SOURCE_DIR) + "/tests/golden";
const char kClock[] = "--clock=2026-01-02T03:04";

struct GoldenCase {
  std::string name;               // the folder below tests/golden/
  std::vector<std::string> args;  // the command line after the display options
  std::string keys;               // the key script of a session; empty for a batch fit
  std::vector<std::string> data;  // input files: examples/NAME, or tests/golden/data/NAME
};

// The key script with a snapshot before every key: every screen the
// program waits on is recorded.
std::string SnapEveryKey(const std::string& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    size_t end = i;
    if (keys[i] == '{') end = keys.compare(i, 2, "{{") == 0 ? i + 1 : keys.find('}', i);
    out += "{Snap}" + keys.substr(i, end - i + 1);
    i = end;
  }
  return out;
}

// The data files each family is shown with, and its keys up to the plot
// (every default of the range dialogue accepted) in a session and its
// terms in a batch fit.
struct Family {
  const char* letter;
  const char* file;
  const char* session_keys;
  const char* batch_terms;
};
const Family kFamilies[] = {
    {"P", "SMOOTH.DAT", "P{Enter}{Enter}4{Enter}", ":4"}, {"S", "WAVE.DAT", "S{Enter}4{Enter}", ":4"},
    {"C", "WAVE.DAT", "C{Enter}4{Enter}", ":4"},          {"F", "WAVE.DAT", "F{Enter}7{Enter}", ":7"},
    {"O", "WAVE.DAT", "O{Enter}3{Enter}", ":3"},          {"B", "SMOOTH.DAT", "B{Enter}{Enter}4{Enter}", ":4"},
    {"T", "SMOOTH.DAT", "T{Enter}{Enter}5{Enter}", ":5"}, {"L", "SMOOTH.DAT", "L{Enter}{Enter}6{Enter}", ":6"},
    {"E", "DECAY.DAT", "E{Enter}{Enter}", ""},            {"G", "PEAK.DAT", "G", ""},
};
const char* const kSolvers[] = {"auto", "classic", "qr"};

// Files of more than 39 points take a second results page ("hit <CR> for more").
std::string ResultsKeys(const std::string& file) {
  return file == "SMOOTH.DAT" || file == "DECAY.DAT" ? "" : "{Enter}";
}

std::vector<GoldenCase> SessionCases() {
  std::vector<GoldenCase> cases;
  auto session = [&](const std::string& name, std::vector<std::string> options, const std::string& file,
                     const std::string& keys) {
    std::vector<std::string> args = {kClock, "--printer=REC.TXT"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    cases.push_back({"session/" + name, args, keys, {file}});
  };
  // Every family with every solver: the catalog, the range and terms, the
  // plot, Y, the results pages with the comparison table, the end menu, Quit
  // with a printed record.
  for (const Family& f : kFamilies)
    for (const char* solver : kSolvers)
      session(std::string(f.letter) + "-" + solver, {std::string("--solver=") + solver}, f.file,
              std::string(f.session_keys) + "Y" + ResultsKeys(f.file) + "QY");
  // The Exponential and the Gaussian refined, with and without a background.
  for (const char* solver : kSolvers) {
    const std::string s = std::string("--solver=") + solver;
    session(std::string("E-refine-") + solver, {"--refine", s}, "DECAY.DAT", "E{Enter}{Enter}YQY");
    session(std::string("G-refine-") + solver, {"--refine", s}, "PEAK.DAT", "GY{Enter}QY");
    session(std::string("E-background-") + solver, {"--refine", "--background", s}, "DECAY.DAT", "E{Enter}{Enter}YQY");
    session(std::string("G-background-") + solver, {"--refine", "--background", s}, "PEAKBG.DAT", "GY{Enter}QY");
  }
  // The catalog's view of the data, then a fit.
  session("view", {}, "WAVE.DAT", "V F{Enter}5{Enter}Y{Enter}QN");
  // The verdict: N asks for another number of terms; then S(pecies) for
  // another family and R(ange) for another mapping of the same one.
  session("verdict", {}, "SMOOTH.DAT", "P{Enter}{Enter}2{Enter}N3{Enter}YSL{Enter}{Enter}4{Enter}YR-0.5{Enter}0.5{Enter}4{Enter}YQY");
  // The 640 x 350 screen.
  cases.push_back({"session/ega", {kClock, "--printer=REC.TXT", "SMOOTH.DAT", "/e"},
                   "L{Enter}{Enter}6{Enter}YQY", {"SMOOTH.DAT"}});
  return cases;
}

std::vector<GoldenCase> BatchCases() {
  std::vector<GoldenCase> cases;
  auto batch = [&](const std::string& name, std::vector<std::string> args, const std::string& file) {
    args.push_back(file);
    cases.push_back({"batch/" + name, args, "", {file}});
  };
  const char* const formats[] = {"text", "json", "csv"};
  for (const Family& f : kFamilies) {
    const std::string fit = std::string("--fit=") + f.letter + f.batch_terms;
    for (const char* solver : kSolvers)
      for (const char* format : formats)
        batch(std::string(f.letter) + "-" + solver + "-" + format,
              {fit, std::string("--solver=") + solver, std::string("--format=") + format}, f.file);
    batch(std::string(f.letter) + "-files", {fit, "--coefficients=COEF.csv", "--plot=PLOT.png"}, f.file);
  }
  struct Refined {
    const char* name;
    const char* fit;
    const char* file;
    bool background;
  } refined[] = {
      {"E-refine", "--fit=E", "DECAY.DAT", false},
      {"G-refine", "--fit=G", "PEAK.DAT", false},
      {"E-background", "--fit=E", "DECAY.DAT", true},
      {"G-background", "--fit=G", "PEAKBG.DAT", true},
  };
  for (const Refined& r : refined) {
    std::vector<std::string> options = {r.fit, "--refine"};
    if (r.background) options.push_back("--background");
    for (const char* solver : kSolvers)
      for (const char* format : formats) {
        std::vector<std::string> args = options;
        args.push_back(std::string("--solver=") + solver);
        args.push_back(std::string("--format=") + format);
        batch(std::string(r.name) + "-" + solver + "-" + format, args, r.file);
      }
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--coefficients=COEF.csv", "--plot=PLOT.png"});
    batch(std::string(r.name) + "-files", args, r.file);
  }
  // The term scan, the mapping options, the large plot, a table file.
  for (const char* format : formats)
    batch(std::string("scan-") + format, {"--fit=L:2..8", std::string("--format=") + format}, "SMOOTH.DAT");
  batch("xequiv-cycles", {"--fit=P:3", "--xequiv=0,2"}, "SMOOTH.DAT");
  batch("cycles", {"--fit=F:5", "--cycles=2", "--format=json"}, "WAVE.DAT");
  cases.push_back({"batch/plot-ega-scale", {"--fit=G", "--plot=PLOT.png", "--plot-scale=2", "PEAK.DAT", "/e"}, "", {"PEAK.DAT"}});
  batch("csv-table", {"--fit=P:2", "--columns=time_s,counts,err"}, "RUN.csv");
  // Failures: a singular problem, an ill-conditioned one with each solver,
  // too few points for the terms, a file that does not exist.
  batch("singular", {"--fit=P:2"}, "SAMEX.DAT");
  for (const char* solver : kSolvers)
    for (const char* terms : {"4", "9"})
      batch(std::string("ill") + terms + "-" + solver,
            {std::string("--fit=P:") + terms, std::string("--solver=") + solver, "--format=json"}, "NEAR2000.DAT");
  batch("too-few-points", {"--fit=L:12"}, "RUN.csv");
  cases.push_back({"batch/missing-file", {"--fit=P:2", "NOSUCH.DAT"}, "", {}});
  return cases;
}

std::string InputPath(const std::string& name) {
  const std::string example = std::string(CHIFIT_SOURCE_DIR) + "/examples/" + name;
  return fs::exists(example) ? example : kGoldenDir + "/data/" + name;
}

bool IsPng(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0; }

// NAME.EXT -> NAME-ACTUAL.EXT
std::string ActualName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name + "-ACTUAL" : name.substr(0, dot) + "-ACTUAL" + name.substr(dot);
}

bool IsActual(const std::string& name) { return name.find("-ACTUAL") != std::string::npos; }

bool SameFile(const std::string& name, const std::string& golden, const std::string& actual) {
  if (ReadWholeFile(golden) == ReadWholeFile(actual)) return true;
  if (!IsPng(name)) return false;
  const PngImage a = ReadPngIndices(golden), b = ReadPngIndices(actual);
  return a.width > 0 && a.width == b.width && a.height == b.height && a.index == b.index;
}

// Where two texts first differ, for the failure message.
std::string FirstDifference(const std::string& golden, const std::string& actual) {
  size_t line = 1, start = 0, i = 0;
  while (i < golden.size() && i < actual.size() && golden[i] == actual[i]) {
    if (golden[i] == '\n') {
      ++line;
      start = i + 1;
    }
    ++i;
  }
  auto row = [&](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
  return "line " + std::to_string(line) + ":\n  golden: " + row(golden) + "\n  actual: " + row(actual);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// The case's folder names it in test listings and failures.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, Matches) {
  const GoldenCase& c = GetParam();
  std::map<std::string, std::string> inputs;
  for (const std::string& name : c.data) {
    inputs[name] = ReadWholeFile(InputPath(name));
    ASSERT_FALSE(inputs[name].empty()) << "no input file " << name;
  }
  const RunResult run = c.keys.empty() ? RunChifitWith(c.args, inputs) : RunChifit(c.args, SnapEveryKey(c.keys), inputs);
  ASSERT_NE(run.status, -1) << "the run did not end";
  WriteFile(run.dir + "/exit-status.txt", std::to_string(run.status) + "\n");

  // What the run wrote: every file in its folder but the inputs.
  std::set<std::string> produced;
  for (const auto& entry : fs::directory_iterator(run.dir))
    if (!inputs.count(entry.path().filename().string())) produced.insert(entry.path().filename().string());

  const std::string golden_dir = kGoldenDir + "/" + c.name;
  const char* update = std::getenv("CHIFIT_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::remove_all(golden_dir);
    fs::create_directories(golden_dir);
    for (const std::string& name : produced) fs::copy_file(run.dir + "/" + name, golden_dir + "/" + name);
    return;
  }

  ASSERT_TRUE(fs::is_directory(golden_dir)) << golden_dir << " is missing: record it with CHIFIT_UPDATE_GOLDEN=1";
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(golden_dir)) {
    const std::string name = entry.path().filename().string();
    if (IsActual(name))
      fs::remove(entry.path());  // left by an earlier failure
    else
      expected.insert(name);
  }
  for (const std::string& name : expected)
    EXPECT_TRUE(produced.count(name)) << golden_dir << "/" << name << ": the run did not write it";
  for (const std::string& name : produced) {
    const std::string golden = golden_dir + "/" + name, actual = run.dir + "/" + name;
    if (expected.count(name) && SameFile(name, golden, actual)) continue;
    const std::string written = golden_dir + "/" + ActualName(name);
    fs::copy_file(actual, written, fs::copy_options::overwrite_existing);
    if (!expected.count(name)) {
      ADD_FAILURE() << golden << ": no golden file for what the run wrote (see " << written << ")";
    } else if (IsPng(name)) {
      ADD_FAILURE() << golden << ": the picture differs (see " << written << ")";
    } else {
      ADD_FAILURE() << golden << ": differs at " << FirstDifference(ReadWholeFile(golden), ReadWholeFile(actual))
                    << "\n(see " << written << ")";
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& info) {
  std::string name = info.param.name.substr(info.param.name.find('/') + 1);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Session, Golden, ::testing::ValuesIn(SessionCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Batch, Golden, ::testing::ValuesIn(BatchCases()), CaseName);

}  // namespace
