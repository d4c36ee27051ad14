// Whole runs with hostile input: a data file name made to smuggle lines and
// escape sequences into the printed record, a printer that is a named pipe,
// and impossible clock dates.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/E2E.h"

namespace {

const std::string kThreePoints = "1 2.1 0.1\n2 3.9 0.1\n3 6.0 0.1\n";
const std::string kLineFit = "P{Enter}{Enter}2{Enter}Y";

}  // namespace

TEST(HostileInput, ANameFromTheDirectoryCannotAddLinesOrEscapesToTheRecord) {
  // Given the only data file named with line feeds around a command, and
  // one named with a terminal title sequence, in turn
  const std::string names[] = {"x\ntouch PWNED #\n.DAT", "\x1b]0;owned\x07\x1b[2J.DAT"};
  const std::string shown[] = {"x\u240Atouch PWNED #\u240A.DAT", "\u241B]0;owned\u2407\u241B[2J.DAT"};
  for (int i = 0; i < 2; ++i) {
    // When it is chosen, fitted and printed
    const RunResult run = RunChifit({"--printer=rec.txt", "--clock=1991-03-07T09:05"},
                                    "1{Enter}" + kLineFit + "QY", {{names[i], kThreePoints}}, 20);
    ASSERT_EQ(run.status, 0) << run.err;
    // Then the record's first line shows the name with visible control
    // pictures, and no line of the record is the smuggled command
    const std::string record = run.File("rec.txt");
    EXPECT_EQ(record.substr(0, record.find("\r\n")),
              "      Data file: " + shown[i] + "  fitted at  9: 5  on  3/ 7/91");
    EXPECT_EQ(record.find("\ntouch PWNED"), std::string::npos);
    EXPECT_EQ(record.find('\x1b'), std::string::npos);
    EXPECT_EQ(record.find('\x07'), std::string::npos);
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 14);
  }
}

TEST(HostileInput, APrinterThatIsANamedPipeDoesNotHoldUpQuit) {
  // Given --printer naming a named pipe that nobody reads
  std::string dir_template = (std::filesystem::temp_directory_path() / "chifit-fifo-XXXXXX").string();
  const std::string dir = ::mkdtemp(dir_template.data());
  const std::string fifo = dir + "/rec.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // When the user quits with a record
  const RunResult run = RunChifit({"THREE.DAT", "--printer=" + fifo, "--clock=1991-03-07T09:05"},
                                  kLineFit + "QY", {{"THREE.DAT", kThreePoints}}, 20);
  // Then the program ends at once, saying that the pipe was refused, with the record in LPT1.TXT
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string said =
      "Printing failed (cannot write " + fifo + ": it is not a regular file); the record was saved in LPT1.TXT";
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
  EXPECT_EQ(run.File("LPT1.TXT").rfind("      Data file: THREE.DAT  fitted at  9: 5  on  3/ 7/91\r\n", 0), 0u);
  std::filesystem::remove_all(dir);
}

TEST(HostileInput, AnLpt1ThatIsALinkOrANamedPipeIsLeftAlone) {
  // Given no spooler on the PATH and LPT1.TXT in the folder a symbolic link
  // to a file of the user's, or a named pipe that nobody reads
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  ::setenv("PATH", "/nonexistent", 1);
  const struct {
    bool link;
    std::string why;
  } cases[] = {{true, "it is a symbolic link"}, {false, "it is not a regular file"}};
  for (const auto& c : cases) {
    const auto lpt1 = [&](const std::string& dir) {
      if (c.link)
        ASSERT_EQ(::symlink("bashrc", (dir + "/LPT1.TXT").c_str()), 0);
      else
        ASSERT_EQ(::mkfifo((dir + "/LPT1.TXT").c_str(), 0600), 0);
    };
    // When the user quits with a record
    const RunResult run = RunChifit({"THREE.DAT", "--clock=1991-03-07T09:05"}, kLineFit + "QY",
                                    {{"THREE.DAT", kThreePoints}, {"bashrc", "kept\n"}}, 20, lpt1);
    // Then the program ends at once, saying that the record could not be kept, and the link's target is untouched
    EXPECT_EQ(run.status, 0) << c.why << run.err;
    EXPECT_NE(run.out.find("Printing failed (cannot write LPT1.TXT: " + c.why + "); the record is lost"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.File("bashrc"), "kept\n");
  }
  ::setenv("PATH", saved_path.c_str(), 1);
}

TEST(HostileInput, ImpossibleClockDatesAreUsageErrors) {
  for (const char* clock : {"2020-02-31T23:59", "2019-02-29T00:00", "2021-04-31T12:00", "1900-02-29T00:00",
                            "2020-13-01T00:00", "2020-00-10T00:00", "2020-01-01T24:00", "2020-01-01T23:60",
                            "2020-1-01T00:00", "2020-01-01T 1:00", "2020-01-01T+1:00", "2020-01-01T01:00x"}) {
    // Given a --clock date that no calendar has, or not in the form
    const RunResult run = RunChifit({std::string("--clock=") + clock}, "");
    // Then the program ends with a usage message and status 2
    EXPECT_EQ(run.status, 2) << clock;
    EXPECT_NE(run.err.find("--clock wants YYYY-MM-DDTHH:MM"), std::string::npos) << clock << run.err;
  }
  // And real dates, leap days among them, are taken
  for (const char* clock : {"2020-02-29T23:59", "2000-02-29T00:00", "2021-04-30T12:00", "1999-12-31T23:59"}) {
    const RunResult run = RunChifit({std::string("--clock=") + clock}, "");
    EXPECT_EQ(run.status, 3) << clock << run.err;
  }
}
