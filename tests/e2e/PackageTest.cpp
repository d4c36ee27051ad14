// The Debian package made from this build (cpack -G DEB, as `make deb`
// does), unpacked into a temporary root with dpkg -x and run from there;
// and the uninstall's removal of what an install listed.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/E2E.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;

using Shell = ShellRun;

// The redirection is added at the end, so in "cd x && chifit ..." it applies to the last command
// only.
Shell Sh(const std::string& command) { return RunShell(command + " 2>&1"); }

// Makes one shell word of a path with spaces. The path must hold no single quote, as none is
// escaped.
std::string Quote(const fs::path& p) {
  std::string quoted(1, '\'');
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

// mkdtemp replaces the X's in place and so needs a writable buffer. On failure the path is empty,
// which callers must check before they use it.
fs::path MakeTempDir(const char* stem) {
  std::string tmpl = std::string("/tmp/") + stem + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

// Removes the folder when the test passed; a failed test keeps it to look at.
struct KeepOnFailure {
  fs::path dir;
  // Also runs when an ASSERT ends the test early, since that is a plain return. The error_code
  // keeps a failed removal from throwing out of the destructor.
  ~KeepOnFailure() {
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ignored);
  }
};

// Drives both the installed binary and the build's one, so that their event logs and snapshots can
// be compared file by file.
const char kDecayKeys[] = "E{Enter}{Enter}{Snap}y{Snap}QN";

TEST(Package, TheDebUnpackedIntoATemporaryRootRunsTheSameSessionAsTheBuild) {
  const fs::path work = MakeTempDir("chifit-deb");
  ASSERT_FALSE(work.empty());
  KeepOnFailure keep{work};

  const Shell pack = Sh("cpack -G DEB -B " + Quote(work / "out") + " --config " +
                        Quote(fs::path(CHIFIT_BUILD_DIR) / "CPackConfig.cmake"));
  ASSERT_EQ(pack.status, 0) << pack.out;
  // The program's package beside the library's (see the next test).
  std::vector<fs::path> debs;
  for (const auto& e : fs::directory_iterator(work / "out"))
    if (e.path().extension() == ".deb" && e.path().filename().string().rfind("chifit_", 0) == 0)
      debs.push_back(e.path());
  ASSERT_EQ(debs.size(), 1u) << pack.out;
  const fs::path deb = debs[0];

  // The control fields: the dependencies are those of the libraries linked.
  const Shell fields = Sh("dpkg-deb -f " + Quote(deb) + " Package Depends Description");
  ASSERT_EQ(fields.status, 0) << fields.out;
  EXPECT_NE(fields.out.find("Package: chifit\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("least-squares"), std::string::npos) << fields.out;
  std::vector<std::string> libraries = {"libc6", "libstdc++6", "libpng16-16", "libcairo2"};
#ifdef CHIFIT_HAVE_TERMINAL
  libraries.insert(libraries.end(), {"libncursesw6", "libchafa0"});
#endif
#ifdef CHIFIT_HAVE_SDL
  libraries.push_back("libsdl2-2.0-0");
#endif
  const size_t depends = fields.out.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << fields.out;
  const std::string depends_line = fields.out.substr(depends, fields.out.find('\n', depends) - depends);
  for (const std::string& library : libraries)
    EXPECT_NE(depends_line.find(library), std::string::npos) << library << " in " << depends_line;

  const fs::path root = work / "root";
  const Shell unpack = Sh("dpkg -x " + Quote(deb) + " " + Quote(root));
  ASSERT_EQ(unpack.status, 0) << unpack.out;
  const fs::path bin = root / "usr/bin/chifit";
  const fs::path doc = root / "usr/share/doc/chifit";
  for (const fs::path& p : {bin, doc / "copyright", doc / "README.md", doc / "CHANGELOG.md", doc / "docs/catalog.png"})
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
  // Debian's changelog names the package's version, which --version shows.
  const Shell changelog = Sh("dpkg-parsechangelog -l " + Quote(doc / "changelog.gz") + " -S Version");
  EXPECT_EQ(changelog.status, 0) << changelog.out;
  EXPECT_EQ("chifit " + changelog.out, Sh(Quote(CHIFIT_BINARY) + " --version").out);
  const Shell page = Sh("gzip -dc " + Quote(root / "usr/share/man/man1/chifit.1.gz"));
  EXPECT_EQ(page.status, 0) << page.out;
  EXPECT_EQ(page.out, ReadWholeFile(CHIFIT_SOURCE_DIR "/docs/chifit.1"));
  EXPECT_EQ(ReadWholeFile((doc / "copyright").string()), ReadWholeFile(CHIFIT_SOURCE_DIR "/LICENSE"));
  std::vector<std::string> examples;
  for (const auto& e : fs::directory_iterator(fs::path(CHIFIT_SOURCE_DIR) / "examples")) {
    if (e.path().extension() != ".DAT") continue;
    examples.push_back(e.path().filename().string());
    EXPECT_EQ(ReadWholeFile((doc / "examples" / e.path().filename()).string()), ReadWholeFile(e.path().string()))
        << e.path().filename();
  }
  ASSERT_FALSE(examples.empty());

  const Shell version = Sh(Quote(bin) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, Sh(Quote(CHIFIT_BINARY) + " --version").out);
  EXPECT_EQ(version.out.rfind("chifit ", 0), 0u) << version.out;

  // In the installed examples folder the chooser lists every example.
  const fs::path chooser = work / "chooser";
  Sh("cd " + Quote(doc / "examples") + " && " + Quote(bin) +
     " --display=script --keys='{Snap}' --snap-dir=" + Quote(chooser) + " </dev/null");
  const std::string listed = ReadWholeFile((chooser / "001.txt").string());
  for (const std::string& name : examples) EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << listed;

  // A whole fit from the installed binary shows what the build's binary shows.
  const fs::path snaps = work / "session";
  const Shell session = Sh("cd " + Quote(doc / "examples") + " && " + Quote(bin) +
                           " --display=script --keys='" + kDecayKeys + "' --snap-dir=" + Quote(snaps) +
                           " DECAY.DAT </dev/null");
  EXPECT_EQ(session.status, 0) << session.out;
  const RunResult built = RunChifit({"DECAY.DAT"}, kDecayKeys,
                                    {{"DECAY.DAT", ReadWholeFile((doc / "examples/DECAY.DAT").string())}});
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_GE(built.SnapCount(), 3);
  EXPECT_NE(built.File("002.txt").find("Confidence level"), std::string::npos) << built.File("002.txt");
  EXPECT_EQ(ReadWholeFile((snaps / "events.log").string()), built.File("events.log"));
  for (const auto& e : fs::directory_iterator(built.dir)) {
    const std::string name = e.path().filename().string();
    if (name == "DECAY.DAT" || name == "stdout.txt" || name == "stderr.txt") continue;
    EXPECT_EQ(ReadWholeFile((snaps / name).string()), ReadWholeFile(e.path().string())) << name;
  }
}

// The library is split as Debian splits one: libchifit1 (the shared
// library), libchifit-dev (headers, static library, pkg-config, CMake
// package) and python3-chifit (the module); the program needs none of them.
TEST(Package, TheLibraryComesInItsOwnPackagesAndThePythonModuleImportsFromIt) {
  const fs::path work = MakeTempDir("chifit-libdeb");
  ASSERT_FALSE(work.empty());
  KeepOnFailure keep{work};
  const Shell pack = Sh("cpack -G DEB -B " + Quote(work / "out") + " --config " +
                        Quote(fs::path(CHIFIT_BUILD_DIR) / "CPackConfig.cmake"));
  ASSERT_EQ(pack.status, 0) << pack.out;
  const std::string version = Sh(Quote(CHIFIT_BINARY) + " --version").out.substr(7);
  const std::string v = version.substr(0, version.size() - 1);
  const std::string major = v.substr(0, v.find('.'));
  std::string arch = Sh("dpkg --print-architecture").out;
  if (!arch.empty() && arch.back() == '\n') arch.pop_back();
  const std::string config = ReadWholeFile(CHIFIT_BUILD_DIR "/CPackConfig.cmake");
  const bool python = config.find("python3-chifit") != std::string::npos;
  struct Case {
    std::string package;
    std::vector<std::string> files;   // under usr/
    std::string depends;              // a dependency the package must have
    std::string not_depends;          // one it must not have
  };
  std::vector<Case> cases = {
      {"libchifit" + major, {"lib/libchifit.so." + major, "lib/libchifit.so." + v}, "libstdc++6", "libsdl2"},
      {"libchifit-dev",
       {"include/chifit/chifit.h", "include/chifit/version.h", "lib/libchifit.a", "lib/pkgconfig/chifit.pc",
        "lib/cmake/chifit/chifitConfig.cmake"},
       "libchifit" + major + " (= " + v + ")",
       "libsdl2"},
  };
  if (python) cases.push_back({"python3-chifit", {}, "python3-numpy", "libchifit"});
  for (const Case& c : cases) {
    const fs::path file = work / "out" / (c.package + "_" + v + "_" + arch + ".deb");
    ASSERT_TRUE(fs::is_regular_file(file)) << file << "\n" << pack.out;
    const Shell fields = Sh("dpkg-deb -f " + Quote(file) + " Package Depends");
    EXPECT_NE(fields.out.find("Package: " + c.package + "\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find(c.depends), std::string::npos) << c.package << ": " << fields.out;
    EXPECT_EQ(fields.out.find(c.not_depends), std::string::npos) << c.package << ": " << fields.out;
    const fs::path root = work / c.package;
    ASSERT_EQ(Sh("dpkg -x " + Quote(file) + " " + Quote(root)).status, 0);
    for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(root / "usr" / f)) << c.package << ": " << f;
    EXPECT_EQ(ReadWholeFile((root / "usr/share/doc" / c.package / "copyright").string()),
              ReadWholeFile(CHIFIT_SOURCE_DIR "/LICENSE"))
        << c.package;
    if (c.package != "python3-chifit") continue;
    {
      // The module is built for one CPython (its file's ABI tag, cpython-3XY):
      // the package needs that minor version of python3, and no other.
      const Shell so = Sh("cd " + Quote(root) + " && ls usr/lib/python3*/dist-packages/chifit/");
      const size_t tag = so.out.find(".cpython-3");
      ASSERT_NE(tag, std::string::npos) << so.out;
      const int minor = std::stoi(so.out.substr(tag + 10));
      EXPECT_NE(fields.out.find("python3 (>= 3." + std::to_string(minor) + "~), python3 (<< 3." +
                                std::to_string(minor + 1) + ")"),
                std::string::npos)
          << fields.out;
    }
#ifdef CHIFIT_PYTHON_PRELOAD
    // A sanitized module: the interpreter loads the sanitizers' runtime first.
    const std::string preload = "LD_PRELOAD=" CHIFIT_PYTHON_PRELOAD " ASAN_OPTIONS=detect_leaks=0 ";
#else
    const std::string preload;
#endif
    const Shell imported = Sh("cd " + Quote(work) + " && " + preload + "PYTHONPATH=$(ls -d " + Quote(root) +
                              "/usr/lib/python3*/dist-packages) PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c "
                              "'import chifit; r = chifit.fit([1, 2, 3, 4], [2, 4, 6, 8], [1, 1, 1, 1], \"P\", 2); "
                              "print(chifit.__file__.startswith(\"" + root.string() + "\"), round(r.coefficients[1].value, 9))'");
    EXPECT_EQ(imported.out, "True 2.0\n") << imported.out;
  }
  // The program's package ships none of the library's files.
  const Shell program = Sh("dpkg-deb -c " + Quote(work / "out" / ("chifit_" + v + "_" + arch + ".deb")));
  EXPECT_EQ(program.status, 0) << program.out;
  EXPECT_EQ(program.out.find("libchifit"), std::string::npos) << program.out;
  EXPECT_EQ(program.out.find("include/chifit"), std::string::npos) << program.out;
}

#ifdef CHIFIT_HAVE_SDL
// The window display opens SDL2 at run time, so its dependency is computed
// from the SDL functions the display calls: one that came with a later SDL
// raises the version the package asks for.
TEST(Package, TheSdlDependencyFollowsTheFunctionsTheWindowDisplayCalls) {
  const fs::path work = MakeTempDir("chifit-sdldeps");
  ASSERT_FALSE(work.empty());
  KeepOnFailure keep{work};
  const std::string library = ReadWholeFile(CHIFIT_SOURCE_DIR "/src/platform/presenters/sdl/SdlLibrary.cpp");
  const std::string last = "  X(void, SDL_Quit, (void), ())";
  ASSERT_NE(library.find(last), std::string::npos);
  // SDL_RenderGeometry came with SDL 2.0.18; what the display calls today is older.
  std::string later = library;
  later.insert(later.find(last), "  X(int, SDL_RenderGeometry, (void), ()) \\\n");
  struct Case {
    const char* name;
    std::string source;
  };
  std::vector<std::string> computed;
  for (const Case& c : {Case{"today", library}, Case{"later", later}}) {
    const fs::path top = work / c.name;
    fs::create_directories(top / "src/platform/presenters/sdl");
    std::ofstream(top / "src/platform/presenters/sdl/SdlLibrary.cpp") << c.source;
    std::ofstream(top / "depends.cmake") << "set(CMAKE_SOURCE_DIR " << top.string() << ")\n"
                                         << "include(" CHIFIT_SOURCE_DIR "/cmake/SdlDepends.cmake)\n"
                                         << "chifit_sdl_depends(depends)\n"
                                         << "message(\"${depends}\")\n";
    const Shell run = Sh("cmake -DSDL2_LIBDIR=\"$(pkg-config --variable=libdir sdl2)\" -P " + Quote(top / "depends.cmake"));
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
    computed.push_back(run.out);
  }
  EXPECT_EQ(computed[1], "libsdl2-2.0-0 (>= 2.0.18)\n");
  ASSERT_EQ(computed[0].rfind("libsdl2-2.0-0 (>= 2.0.", 0), 0u) << computed[0];
  EXPECT_NE(computed[0], computed[1]);

  // The package of this build asks for what the display calls today.
  const std::string config = ReadWholeFile(CHIFIT_BUILD_DIR "/CPackConfig.cmake");
  const std::string today = computed[0].substr(0, computed[0].size() - 1);
  const size_t depends = config.find("set(CPACK_DEBIAN_PACKAGE_DEPENDS \"");
  ASSERT_NE(depends, std::string::npos);
  const std::string depends_line = config.substr(depends, config.find('\n', depends) - depends);
  EXPECT_NE(depends_line.find(", " + today + "\")"), std::string::npos) << today << " in " << depends_line;
}
#endif

// cairo (for the figures) and chafa (for the terminal's iTerm2 images) are
// opened at run time too: their dependencies follow the functions called.
TEST(Package, TheCairoAndChafaDependenciesFollowTheFunctionsCalled) {
  const fs::path work = MakeTempDir("chifit-openeddeps");
  ASSERT_FALSE(work.empty());
  KeepOnFailure keep{work};
  struct Case {
    const char* source;
    const char* constant;
    const char* prefix;
    const char* module;  // pkg-config's, for the library's folder
    const char* last;    // the list's last line
    const char* added;   // a function of a later version
    const char* later;   // the dependency with it
  };
  std::vector<Case> cases = {
      {"src/figure/CairoLibrary.cpp", "kCairoLibrary", "cairo_", "cairo",
       "  X(void, cairo_translate, (cairo_t* cr, double tx, double ty), (cr, tx, ty))",
       "  X(void, cairo_font_options_set_variations, (void), ()) \\\n", "libcairo2 (>= 1.15.12)"},
  };
#ifdef CHIFIT_HAVE_TERMINAL
  cases.push_back({"src/platform/presenters/terminal/ChafaLibrary.cpp", "kChafaLibrary", "chafa_", "chafa",
                   "  X(void, chafa_term_info_unref,", "  X(void, chafa_term_info_emit_enable_bold, (void), ()) \\\n",
                   "libchafa0 (>= 1.12.0)"});
#endif
  const std::string config = ReadWholeFile(CHIFIT_BUILD_DIR "/CPackConfig.cmake");
  for (const Case& c : cases) {
    const std::string library = ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/" + c.source);
    ASSERT_NE(library.find(c.last), std::string::npos) << c.source;
    std::string later = library;
    later.insert(later.find(c.last), c.added);
    std::vector<std::string> computed;
    for (const auto& [name, text] : {std::pair{"today", library}, std::pair{"later", later}}) {
      const fs::path top = work / c.prefix / name;
      fs::create_directories(top);
      std::ofstream(top / "Library.cpp") << text;
      std::ofstream(top / "depends.cmake") << "include(" CHIFIT_SOURCE_DIR "/cmake/OpenedLibraryDepends.cmake)\n"
                                           << "chifit_opened_library_depends(depends " << (top / "Library.cpp").string()
                                           << " " << c.constant << " " << c.prefix << " \"${LIBDIR}\")\n"
                                           << "message(\"${depends}\")\n";
      const Shell run = Sh("cmake -DLIBDIR=\"$(pkg-config --variable=libdir " + std::string(c.module) + ")\" -P " +
                           Quote(top / "depends.cmake"));
      ASSERT_EQ(run.status, 0) << c.source << " " << name << "\n" << run.out;
      computed.push_back(run.out);
    }
    EXPECT_EQ(computed[1], std::string(c.later) + "\n");
    const std::string package = std::string(c.later).substr(0, std::string(c.later).find(' '));
    ASSERT_EQ(computed[0].rfind(package + " (>= ", 0), 0u) << computed[0];
    EXPECT_NE(computed[0], computed[1]);
    // The package of this build asks for what the program calls today.
    const std::string today = computed[0].substr(0, computed[0].size() - 1);
    const size_t depends = config.find("set(CPACK_DEBIAN_PACKAGE_DEPENDS \"");
    ASSERT_NE(depends, std::string::npos);
    EXPECT_NE(config.substr(depends, config.find('\n', depends) - depends).find(today), std::string::npos) << today;
  }
}

// The SHA-256 of a file's content, in hex.
std::string Sha256(const fs::path& file) { return Sh("sha256sum " + ShellQuote(file.string())).out.substr(0, 64); }

TEST(Package, UninstallRemovesTheListedFilesAndOnlyTheFoldersItLeftEmpty) {
  const fs::path root = MakeTempDir("chifit-uninstall");
  ASSERT_FALSE(root.empty());
  KeepOnFailure keep{root};
  const std::vector<std::string> ours = {"bin/chifit",
                                         "share/man/man1/chifit.1",
                                         "share/doc/chifit/README.md",
                                         "share/doc/chifit/examples/DECAY.DAT",
                                         "include/chifit/chifit.h",
                                         "lib/cmake/chifit/chifitConfig.cmake",
                                         "lib/python3.11/dist-packages/chifit/__init__.py"};
  struct Case {
    const char* name;
    std::vector<std::string> foreign;  // files that are not the install's
    bool doc_folder_stays;
  };
  const Case cases[] = {
      {"alone", {"share/man/man1/other.1", "share/doc/other/README"}, false},
      {"a file of the user's in the doc folder", {"share/doc/chifit/notes.txt"}, true},
  };
  for (const Case& c : cases) {
    const fs::path prefix = root / c.name;
    std::ofstream manifest(root / "installed-files.txt");
    manifest << "# chifit install: " << prefix.string() << "\n";
    for (const std::string& f : ours) {
      fs::create_directories((prefix / f).parent_path());
      std::ofstream(prefix / f) << f;
      manifest << Sha256(prefix / f) << "  " << (prefix / f).string() << "\n";
    }
    manifest.close();
    for (const std::string& f : c.foreign) {
      fs::create_directories((prefix / f).parent_path());
      std::ofstream(prefix / f) << f;
    }
    const Shell run = Sh("cmake -DMANIFEST=" + Quote(root / "installed-files.txt") + " -P " +
                         Quote(fs::path(CHIFIT_SOURCE_DIR) / "cmake/Uninstall.cmake"));
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
    for (const std::string& f : ours) EXPECT_FALSE(fs::exists(prefix / f)) << c.name << ": " << f;
    for (const std::string& f : c.foreign) EXPECT_TRUE(fs::exists(prefix / f)) << c.name << ": " << f;
    EXPECT_FALSE(fs::exists(prefix / "share/doc/chifit/examples")) << c.name;
    EXPECT_EQ(fs::exists(prefix / "share/doc/chifit"), c.doc_folder_stays) << c.name;
    EXPECT_TRUE(fs::is_directory(prefix / "share/doc")) << c.name;
    EXPECT_TRUE(fs::is_directory(prefix / "bin")) << c.name << ": only chifit's own folders go";
    // The library's folders are chifit's alone too: none is left behind empty.
    for (const char* own : {"include/chifit", "lib/cmake/chifit", "lib/python3.11/dist-packages/chifit"})
      EXPECT_FALSE(fs::exists(prefix / own)) << c.name << ": " << own;
    EXPECT_TRUE(fs::is_directory(prefix / "lib/cmake")) << c.name << ": only chifit's own folders go";
    EXPECT_TRUE(fs::is_directory(prefix / "include")) << c.name << ": only chifit's own folders go";
    EXPECT_FALSE(fs::exists(root / "installed-files.txt")) << c.name << ": the list goes with the files";
  }
  const Shell again = Sh("cmake -DMANIFEST=" + Quote(root / "installed-files.txt") + " -P " +
                         Quote(fs::path(CHIFIT_SOURCE_DIR) / "cmake/Uninstall.cmake"));
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.out.find("Nothing to uninstall"), std::string::npos) << again.out;
}

TEST(Package, UninstallRemovesOnlyTheInstallsUnchangedFilesUnderItsFolderAndSaysWhatItKept) {
  const fs::path root = MakeTempDir("chifit-tampered");
  ASSERT_FALSE(root.empty());
  KeepOnFailure keep{root};
  // Given a real install below a staging folder, its list kept apart
  const fs::path stage = root / "stage", list = root / "installed-files.txt";
  const Shell install = Sh("DESTDIR=" + Quote(stage) + " CHIFIT_INSTALL_MANIFEST=" + Quote(list) + " cmake --install " +
                           Quote(CHIFIT_BUILD_DIR) + " --prefix /usr/local");
  ASSERT_EQ(install.status, 0) << install.out;
  const fs::path docs = stage / "usr/local/share/doc/chifit";
  ASSERT_TRUE(fs::exists(stage / "usr/local/bin/chifit"));
  ASSERT_TRUE(fs::exists(docs / "examples/DECAY.DAT"));
  // (every picture the installed README shows is installed beside it)
  const std::string readme = ReadWholeFile((docs / "README.md").string());
  int pictures = 0;
  for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
    const size_t end = readme.find(')', at);
    const std::string picture = readme.substr(at + 2, end - at - 2);
    EXPECT_TRUE(fs::exists(docs / picture)) << picture << ", which the README shows, is not installed";
    ++pictures;
  }
  EXPECT_GE(pictures, 8);
  // and an installed example the user edited, and a list with lines added:
  // a file outside the install (with its right checksum), one reached by
  // "..", one that is no line of the list's form
  { std::ofstream(docs / "examples/DECAY.DAT", std::ios::app) << "15.0 10.0 3.0\n"; }
  const fs::path victim = root / "victim.txt";
  std::ofstream(victim) << "the user's";
  std::ofstream(root / "other.txt") << "also the user's";
  {
    std::ofstream tamper(list, std::ios::app);
    tamper << Sha256(victim) << "  " << victim.string() << "\n";
    tamper << Sha256(root / "other.txt") << "  " << (stage / "usr/local/../../../other.txt").string() << "\n";
    tamper << "rm -rf /\n";
  }
  // When the install is undone
  const Shell run = Sh("cmake -DMANIFEST=" + Quote(list) + " -P " + Quote(fs::path(CHIFIT_SOURCE_DIR) / "cmake/Uninstall.cmake"));
  EXPECT_EQ(run.status, 0) << run.out;
  // Then the files outside and the edited example are kept, each said with its reason
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(root / "other.txt"));
  EXPECT_TRUE(fs::exists(docs / "examples/DECAY.DAT"));
  EXPECT_NE(run.out.find("Kept " + victim.string() + ": not a file of the install into " + (stage / "usr/local").string()),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/../../../other.txt: not a file of the install"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Kept " + (docs / "examples/DECAY.DAT").string() + ": changed since the install"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Kept the line \"rm -rf /\": not a checksum and a full path"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kept 4"), std::string::npos) << run.out;
  // and everything else of the install is gone, the edited example's folder kept for it
  EXPECT_FALSE(fs::exists(stage / "usr/local/bin/chifit"));
  EXPECT_FALSE(fs::exists(stage / "usr/local/share/man/man1/chifit.1"));
  EXPECT_FALSE(fs::exists(docs / "README.md"));
  EXPECT_FALSE(fs::exists(docs / "examples/PEAK.DAT"));
  EXPECT_TRUE(fs::is_directory(docs / "examples"));
  // A list that does not name the folder installed into removes nothing
  std::ofstream(list) << Sha256(victim) << "  " << victim.string() << "\n";
  const Shell headless = Sh("cmake -DMANIFEST=" + Quote(list) + " -P " + Quote(fs::path(CHIFIT_SOURCE_DIR) / "cmake/Uninstall.cmake"));
  EXPECT_NE(headless.status, 0);
  EXPECT_NE(headless.out.find("does not name the folder"), std::string::npos) << headless.out;
  EXPECT_TRUE(fs::exists(victim));
}

}  // namespace
