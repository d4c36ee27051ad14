// scripts/check-layers: the includes of src/ against the order of the layers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

ShellRun RunCheck(const std::string& src) {
  return RunShell(ShellQuote(CHIFIT_SOURCE_DIR "/scripts/check-layers") + " " + ShellQuote(src) + " 2>&1");
}

// A small tree with one file per layer, each including the layer below it.
void PlantTree() {
  const char* files[][2] = {
      {"platform/Console.h", "#include <string>\n"},
      {"platform/ScreenPng.cpp", "#include \"platform/Console.h\"\n#include <png.h>\n"},
      {"platform/presenters/Script.cpp", "#include \"platform/Console.h\"\n"},
      {"platform/presenters/sdl/Window.cpp", "#include <SDL.h>\n#include \"platform/presenters/Script.h\"\n"},
      {"platform/presenters/terminal/Term.cpp", "#include <ncurses.h>\n#include <chafa.h>\n"},
      {"ui/Ui.h", "#include \"platform/Console.h\"\n"},
      {"data/Data.cpp", "#include \"ui/Ui.h\"\n#include \"data/Data.h\"\n"},
      {"fit/Fit.cpp", "#include \"data/Scale.h\"\n"},
      {"plot/Plot.cpp", "#include \"fit/Fit.h\"\n"},
      {"report/Report.cpp", "#include \"plot/Plot.h\"\n"},
      {"figure/Axes.cpp", "#include \"figure/Figure.h\"\n#include \"report/Report.h\"\n"},
      {"figure/FigureCairo.cpp", "#include <cairo.h>\n#include <cairo-pdf.h>\n#include \"figure/Figure.h\"\n"},
      {"figure/CairoLibrary.cpp", "#include <cairo-svg.h>\n#include <dlfcn.h>\n#include \"figure/CairoLibrary.h\"\n"},
      {"session/Session.cpp", "#include \"report/Report.h\"\n#include \"figure/Figure.h\"\n#include \"platform/Console.h\"\n"},
      {"lib/Library.cpp", "#include <chifit/chifit.h>\n#include \"session/Session.h\"\n"},
      {"main.cpp", "#include \"session/Session.h\"\n#include \"platform/presenters/Presenters.h\"\n"},
  };
  // The folder is made first because ofstream creates none. Each stream is a temporary that closes
  // at the end of its statement, so the content is on disk before the script reads it.
  for (const auto& f : files) {
    fs::create_directories(fs::path("src") / fs::path(f[0]).parent_path());
    std::ofstream(fs::path("src") / f[0]) << f[1];
  }
}

}  // namespace

// The tests use the relative path src and one of them deletes it, so they must run in the
// fixture's temporary folder.
class CheckLayers : public InTempDir {};

TEST_F(CheckLayers, PassesTheSourceTree) {
  // The path is absolute because the current folder is the temporary one, not the source tree.
  const ShellRun run = RunCheck(std::string(CHIFIT_SOURCE_DIR) + "/src");
  EXPECT_EQ(run.status, 0) << run.out;
  // A passing run must also be silent, on standard error as well.
  EXPECT_EQ(run.out, "");
}

TEST_F(CheckLayers, PassesIncludesOfTheSameOrAnEarlierLayer) {
  PlantTree();
  const ShellRun run = RunCheck("src");
  EXPECT_EQ(run.status, 0) << run.out;
}

TEST_F(CheckLayers, RefusesAPlantedIncludeOutOfPlace) {
  struct Case {
    const char* file;
    const char* line;
    const char* says;
  };
  // says is only a part of the expected output, so some cases leave out the file and line number.
  // The fit/Fit.cpp case with blanks around the # shows that such an include still counts. In the
  // last case the include itself is harmless and the folder gui is what is refused.
  const Case cases[] = {
      {"data/Data.cpp", "#include \"session/Session.h\"", "data/Data.cpp:3: data includes session/Session.h of the later layer session"},
      {"platform/Console.h", "#include \"ui/Ui.h\"", "platform/Console.h:2: platform includes ui/Ui.h of the later layer ui"},
      {"fit/Fit.cpp", "  #  include \"plot/Plot.h\"", "fit/Fit.cpp:2: fit includes plot/Plot.h of the later layer plot"},
      {"report/Report.cpp", "#include \"session/Session.h\"", "report/Report.cpp:2: report includes session/Session.h"},
      {"session/Session.cpp", "#include \"platform/presenters/Presenters.h\"", "session includes the presenter header"},
      {"platform/presenters/Script.cpp", "#include \"ui/Ui.h\"", "a presenter includes ui/Ui.h above the platform"},
      {"ui/Ui.h", "#include <SDL.h>", "ui/Ui.h:2: <SDL.h> outside presenters/sdl"},
      {"platform/presenters/sdl/Window.cpp", "#include <chafa.h>", "<chafa.h> outside presenters/terminal"},
      {"plot/Plot.cpp", "#include <png.h>", "<png.h> outside platform/ScreenPng.cpp"},
      {"platform/presenters/sdl/Window.cpp", "#include <png.h>", "<png.h> outside platform/ScreenPng.cpp"},
      {"session/Session.cpp", "#include \"lib/Library.h\"", "session includes lib/Library.h of the later layer lib"},
      {"fit/Fit.cpp", "#include <chifit/chifit.h>", "<chifit/chifit.h> (the library's public interface) outside lib/"},
      {"report/Report.cpp", "#include <cairo.h>", "<cairo.h> outside figure/FigureCairo.cpp"},
      {"figure/Axes.cpp", "#include <cairo-svg.h>", "<cairo-svg.h> outside figure/FigureCairo.cpp"},
      {"report/Report.cpp", "#include \"figure/Figure.h\"", "report includes figure/Figure.h of the later layer figure"},
      {"gui/Window.cpp", "#include <string>", "gui/Window.cpp: is in no layer folder"},
  };
  for (const Case& c : cases) {
    // Given the tree of good includes and one line planted in a file
    fs::remove_all("src");
    // Rewriting the tree drops lines planted in its own files, but a file it does not list, such
    // as gui/Window.cpp, goes only with the removal of src.
    PlantTree();
    fs::create_directories(fs::path("src") / fs::path(c.file).parent_path());
    // Append mode keeps the good includes above the planted line, and creates the file when the
    // tree has none.
    std::ofstream(fs::path("src") / c.file, std::ios::app) << c.line << "\n";
    // When the includes are checked
    const ShellRun run = RunCheck("src");
    // Then the check fails and names the planted line
    EXPECT_EQ(run.status, 1) << c.file << " " << c.line;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 include(s) out of place"), std::string::npos) << run.out;
  }
}
