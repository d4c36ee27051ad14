// The printer: where the collected record goes, and what the console is told.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Services.h"
#include "TempDir.h"

using report_test::ReadAll;
using report_test::TempDir;
using report_test::WriteAll;

namespace {

const std::string kRecord = "line one\r\nline two\r\n";

std::string Print(const PrinterTarget& target, const std::string& text = kRecord) {
  PrinterConfigure(target);
  PrinterOpen();
  PrinterWrite(text);
  return PrinterFinish();
}

// Sets PATH for one test and puts the old one back.
class PathOverride {
 public:
  explicit PathOverride(const std::string& path) {
    if (const char* old = std::getenv("PATH")) old_ = old, had_ = true;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~PathOverride() {
    if (had_)
      ::setenv("PATH", old_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  std::string old_;
  bool had_ = false;
};

void WriteScript(const std::string& path, const std::string& body) {
  WriteAll(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(PrinterFinish, AppendsToThePrinterFile) {
  // Given --printer=FILE with a file that already holds text
  TempDir dir;
  const std::string file = dir / "out.txt";
  WriteAll(file, "earlier\r\n");
  // When two records are printed
  EXPECT_EQ(Print({file, {}}), "Record appended to " + file);
  EXPECT_EQ(Print({file, {}}, "second\r\n"), "Record appended to " + file);
  // Then both follow the earlier text, byte for byte
  EXPECT_EQ(ReadAll(file), "earlier\r\n" + kRecord + "second\r\n");
}

TEST(PrinterFinish, SavesTheRecordInLpt1WhenThePrinterFileFails) {
  // Given --printer=FILE in a directory that does not exist, in a fresh current directory
  TempDir cwd(true);
  const std::string file = cwd / "missing/out.txt";
  // When the record is printed
  const std::string said = Print({file, {}});
  // Then it is appended to LPT1.TXT and the sentence says why and where
  EXPECT_EQ(said, "Printing failed (cannot write " + file +
                      ": No such file or directory); the record was saved in LPT1.TXT");
  EXPECT_EQ(ReadAll(cwd / "LPT1.TXT"), kRecord);
}

TEST(PrinterFinish, PipesTheRecordToThePrintCommand) {
  // Given --print-command running a program that copies its input to a file
  TempDir dir;
  const std::string copy = dir / "copy.txt";
  // When a record larger than a pipe's buffer is printed
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "0123456789 row of the comparison table\r\n";
  const std::string said = Print({"", {"sh", "-c", "cat > \"$0\"", copy}}, big);
  // Then the command got every byte and the sentence names it
  EXPECT_EQ(said, "Record sent to sh");
  EXPECT_EQ(ReadAll(copy), big);
}

TEST(PrinterFinish, PassesArgumentsWithoutAShell) {
  // Given a command argument holding shell characters
  TempDir dir;
  const std::string odd = dir / "a b;$(touch pwned)";
  // When the record is printed through cp with that name
  const std::string said = Print({"", {"cp", "/dev/stdin", odd}});
  // Then the argument was one word, taken literally
  EXPECT_EQ(said, "Record sent to cp");
  EXPECT_EQ(ReadAll(odd), kRecord);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(PrinterFinish, SavesTheRecordInLpt1WhenThePrintCommandFails) {
  struct Case {
    std::vector<std::string> command;
    std::string reason;
  };
  const Case cases[] = {
      {{"false"}, "false exited with status 1"},
      {{"sh", "-c", "cat >/dev/null; exit 7"}, "sh exited with status 7"},
      {{"sh", "-c", "kill -9 $$"}, "sh was ended by signal 9"},
      {{"chifit-no-such-command"}, "cannot start chifit-no-such-command: No such file or directory"},
  };
  for (const Case& c : cases) {
    // Given --print-command with a command that fails, in a fresh current directory
    TempDir cwd(true);
    // When the record is printed
    const std::string said = Print({"", c.command});
    // Then the record is in LPT1.TXT and the sentence says so
    EXPECT_EQ(said, "Printing failed (" + c.reason + "); the record was saved in LPT1.TXT");
    EXPECT_EQ(ReadAll(cwd / "LPT1.TXT"), kRecord) << c.reason;
  }
}

TEST(PrinterFinish, UsesTheSpoolerWhenItIsOnThePath) {
  // Given no printer option and an lp on the PATH that keeps what it is given
  TempDir cwd(true);
  TempDir bin;
  const std::string spooled = bin / "spooled.txt";
  WriteScript(bin / "lp", "/bin/cat > '" + spooled + "'");
  PathOverride path(bin.path().string());
  // When the record is printed
  const std::string said = Print({});
  // Then lp received it and nothing went to LPT1.TXT
  EXPECT_EQ(said, "Record sent to the printer (lp)");
  EXPECT_EQ(ReadAll(spooled), kRecord);
  EXPECT_FALSE(std::filesystem::exists(cwd / "LPT1.TXT"));
}

TEST(PrinterFinish, SavesTheRecordInLpt1WhenTheSpoolerFails) {
  // Given an lp on the PATH that refuses the job
  TempDir cwd(true);
  TempDir bin;
  WriteScript(bin / "lp", "echo 'lp: no default destination' >&2; exit 1");
  PathOverride path(bin.path().string());
  // When the record is printed
  const std::string said = Print({});
  // Then the sentence names lp by its short name and the record is in LPT1.TXT
  EXPECT_EQ(said, "Printing failed (lp exited with status 1); the record was saved in LPT1.TXT");
  EXPECT_EQ(ReadAll(cwd / "LPT1.TXT"), kRecord);
}

TEST(PrinterFinish, AppendsToLpt1WithoutASpooler) {
  // Given no printer option and no lp on the PATH (an lp there that is not executable)
  TempDir cwd(true);
  TempDir bin;
  WriteAll(bin / "lp", "not a program");
  PathOverride path(bin.path().string());
  WriteAll(cwd / "LPT1.TXT", "older record\r\n");
  // When the record is printed
  const std::string said = Print({});
  // Then it is appended to LPT1.TXT in the current directory
  EXPECT_EQ(said, "Record appended to LPT1.TXT");
  EXPECT_EQ(ReadAll(cwd / "LPT1.TXT"), "older record\r\n" + kRecord);
}

TEST(PrinterFinish, SendsNothingWhenNothingWasWritten) {
  // Given a printer file and an opened printer without text
  TempDir dir;
  PrinterConfigure({dir / "out.txt", {}});
  PrinterOpen();
  // When the printer is finished
  // Then nothing is sent and there is nothing to tell
  EXPECT_EQ(PrinterFinish(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

TEST(PrinterOpen, StartsAFreshRecord) {
  // Given text written, then the printer opened again
  TempDir dir;
  PrinterConfigure({dir / "out.txt", {}});
  PrinterOpen();
  PrinterWrite("discarded\r\n");
  PrinterOpen();
  PrinterWrite("kept\r\n");
  // When the printer is finished twice
  PrinterFinish();
  EXPECT_EQ(PrinterFinish(), "");
  // Then only the text since the last opening was sent, once
  EXPECT_EQ(ReadAll(dir / "out.txt"), "kept\r\n");
}

TEST(PrinterFinish, RefusesAPrinterFileThatIsNoRegularFile) {
  // Given a printer file name that is a symbolic link (to an existing file
  // and dangling), a named pipe with no reader, a named pipe with a reader
  // that never reads, a directory, and a device
  TempDir cwd(true);
  const std::string target = cwd / "bashrc";
  WriteAll(target, "kept\n");
  ::symlink(target.c_str(), (cwd / "link.txt").c_str());
  ::symlink((cwd / "nowhere").c_str(), (cwd / "dangling.txt").c_str());
  ::mkfifo((cwd / "fifo.txt").c_str(), 0600);
  ::mkfifo((cwd / "readfifo.txt").c_str(), 0600);
  const int reader = ::open((cwd / "readfifo.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::filesystem::create_directory(cwd / "dir.txt");
  struct Case {
    std::string file, why;
  };
  const Case cases[] = {
      {cwd / "link.txt", "it is a symbolic link"},
      {cwd / "dangling.txt", "it is a symbolic link"},
      {cwd / "fifo.txt", "it is not a regular file"},
      {cwd / "readfifo.txt", "it is not a regular file"},
      {cwd / "dir.txt", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(cwd / "LPT1.TXT");
    // When the record is printed there (it must come back at once)
    const std::string said = Print({c.file, {}});
    // Then the file is refused with the reason and the record is in LPT1.TXT
    EXPECT_EQ(said, "Printing failed (cannot write " + c.file + ": " + c.why +
                        "); the record was saved in LPT1.TXT");
    EXPECT_EQ(ReadAll(cwd / "LPT1.TXT"), kRecord) << c.file;
  }
  // And nothing reached the link's target, the dangling link's target or the pipe
  EXPECT_EQ(ReadAll(target), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(cwd / "nowhere"));
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0);
  ::close(reader);
}

TEST(PrinterFinish, RefusesAnLpt1ThatIsNoRegularFile) {
  // Given no spooler, and LPT1.TXT a symbolic link to another file, then a named pipe
  TempDir cwd(true);
  TempDir bin;
  PathOverride path(bin.path().string());
  const std::string target = cwd / "profile";
  WriteAll(target, "kept\n");
  ::symlink(target.c_str(), (cwd / "LPT1.TXT").c_str());
  // When the record is printed
  // Then the sentence says that it could not be kept, and the target is untouched
  EXPECT_EQ(Print({}), "Printing failed (cannot write LPT1.TXT: it is a symbolic link); the record is lost");
  EXPECT_EQ(ReadAll(target), "kept\n");
  std::filesystem::remove(cwd / "LPT1.TXT");
  ::mkfifo((cwd / "LPT1.TXT").c_str(), 0600);
  EXPECT_EQ(Print({}), "Printing failed (cannot write LPT1.TXT: it is not a regular file); the record is lost");
  // And a failing print command whose fallback is a pipe says both, without waiting
  EXPECT_EQ(Print({"", {"/bin/false"}}),
            "Printing failed (/bin/false exited with status 1) and the record could not be saved in "
            "LPT1.TXT (it is not a regular file)");
}

TEST(PrinterFinish, APrintCommandThatDoesNotReadTheWholeRecordFails) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "0123456789 row of the comparison table\r\n";
  struct Case {
    std::vector<std::string> command;
    std::string text, reason;
  };
  const Case cases[] = {
      {{"true"}, kRecord, "true read 0 of the record's 20 bytes"},
      {{"sh", "-c", "head -c 5 >/dev/null"}, kRecord, "sh read 5 of the record's 20 bytes"},
      {{"true"}, big, "true read 0 of the record's " + std::to_string(big.size()) + " bytes"},
      {{"sh", "-c", "head -c 100 >/dev/null"}, big,
       "sh read 100 of the record's " + std::to_string(big.size()) + " bytes"},
  };
  for (const Case& c : cases) {
    // Given a print command that ends with status 0 before it has read the record
    TempDir cwd(true);
    // When the record is printed
    const std::string said = Print({"", c.command}, c.text);
    // Then that is a failure, and the whole record is in LPT1.TXT
    EXPECT_EQ(said, "Printing failed (" + c.reason + "); the record was saved in LPT1.TXT");
    EXPECT_TRUE(ReadAll(cwd / "LPT1.TXT") == c.text) << c.reason;
  }
}
