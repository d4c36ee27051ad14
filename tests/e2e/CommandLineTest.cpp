/*
 * Runs the built chifit as a separate process and checks its exit status together with the text it
 * prints. The option tests go through the shell, where the order of the redirections decides which
 * stream ends up in the captured output. The tests that need a folder for snapshots use RunChifit
 * and read that folder afterwards. Status 2 is expected for a usage error, 1 for a display that
 * cannot be had and 3 for a key script that ran out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/E2E.h"
#include "support/Shell.h"

namespace {

using Shell = ShellRun;

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  std::string bin = CHIFIT_BINARY;
  Shell help = RunShell(bin + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--display="), std::string::npos);
  Shell version = RunShell(bin + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("chifit ", 0), 0u);
  Shell unknown = RunShell(bin + " --frobnicate 2>&1");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("usage:"), std::string::npos);
  Shell bad_display = RunShell(bin + " --display=vga 2>&1 </dev/null");
  EXPECT_EQ(bad_display.status, 2);
}

TEST(CommandLine, AnOptionMisusedSaysHow) {
  const struct {
    const char* args;
    const char* said;
  } cases[] = {
      {"--err sqrt counts.csv", "chifit: --err needs a value: --err=...\n"},
      {"--columns 1,2,3 run.csv", "chifit: --columns needs a value: --columns=...\n"},
      {"--columns= run.csv", "chifit: --columns needs a value: --columns=...\n"},
      {"--printer= X.DAT", "chifit: --printer needs a value: --printer=...\n"},
      {"--solver qr X.DAT", "chifit: --solver needs a value: --solver=...\n"},
      {"--display script", "chifit: --display needs a value: --display=...\n"},
      {"--refine=yes X.DAT", "chifit: --refine takes no value: --refine\n"},
      {"--display=script --keys-file=/ X.DAT", "chifit: cannot read the keys file '/': it is a folder\n"},
      {"--frobnicate", "chifit: unknown option '--frobnicate'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // 2>&1 comes first, so stderr goes to the captured output and only stdout is dropped; the
    // other way round both would be lost.
    Shell s = RunShell(std::string(CHIFIT_BINARY) + " " + c.args + " 2>&1 >/dev/null </dev/null");
    EXPECT_EQ(s.status, 2);
    // Without "usage:" in the output, find gives npos and substr keeps it all, so the comparison
    // still shows what was said.
    EXPECT_EQ(s.out.substr(0, s.out.find("usage:")), c.said);
  }
}

TEST(CommandLine, ASnapshotFolderThatCannotBeMadeIsAUsageError) {
  // /proc/version is a file: no folder can be made below it
  Shell s = RunShell(std::string(CHIFIT_BINARY) +
                     " --display=script --keys=Q --snap-dir=/proc/version/snaps X.DAT 2>&1 </dev/null");
  EXPECT_EQ(s.status, 2) << s.out;
  EXPECT_EQ(s.out.substr(0, s.out.find("usage:")),
            "chifit: --snap-dir: cannot write /proc/version/snaps/events.log: Not a directory\n");
}

TEST(CommandLine, TerminalDisplayWithoutATerminalIsTheNoGraphicsPath) {
  // A pipeline's status is that of its last command, here cat, so this run serves for the text and
  // the one without a pipe for chifit's own status.
  Shell s = RunShell(std::string(CHIFIT_BINARY) + " --display=terminal </dev/null 2>&1 | cat");
  EXPECT_EQ(s.status, 0) << "status of cat";
  Shell direct = RunShell(std::string(CHIFIT_BINARY) + " --display=terminal </dev/null >/dev/null 2>&1");
  EXPECT_EQ(direct.status, 1);
  EXPECT_EQ(s.out.rfind("No Graphics:", 0), 0u) << s.out;
}

TEST(CommandLine, RunningOutOfKeysEndsWithStatusThreeAndALastSnapshot) {
  // The script is empty, so the first key asked for ends the run, and the snapshot counted was not
  // requested by a {Snap}.
  RunResult r = RunChifit({}, "");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("key script exhausted"), std::string::npos);
  EXPECT_GE(r.SnapCount(), 1);
}

TEST(CommandLine, SnapDirIsMadeWhenMissing) {
  // The relative folder is expected below r.dir, with both of its levels made.
  RunResult r = RunChifit({"--snap-dir=snaps/run1"}, "");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(ReadWholeFile(r.dir + "/snaps/run1/001.txt").empty());
  EXPECT_FALSE(ReadWholeFile(r.dir + "/snaps/run1/events.log").empty());
}

}  // namespace
