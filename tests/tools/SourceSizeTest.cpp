// Every source file of the program fits in 600 lines, but the font table:
// a file past that holds more than one room and is split.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

TEST(SourceSize, NoSourceFileIsLongerThan600LinesButTheFontTable) {
  int seen = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(CHIFIT_SOURCE_DIR "/src")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    ++seen;
    if (e.path().filename() == "Font8x8.cpp") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const long lines = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    EXPECT_LE(lines, 600) << e.path().string();
  }
  EXPECT_GT(seen, 50) << "the sources were not found";
}
