// Random key sessions: the real binary driven by seeded random key scripts,
// over every example file and a set of hostile ones (hostile contents and
// hostile names), with the printer options in their failing forms too.
// Whatever the keys, a run ends by Quit (status 0) or when its keys run out
// (status 3), in time, with nothing from the sanitizers on its error
// output, and the printed record, when there is one, holds no control byte
// but its line ends.
//
// Each run's keys come from the seed and the run's number alone, so a
// failure names what repeats it. CHIFIT_RANDOM_SESSIONS and
// CHIFIT_RANDOM_SEED run another slice (the committed test runs a small one).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSessions = 500;            // the committed slice
constexpr uint64_t kSeed = 0x5eed'0018;   // its seed
constexpr int kSessionTimeout_s = 30;     // a run that takes longer is hung

std::string ExampleDir() { return fs::path(CHIFIT_SOURCE_DIR) / "examples"; }

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : otherwise;
}

// Hostile files: contents at the edges of the number forms and of the data
// set, and names that are not plain text.
std::map<std::string, std::string> HostileFiles() {
  std::map<std::string, std::string> files;
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
  std::string many, same, longline;
  for (int i = 0; i < 1100; ++i) many += std::to_string(i % 7 - 3) + " " + std::to_string(i * i % 101) + " 1\n";
  for (int i = 0; i < 1024; ++i) same += "0 0 1\r\n";
  longline = std::string(5000, '7') + " 1 1\n1 2 1\n2 3 1\n";
  files["BASHRC"] = "kept\n";  // what a link named LPT1.TXT points to
  files["EMPTY.DAT"] = "";
  files["BYTES.DAT"] = bytes;
  files["NUL.DAT"] = std::string("1 2 1\n2\0 3 1\n3 4 1\n", 19);
  files["HUGE.DAT"] = "1e308 1e308 1e308\n-1e308 -1e308 1e-308\n1.7e308 -1.7e308 1e308\n0 1e-308 1e-308\n";
  files["TINY.DAT"] = "4.9e-324 4.9e-324 4.9e-324\n1e-320 -4.9e-324 1e-310\n2e-320 1e-323 5e-324\n";
  files["ONEX.DAT"] = "1 1 1\n1 2 1\n1 3 1\n1 4 0.5\n";
  files["TWO.DAT"] = "1 2 0.1\n2 4 0.1\n";
  files["MANY.DAT"] = many;
  files["SAME.DAT"] = same;
  files["ERRORS.DAT"] = "1 1 0\n2 2 -1\n3 3 0\n4 4 -0.0\n5 5 1e-300\n6 -6 -1e300\n";
  files["LINEENDS.DAT"] = "1 1 1\r2 4 1\r\r3 9 1\n\r4 16 1\x1a 5 25 1\n";
  files["STEEP.DAT"] = "1 1e200 1e-200\n2 -1e200 1e-200\n3 1e200 1e-200\n4 0 1e-200\n";
  files["DOWN.DAT"] = "5 1 0.1\n4 2 0.1\n3 4 0.1\n2 8 0.1\n1 16 0.1\n";
  files["NEGATIVE.DAT"] = "1 -1 1\n2 -2 1\n3 0 1\n4 -4 1\n5 -5 1\n";
  files["LONGLINE.DAT"] = longline;
  files["TABLE.CSV"] = "x,\"y\",err\n1,2,0.1\n2,,0.1\n3,6,\"0.1\n4,8,0.1,9\n,,\n5,10,0.1\n";
  files["TABLE.TSV"] = "x\ty\terr\n1\t1\t1\n2\t4\t1\n3\t9\t1\n4\t16\t0\n\t\t\n";
  files["x\ntouch PWNED #\n.DAT"] = "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n";
  files["\x1b]0;owned\x07\x1b[2J.DAT"] = "1 1 1\n2 2 1\n3 3 1\n4 5 1\n";
  files["\xff\xfe\x9b" "31m.DAT"] = "1 3 1\n2 2 1\n3 1 1\n";
  files[std::string(200, 'N') + ".DAT"] = "1 1 1\n2 1 1\n3 1 1\n";
  return files;
}

// The keys a run is made of, in groups drawn by weight: line ends (most
// prompts take a line), single characters, numbers at the edges, every
// special key, names, the end menu's answers, and now and then a whole fit.
struct KeyGroup {
  int weight;
  std::vector<std::string> words;
};

const std::vector<KeyGroup>& KeyGroups() {
  static const std::vector<KeyGroup> groups = {
      {30, {"{Enter}"}},
      {25, {"P", "E", "G", "V", "D", "S", "R", "F", "Q", "Y", "N", "C", "B", "X", "L", "A", "H", "M", "T",
            "W", "p", "e", "g", "v", "d", "s", "r", "f", "q", "y", "n", "c", "b", "x", "1", "2", "3", "4",
            "5", "6", "7", "8", "9", "0", " ", ".", "-", "+", ",", "{{", "/", "*", "?", "\\"}},
      {15, {"1{Enter}", "2{Enter}", "3{Enter}", "4{Enter}", "5{Enter}", "12{Enter}", "0{Enter}", "-1{Enter}",
            "99999{Enter}", ".5{Enter}", "1e308{Enter}", "-1e-308{Enter}", "1e999{Enter}", "nan{Enter}",
            "1e{Enter}", "0.000000001{Enter}", "-0{Enter}", "123456789012345678901234567890{Enter}"}},
      {10, {"{Esc}", "{Bksp}", "{Tab}", "{Up}", "{Down}", "{Left}", "{Right}", "{F1}", "{F2}", "{F3}", "{F4}",
            "{F5}", "{F6}", "{F7}", "{F8}", "{F9}", "{F10}"}},
      {8, {"Y", "N", "D", "S", "R", "F", "Q"}},
      {7, {"P{Enter}{Enter}2{Enter}", "P{Enter}{Enter}3{Enter}Y", "E{Enter}{Enter}", "G{Enter}{Enter}Y",
           "V{Enter}{Enter}", "QY", "QN"}},
      {5, {"decay{Enter}", "NONAME{Enter}", "missing{Enter}", "sub/x{Enter}", "/{Enter}",
           "SAVED.DAT{Enter}", "a\x1b[2Jb\ntouch PWNED #{Enter}", std::string(100, 'Z') + "{Enter}"}},
  };
  return groups;
}

const std::string& RandomWord(std::mt19937_64& rng) {
  int total = 0;
  for (const KeyGroup& g : KeyGroups()) total += g.weight;
  int pick = static_cast<int>(rng() % total);
  for (const KeyGroup& g : KeyGroups()) {
    if (pick < g.weight) return g.words[rng() % g.words.size()];
    pick -= g.weight;
  }
  return KeyGroups().front().words.front();
}

// What LPT1.TXT, where a failed print goes, is before the run.
enum class Lpt1 { kNone, kLink, kPipe };

struct Session {
  std::vector<std::string> args;
  std::string keys;
  Lpt1 lpt1 = Lpt1::kNone;
};

std::string PrinterOption(std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0: return "--print-command=true";             // reads nothing
    case 1: return "--print-command=head -c 100";      // reads a part
    case 2: return "--printer=/dev/null";              // no regular file
    case 3: return "--printer=missing/rec.txt";        // cannot be made
    default: return "--printer=rec.txt";
  }
}

Session MakeSession(uint64_t seed, uint64_t n, const std::vector<std::string>& names) {
  std::mt19937_64 rng(seed ^ (n * 0x9e3779b97f4a7c15ull));
  Session s;
  s.args = {"--clock=1991-03-07T09:05", PrinterOption(rng)};
  s.lpt1 = rng() % 4 == 0 ? (rng() % 2 ? Lpt1::kLink : Lpt1::kPipe) : Lpt1::kNone;
  switch (rng() % 8) {
    case 0: s.args.push_back("--refine"); break;
    case 1: s.args.insert(s.args.end(), {"--refine", "--background"}); break;
    case 2: s.args.push_back("--solver=qr"); break;
    case 3: s.args.push_back("--solver=classic"); break;
    case 4: s.args.push_back("--err=sqrt"); break;
    case 5: s.args.push_back("/e"); break;
    default: break;
  }
  // Half the runs name a file on the command line, the others start at the chooser.
  if (rng() % 2 == 0) s.args.push_back(names[rng() % names.size()]);
  const size_t count = 1 + rng() % 160;
  for (size_t i = 0; i < count; ++i) s.keys += RandomWord(rng);
  if (rng() % 3 == 0) s.keys += "QYQNQ";
  return s;
}

// A key script as C text, so that a failure can be read and repeated.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Beside the files: a data file that is a named pipe nobody writes, one
// that is a folder, and LPT1.TXT as the session has it.
void Prepare(Lpt1 kind, const std::string& dir) {
  ASSERT_EQ(::mkfifo((dir + "/PIPE.DAT").c_str(), 0600), 0);
  ASSERT_TRUE(fs::create_directory(dir + "/FOLDER.DAT"));
  const std::string lpt1 = dir + "/LPT1.TXT";
  if (kind == Lpt1::kLink) {
    ASSERT_EQ(::symlink("BASHRC", lpt1.c_str()), 0);
  } else if (kind == Lpt1::kPipe) {
    ASSERT_EQ(::mkfifo(lpt1.c_str(), 0600), 0);
  }
}

// A byte of a printed record that is neither printable nor a line end.
bool HasControlByte(const std::string& record) {
  for (unsigned char c : record)
    if ((c < 32 && c != '\r' && c != '\n') || c == 127) return true;
  return false;
}

}  // namespace

TEST(RandomSessions, EveryRunEndsByQuitOrWhenItsKeysRunOut) {
  // Given every example file and the hostile files side by side in the run's folder
  std::map<std::string, std::string> files = HostileFiles();
  for (const auto& entry : fs::directory_iterator(ExampleDir()))
    files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  ASSERT_GE(files.size(), HostileFiles().size() + 5) << "the example files are in " << ExampleDir();
  std::vector<std::string> names;
  for (const auto& [name, content] : files) names.push_back(name);
  names.insert(names.end(), {"NONAME", "PIPE.DAT", "FOLDER.DAT"});

  const uint64_t sessions = FromEnvironment("CHIFIT_RANDOM_SESSIONS", kSessions);
  const uint64_t seed = FromEnvironment("CHIFIT_RANDOM_SEED", kSeed);
  int quit = 0, ran_out = 0, failed = 0;
  for (uint64_t n = 0; n < sessions && failed < 5; ++n) {
    // When chifit runs on random keys
    const Session s = MakeSession(seed, n, names);
    const RunResult run = RunChifit(s.args, s.keys, files, kSessionTimeout_s,
                                    [&](const std::string& dir) { Prepare(s.lpt1, dir); });
    std::string args;
    for (const std::string& a : s.args) args += " '" + Visible(a) + "'";
    const std::string repeat = "run " + std::to_string(n) + " of seed " + std::to_string(seed) + ":" + args +
                               " --keys='" + Visible(s.keys) + "' in " + run.dir;
    // Then it ends by Quit or when its keys run out, in time, with no sanitizer report
    const bool ended = run.status == 0 || run.status == 3;
    const bool clean = run.err.find("Sanitizer") == std::string::npos &&
                       run.err.find("runtime error") == std::string::npos;
    EXPECT_TRUE(ended) << "status " << run.status << " (-1: hung)\n" << repeat << "\n" << run.err;
    EXPECT_TRUE(clean) << repeat << "\n" << run.err;
    // And a printed record shows no control byte raw, and a link named LPT1.TXT is not followed
    for (const char* record : {"rec.txt", "LPT1.TXT"}) {
      if (fs::is_regular_file(fs::symlink_status(fs::path(run.dir) / record))) {
        EXPECT_FALSE(HasControlByte(run.File(record))) << record << "\n" << repeat;
      }
    }
    EXPECT_EQ(run.File("BASHRC"), "kept\n") << repeat;
    if (!ended || !clean) ++failed;
    (run.status == 0 ? quit : ran_out) += ended ? 1 : 0;
  }
  // And the keys reach both endings
  if (sessions >= kSessions) {
    EXPECT_GT(quit, 0);
    EXPECT_GT(ran_out, 0);
  }
  std::printf("%llu runs of seed %llu: %d quit, %d ran out of keys\n", static_cast<unsigned long long>(sessions),
              static_cast<unsigned long long>(seed), quit, ran_out);
}
