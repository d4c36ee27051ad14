// The files a batch fit writes (--plot, --coefficients): every one looked
// at before any is written, each written whole through a temporary file
// and a rename, a link kept a link, a pipe written into, a pipe that
// nothing reads refused at once; a full disk and a kill leave the old file;
// "--" ends the options.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/E2E.h"
#include "support/Shell.h"

namespace fs = std::filesystem;

namespace {

std::string Decay() { return ReadWholeFile(CHIFIT_SOURCE_DIR "/examples/DECAY.DAT"); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(OutputFiles, AnOutputThatCannotBeWrittenIsAUsageErrorBeforeAnyIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"the same name twice", {"--coefficients=p.png", "--plot=p.png"}, "--plot=p.png: it names the same file as --coefficients"},
      {"the same file by a link", {"--plot=p.png", "--coefficients=link.png"}, "--plot=p.png: it names the same file as --coefficients"},
      {"the same file by another path", {"--plot=./sub/../old.png", "--coefficients=old.png"},
       "--plot=./sub/../old.png: it names the same file as --coefficients"},
      {"a folder found late", {"--plot=p.png", "--coefficients=."}, "--coefficients=.: it is a folder; name a file"},
      {"a folder that is not there, its name shown with pictures", {"--coefficients=c.csv", "--plot=nodir\033[2J/p.png"},
       "--plot=nodir\xe2\x90\x9b[2J/p.png: its folder does not exist"},
      {"a named pipe that nothing reads", {"--coefficients=c.csv", "--plot=fifo"}, "--plot=fifo: it is a named pipe that nothing reads"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--fit=P:3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("DECAY.DAT");
    const RunResult r = RunChifitWith(args, {{"DECAY.DAT", Decay()}, {"old.png", "old"}}, 20, [](const std::string& dir) {
      fs::create_directory(dir + "/sub");
      fs::create_symlink("p.png", dir + "/link.png");
      mkfifo((dir + "/fifo").c_str(), 0644);
    });
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("chifit: " + c.message), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.find('\033'), std::string::npos) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // Nothing was written: no new file, the old one as it was
    EXPECT_FALSE(fs::exists(r.dir + "/p.png")) << c.name;
    EXPECT_FALSE(fs::exists(r.dir + "/c.csv")) << c.name;
    EXPECT_EQ(ReadWholeFile(r.dir + "/old.png"), "old") << c.name;
  }
}

TEST(OutputFiles, ALinkStaysALinkAndAPipeWithAReaderIsWrittenInto) {
  int reader = -1;
  const RunResult r = RunChifitWith({"--fit=P:3", "--plot=link.png", "--coefficients=fifo", "DECAY.DAT"},
                                    {{"DECAY.DAT", Decay()}, {"real.png", "old"}}, 20, [&reader](const std::string& dir) {
                                      // a link to a link to the old plot
                                      fs::create_symlink("real.png", dir + "/middle.png");
                                      fs::create_symlink("middle.png", dir + "/link.png");
                                      mkfifo((dir + "/fifo").c_str(), 0644);
                                      // A reader has the pipe open before chifit starts (the
                                      // pipe holds what comes until it is read below).
                                      reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                                    });
  ASSERT_GE(reader, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(r.dir + "/link.png"));
  EXPECT_TRUE(fs::is_symlink(r.dir + "/middle.png"));
  EXPECT_EQ(ReadWholeFile(r.dir + "/real.png").substr(1, 3), "PNG");
  // A link to a file not there yet makes that file, and stays a link
  const RunResult dangling = RunChifitWith({"--fit=P:3", "--plot=new.png", "DECAY.DAT"}, {{"DECAY.DAT", Decay()}}, 20,
                                           [](const std::string& dir) { fs::create_symlink("made.png", dir + "/new.png"); });
  EXPECT_EQ(dangling.status, 0) << dangling.err;
  EXPECT_TRUE(fs::is_symlink(dangling.dir + "/new.png"));
  EXPECT_EQ(ReadWholeFile(dangling.dir + "/made.png").substr(1, 3), "PNG");
  // The coefficients came through the pipe whole (chifit has ended: the
  // read meets the end of what it wrote)
  std::string csv;
  char buf[4096];
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) csv.append(buf, static_cast<size_t>(n));
  close(reader);
  EXPECT_NE(csv.find("a2"), std::string::npos) << csv;
  // and no temporary file is left beside them
  for (const auto& e : fs::directory_iterator(r.dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(OutputFiles, ADataFileThatBeginsWithADashFollowsTheEndOfTheOptions) {
  const RunResult r = RunChifitWith({"--fit=P:3", "--", "-DECAY.DAT"}, {{"-DECAY.DAT", Decay()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Data file: -DECAY.DAT"), std::string::npos) << r.out;
  // After "--" even a word of two dashes is the file name; before it, an option.
  const RunResult dashes = RunChifitWith({"--fit=P:3", "--", "--DECAY.DAT"}, {{"--DECAY.DAT", Decay()}});
  EXPECT_EQ(dashes.status, 0) << dashes.err;
  const RunResult option = RunChifitWith({"--fit=P:3", "--DECAY.DAT"}, {{"--DECAY.DAT", Decay()}});
  EXPECT_EQ(option.status, 2);
  EXPECT_NE(option.err.find("unknown option '--DECAY.DAT'"), std::string::npos) << option.err;
}

// A folder on a file system of 64 KiB (tmpfs, where mount works), filled
// but for a few hundred bytes.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/chifit-full-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount(dir_.c_str());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Fill() {
    std::ofstream filler(dir_ + "/filler", std::ios::binary);
    std::string block(1024, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  std::string dir_;
  bool mounted_ = false;
};

TEST_F(FullDisk, APlotThatDoesNotFitLeavesTheOldFileWhole) {
  const std::string old(3000, 'o');
  Write(dir_ + "/p.png", old);
  Write(dir_ + "/c.csv", "old csv");
  Fill();
  const RunResult r = RunChifitWith({"--fit=P:3", "--plot=" + dir_ + "/p.png", "--coefficients=" + dir_ + "/c.csv", "DECAY.DAT"},
                                    {{"DECAY.DAT", Decay()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(dir_ + "/p.png"), old);
  EXPECT_EQ(ReadWholeFile(dir_ + "/c.csv"), "old csv");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(OutputFiles, AKillDuringTheWriteLeavesTheOldFileAndTheNextRunClearsItsTemporary) {
  // Given chifit killed at the moment its temporary plot is flushed to the
  // disk (a library put before libc makes fsync kill the process)
  const RunResult killed = RunChifitWith({"--fit=P:3", "--plot=p.png", "DECAY.DAT"}, {{"DECAY.DAT", Decay()}, {"p.png", "old"}}, 20,
                                         [](const std::string&) {
                                           setenv("LD_PRELOAD", CHIFIT_KILL_AT_FSYNC, 1);
                                           setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
                                         });
  unsetenv("LD_PRELOAD");
  unsetenv("ASAN_OPTIONS");
  // Then the old file is whole, and the temporary is there
  EXPECT_NE(killed.status, 0);
  EXPECT_EQ(ReadWholeFile(killed.dir + "/p.png"), "old");
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(killed.dir))
    temporaries += e.path().filename().string().find(".p.png.tmp-") == 0;
  EXPECT_EQ(temporaries, 1);
  // and a run after it writes the plot and removes the dead run's temporary
  const std::string run = "cd " + ShellQuote(killed.dir) + " && " + ShellQuote(CHIFIT_BINARY) + " --fit=P:3 --plot=p.png DECAY.DAT >/dev/null";
  EXPECT_EQ(RunShell(run).status, 0);
  EXPECT_EQ(ReadWholeFile(killed.dir + "/p.png").substr(1, 3), "PNG");
  for (const auto& e : fs::directory_iterator(killed.dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(OutputFiles, AKillWhileTheRecordIsAppendedLeavesTheRecordFileAsItWas) {
  // Given a record file with an earlier record, and chifit killed at the
  // moment the new one is flushed to the disk
  const std::string earlier = "an earlier record\r\n";
  const RunResult killed = RunChifit({"--printer=REC.TXT", "--clock=2026-01-02T03:04", "DECAY.DAT"}, "P{Enter}{Enter}3{Enter}yQY",
                                     {{"DECAY.DAT", Decay()}, {"REC.TXT", earlier}}, 20, [](const std::string&) {
                                       setenv("LD_PRELOAD", CHIFIT_KILL_AT_FSYNC, 1);
                                       setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
                                     });
  unsetenv("LD_PRELOAD");
  unsetenv("ASAN_OPTIONS");
  EXPECT_NE(killed.status, 0);
  // Then the file holds the earlier record alone, not a piece of the new one
  EXPECT_EQ(ReadWholeFile(killed.dir + "/REC.TXT"), earlier);
  // and without the kill the new record follows the earlier one
  const RunResult done = RunChifit({"--printer=REC.TXT", "--clock=2026-01-02T03:04", "DECAY.DAT"}, "P{Enter}{Enter}3{Enter}yQY",
                                   {{"DECAY.DAT", Decay()}, {"REC.TXT", earlier}});
  EXPECT_EQ(done.status, 0) << done.err;
  const std::string record = ReadWholeFile(done.dir + "/REC.TXT");
  EXPECT_EQ(record.rfind(earlier, 0), 0u);
  EXPECT_NE(record.find("function Powerseries"), std::string::npos) << record;
}

TEST(OutputFiles, FileNamesOfTheCommandLineGoToStandardErrorWithTheirControlCharactersAsPictures) {
  const std::string name = "no\033[2J\a.keys";
  // A batch fit's second word is a data file too, not there: status 4.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--display=script", "--keys-file=" + name},
                                               std::vector<std::string>{"--fit=P:3", "DECAY.DAT", name}}) {
    const RunResult r = RunChifitWith(args, {{"DECAY.DAT", Decay()}});
    EXPECT_EQ(r.status, args[0] == "--fit=P:3" ? 4 : 2) << r.err;
    EXPECT_NE(r.err.find("no\xe2\x90\x9b[2J\xe2\x90\x87.keys"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    EXPECT_EQ(r.err.find('\a'), std::string::npos);
  }
}

}  // namespace
