// The README's pictures of chifit in a real terminal (xterm on a private
// Xvfb, a sixel image and braille dots) are what
// scripts/make-screenshots --terminal makes from the program as built.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/presenters/Presenters.h"

namespace {

namespace fs = std::filesystem;

// Pixels lie row by row, three bytes each with no padding; a width of 0 means nothing was read.
struct RgbImage {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The size is filled in only after the last step succeeds, so a failure at either step returns 0 x
// 0 with no pixels.
RgbImage ReadRgb(const fs::path& path) {
  RgbImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  // The format must be set before PNG_IMAGE_SIZE, which computes from it; libpng then converts
  // palette or grey files to the same three bytes.
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    image.rgb.clear();
    return image;
  }
  image.width = png.width;
  image.height = png.height;
  return image;
}

std::set<std::string> TerminalPictures(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") names.insert(e.path().filename().string());
  return names;
}

TEST(TerminalPictures, TheReadmePicturesAreWhatTheScriptMakesFromThisBuild) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  for (const char* tool : {"Xvfb", "xterm", "xdotool", "import", "identify"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << "needs " << tool << " (scripts/install-deps)";
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/chifit-termshots-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path made = tmpl;
  // The single quotes keep a path with spaces as one shell word.
  std::string command = "'" CHIFIT_SOURCE_DIR "/scripts/make-screenshots' --terminal '" CHIFIT_BINARY "' '";
  command += made.string();
  command += "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  const fs::path docs = fs::path(CHIFIT_SOURCE_DIR) / "docs/terminal";
  const fs::path fresh_dir = made / "terminal";
  const std::set<std::string> names = TerminalPictures(fresh_dir);
  EXPECT_EQ(names, (std::set<std::string>{"xterm-braille-80x25.png", "xterm-sixel-80x25.png", "xterm-sixel-120x40.png"}));
  // Comparing whole sets also catches a leftover picture in docs that the script no longer makes.
  EXPECT_EQ(TerminalPictures(docs), names);
  for (const std::string& name : names) {
    const RgbImage fresh = ReadRgb(fresh_dir / name);
    const RgbImage committed = ReadRgb(docs / name);
    // Two unreadable files would compare equal below, both being empty.
    ASSERT_GT(fresh.width, 0u) << name;
    EXPECT_EQ(committed.width, fresh.width) << name;
    EXPECT_EQ(committed.height, fresh.height) << name;
    // Decoded pixels are compared, so a different compression of the same picture passes.
    EXPECT_TRUE(committed.rgb == fresh.rgb) << name << " is out of date: run scripts/make-screenshots";
    // file_size throws for a missing file, which the set comparison has already reported.
    if (fs::exists(docs / name)) {
      // 51200 bytes is 50 x 1024.
      EXPECT_LE(fs::file_size(docs / name), 51200u) << name;
    }
  }
  // After a failure the new pictures stay in /tmp to be looked at.
  if (!::testing::Test::HasFailure()) fs::remove_all(made);
}

}  // namespace
