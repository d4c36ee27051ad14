// The core layers are compiled without the display libraries: no compile
// line of a source of platform/ (the presenters aside), ui/, data/, fit/,
// plot/, report/ or session/ carries an include folder or a flag of SDL,
// ncurses or chafa. Only the presenters are compiled with them, and
// scripts/check-layers keeps their headers out of every other file.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CompileLine {
  std::string file;                 // relative to src/
  std::vector<std::string> words;   // the command, split at blanks
};

// The value of a line  "key": "value",  of compile_commands.json.
bool JsonField(const std::string& line, const std::string& key, std::string& value) {
  const std::string start = "\"" + key + "\": \"";
  const size_t at = line.find(start);
  if (at == std::string::npos) return false;
  const size_t from = at + start.size();
  const size_t to = line.rfind('"');
  if (to == std::string::npos || to < from) return false;
  value = line.substr(from, to - from);
  return true;
}

// The compile lines of the sources under src/, from the build's compile_commands.json.
std::vector<CompileLine> SourceCompileLines() {
  std::ifstream in(CHIFIT_BUILD_DIR "/compile_commands.json");
  const std::string src = CHIFIT_SOURCE_DIR "/src/";
  std::vector<CompileLine> lines;
  std::string line, command, file;
  while (std::getline(in, line)) {
    if (JsonField(line, "command", command)) continue;
    if (!JsonField(line, "file", file) || file.rfind(src, 0) != 0) continue;
    CompileLine c{file.substr(src.size()), {}};
    std::istringstream words(command);
    for (std::string w; words >> w;) c.words.push_back(w);
    lines.push_back(c);
  }
  return lines;
}

std::vector<std::string> DisplayFlags() {
  std::vector<std::string> flags;
  std::istringstream in(CHIFIT_DISPLAY_FLAGS);
  for (std::string flag; std::getline(in, flag, '|');)
    if (!flag.empty()) flags.push_back(flag);
  return flags;
}

// The display flag that the line carries, or empty: an include folder
// counts in any spelling (-I, -isystem).
std::string DisplayFlagOf(const CompileLine& c, const std::vector<std::string>& flags) {
  for (const std::string& flag : flags) {
    const bool folder = flag.rfind("-I", 0) == 0;
    for (const std::string& w : c.words) {
      if (w == flag) return flag;
      if (folder && (w == flag.substr(2) || w == "-isystem" + flag.substr(2))) return flag;
    }
  }
  return {};
}

TEST(CoreBuild, TheLayersAreCompiledWithoutTheDisplayLibraries) {
  const std::vector<CompileLine> lines = SourceCompileLines();
  const std::vector<std::string> flags = DisplayFlags();
  int core = 0, presenters_with_flags = 0;
  for (const CompileLine& c : lines) {
    const std::string flag = DisplayFlagOf(c, flags);
    if (c.file.rfind("platform/presenters/", 0) == 0) {
      if (!flag.empty()) ++presenters_with_flags;
    } else if (c.file.find('/') != std::string::npos) {
      ++core;
      EXPECT_EQ(flag, "") << c.file << " is compiled with a display library's " << flag;
    }
  }
  // Every layer's sources were looked at, and the check sees the flags
  // where they are: in the presenters that were built with their libraries.
  EXPECT_GT(core, 40);
  if (!flags.empty()) {
    EXPECT_GT(presenters_with_flags, 0) << CHIFIT_DISPLAY_FLAGS;
  }
}

}  // namespace
