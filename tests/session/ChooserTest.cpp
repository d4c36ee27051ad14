/*
 * Fills a directory with small files, answers the prompt of ChooseDataFile with scripted keys, and
 * checks the numbered list on the text screen and the name left in DataFile.DataFileName. Files
 * are created and listed under relative names, so the current directory has to be the test's own,
 * and they must exist before the dialogue starts. Where the order matters, the expected names come
 * either from Listed, which reads the directory independently, or from a list written out in the
 * test. "NONAME" is the result of choosing keyboard entry.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/Data.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"
#include "session/Session.h"

namespace {

namespace fs = std::filesystem;

// The using declaration keeps the inherited Put visible, which the one-argument Put below would
// otherwise hide.
class ChooseDataFileTest : public InTempDir {
 protected:
  using InTempDir::Put;
  // The temporary stream is closed at the end of the statement, so the file is complete on return.
  static void Put(const std::string& name) { std::ofstream(name) << "1 2 3\r\n"; }
  // The regular *.DAT files in alphabetical order, ignoring case.
  static std::vector<std::string> Listed() {
    std::vector<std::string> names;
    DIR* d = opendir(".");
    // readdir promises no order, hence the sort below.
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // Names such as "." are shorter than four characters; size() - 4 would wrap around and
      // substr would throw.
      std::string ext = n.size() >= 4 ? n.substr(n.size() - 4) : "";
      // toupper is undefined for negative values, which bytes above 127 can be as plain char.
      for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      // is_regular_file follows links, so a dangling link is dropped along with directories.
      if (ext == ".DAT" && fs::is_regular_file(n)) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      std::string la = a, lb = b;
      for (char& c : la) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      for (char& c : lb) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      // Names that differ only in case are ordered by their bytes, which keeps the order the same
      // on every run.
      return la != lb ? la < lb : a < b;
    });
    return names;
  }
  static std::string Entry(int i, const std::string& name) {
    std::string number = std::to_string(i);
    // Numbers are right-aligned to two places, so the name starts in column 23 for entry 9 as for
    // entry 10.
    if (number.size() < 2) number = " " + number;
    return std::string(16, ' ') + number + "    " + name;
  }
};

TEST_F(ChooseDataFileTest, AnEmptyDirectoryOffersOnlyKeyboardEntry) {
  // With no files, keyboard entry moves up to number 1.
  UseKeys("1{Enter}");
  ChooseDataFile();
  EXPECT_EQ(ConRowText(1), "Files on this directory with extension \".DAT\" are:");
  EXPECT_EQ(ConRowText(2), "");
  EXPECT_EQ(ConRowText(3), "                 1 . .  None of the above . . . .");
  EXPECT_EQ(ConRowText(4), "");
  EXPECT_EQ(ConRowText(5), "Enter number of data file to use: 1");
  EXPECT_EQ(DataFile.DataFileName, "NONAME");
}

TEST_F(ChooseDataFileTest, RefusesAnswersSilentlyUntilOneIsInRange) {
  // Given three data files
  for (const char* n : {"A.DAT", "b.dat", "C.Dat"}) Put(n);
  const std::vector<std::string> names = Listed();
  // Three files make 1 to 3 valid, and 4 is keyboard entry. 259 is 256 + 3, so it would pass as 3
  // if it were cut to one byte. Blanks before a number are accepted, but a blank after it is not.
  struct Case {
    std::string keys;
    std::string name;  // empty: the answer after the refused ones is still awaited
  } cases[] = {
      {"0{Enter}5{Enter}259{Enter}-1{Enter}{Enter}2x{Enter} 2 {Enter}+{Enter}", ""},
      {"4{Enter}", "NONAME"},
      {"2{Enter}", names[1]},
      {"0002{Enter}", names[1]},
      {"  +3{Enter}", names[2]},
      {"00002{Enter}", ""},  // only 4 characters kept: 0000
      {"1{Bksp}3{Enter}", names[2]},
  };
  for (const Case& c : cases) {
    // The cases share one test body, so the screen, events and keys of the case before have to be
    // cleared here.
    ResetAll();
    // A marker that shows whether a refused answer touched the name.
    DataFile.DataFileName = "UNCHANGED";
    UseKeys(c.keys);
    if (c.name.empty()) {
      EXPECT_THROW(ChooseDataFile(), KeysExhausted) << c.keys;
      EXPECT_EQ(DataFile.DataFileName, "UNCHANGED") << c.keys;
    } else {
      ChooseDataFile();
      EXPECT_EQ(DataFile.DataFileName, c.name) << c.keys;
    }
    for (const std::string& e : TestPresenter().Events()) EXPECT_NE(e, "beep") << c.keys;
  }
}

TEST_F(ChooseDataFileTest, EachRefusedAnswerGetsANewPromptLine) {
  Put("ONE.DAT");
  UseKeys("3{Enter}x{Enter}2{Enter}");
  ChooseDataFile();
  // The prompt starts in row 6: heading, empty row, one file, keyboard entry, empty row.
  EXPECT_EQ(ConRowText(6), "Enter number of data file to use: 3");
  EXPECT_EQ(ConRowText(7), "Enter number of data file to use: x");
  EXPECT_EQ(ConRowText(8), "Enter number of data file to use: 2");
  EXPECT_EQ(DataFile.DataFileName, "NONAME");
}

TEST_F(ChooseDataFileTest, ListsTwentyRegularFilesAPageAndPagesToTheRest) {
  // Given 25 data files, a directory and a dangling link with the extension
  for (int i = 1; i <= 25; ++i) Put(std::string("F").append(std::to_string(i)).append(".DAT"));
  fs::create_directory("DIR.DAT");
  fs::create_symlink("NOWHERE", "LINK.DAT");
  const std::vector<std::string> names = Listed();
  // Confirms that the directory and the link are not among the expected names.
  ASSERT_EQ(names.size(), 25u);
  UseKeys("21{Enter}");
  ChooseDataFile();
  // Then entries 1..20 are the first 20 files, 21 is keyboard entry and 22
  // the next page; the screen is full, so the line end of the answer has
  // scrolled it one row.
  for (int i = 2; i <= 20; ++i) EXPECT_EQ(ConRowText(i + 1), Entry(i, names[i - 1]));
  // Before the scroll the entries fill rows 3 to 22, keyboard entry is in row 23, the next page in
  // row 24 and the prompt in row 25.
  EXPECT_EQ(ConRowText(22), "                21 . .  None of the above . . . .");
  EXPECT_EQ(ConRowText(23), "                22 . .  More files: page 2 of 2 . . . .");
  EXPECT_EQ(ConRowText(24), "Enter number of data file to use: 21");
  EXPECT_EQ(DataFile.DataFileName, "NONAME");
  // and 22 shows the other five, numbered from 1, where 8 is refused, 7
  // leads back to the first page and 6 is keyboard entry
  UseKeys("22{Enter}{Snap}8{Enter}7{Enter}22{Enter}5{Enter}");
  ChooseDataFile();
  // The fifth entry of the second page is file 20 + 5 = 25, at index 24.
  EXPECT_EQ(DataFile.DataFileName, names[24]);
  UseKeys("22{Enter}6{Enter}");
  ChooseDataFile();
  EXPECT_EQ(DataFile.DataFileName, "NONAME");
  // The script ends at the second page's prompt, so that page stays on the screen unscrolled.
  UseKeys("22{Enter}");
  EXPECT_THROW(ChooseDataFile(), KeysExhausted);
  EXPECT_EQ(ConRowText(1), "Files on this directory with extension \".DAT\" are:");
  EXPECT_EQ(ConRowText(2), "");
  // Entry 1 of this page is names[20].
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ConRowText(i + 2), Entry(i, names[19 + i]));
  EXPECT_EQ(ConRowText(8), "                 6 . .  None of the above . . . .");
  EXPECT_EQ(ConRowText(9), "                 7 . .  More files: page 1 of 2 . . . .");
  EXPECT_EQ(ConRowText(10), "Enter number of data file to use:");
}

TEST_F(ChooseDataFileTest, TwentyFilesKeepTheScreenOfOnePage) {
  // Numbers 101 to 120 have equal length, so alphabetical order is also numeric order.
  for (int i = 1; i <= 20; ++i) Put(std::string("f").append(std::to_string(100 + i)).append(".dat"));
  UseKeys("20{Enter}");
  ChooseDataFile();
  // The answer's line end scrolled the full screen one row
  EXPECT_EQ(ConRowText(1), "");
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(ConRowText(i + 1), Entry(i, "f" + std::to_string(100 + i) + ".dat"));
  EXPECT_EQ(ConRowText(22), "                21 . .  None of the above . . . .");
  // With one page an empty row takes the place of the "More files" line.
  EXPECT_EQ(ConRowText(23), "");
  EXPECT_EQ(ConRowText(24), "Enter number of data file to use: 20");
  EXPECT_EQ(DataFile.DataFileName, "f120.dat");
}

TEST_F(ChooseDataFileTest, SortsIgnoringCase) {
  for (const char* n : {"beta.DAT", "Alpha.dat", "ALPHA.DAT", "gamma.dat", "Delta.Dat"}) Put(n);
  UseKeys("1{Enter}");
  ChooseDataFile();
  // Equal apart from case, so the bytes decide: 'L' comes before 'l'.
  EXPECT_EQ(ConRowText(3), Entry(1, "ALPHA.DAT"));
  EXPECT_EQ(ConRowText(4), Entry(2, "Alpha.dat"));
  EXPECT_EQ(ConRowText(5), Entry(3, "beta.DAT"));
  EXPECT_EQ(ConRowText(6), Entry(4, "Delta.Dat"));
  EXPECT_EQ(ConRowText(7), Entry(5, "gamma.dat"));
}

TEST_F(ChooseDataFileTest, ShowsUtf8NamesDecodedAndCutsLongOnes) {
  // The literal is split because a hex escape takes in all hex digits that follow, and "c" and "d"
  // are such digits.
  const std::string accented = "\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.DAT";  // ünïcödé
  const std::string foreign = "\xE6\x97\xA5\xE6\x9C\xAC.DAT";         // two characters the screen has not got
  // The byte 0xFF never occurs in valid UTF-8.
  const std::string broken = "x\xFFy.DAT";
  const std::string very_long = std::string(200, 'z') + ".DAT";
  for (const std::string& n : {accented, foreign, broken, very_long}) Put(n);
  UseKeys("3{Enter}");
  ChooseDataFile();
  // Sorted by bytes after folding case: x..., z..., then the UTF-8 names
  EXPECT_EQ(ConRowText(3), Entry(1, "x?y.DAT"));
  // 54 letters and three dots make 57 characters; after the 22 columns in front the row ends at
  // column 79.
  EXPECT_EQ(ConRowText(4), Entry(2, std::string(54, 'z') + "..."));
  // Each accented letter becomes one byte of code page 437, such as 0x81 for ü.
  EXPECT_EQ(ConRowText(5), Entry(3, "\x81n\x8B" "c\x94" "d\x82.DAT"));
  // One question mark for each character, not for each of its three bytes.
  EXPECT_EQ(ConRowText(6), Entry(4, "??.DAT"));
  EXPECT_EQ(ConRowText(7), "                 5 . .  None of the above . . . .");
  EXPECT_EQ(ConRowText(8), "");
  // and the name chosen is the name on disk
  EXPECT_EQ(DataFile.DataFileName, accented);
}

TEST_F(ChooseDataFileTest, LongNamesAreKeptWholeAndControlBytesShownAsQuestionMarks) {
  const std::string long_name = "a-rather-long-data-file-name.dat";
  const std::string odd_name = "odd\tname.DAT";
  Put(long_name);
  Put(odd_name);
  const std::vector<std::string> names = Listed();
  // The long name is entry 1 or 2, and 3 - long_at is the number of the other file.
  const int long_at = names[0] == long_name ? 1 : 2;
  UseKeys(std::to_string(long_at) + "{Enter}");
  ChooseDataFile();
  EXPECT_EQ(DataFile.DataFileName, long_name);
  EXPECT_EQ(ConRowText(2 + long_at), Entry(long_at, long_name));
  EXPECT_EQ(ConRowText(2 + 3 - long_at), Entry(3 - long_at, "odd?name.DAT"));
}

}  // namespace
