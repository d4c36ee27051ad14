// The data step of a whole run: the data file chooser on the screen, and
// what the session does with a data file named on the command line.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::string kGood = "1 2 1\r\n2 3 1\r\n3 5 1\r\n";

// The regular *.DAT files of a folder in alphabetical order, ignoring case.
std::vector<std::string> DataFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    std::string ext = n.size() >= 4 ? n.substr(n.size() - 4) : "";
    for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    struct stat st;
    if (ext == ".DAT" && stat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string la = a, lb = b;
    for (char& c : la) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (char& c : lb) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return la != lb ? la < lb : a < b;
  });
  return names;
}

bool Has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

// The run ended waiting for an answer in the chooser.
bool WaitsInChooser(const RunResult& r) {
  const std::vector<std::string> rows = r.Rows(r.SnapCount());
  std::string last;
  for (const std::string& row : rows)
    if (!row.empty()) last = row;
  return rows[0] == "Files on this directory with extension \".DAT\" are:" &&
         last.rfind("Enter number of data file to use:", 0) == 0;
}

TEST(ChooseDataFileRun, ShowsTheListAndRefusesBadAnswersSilently) {
  // Given three data files in the folder
  RunResult r = RunChifit({}, "0{Enter}5{Enter}-1{Enter}2x{Enter}{Enter}{Snap}0002{Enter}",
                          {{"A.DAT", kGood}, {"b.dat", kGood}, {"Run1.Dat", kGood}, {"notes.txt", "x"}});
  ASSERT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> names = DataFilesIn(r.dir);
  ASSERT_EQ(names.size(), 3u);
  // Then the screen lists them, numbered, and each refused answer got a new prompt
  const std::vector<std::string> want = {
      "Files on this directory with extension \".DAT\" are:",
      "",
      "                 1    " + names[0],
      "                 2    " + names[1],
      "                 3    " + names[2],
      "                 4 . .  None of the above . . . .",
      "",
      "Enter number of data file to use: 0",
      "Enter number of data file to use: 5",
      "Enter number of data file to use: -1",
      "Enter number of data file to use: 2x",
      "Enter number of data file to use:",
      "Enter number of data file to use:",
  };
  const std::vector<std::string> rows = r.Rows(1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << "row " << i + 1;
  for (size_t i = want.size(); i < 25; ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
  // with no beep and no pause; and 0002 chose the second file, which loaded
  EXPECT_FALSE(Has(r.events, "beep"));
  EXPECT_FALSE(Has(r.events, "pause 1000"));
  EXPECT_FALSE(WaitsInChooser(r)) << r.Text(r.SnapCount());
}

TEST(DataStepRun, WhatANamedDataFileLeadsTo) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;  // shown in the first pause, in order; none: loaded
  } cases[] = {
      {"a name found ignoring case", {"data.dat"}, {{"Data.Dat", kGood}}, {}},
      {"a long name kept whole", {"a-long-data-file-name.dat"}, {{"a-long-data-file-name.dat", kGood}}, {}},
      {"a file that does not exist", {"MISSING.DAT"}, {}, {"******* file not found *******"}},
      {"only two points", {"two.dat"}, {{"TWO.DAT", "1 2 1\r\n2 3 1\r\n3 4 0\r\n"}}, {"Not enough valid points"}},
      {"a header line",
       {"head.dat"},
       {{"HEAD.DAT", "time counts error\r\n" + kGood}},
       {"Data file HEAD.DAT, line 1: \"time\" is not a number."}},
  };
  for (const Case& c : cases) {
    RunResult r = RunChifit(c.args, "{Snap}", c.files);
    ASSERT_EQ(r.status, 3) << c.label << ": " << r.err;
    if (c.messages.empty()) {
      EXPECT_FALSE(Has(r.events, "pause 1000")) << c.label;
      EXPECT_FALSE(WaitsInChooser(r)) << c.label << "\n" << r.Text(r.SnapCount());
      continue;
    }
    // The refusal is on the screen during its pause, after a beep
    ASSERT_GE(r.events.size(), 3u) << c.label;
    EXPECT_EQ(r.events[0], "beep") << c.label;
    EXPECT_EQ(r.events[1], "snap 001.txt") << c.label;
    EXPECT_EQ(r.events[2], "pause 1000") << c.label;
    EXPECT_EQ(r.Rows(1)[0], c.messages[0]) << c.label;
    // and the chooser comes next, after that one message alone
    EXPECT_TRUE(WaitsInChooser(r)) << c.label << "\n" << r.Text(r.SnapCount());
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "beep"), 1) << c.label;
  }
}

}  // namespace
