// The file services that the data files rest on: the case-insensitive
// lookup of a data file name, the replacing write and the directory search.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public InTempDir {
 protected:
  // The entries of a folder in the order the directory returns them.
  static std::vector<std::string> RawOrder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
  }
};

using FileResolveNameTest = FilesTest;

TEST_F(FileResolveNameTest, MatchesEveryComponentIgnoringCase) {
  fs::create_directories("examples/More");
  Put("examples/decay.dat", "d");
  Put("examples/More/Peak.Dat", "p");
  struct Case {
    std::string name;
    std::optional<std::string> path;
  } cases[] = {
      {"examples/decay.dat", "examples/decay.dat"},
      {"EXAMPLES/DECAY.DAT", "examples/decay.dat"},
      {"EXAMPLES/MORE/PEAK.DAT", "examples/More/Peak.Dat"},
      {"./EXAMPLES//MORE/../DECAY.DAT", "./examples/More/../decay.dat"},
      {"EXAMPLES/GONE.DAT", std::nullopt},
      {"DECAY.DAT/X", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FileResolveName(c.name), c.path) << c.name;
  // An absolute name: the folders above ours are taken as spelled.
  EXPECT_EQ(FileResolveName((dir_ / "EXAMPLES/DECAY.DAT").string()), (dir_ / "examples/decay.dat").string());
}

TEST_F(FileResolveNameTest, ExactSpellingFirstThenTheDirectorysOrder) {
  // Given three spellings of one name
  Put("RUN.DAT", "upper");
  Put("run.dat", "lower");
  Put("Run.dat", "mixed");
  // Then an existing spelling is taken as it is
  EXPECT_EQ(FileResolveName("run.dat"), "run.dat");
  EXPECT_EQ(FileResolveName("Run.dat"), "Run.dat");
  // and another spelling takes the first match in the directory's order
  std::string first;
  for (const std::string& n : RawOrder(".")) {
    if (n == "RUN.DAT" || n == "run.dat" || n == "Run.dat") {
      first = n;
      break;
    }
  }
  EXPECT_EQ(FileResolveName("rUN.DAT"), first);
}

TEST_F(FileResolveNameTest, TriesTheOtherFolderSpellingsWhenTheFirstHoldsNoMatch) {
  // Given two folders that differ in case, only one holding the file
  fs::create_directory("data");
  fs::create_directory("DATA");
  Put("DATA/x.dat", "x");
  EXPECT_EQ(FileResolveName("data/X.DAT"), "DATA/x.dat");
  EXPECT_EQ(FileResolveName("Data/X.DAT"), "DATA/x.dat");
}

TEST(FileReadAll, ReadsRegularFilesOnly) {
  char tmpl[] = "/tmp/chifit-read-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::string content = "1 2 3\r\n";
  content.push_back('\0');
  content += std::string(200000, 'z');
  std::ofstream(dir + "/A.DAT", std::ios::binary) << content;
  EXPECT_EQ(FileReadAll(dir + "/A.DAT"), content) << "every byte, NULs included";
  EXPECT_EQ(FileReadAll(dir), std::nullopt) << "a directory";
  EXPECT_EQ(FileReadAll(dir + "/NONE.DAT"), std::nullopt);
  fs::remove_all(dir);
}

TEST(FileReadAll, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  // Given a named pipe called P.DAT that no program writes to
  char tmpl[] = "/tmp/chifit-read-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string pipe = std::string(tmpl) + "/P.DAT";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // When it is read in a child that an alarm ends if it waits
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(5);
    _exit(FileReadAll(pipe) == std::nullopt ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Then it is refused at once, as a file that cannot be opened
  EXPECT_TRUE(WIFEXITED(status)) << "the read waited for a writer until the alarm";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  fs::remove_all(tmpl);
}

using FileWriteReplaceTest = FilesTest;

TEST_F(FileWriteReplaceTest, ReplacesTheFileAndLeavesNoTemporary) {
  Put("A.DAT", "old content");
  fs::permissions("A.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string why;
  ASSERT_TRUE(FileWriteReplace("A.DAT", "new", why)) << why;
  EXPECT_EQ(Get("A.DAT"), "new");
  EXPECT_EQ(fs::status("A.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "a replaced file keeps its permissions";
  ASSERT_TRUE(FileWriteReplace("NEW.DAT", "", why)) << why;
  EXPECT_EQ(Get("NEW.DAT"), "");
  EXPECT_EQ(RawOrder(".").size(), 2u);
}

TEST_F(FileWriteReplaceTest, AFullDiskKeepsTheOldFile) {
  // Given an old file, and a file size limit standing in for a full disk
  Put("KEEP.DAT", "the previous data\r\n");
  std::string why;
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // When a longer content is written
  const bool ok = FileWriteReplace("KEEP.DAT", std::string(5000, 'x'), why);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // Then the write fails with a reason and the old file is whole
  EXPECT_FALSE(ok);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(Get("KEEP.DAT"), "the previous data\r\n");
  EXPECT_EQ(RawOrder("."), std::vector<std::string>{"KEEP.DAT"}) << "the temporary is removed";
}

TEST_F(FileWriteReplaceTest, SaysWhyWhenTheFileCannotBeMade) {
  std::string why;
  EXPECT_FALSE(FileWriteReplace("nofolder/A.DAT", "x", why));
  EXPECT_EQ(why, "No such file or directory");
  fs::create_directory("D.DAT");
  EXPECT_FALSE(FileWriteReplace("D.DAT", "x", why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_TRUE(fs::is_directory("D.DAT"));
  EXPECT_EQ(RawOrder("."), std::vector<std::string>{"D.DAT"});
}

TEST_F(FileWriteReplaceTest, WritesThroughALinkAndIntoAPipe) {
  // A link to a file: the file it names is replaced, the link stays.
  fs::create_directory("shared");
  Put("shared/C.CSV", "old");
  fs::create_symlink("shared/C.CSV", "C.CSV");
  std::string why;
  ASSERT_TRUE(FileWriteReplace("C.CSV", "new", why)) << why;
  EXPECT_TRUE(fs::is_symlink("C.CSV"));
  EXPECT_EQ(Get("shared/C.CSV"), "new");
  EXPECT_EQ(RawOrder("shared"), std::vector<std::string>{"C.CSV"});

  // A named pipe (as /dev/stdout may be): the content goes into it and it
  // stays a pipe, not replaced by a file of the same name.
  ASSERT_EQ(mkfifo("P.CSV", 0600), 0);
  const int reader = open("P.CSV", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(FileWriteReplace("P.CSV", "through the pipe", why)) << why;
  char got[64] = {};
  const ssize_t n = read(reader, got, sizeof got);
  close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
  EXPECT_TRUE(fs::is_fifo("P.CSV"));
}

using DirSearchTest = FilesTest;

TEST_F(DirSearchTest, MatchesTheExtensionInAnyCaseInDirectoryOrder) {
  for (const char* n : {"A.DAT", "b.dat", "C.Dat", "D.DATA", "E.TXT", "DAT", "x.y.dat", ".H.DAT"}) Put(n, "");
  fs::create_directory("SUB.DAT");
  fs::create_symlink("A.DAT", "LINK.DAT");
  fs::create_symlink("MISSING", "DANGLING.DAT");
  std::vector<std::string> want;
  for (const std::string& n : RawOrder(".")) {
    if (n == "D.DATA" || n == "E.TXT" || n == "DAT") continue;
    want.push_back(n);
  }
  std::vector<std::string> names;
  for (const DirEntry& e : DirSearch("*.DAT")) {
    names.push_back(e.name);
    const bool regular = e.name != "SUB.DAT" && e.name != "DANGLING.DAT";
    EXPECT_EQ(e.regular, regular) << e.name;
  }
  EXPECT_EQ(names, want);
}

TEST_F(DirSearchTest, WildcardsStarAndQuestionMark) {
  for (const char* n : {"RUN1.DAT", "RUN22.DAT", "R.DAT", "RUN1.BAK"}) Put(n, "");
  auto count = [](std::string_view pattern) { return DirSearch(pattern).size(); };
  EXPECT_EQ(count("RUN?.DAT"), 1u);
  EXPECT_EQ(count("run*.dat"), 2u);
  EXPECT_EQ(count("R*"), 4u);
  EXPECT_EQ(count("*"), 4u);
  EXPECT_EQ(count("*.D?T"), 3u);
  EXPECT_EQ(count("X*"), 0u);
}

}  // namespace
