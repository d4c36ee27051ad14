// The manual page docs/chifit.1: it renders without a warning, and its
// OPTIONS section and `chifit --help` name the same options, key names and
// version.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/E2E.h"
#include "support/Shell.h"

namespace {

const std::string kPage = CHIFIT_SOURCE_DIR "/docs/chifit.1";

using Shell = ShellRun;

Shell Sh(const std::string& command) { return RunShell(command); }

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsLower(c) || IsDigit(c) || (c >= 'A' && c <= 'Z'); }

// Every long option named anywhere in a text: "--", a small letter, then
// small letters, digits and hyphens. (A scan by hand: std::regex drew
// false -Wmaybe-uninitialized warnings from g++ under the sanitizers.)
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> found;
  for (size_t i = text.find("--"); i != std::string::npos; i = text.find("--", i + 1)) {
    if (i + 2 >= text.size() || !IsLower(text[i + 2])) continue;
    size_t end = i + 3;
    while (end < text.size() && (IsLower(text[end]) || IsDigit(text[end]) || text[end] == '-')) ++end;
    found.insert(text.substr(i, end - i));
    i = end - 1;
  }
  return found;
}

// Every braced key name in a text: "{", letters and digits, "}".
std::set<std::string> KeyNames(const std::string& text) {
  std::set<std::string> found;
  for (size_t i = text.find('{'); i != std::string::npos; i = text.find('{', i + 1)) {
    size_t end = i + 1;
    while (end < text.size() && IsAlnum(text[end])) ++end;
    if (end > i + 1 && end < text.size() && text[end] == '}') found.insert(text.substr(i, end + 1 - i));
  }
  return found;
}

// Every long option named anywhere in the usage text.
std::set<std::string> HelpOptions(const std::string& help) { return LongOptions(help); }

// The roff source with its escaped hyphens as plain ones.
std::string Unescaped(const std::string& roff) {
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    // Skips a backslash only before a hyphen, so \-\-one becomes --one and other escapes keep
    // theirs; a backslash at the very end is kept too.
    if (roff[i] == '\\' && i + 1 < roff.size() && roff[i + 1] == '-') ++i;
    text += roff[i];
  }
  return text;
}

// The tags of the page's OPTIONS section: the line after each .TP (or the
// .IP's argument) between ".SH OPTIONS" and the next section.
std::vector<std::string> OptionTags(const std::string& roff) {
  std::vector<std::string> tags;
  std::istringstream in(Unescaped(roff));
  std::string line;
  bool in_options = false, tag_next = false;
  while (std::getline(in, line)) {
    // A new section also clears tag_next, so a .TP that closes one section cannot claim a line of
    // the next.
    if (line.rfind(".SH", 0) == 0) {
      in_options = line.find("OPTIONS") != std::string::npos;
      tag_next = false;
      continue;
    }
    if (!in_options) continue;
    if (tag_next) {
      // The macro stays in the tag, as in ".BI --one= X"; callers search the tag for options and
      // do not need it stripped.
      tags.push_back(line);
      tag_next = false;
    } else if (line.rfind(".TP", 0) == 0) {
      tag_next = true;
    } else if (line.rfind(".IP ", 0) == 0) {
      tags.push_back(line.substr(4));
    }
  }
  return tags;
}

// chifit with the given arguments.
std::string Chifit(const char* args) {
  // The quotes let the path of the binary hold spaces, while args stays outside them and is split
  // by the shell.
  std::string command(1, '\'');
  command += CHIFIT_BINARY;
  command += "' ";
  command += args;
  return Sh(command).out;
}

std::string Help() { return Chifit("--help"); }

TEST(ManPage, RendersWithoutAWarning) {
  const std::string page = ReadWholeFile(kPage);
  ASSERT_FALSE(page.empty()) << kPage;
  // -z suppresses the rendered page, so what is captured is warnings alone. A warning does not
  // make groff fail, which is why the output is checked besides the status.
  const Shell groff = Sh("groff -man -ww -z '" + kPage + "' 2>&1");
  EXPECT_EQ(groff.status, 0) << groff.out;
  EXPECT_EQ(groff.out, "");
  const Shell mandoc = Sh("mandoc -T lint -W style '" + kPage + "' 2>&1");
  EXPECT_EQ(mandoc.status, 0) << mandoc.out;
  EXPECT_EQ(mandoc.out, "");
  // Only man's messages are captured, the page itself is dropped; MANWIDTH keeps the result from
  // depending on the terminal's width.
  const Shell man = Sh("MANWIDTH=80 man --warnings -l '" + kPage + "' 2>&1 >/dev/null");
  EXPECT_EQ(man.out, "");
}

TEST(ManPage, ListsTheOptionsThatHelpListsAndNoOthers) {
  const std::string help = Help();
  const std::set<std::string> in_help = HelpOptions(help);
  ASSERT_TRUE(in_help.count("--help") && in_help.count("--display")) << help;

  std::set<std::string> in_page;
  bool ega_word = false;
  for (const std::string& tag : OptionTags(ReadWholeFile(kPage))) {
    for (const std::string& option : LongOptions(tag)) in_page.insert(option);
    if (tag.find("/e") != std::string::npos) ega_word = true;
  }
  for (const std::string& option : in_help)
    EXPECT_TRUE(in_page.count(option)) << option << " is in --help but not in the page's OPTIONS";
  for (const std::string& option : in_page)
    EXPECT_TRUE(in_help.count(option)) << option << " is in the page's OPTIONS but not in --help";
  EXPECT_NE(help.find("/e"), std::string::npos);
  EXPECT_TRUE(ega_word) << "/e has its own entry in the page's OPTIONS";
}

TEST(ManPage, NamesEveryKeyOfTheKeyScriptsAndTheProgramsVersion) {
  const std::string page = Unescaped(ReadWholeFile(kPage));
  for (const std::string& key : KeyNames(Help()))
    EXPECT_NE(page.find(key), std::string::npos) << key;
  const std::string version = Chifit("--version");
  ASSERT_EQ(version.rfind("chifit ", 0), 0u) << version;
  const std::string title = page.substr(page.find(".TH "), page.find('\n', page.find(".TH ")) - page.find(".TH "));
  std::string quoted(1, '"');
  quoted += version.substr(0, version.size() - 1);
  quoted += '"';
  EXPECT_NE(title.find(quoted), std::string::npos)
      << title << " is not the program's " << version;
}

TEST(ManPage, TheParsersSeeOptionsWhereverTheyAreWritten) {
  EXPECT_EQ(HelpOptions("  --alpha=X, --beta  text\n  -x  --gamma-two[=N]\n"),
            (std::set<std::string>{"--alpha", "--beta", "--gamma-two"}));
  const std::vector<std::string> tags = OptionTags(
      ".SH DESCRIPTION\n.TP\n.B \\-\\-not\\-here\n.SH OPTIONS\ntext \\-\\-prose\n.TP\n.BI \\-\\-one= X\n"
      "body\n.IP \"\\-\\-two\"\n.TP\n.BR \\-\\-three \", \" \\-\\-four\n.SH FILES\n.TP\n.B \\-\\-nor\\-here\n");
  EXPECT_EQ(tags, (std::vector<std::string>{".BI --one= X", "\"--two\"", ".BR --three \", \" --four"}));
  EXPECT_EQ(KeyNames("{Enter}{{ {F10} {} {Snap x} {a}b}"), (std::set<std::string>{"{Enter}", "{F10}", "{a}"}));
}

// What the page and the package say of the terminal's plot without images
// (braille characters), and the order of the example's 3-term power series.
TEST(ManPage, SaysHowTheTerminalPlotFallsBackAndNamesTheExamplesOrder) {
  const std::string page = Unescaped(ReadWholeFile(kPage));
  EXPECT_NE(page.find("else as braille characters in colour"), std::string::npos);
  EXPECT_EQ(page.find("block characters"), std::string::npos);
  const size_t example = page.find("Fit a second-order power series (3 terms)");
  ASSERT_NE(example, std::string::npos);
  EXPECT_NE(page.find("P{Enter}{Enter}3{Enter}", example), std::string::npos);
  EXPECT_EQ(page.find("third-order"), std::string::npos);
  const std::string package = ReadWholeFile(CHIFIT_SOURCE_DIR "/cmake/Install.cmake");
  EXPECT_NE(package.find("braille-character plots"), std::string::npos);
  EXPECT_EQ(package.find("block-character"), std::string::npos);
}

}  // namespace
