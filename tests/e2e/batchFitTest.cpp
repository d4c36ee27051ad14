// Batch fits through the real binary: each family's JSON against the
// results screen of the same file and keys, the term scan's suggestion,
// the exit statuses, the plot file against the script display's snapshot,
// and many files fitted at once by xargs -P.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "support/E2E.h"

namespace {

using nlohmann::json;

// Twelve points of a peak on a background, all y well above 0.001.
const std::string kPeak =
    "1 2.320 0.120\n2 2.949 0.138\n3 4.625 0.189\n4 7.082 0.262\n5 10.193 0.356\n6 11.775 0.403\n"
    "7 11.531 0.396\n8 8.832 0.315\n9 6.164 0.235\n10 3.658 0.160\n11 2.782 0.133\n12 2.024 0.111\n";

// The chi-square line of the results screen for these values: the wait
// message is overwritten from column 42 on by the confidence level.
std::string ScreenChisqLine(double chisq, int dof, double conflevel) {
  std::string line = "Chisq = " + FormatFixed(chisq, 7, 3) + " for " + std::to_string(dof) +
                     " degrees of freedom. Calculating CL, wait . . .";
  line.resize(41, ' ');
  return line + "     Confidence level = " + FormatFixed(conflevel, 6, 4);
}

struct FamilyCase {
  const char* letter;
  const char* keys;  // the session's keys up to the results screen, every default accepted
};

}  // namespace

TEST(BatchFit, EachFamilysJsonRoundsToItsResultsScreen) {
  const FamilyCase cases[] = {
      {"P", "P{Enter}{Enter}4{Enter}Y"}, {"S", "S{Enter}4{Enter}Y"},       {"C", "C{Enter}4{Enter}Y"},
      {"F", "F{Enter}5{Enter}Y"},        {"O", "O{Enter}3{Enter}Y"},       {"B", "B{Enter}{Enter}4{Enter}Y"},
      {"T", "T{Enter}{Enter}4{Enter}Y"}, {"L", "L{Enter}{Enter}4{Enter}Y"}, {"E", "E{Enter}{Enter}Y"},
      {"G", "GY"},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.letter);
    // Given the same file fitted on the screens and in a batch
    const RunResult screen = RunChifit({"PEAK.DAT"}, std::string(c.keys) + "{Snap}QN", {{"PEAK.DAT", kPeak}});
    ASSERT_EQ(screen.status, 0) << screen.err;
    const std::string letter = c.letter;
    const std::string terms = letter == "F" ? ":5" : letter == "O" ? ":3" : letter == "E" || letter == "G" ? "" : ":4";
    const RunResult batch = RunChifitWith({"--fit=" + letter + terms, "--format=json", "PEAK.DAT"}, {{"PEAK.DAT", kPeak}});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const json doc = json::parse(batch.out);

    // Then every value, rounded as the results screen rounds it, is the screen's text
    const std::vector<std::string> rows = screen.Rows(1);
    const bool logfit = doc["log_linear"].get<bool>();
    const json& shown = logfit ? doc["parameters"] : doc["coefficients"];
    ASSERT_EQ(shown.size(), doc["nterms"].get<size_t>());
    for (size_t i = 0; i < shown.size(); ++i) {
      const json& t = shown[i];
      EXPECT_EQ(rows[2 + i], "          a" + std::to_string(i) + " = " + FormatScientific(t["value"], 13) + "   +/- " +
                                 FormatScientific(t["error"], 10) + "  (" + FormatFixed(t["percent_error"], 5, 1) +
                                 " % )");
    }
    const std::string tail = letter == "G" ? " center (a1) = " + FormatFixed(shown[1]["value"], 7, 3)
                                           : " len =" + FormatFixed(doc["mapping"]["len"], 7, 4);
    EXPECT_EQ(rows[0].substr(rows[0].size() - tail.size()), tail);
    EXPECT_EQ(rows[21], ScreenChisqLine(doc["chisq"], doc["dof"], doc["confidence_level"]));
    // and the comparison table's calculated values, at the decimals of its y column
    const size_t first_row = shown.size() + 5;
    for (int r = 0; r < 4; ++r) {
      const std::string& line = rows[first_row + r];
      const std::string ydata = line.substr(6, 8);
      const int decimals = static_cast<int>(ydata.size() - ydata.find('.') - 1);
      EXPECT_EQ(line.substr(14, 8), FormatFixed(doc["points"][r]["ycalc"], 8, decimals)) << line;
    }
  }
}

TEST(BatchFit, EveryRealReadsBackAsTheSameDoubleInEveryFormat) {
  // Given a Legendre fit written as JSON, as text and as CSV
  const std::map<std::string, std::string> files = {{"PEAK.DAT", kPeak}};
  const RunResult j = RunChifitWith({"--fit=L:5", "--format=json", "PEAK.DAT"}, files);
  const RunResult csv = RunChifitWith({"--fit=L:5", "--format=csv", "--coefficients=C.csv", "PEAK.DAT"}, files);
  ASSERT_EQ(j.status, 0) << j.err;
  ASSERT_EQ(csv.status, 0) << csv.err;
  const json doc = json::parse(j.out);
  // Then the CSV point table holds the same doubles, CRLF-ended under its header
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = csv.out.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(csv.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "x,y,err,ycalc,residual,residual_per_err,fudged");
  for (int p = 0; p < 12; ++p) {
    const std::string& line = lines[p + 1];
    const size_t c1 = line.find(','), c2 = line.find(',', c1 + 1), c3 = line.find(',', c2 + 1),
                 c4 = line.find(',', c3 + 1);
    double ycalc = 0;
    std::from_chars(line.data() + c3 + 1, line.data() + c4, ycalc);
    EXPECT_EQ(ycalc, doc["points"][p]["ycalc"].get<double>()) << line;
  }
  // and the coefficients file the same coefficients
  const std::string coef = csv.File("C.csv");
  EXPECT_EQ(coef.substr(0, coef.find("\r\n")), "kind,name,value,error,percent_error");
  for (const json& t : doc["coefficients"]) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, t["value"].get<double>());
    EXPECT_NE(coef.find("coefficient," + t["name"].get<std::string>() + "," + std::string(buf, r.ptr) + ","),
              std::string::npos);
  }
}

// A known 4-term polynomial, 1 + 2x - 0.5x^2 + 0.05x^3, with noise of the size of its errors.
std::string FourTermPolynomial() {
  std::string data;
  uint32_t state = 12345;
  for (int i = 0; i <= 40; ++i) {
    const double x = i * 0.25;
    state = state * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(state >> 8) / (1 << 24) - 0.5) * 0.3;  // uniform, sd ~0.087
    const double y = 1 + 2 * x - 0.5 * x * x + 0.05 * x * x * x + noise;
    char line[64];
    std::snprintf(line, sizeof line, "%.2f %.4f 0.1\n", x, y);
    data += line;
  }
  return data;
}

TEST(BatchFit, TermScanOfAFourTermPolynomialSuggestsFour) {
  const std::map<std::string, std::string> files = {{"POLY.DAT", FourTermPolynomial()}};
  for (const char* family : {"P", "T", "L"}) {
    SCOPED_TRACE(family);
    // Given a scan of 2..10 terms
    const RunResult run = RunChifitWith({std::string("--fit=") + family + ":2..10", "--format=json", "POLY.DAT"}, files);
    ASSERT_EQ(run.status, 0) << run.err;
    const json doc = json::parse(run.out);
    // Then it suggests 4 terms and the full fit that follows has 4
    EXPECT_EQ(doc["suggested"], 4);
    EXPECT_TRUE(doc["suggested_reaches_confidence_level"].get<bool>());
    EXPECT_EQ(doc["fit"]["nterms"], 4);
    ASSERT_EQ(doc["scan"].size(), 9u);
    // the 4th term is needed, the 5th is not
    EXPECT_LT(doc["scan"][2]["f_p"].get<double>(), 0.05);
    EXPECT_GE(doc["scan"][3]["f_p"].get<double>(), 0.05);
    EXPECT_TRUE(doc["scan"][0]["f"].is_null());
  }
  // and the text form names it too
  const RunResult text = RunChifitWith({"--fit=P:2..6", "POLY.DAT"}, files);
  EXPECT_NE(text.out.find("Suggested: 4 terms"), std::string::npos) << text.out;
}

TEST(BatchFit, ExitStatusesSayWhy) {
  const std::map<std::string, std::string> files = {
      {"THREE.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n"},
      {"BAD.DAT", "1 2 0.1\n2 x 0.1\n3 4 0.1\n"},
      {"TWO.DAT", "1 2 0.1\n2 3 0.1\n"},
      {"NEG.DAT", "1 -1 0.1\n2 3 0.1\n3 4 0.1\n"},
      {"SAME.DAT", "2 1 1\n2 2 1\n2 3 1\n"},
      {"HUGE.DAT", "0 1e160 1e-80\n1 2e160 1e-80\n2 2.5e160 1e-80\n3 4e160 1e-80\n"},
      {"RISE.DAT", "1 1 0.1\n2 2 0.2\n3 8 0.8\n"},
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // on standard error
  } cases[] = {
      {{"--fit=P:2", "THREE.DAT"}, 0, ""},
      {{"--fit=Q:2", "THREE.DAT"}, 2, "no family 'Q'"},
      {{"--fit=P", "THREE.DAT"}, 2, "needs the number of terms"},
      {{"--fit=P:13", "THREE.DAT"}, 2, "within 2..12"},
      {{"--fit=G:2", "THREE.DAT"}, 2, "the Gaussian has 3 terms"},
      {{"--fit=P:2", "--xequiv=1,1", "THREE.DAT"}, 2, "equal equivalents"},
      {{"--fit=S:2", "--cycles=0", "THREE.DAT"}, 2, "0 cycles"},
      {{"--fit=S:2", "--xequiv=0,1", "THREE.DAT"}, 2, "has no x equivalents"},
      {{"--fit=B:2", "--xequiv=0,25", "THREE.DAT"}, 2, "arguments this big"},
      {{"--fit=P:2", "--format=xml", "THREE.DAT"}, 2, "text, json or csv"},
      {{"--fit=P:2", "--plot=a.png", "--plot-scale=5", "THREE.DAT"}, 2, "1, 2, 3 or 4"},
      {{"--fit=P:2"}, 2, "needs a data file"},
      {{"--fit=P:2", "THREE.DAT", "/e", "/e"}, 2, "'/e' is neither"},
      {{"--fit", "P:2", "THREE.DAT"}, 2, "--fit needs a value: --fit=..."},
      {{"--fit=P:2", "--display=sdl", "THREE.DAT"}, 2, "--display has no place in a batch fit"},
      {{"--fit=P:2", "--printer=p.txt", "THREE.DAT"}, 2, "--printer has no place in a batch fit"},
      {{"--format=json", "THREE.DAT"}, 2, "need --fit"},
      {{"--fit=P:2", "--coefficients=THREE.DAT", "three.dat"}, 2, "--coefficients=THREE.DAT would replace the data file"},
      {{"--fit=P:2", "--plot=./THREE.DAT", "THREE.DAT"}, 2, "--plot=./THREE.DAT would replace the data file"},
      {{"--fit=P:2", "NOPE.DAT"}, 4, "******* file not found *******"},
      {{"--fit=P:2", "/dev/null"}, 4, "/dev/null: not a regular file (a folder, a pipe or a device): save the data in a file"},
      {{"--fit=P:2", "BAD.DAT"}, 4, "line 2: \"x\" is not a number."},
      {{"--fit=P:2", "TWO.DAT"}, 4, "Not enough valid points"},
      {{"--fit=P:3", "THREE.DAT"}, 4, "TOO MANY TERMS, NOT ENOUGH DATA"},
      {{"--fit=E", "NEG.DAT"}, 4, "negative or zero values of y"},
      {{"--fit=P:2", "SAME.DAT"}, 5, "MATRIX INVERSION BOMBED"},
      {{"--fit=P:2", "--format=json", "HUGE.DAT"}, 5, "HUGE.DAT: chi-square is not a finite number"},
      {{"--fit=G", "RISE.DAT"}, 5, "RISE.DAT: the Gaussian has no peak (ln y does not curve down)"},
      {{"--fit=P:2..3", "HUGE.DAT"}, 5, "no fit for any number of terms of the scan (2 terms: chi-square is not a finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const RunResult run = RunChifitWith(c.args, files);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
}

namespace {

// The plot file and the snapshot differ only by the question on the
// verdict line: inside its band, from column min_x on, where the file
// shows background; before the question the file shows the chi-square
// text when there is one.
void ExpectSameExceptQuestion(const PngImage& file, const PngImage& snap, int band_top, int band_bottom,
                              int min_x, bool chisq_text) {
  ASSERT_EQ(file.width, snap.width);
  ASSERT_EQ(file.height, snap.height);
  const uint8_t background = file.At(file.width - 1, 0);
  int elsewhere = 0, question = 0, first_question_x = file.width;
  for (int y = 0; y < file.height; ++y)
    for (int x = 0; x < file.width; ++x) {
      if (file.At(x, y) == snap.At(x, y)) continue;
      if (y < band_top || y > band_bottom || x < min_x || file.At(x, y) != background) {
        ++elsewhere;
      } else {
        ++question;
        first_question_x = std::min(first_question_x, x);
      }
    }
  EXPECT_EQ(elsewhere, 0);
  EXPECT_GT(question, 0);
  int text_before = 0;
  for (int y = band_top; y <= band_bottom; ++y)
    for (int x = min_x - 64; x < first_question_x; ++x)
      if (file.At(x, y) != background) ++text_before;
  EXPECT_EQ(text_before > 0, chisq_text);
}

}  // namespace

TEST(BatchFit, PlotFileIsTheScriptDisplaysSnapshotWithoutTheQuestion) {
  struct Case {
    const char* keys;
    std::vector<std::string> args;
    int height;
    int band_offset;  // the verdict line's top below the plot box's height
    int min_x;        // the question cannot begin before this column
  } cases[] = {
      // after "Chisq = " at column 120
      {"P{Enter}{Enter}4{Enter}{Snap}Y", {"--fit=P:4"}, 480, 38, 184},
      {"S{Enter}3{Enter}{Snap}Y", {"--fit=S:3", "/e"}, 350, 38, 184},
      // the log scale, and "Press any key to continue" at column 250 below the label
      {"G{Snap}Y", {"--fit=G"}, 480, 35, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::vector<std::string> screen_args = {"PEAK.DAT"};
    if (c.height == 350) screen_args.push_back("/e");
    const RunResult screen = RunChifit(screen_args, std::string(c.keys) + "QN", {{"PEAK.DAT", kPeak}});
    ASSERT_EQ(screen.status, 0) << screen.err;
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--plot=fit.png", "PEAK.DAT"});
    const RunResult batch = RunChifitWith(args, {{"PEAK.DAT", kPeak}});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const PngImage file = ReadPngIndices(batch.dir + "/fit.png");
    ASSERT_EQ(file.height, c.height);
    const int plotheight = c.height - 1 - 50;
    ExpectSameExceptQuestion(file, screen.Png(1), plotheight + c.band_offset, plotheight + c.band_offset + 9,
                             c.min_x, c.band_offset == 38);
  }
}

TEST(BatchFit, PlotScaleMakesEveryPixelABlock) {
  // Given the same plot written at scale 1 and at scale 3
  const std::map<std::string, std::string> files = {{"PEAK.DAT", kPeak}};
  const RunResult one = RunChifitWith({"--fit=C:3", "--plot=one.png", "PEAK.DAT", "/e"}, files);
  const RunResult three = RunChifitWith({"--fit=C:3", "--plot=three.png", "--plot-scale=3", "PEAK.DAT", "/e"}, files);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(three.status, 0) << three.err;
  const PngImage a = ReadPngIndices(one.dir + "/one.png");
  const PngImage b = ReadPngIndices(three.dir + "/three.png");
  // Then the large one is 1920 x 1050 and each 3 x 3 block is one pixel of the small one
  ASSERT_EQ(b.width, 1920);
  ASSERT_EQ(b.height, 1050);
  int differing = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y) != a.At(x / 3, y / 3)) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST(BatchFit, OutputsThatAreNotFilesAreWrittenIntoOrSayWhyNot) {
  // Given a data file, and a named pipe in its folder with a reader on it
  // (open before chifit starts; the pipe holds what comes until it is read)
  const std::map<std::string, std::string> files = {{"THREE.DAT", "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n"}};
  int reader = -1;
  // When the coefficients go to the pipe
  const RunResult dir = RunChifitWith({"--fit=P:2", "--coefficients=c.pipe", "THREE.DAT"}, files, 20,
                                      [&reader](const std::string& d) {
                                        mkfifo((d + "/c.pipe").c_str(), 0644);
                                        reader = open((d + "/c.pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                                      });
  ASSERT_GE(reader, 0);
  // Then the pipe carries the coefficients and stays a pipe
  EXPECT_EQ(dir.status, 0) << dir.err;
  std::string csv;
  char buf[4096];
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) csv.append(buf, static_cast<size_t>(n));
  close(reader);
  EXPECT_EQ(csv.substr(0, 31), "kind,name,value,error,percent_e");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.dir + "/c.pipe"));
  // When the result goes to a full device
  const std::string bin = CHIFIT_BINARY;
  const std::string command =
      "cd '" + dir.dir + "' && '" + bin + "' --fit=P:2 THREE.DAT > /dev/full 2> full.err; echo $? > full.status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // and a result that cannot be written is a usage error that says so
  EXPECT_EQ(dir.File("full.status"), "2\n");
  EXPECT_EQ(dir.File("full.err"), "chifit: cannot write the result to standard output: No space left on device\n");
}

TEST(BatchFit, AFileNameWithControlCharactersIsShownWithTheirPictures) {
  // Given a data file whose name holds an escape sequence and a line end
  const std::string name = "A\x1b]0;x\x07\nB.DAT";
  const std::map<std::string, std::string> files = {{name, "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n"}};
  // When it is fitted, and when a file of such a name is missing
  const RunResult fit = RunChifitWith({"--fit=P:2", name}, files);
  const RunResult missing = RunChifitWith({"--fit=P:2", "NO\x1b[2J.DAT"}, files);
  // Then the report and the message show the pictures, never the bytes
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(fit.out.substr(0, fit.out.find('\n')), "Data file: A\u241b]0;x\u2407\u240aB.DAT  (3 points)");
  EXPECT_EQ(fit.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(missing.status, 4);
  EXPECT_EQ(missing.err, "chifit: NO\u241b[2J.DAT: ******* file not found *******\n");
}

TEST(BatchFit, ManyFilesWithXargsGiveTheOutputOfOneByOne) {
  // Given eight data files
  std::map<std::string, std::string> files;
  for (int f = 0; f < 8; ++f) {
    std::string data;
    for (int i = 1; i <= 20; ++i)
      data += std::to_string(i) + " " + std::to_string(3 + f + 0.5 * i + (i * f % 7) * 0.1) + " 0.2\n";
    files["RUN" + std::to_string(f) + ".DAT"] = data;
  }
  // When they are fitted one by one, and all at once by xargs -P 4
  std::map<std::string, std::string> one_by_one;
  for (const auto& [name, content] : files) {
    const RunResult run = RunChifitWith({"--fit=L:2..6", "--format=json", name}, files);
    ASSERT_EQ(run.status, 0) << run.err;
    one_by_one[name] = run.out;
  }
  const RunResult dir = RunChifitWith({"--version"}, files);
  const std::string command = "cd '" + dir.dir + "' && ls *.DAT | xargs -P 4 -I{} sh -c '\"$0\" --fit=L:2..6 --format=json \"$1\" > \"$1.json\"' '" +
                              std::string(CHIFIT_BINARY) + "' {}";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Then every output is the same
  for (const auto& [name, out] : one_by_one) EXPECT_EQ(dir.File(name + ".json"), out) << name;
}

namespace {

// The text between the first occurrence of begin after from and the next end.
std::string Between(const std::string& text, const std::string& begin, const std::string& end, size_t from = 0) {
  const size_t a = text.find(begin, from);
  if (a == std::string::npos) return {};
  const size_t b = text.find(end, a + begin.size());
  return b == std::string::npos ? std::string() : text.substr(a + begin.size(), b - a - begin.size());
}

}  // namespace

TEST(BatchFit, TheReadmesExampleIsWhatTheProgramPrints) {
  // Given the README's batch example: a data file, the command, its text and its JSON
  const std::string readme = ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/README.md");
  const size_t section = readme.find("\n## Batch fits\n");
  ASSERT_NE(section, std::string::npos);
  const std::string data = Between(readme, "$ cat LINE.DAT\n", "$ chifit --fit=P:2 LINE.DAT\n", section);
  const std::string text = Between(readme, "$ chifit --fit=P:2 LINE.DAT\n", "```\n", section);
  const std::string json_text = Between(readme, "For the same file:\n\n```json\n", "```\n", section);
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(json_text.empty());
  // When the program fits that file
  const std::map<std::string, std::string> files = {{"LINE.DAT", data}};
  const RunResult t = RunChifitWith({"--fit=P:2", "LINE.DAT"}, files);
  const RunResult j = RunChifitWith({"--fit=P:2", "--format=json", "LINE.DAT"}, files);
  // Then it prints what the README shows, every character
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, text);
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(j.out, json_text);
  // and every field of the document is in the README's table of fields
  const std::string table = Between(readme, "| field | meaning |\n", "\n\n", section);
  const json doc = json::parse(j.out);
  for (const auto& [key, value] : doc.items())
    EXPECT_NE(table.find("`" + key + "`"), std::string::npos) << key << " is not in the README's table";
}

TEST(BatchFit, TheExactTailIsTheConfidenceLevelWhereTheApproximationIsOff) {
  // Given fits where the screen's approximation is off: 1 degree of freedom
  // at chi-square 2 (it gives 0.2289), and a chi-square far below dof/12 (1.0000)
  struct Case {
    const char* data;
    int dof;
    const char* screen;  // the confidence level as the results screen shows it
  } cases[] = {
      {"0 0 1.7320508075688772\n1 3 1.7320508075688772\n2 0 1.7320508075688772\n", 1, "0.1573"},
      {"0 0 10\n1 4 10\n2 0 10\n3 4 10\n4 0 10\n", 3, "0.9789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const RunResult run = RunChifitWith({"--fit=P:2", "--format=json", "D.DAT"}, {{"D.DAT", c.data}});
    ASSERT_EQ(run.status, 0) << run.err;
    const json doc = json::parse(run.out);
    ASSERT_EQ(doc["dof"], c.dof);
    const double chisq = doc["chisq"];
    // Then the upper tail is the chi-square distribution's own (its closed
    // forms for 1 and 3 degrees of freedom), and the confidence level is it
    EXPECT_EQ(FormatFixed(doc["confidence_level"], 6, 4), c.screen);
    const double exact = c.dof == 1 ? std::erfc(std::sqrt(chisq / 2))
                                    : std::erfc(std::sqrt(chisq / 2)) +
                                          std::sqrt(2 * chisq / M_PI) * std::exp(-chisq / 2);
    EXPECT_NEAR(doc["chisq_upper_tail"].get<double>(), exact, 1e-14);
    EXPECT_EQ(doc["confidence_level"].get<double>(), doc["chisq_upper_tail"].get<double>());
  }
}
