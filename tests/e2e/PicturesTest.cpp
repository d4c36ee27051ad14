// Pictures of the screens: --snap-pictures draws the script display's text
// snapshots as the window shows them, and the README's pictures in docs/
// are what scripts/make-screenshots makes from the program as built (the
// pictures of a real terminal, docs/terminal/, are checked with the
// display tests).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "support/E2E.h"

namespace {

namespace fs = std::filesystem;

const char kData[] = "1 3.1 0.1\r\n2 4.9 0.1\r\n3 7.0 0.1\r\n4 9.1 0.1\r\n5 10.9 0.1\r\n";
const char kKeys[] = "{Snap}P{Enter}{Enter}2{Enter}{Snap}y{Snap}QN";

// The 8 x 16 pixels of the cell at row, col (from 0) as "#" for the
// foreground colour fg and "." for the background colour bg; "?" for any
// other colour.
std::string CellPattern(const PngImage& image, int row, int col, int fg, int bg) {
  std::string pattern;
  for (int y = row * 16; y < row * 16 + 16; ++y)
    for (int x = col * 8; x < col * 8 + 8; ++x)
      pattern += image.At(x, y) == fg ? '#' : image.At(x, y) == bg ? '.' : '?';
  return pattern;
}

// A glyph of our font drawn at 8 x 16, each of its rows twice.
std::string GlyphPattern(char ch) {
  const uint8_t* glyph = Font8x8Glyph(static_cast<uint8_t>(ch));
  std::string pattern;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) pattern += (glyph[y / 2] & (0x80 >> x)) ? '#' : '.';
  return pattern;
}

TEST(SnapPictures, TextSnapshotsAreAlsoPicturesOfTheWindowsTextScreenAndNothingElseChanges) {
  const std::map<std::string, std::string> files = {{"LINE.DAT", kData}};
  const RunResult plain = RunChifit({"LINE.DAT"}, kKeys, files);
  const RunResult pictures = RunChifit({"LINE.DAT", "--snap-pictures"}, kKeys, files);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(pictures.status, 0) << pictures.err;
  EXPECT_EQ(pictures.events, plain.events);
  ASSERT_EQ(plain.SnapCount(), 4);
  // 001 the catalog, 002 the plot, 003 the results screen, 004 the last.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(pictures.Text(n), plain.Text(n)) << n;
  EXPECT_EQ(pictures.Png(2).index, plain.Png(2).index);
  EXPECT_EQ(plain.Png(1).width, 0) << "without the option a text snapshot has no picture";

  const PngImage catalog = pictures.Png(1);
  ASSERT_EQ(catalog.width, 640);
  ASSERT_EQ(catalog.height, 400);
  const std::vector<std::string> rows = pictures.Rows(1);
  ASSERT_EQ(rows[4].substr(8, 11), "Powerseries");
  // The key letter in yellow, the rest of the name in light grey, all on black.
  EXPECT_EQ(CellPattern(catalog, 4, 8, 14, 0), GlyphPattern('P'));
  for (int col = 9; col < 19; ++col)
    EXPECT_EQ(CellPattern(catalog, 4, col, 7, 0), GlyphPattern(rows[4][col])) << "column " << col;
  // Every cell of the picture shows its character in some colour on black.
  for (int row = 0; row < 25; ++row) {
    const std::string text = rows[row] + std::string(80 - rows[row].size(), ' ');
    for (int col = 0; col < 80; ++col) {
      const std::string glyph = GlyphPattern(text[col]);
      int fg = 7;
      for (size_t i = 0; i < glyph.size(); ++i)
        if (glyph[i] == '#') fg = catalog.At(col * 8 + static_cast<int>(i % 8), row * 16 + static_cast<int>(i / 8));
      EXPECT_EQ(CellPattern(catalog, row, col, fg, 0), glyph) << "row " << row << ", column " << col;
    }
  }
  EXPECT_EQ(pictures.Png(3).height, 400) << "the results screen";
}

TEST(Screenshots, TheReadmePicturesAreWhatTheScriptMakesFromThisBuild) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  char tmpl[] = "/tmp/chifit-shots-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path made = tmpl;
  const fs::path docs = fs::path(CHIFIT_SOURCE_DIR) / "docs";
  std::string command = "'" CHIFIT_SOURCE_DIR "/scripts/make-screenshots' --script '" CHIFIT_BINARY "' '";
  command += made.string();
  command += "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  auto pictures = [](const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".png" || e.path().extension() == ".svg") names.insert(name);
    }
    return names;
  };
  const std::set<std::string> names = pictures(made);
  EXPECT_GE(names.size(), 4u);
  EXPECT_EQ(pictures(docs), names) << "docs/ holds exactly the pictures the script makes";
  for (const std::string& name : names) {
    if (fs::path(name).extension() == ".svg") {
      // A figure: the same fit gives the same bytes.
      EXPECT_TRUE(ReadWholeFile((made / name).string()) == ReadWholeFile((docs / name).string()))
          << name << " is out of date: run scripts/make-screenshots";
      continue;
    }
    const PngImage fresh = ReadPngIndices((made / name).string());
    const PngImage committed = ReadPngIndices((docs / name).string());
    ASSERT_GT(fresh.width, 0) << name;
    EXPECT_EQ(committed.width, fresh.width) << name;
    EXPECT_EQ(committed.height, fresh.height) << name;
    EXPECT_TRUE(committed.index == fresh.index) << name << " is out of date: run scripts/make-screenshots";
    if (fs::exists(docs / name)) {
      EXPECT_LE(fs::file_size(docs / name), 51200u) << name;
    }
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(made);
}

}  // namespace
