/*
 * Checks the loading, sorting and saving of data files by calling the program's own functions on
 * small files in the working directory. A test puts down its file or its points, queues the keys
 * to be typed, makes the call, then compares the global DataSet, PlotScale and DataFile with exact
 * values. What the user would see or hear is checked through the console rows and the presenter's
 * event list. Keys have to be queued before the call that reads them. Because all this state is
 * global, loops over cases reset or replace what the case before left behind.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Data.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "session/Session.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Point = TestPoint;

// Both suite names below are aliases of this one fixture, so the reading and the saving tests
// share its helpers. Several tests list the working directory and expect just the saved file
// there, so each needs a directory of its own that starts empty.
class DataFileTest : public InTempDir {
 protected:
  // Loads content from a file through ReadDataFile.
  static void Load(const std::string& content) {
    Put("T.DAT", content);
    DataFile.DataFileName = "T.DAT";
    // FileFound is left for the caller to check, since some tests load content that must be
    // refused.
    ReadDataFile();
  }
  static void SetPoints(const std::vector<Point>& pts) { UsePoints(pts); }
  static int Beeps() {
    int n = 0;
    // The comparison adds 1 for a beep and 0 for another event, so pauses are not counted.
    for (const std::string& e : TestPresenter().Events()) n += e == "beep";
    return n;
  }
  static std::string Screen() {
    std::string s;
    // Each row ends in a newline, so text found at position 0 stands at the start of row 1, and a
    // blank screen holds nothing but blanks and newlines.
    for (int row = 1; row <= 25; ++row) s += ConRowText(row) + "\n";
    return s;
  }
};

// Compares exactly, without a tolerance. The variance must be the square of err even for a
// negative err: -0.5 gives 0.25.
void ExpectPoints(const std::vector<Point>& want, const std::string& label) {
  // A wrong count ends this helper before it reads points that were not loaded, but the calling
  // test goes on with its next check.
  ASSERT_EQ(DataSet.npts, want.size()) << label;
  for (size_t i = 0; i < want.size(); ++i) {
    // DataSet counts its points from 1, the vector from 0.
    const int j = static_cast<int>(i) + 1;
    EXPECT_EQ(DataSet.x[j], want[i].x) << label << ", point " << j;
    EXPECT_EQ(DataSet.y[j], want[i].y) << label << ", point " << j;
    EXPECT_EQ(DataSet.err[j], want[i].err) << label << ", point " << j;
    EXPECT_EQ(DataSet.variance[j], want[i].err * want[i].err) << label << ", point " << j;
  }
}

using ReadDataFileTest = DataFileTest;

TEST_F(ReadDataFileTest, LoadsThePointsTheStreamRulesGive) {
  // The rules the cases pin down: a point takes the next three numbers, even across lines, and the
  // rest of the line of its third number is skipped. So "1 2", then "3 4 5", gives (1, 2, 3), and
  // 4 and 5 are dropped. A point whose err reads as 0 is left out, be it written 0 or 1e-400, and
  // so is a last point without an err. A lone "." reads as 0.
  struct Case {
    const char* label;
    // Literals are split after some \x escapes because a hex digit that follows, as the 7 after
    // \x1a, would be taken into the escape. The s suffix keeps the bytes after an embedded \x00,
    // where a plain literal would end.
    std::string content;
    std::vector<Point> points;
  } cases[] = {
      {"trailing blank lines", "1 2 0.5\r\n3 4 0.5\r\n\r\n\r\n", {{1, 2, 0.5}, {3, 4, 0.5}}},
      {"last line with only x and y", "1 2 0.5\r\n3 4 0.5\r\n5 6\r\n", {{1, 2, 0.5}, {3, 4, 0.5}}},
      {"err 0 in the middle", "1 2 0.5\r\n3 4 0\r\n5 6 0.5\r\n", {{1, 2, 0.5}, {5, 6, 0.5}}},
      {"negative err kept", "1 2 -0.5\r\n3 4 0.5\r\n", {{1, 2, -0.5}, {3, 4, 0.5}}},
      {"tiny err kept", "1 2 1e-300\r\n", {{1, 2, 1e-300}}},
      {"four numbers a line", "1 2 3 4\r\n5 6 7 8\r\n", {{1, 2, 3}, {5, 6, 7}}},
      {"a point over two lines", "1 2\r\n3 4 5\r\n6 7 8\r\n", {{1, 2, 3}, {6, 7, 8}}},
      {"Ctrl-Z ends the data", "1 2 3\r\n4 5 6\r\n\x1a" "7 8 9\r\n", {{1, 2, 3}, {4, 5, 6}}},
      {"Ctrl-Z inside a line", "1 2 3\r\n4 5\x1a 6\r\n", {{1, 2, 3}}},
      {"descending x", "3 30 0.3\r\n2 20 0.2\r\n1 10 0.1", {{1, 10, 0.1}, {2, 20, 0.2}, {3, 30, 0.3}}},
      {"equal x keep file order", "2 1 0.1\r\n1 5 0.5\r\n2 2 0.2\r\n2 3 0.3\r\n",
       {{1, 5, 0.5}, {2, 1, 0.1}, {2, 2, 0.2}, {2, 3, 0.3}}},
      {"LF-only lines end a point's line", "1 2 3 4\n5 6 7 8\n9 10 11\n", {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}},
      {"an LF after the line end is a separator", "1 2 3\r\n\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}},
      {"lone CR ends a line", "1 2 3 x\r4 5 6", {{1, 2, 3}, {4, 5, 6}}},
      {"words after the third number are skipped", "1 2 3 first point\r\n4 5 6 ok\r\n", {{1, 2, 3}, {4, 5, 6}}},
      {"signs, points and exponents", "+1.5 -.5 5.\r\n1e2 2E-1 .25e+1\r\n-3E+0 . 1\r\n",
       {{-3, 0, 1}, {1.5, -0.5, 5}, {100, 0.2, 2.5}}},
      {"tabs and control bytes separate", "1\t2\t3\r\n\x01 4\x0c" "5\x1f 6\x00\r\n"s, {{1, 2, 3}, {4, 5, 6}}},
      {"a value too small for a double reads as 0", "1 2 1e-400\r\n3 4 1\r\n", {{3, 4, 1}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    // Without the reset, points of the case before could pass for loaded ones, above all in the
    // empty file case, which expects none.
    ResetAll();
    Load(c.content);
    EXPECT_TRUE(DataFile.FileFound) << c.label;
    ExpectPoints(c.points, c.label);
  }
}

TEST_F(ReadDataFileTest, KeepsAtMost1024Points) {
  // Given 1030 valid lines
  std::string content;
  // Point i is (i, 2i, 1), so the last one kept must be (1024, 2048, 1).
  for (int i = 1; i <= 1030; ++i) content += std::to_string(i) + " " + std::to_string(2 * i) + " 1\r\n";
  // When it is read (a key read past the message about the other six),
  // then the first 1024 are loaded
  UseKeys(" ");
  Load(content);
  EXPECT_TRUE(DataFile.FileFound);
  // Reading on past a wrong count would make the checks below meaningless, so this one ends the
  // test.
  ASSERT_EQ(DataSet.npts, 1024);
  EXPECT_EQ(DataSet.x[1], 1);
  EXPECT_EQ(DataSet.x[1024], 1024);
  EXPECT_EQ(DataSet.y[1024], 2048);
}

TEST_F(ReadDataFileTest, LoadDataFileSaysNothingAndKeepsWhatItHasToSay) {
  // Given 1030 points, LoadDataFile waits for no key and writes nothing
  std::string content;
  for (int i = 1; i <= 1030; ++i) content += std::to_string(i) + " 1 1\r\n";
  Put("T.DAT", content);
  DataFile.DataFileName = "T.DAT";
  // No key is queued for this call, unlike the ReadDataFile test above, where the message about
  // the left-out points takes one.
  LoadDataFile();
  EXPECT_TRUE(DataFile.FileFound);
  EXPECT_EQ(DataSet.npts, 1024);
  // 1030 lines less the 1024 kept.
  EXPECT_EQ(DataFile.PointsLeftOut, 6u);
  EXPECT_EQ(DataFile.DataFileMessage, "Data file T.DAT holds more than 1024 points.\nThe first 1024 are read; 6 more are left out.");
  // npos means that nothing but blanks and line ends is on the screen.
  EXPECT_EQ(Screen().find_first_not_of(" \n"), std::string::npos);
  EXPECT_EQ(Beeps(), 0);
  // and a refused table keeps its reason there, with the data set as it was
  Put("T.CSV", "x,y,err\r\n1,2,x\r\n");
  // There is no reset before this second load, so the 1024 points of the first are what a refusal
  // has to leave alone.
  DataFile.DataFileName = "T.CSV";
  LoadDataFile();
  EXPECT_FALSE(DataFile.FileFound);
  EXPECT_TRUE(DataFile.FileRefused);
  EXPECT_EQ(DataFile.DataFileMessage, "Data file T.CSV, line 2: \"x\" is not a number.");
  EXPECT_EQ(DataSet.npts, 1024);
  // The count belongs to the latest load: it goes back from 6 to 0 although the old points stay.
  EXPECT_EQ(DataFile.PointsLeftOut, 0u);
}

TEST_F(ReadDataFileTest, DroppedPointsDoNotCountTowardsTheLimit) {
  std::string content;
  // Odd i gets err 1 and even i err 0, so 515 of the 1030 lines are kept. No key is queued,
  // because the limit counts kept points, not lines, and no message may come.
  for (int i = 1; i <= 1030; ++i) content += std::to_string(i) + " 1 " + (i % 2 ? "1" : "0") + "\r\n";
  Load(content);
  ASSERT_EQ(DataSet.npts, 515);
  // The 515th odd number is 2 * 515 - 1 = 1029, the last odd line.
  EXPECT_EQ(DataSet.x[515], 1029);
}

TEST_F(ReadDataFileTest, SortsComputesTheLimitsAndCopiesY) {
  // The lines are out of x order on purpose. The limits go outward to round numbers: x from 0.3 to
  // 7.9 gives 0 to 8, y from 2 to 11 gives 2 to 12.
  Load("7.9 4 1\r\n0.3 2 1\r\n5 11 1\r\n");
  EXPECT_EQ(PlotScale.xmin, 0);
  EXPECT_EQ(PlotScale.xmax, 8);
  EXPECT_EQ(PlotScale.ymin, 2);
  EXPECT_EQ(PlotScale.ymax, 12);
  // ysave has to follow the sorted order 2, 4, 11; a copy left in the file's order 4, 2, 11 would
  // fail here.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(DataSet.ysave[i], DataSet.y[i]);
}

TEST_F(ReadDataFileTest, FindsTheFileIgnoringCase) {
  // Given examples/decay.dat on disk and the upper-cased name of the command line
  fs::create_directory("examples");
  Put("examples/decay.dat", "1 2 3\r\n4 5 6\r\n7 8 9\r\n");
  // Both the directory and the file name differ in case from what is on disk, so the search has to
  // ignore case in each part of the path.
  DataFile.DataFileName = "EXAMPLES/DECAY.DAT";
  ReadDataFile();
  EXPECT_TRUE(DataFile.FileFound);
  EXPECT_EQ(DataSet.npts, 3);
  EXPECT_EQ(DataFile.DataFileName, "EXAMPLES/DECAY.DAT") << "the name stays as given";
}

TEST_F(ReadDataFileTest, AFileThatCannotBeOpenedKeepsThePreviousSet) {
  SetPoints({{1, 2, 3}, {4, 5, 6}});
  // No limit computed from these points would be -7, so the value shows whether the limits were
  // touched.
  PlotScale.xmin = -7;
  // The last name is a directory, which exists but cannot be read as data.
  for (const char* name : {"MISSING.DAT", "", "."}) {
    DataFile.DataFileName = name;
    ReadDataFile();
    EXPECT_FALSE(DataFile.FileFound) << name;
    ExpectPoints({{1, 2, 3}, {4, 5, 6}}, name);
    EXPECT_EQ(PlotScale.xmin, -7) << "no limits computed";
  }
  EXPECT_EQ(Beeps(), 0) << "the session driver reports it";
  EXPECT_EQ(ConRowText(1), "");
}

TEST_F(ReadDataFileTest, RefusesAFieldThatIsNotANumberAndKeepsThePreviousSet) {
  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {"x y err\r\n1 2 3\r\n", "Data file T.DAT, line 1: \"x\" is not a number."},
      {"1 2 3\r\n4 nan 6\r\n", "Data file T.DAT, line 2: \"nan\" is not a number."},
      {"1 2 3\n4 5 6\n7 8 abc\n", "Data file T.DAT, line 3: \"abc\" is not a number."},
      {"1 2 3\r\n\r\n1,5 2 3\r\n", "Data file T.DAT, line 3: \"1,5\" is not a number."},
      {"1 2 1e\r\n", "Data file T.DAT, line 1: \"1e\" is not a number."},
      {"- 2 3\r\n", "Data file T.DAT, line 1: \"-\" is not a number."},
      {"1 2 3\r\n4 5 1e999\r\n", "Data file T.DAT, line 2: \"1e999\" is too large a number."},
      {"1 -2e400 3\r\n", "Data file T.DAT, line 1: \"-2e400\" is too large a number."},
  };
  for (const Case& c : cases) {
    // Given a loaded data set and limits
    ResetAll();
    // Two points other than those in the files, so that a partly stored load would show.
    SetPoints({{1, 2, 3}, {4, 5, 6}});
    PlotScale.xmin = -7;
    // When a file with a bad field is read
    Load(c.content);
    // Then the load is refused with the message, a beep and a second's pause
    EXPECT_FALSE(DataFile.FileFound) << c.content;
    EXPECT_EQ(ConRowText(1), c.message);
    const std::vector<std::string>& ev = TestPresenter().Events();
    // The whole list is compared, so a second beep or another pause fails too, as would events
    // left over from the case before.
    EXPECT_EQ(ev, (std::vector<std::string>{"beep", "pause 1000"})) << c.content;
    // and the data set in memory is the previous one
    ExpectPoints({{1, 2, 3}, {4, 5, 6}}, c.content);
    EXPECT_EQ(PlotScale.xmin, -7);
  }
}

TEST_F(ReadDataFileTest, ARefusedFieldIsShownShortAndWithoutControlBytes) {
  // The field is 42 bytes long: 40 letters q, the control byte 0x7f and z. The message shows the
  // first 30 and three dots, which makes 77 characters and fits one row of 80.
  Load("1 2 3\r\n" + std::string(40, 'q') + "\x7fz 5 6\r\n");
  EXPECT_FALSE(DataFile.FileFound);
  EXPECT_EQ(Screen().find("Data file T.DAT, line 2: \"" + std::string(30, 'q') + "...\" is not a number."),
            0u)
      << Screen();
}

// Sorts arrays filled by hand, without a file, so that each field can hold a value that tells
// where it came from.
TEST(SortByX, MovesAllFourFieldsTogetherAndIsStable) {
  ResetAll();
  // The values 1 and 3 both occur twice, to test that equal x keep their order.
  const double xs[] = {3, 1, 2, 1, 3};
  for (int i = 1; i <= 5; ++i) {
    DataSet.x[i] = xs[i - 1];
    DataSet.y[i] = 10 * i;
    DataSet.err[i] = i;
    DataSet.variance[i] = 100 + i;  // not err squared: it must move, not be recomputed
    DataSet.ycalc[i] = -i;
  }
  DataSet.npts = 5;
  SortByX();
  // The old position of each sorted point: the 1s come from 2 and 4, the 2 from 3, the 3s from 1
  // and 5. An unstable sort could swap 2 with 4 or 1 with 5.
  const int order[] = {2, 4, 3, 1, 5};
  for (int i = 1; i <= 5; ++i) {
    const int from = order[i - 1];
    EXPECT_EQ(DataSet.x[i], xs[from - 1]);
    EXPECT_EQ(DataSet.y[i], 10 * from);
    EXPECT_EQ(DataSet.err[i], from);
    EXPECT_EQ(DataSet.variance[i], 100 + from);
    EXPECT_EQ(DataSet.ycalc[i], -i) << "ycalc does not move";
  }
}

using WriteDataFileTest = DataFileTest;

TEST_F(WriteDataFileTest, WritesNameDotDatInTwelveColumnsAndKeepsTheName) {
  // Given one point and the decimals of its plot
  SetPoints({{1.5, 20, 0.25}});
  PlotScale.xdecimals = 2;
  // ydecimals serves both y and err: 20 becomes 20.000 and 0.25 becomes 0.250.
  PlotScale.ydecimals = 3;
  DataFile.DataFileName = "NONAME";
  UseKeys("run1{Enter}");
  // When the user answers run1
  WriteDataFile();
  // Then RUN1.DAT holds the 12-column line and the name is RUN1
  EXPECT_EQ(Get("RUN1.DAT"), "        1.50      20.000       0.250\r\n");
  // The screen shows the answer as typed; only the stored name and the file name are upper-cased.
  EXPECT_EQ(ConRowText(1), "Name of File (no extension): run1");
  EXPECT_EQ(ConRowText(2), "Writing data to disk as RUN1.DAT");
  // The name is kept without its extension, although ReadDataFile is given names that include it.
  EXPECT_EQ(DataFile.DataFileName, "RUN1");
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(WriteDataFileTest, ReplacesAnOldFileOfTheSameName) {
  // Old text longer than the new line would leave a tail behind if the file were overwritten in
  // place without being cut.
  Put("OLD.DAT", "this was here before and is longer than the new content\r\n");
  SetPoints({{1, 2, 3}});
  PlotScale.xdecimals = 0;
  PlotScale.ydecimals = 0;
  // The Y answers the question whether to replace the file; the keys for a name end at Enter.
  UseKeys("old{Enter}Y");
  WriteDataFile();
  EXPECT_EQ(Get("OLD.DAT"), "           1           2           3\r\n");
  // The directory must hold the saved file alone, so a temporary under another name fails the
  // loop.
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().filename(), "OLD.DAT") << "no temporary left";
}

TEST_F(WriteDataFileTest, AsksBeforeReplacingAFileOfTheNameInAnyCase) {
  const std::string old = "           9           9           9\r\n";
  const std::string fresh = "           1           2           3\r\n";
  // Y writes to the file under the name it has on disk, decay.dat. N leaves it alone and asks for
  // another name. In the third case x, d, e, c and a are no answers, and the y at the end of the
  // second decay is the yes, so the name is asked for once.
  struct Case {
    const char* keys;
    std::string decay, other;  // the files after the save ("": none)
    std::vector<std::string> rows;
  } cases[] = {
      {"decay{Enter}Y", fresh, "",
       {"Name of File (no extension): decay", " decay.dat exists. Replace it?",
        "Writing data to disk as decay.dat"}},
      {"decay{Enter}Nother{Enter}", old, fresh,
       {"Name of File (no extension): decay", " decay.dat exists. Replace it?", "Name of File (no extension): other",
        "Writing data to disk as OTHER.DAT"}},
      {"decay{Enter}xdecay{Enter}y", fresh, "",
       {"Name of File (no extension): decay", " decay.dat exists. Replace it?",
        "Writing data to disk as decay.dat"}},
  };
  for (const Case& c : cases) {
    ResetAll();
    // The second case leaves OTHER.DAT behind, and the third expects none.
    fs::remove("OTHER.DAT");
    Put("decay.dat", old);
    SetPoints({{1, 2, 3}});
    PlotScale.xdecimals = 0;
    PlotScale.ydecimals = 0;
    UseKeys(c.keys);
    WriteDataFile();
    EXPECT_EQ(Get("decay.dat"), c.decay) << c.keys;
    EXPECT_EQ(fs::exists("OTHER.DAT") ? Get("OTHER.DAT") : "", c.other) << c.keys;
    // Where the file system ignores case, DECAY.DAT is found but is the same file as decay.dat,
    // which is fine. The check fails only when a second file stands beside the old one.
    EXPECT_FALSE(fs::exists("DECAY.DAT") && fs::equivalent("DECAY.DAT", "decay.dat") == false) << c.keys;
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(ConRowText(static_cast<int>(i) + 1), c.rows[i]) << c.keys;
    EXPECT_EQ(Beeps(), 0) << c.keys;
  }
}

TEST_F(WriteDataFileTest, RefusesKeysOutsideAsciiWithABeep) {
  SetPoints({{1, 2, 3}});
  // The literal is split because c is a hex digit and would be read as part of \x82. Each of the
  // two bytes beeps and adds nothing to the name.
  UseKeys("d\x82" "c\x81{Enter}");
  WriteDataFile();
  EXPECT_EQ(ConRowText(1), "Name of File (no extension): dc");
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(DataFile.DataFileName, "DC");
  EXPECT_TRUE(fs::exists("DC.DAT"));
}

TEST_F(WriteDataFileTest, RemovesTheTemporariesOfAKilledSaveOfThatName) {
  // Given temporaries of a process that has ended, of this one, and of another name
  const pid_t child = fork();
  // _exit ends the child at once, without running the exit handlers and flushing the buffers it
  // copied from the test program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // An ended child keeps its process id until it is waited for, so without this the id could still
  // look alive.
  waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(getpid());
  // The first two names differ in case but count as the same saved name. The other two must
  // survive: one carries the id of this running process, the other belongs to another file.
  for (const std::string& n : {".RUN1.DAT.tmp-" + dead + "-0", ".run1.dat.tmp-" + dead + "-1",
                               ".RUN1.DAT.tmp-" + alive + "-7", ".OTHER.DAT.tmp-" + dead + "-0"})
    Put(n, "half a file");
  SetPoints({{1, 2, 3}});
  UseKeys("run1{Enter}");
  WriteDataFile();
  // Then the saved name's dead temporaries are gone, the others stay
  EXPECT_FALSE(fs::exists(".RUN1.DAT.tmp-" + dead + "-0"));
  EXPECT_FALSE(fs::exists(".run1.dat.tmp-" + dead + "-1"));
  EXPECT_TRUE(fs::exists(".RUN1.DAT.tmp-" + alive + "-7"));
  EXPECT_TRUE(fs::exists(".OTHER.DAT.tmp-" + dead + "-0"));
  EXPECT_TRUE(fs::exists("RUN1.DAT"));
}

TEST_F(WriteDataFileTest, RoundTripGivesTheSamePointsBitForBit) {
  // Given a data set whose values the plot decimals would round
  const std::vector<Point> pts = {{-0.5, -3.14159, 0.01234}, {0.125, 2.71828, 0.5},
                                  {1.0004, 10.00005, 1.23456}, {1.3, 0.0001, 0.00004}};
  SetPoints(pts);
  // Three decimals hold -0.5 but not 1.0004, and four hold 0.5 but not 3.14159, so both ways of
  // writing occur. 0.00004 comes out as 4e-05, its shortest form.
  PlotScale.xdecimals = 3;
  PlotScale.ydecimals = 4;
  UseKeys("trip{Enter}");
  WriteDataFile();
  // Then the values the decimals hold are written with them, the others
  // with the fewest digits that read back
  EXPECT_EQ(Get("TRIP.DAT"),
            "      -0.500    -3.14159     0.01234\r\n"
            "       0.125     2.71828      0.5000\r\n"
            "      1.0004    10.00005     1.23456\r\n"
            "       1.300      0.0001       4e-05\r\n");
  // When it is read back
  ResetAll();
  // The reader takes the full file name, so the extension is added to the name typed at the
  // prompt.
  DataFile.DataFileName = "TRIP.DAT";
  ReadDataFile();
  // Then every point is the same double, the small err too
  ASSERT_TRUE(DataFile.FileFound);
  ASSERT_EQ(DataSet.npts, 4);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(DataSet.x[i], pts[i - 1].x);
    EXPECT_EQ(DataSet.y[i], pts[i - 1].y);
    EXPECT_EQ(DataSet.err[i], pts[i - 1].err);
  }
}

TEST_F(WriteDataFileTest, ValuesTheDecimalsHoldAreWrittenAsBefore) {
  // Each value is judged by itself: with 3 decimals, 0.00123 is written in full. One third needs
  // 18 characters, more than the 12 of a column, and simply takes them. In the second case x = 1
  // stays before x = -2, so saving does not sort.
  struct Case {
    std::vector<Point> pts;
    int xdecimals, ydecimals;
    std::string file;
  } cases[] = {
      {{{1.5, 20, 0.25}}, 2, 3, "        1.50      20.000       0.250\r\n"},
      {{{1, 2, 0.1}, {-2, 3, 0.1}}, 0, 1, "           1         2.0         0.1\r\n          -2         3.0         0.1\r\n"},
      {{{0.001, 1.2346, 0.0005}}, 3, 4, "       0.001      1.2346      0.0005\r\n"},
      // a value the decimals round is written in full, right-aligned while it fits
      {{{0.00123, 1.2346, 0.000456}}, 3, 3, "     0.00123      1.2346    0.000456\r\n"},
      {{{20000, 40000, 0.3}}, 0, 0, "       20000       40000         0.3\r\n"},
      {{{1, 9.0554, 9.0554}}, 0, 1, "           1      9.0554      9.0554\r\n"},
      {{{1.0 / 3, 2, 1}}, 2, 0, "0.3333333333333333           2           1\r\n"},
  };
  for (const Case& c : cases) {
    SetPoints(c.pts);
    PlotScale.xdecimals = static_cast<int16_t>(c.xdecimals);
    PlotScale.ydecimals = static_cast<int16_t>(c.ydecimals);
    // With the file of the case before still there, the question about replacing it would come up,
    // and no key is queued to answer it.
    fs::remove("FORM.DAT");
    UseKeys("form{Enter}");
    WriteDataFile();
    EXPECT_EQ(Get("FORM.DAT"), c.file);
  }
}

TEST_F(WriteDataFileTest, WideValuesAreStillSeparatedByABlank) {
  // At these decimals 123456789.5 takes 13 characters and -12345678.25 takes 14, so padding to 12
  // gives no gap. 1234567.125 fills its 12 exactly and needs the extra blank as well.
  SetPoints({{123456789.5, -12345678.25, 1234567.125}, {1234567890123.0, 5.0, 123456789012.0}});
  PlotScale.xdecimals = 3;
  PlotScale.ydecimals = 4;
  UseKeys("wide{Enter}");
  WriteDataFile();
  EXPECT_EQ(Get("WIDE.DAT"),
            "123456789.500 -12345678.2500 1234567.1250\r\n"
            "1234567890123.000      5.0000 123456789012.0000\r\n");
  DataFile.DataFileName = "WIDE.DAT";
  ReadDataFile();
  ASSERT_EQ(DataSet.npts, 2);
  // Numbers run together would be read as one or refused, so reading the file back proves the
  // blanks are enough.
  EXPECT_EQ(DataSet.y[1], -12345678.25);
  EXPECT_EQ(DataSet.err[2], 123456789012.0);
}

TEST_F(WriteDataFileTest, AsksAgainForAWrongLengthSilentlyAndForABadNameWithAReason) {
  SetPoints({{1, 2, 3}});
  // Six answers: an empty one, one of nine characters, one with a slash, one with a single
  // backslash (doubled here for C++), one with a leading dot, and a good one. The first two are
  // just asked again; the next three add a row with the reason, which makes ten rows in all.
  UseKeys("{Enter}abcdefghi{Enter}a/b{Enter}x\\y{Enter}.hid{Enter}ok{Enter}");
  WriteDataFile();
  const char* rows[] = {
      "Name of File (no extension):",
      "Name of File (no extension): abcdefghi",
      "Name of File (no extension): a/b",
      "A name cannot hold \"/\" or \"\\\": the file goes in this directory.",
      "Name of File (no extension): x\\y",
      "A name cannot hold \"/\" or \"\\\": the file goes in this directory.",
      "Name of File (no extension): .hid",
      "A name cannot start with a dot.",
      "Name of File (no extension): ok",
      "Writing data to disk as OK.DAT",
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ConRowText(i + 1), rows[i]) << "row " << i + 1;
  EXPECT_EQ(Beeps(), 3) << "only the refusals with a reason beep";
  EXPECT_EQ(DataFile.DataFileName, "OK");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename());
  // No refused answer may leave a file behind, under its own name or as a temporary.
  EXPECT_EQ(files, std::vector<std::string>{"OK.DAT"});
}

TEST_F(WriteDataFileTest, KeepsAtMostFourteenCharactersOfTheAnswer) {
  SetPoints({{1, 2, 3}});
  // 20 characters typed: 14 kept, too long, asked again
  UseKeys("abcdefghijklmnopqrst{Enter}ab{Enter}");
  WriteDataFile();
  // The cut to 14 characters does not make the answer valid: abcdefghijklmn is still too long, so
  // the prompt comes again and takes ab.
  EXPECT_EQ(ConRowText(1), "Name of File (no extension): abcdefghijklmn");
  EXPECT_EQ(DataFile.DataFileName, "AB");
}

TEST_F(WriteDataFileTest, AFailedWriteSaysWhyAndAsksForAnotherName) {
  // Given a directory in the way of BAD.DAT
  fs::create_directory("BAD.DAT");
  SetPoints({{1, 2, 3}});
  DataFile.DataFileName = "NONAME";
  // The second name goes to the prompt that follows the failure. No Y is needed, as the directory
  // brings up no question about replacing it.
  UseKeys("bad{Enter}good{Enter}");
  WriteDataFile();
  EXPECT_EQ(ConRowText(2), "Writing data to disk as BAD.DAT");
  EXPECT_EQ(ConRowText(3), "Cannot write BAD.DAT: Is a directory.");
  EXPECT_EQ(ConRowText(4), "Type another name, or press Enter alone to go on without saving.");
  EXPECT_EQ(ConRowText(5), "Name of File (no extension): good");
  EXPECT_EQ(Beeps(), 1);
  // The name of the failed save is not kept; the one that worked replaces NONAME.
  EXPECT_EQ(DataFile.DataFileName, "GOOD");
  EXPECT_TRUE(fs::is_directory("BAD.DAT"));
  // This test sets no decimals, so the line shows those in force: 3 for x, 4 for y and err.
  EXPECT_EQ(Get("GOOD.DAT"), "       1.000      2.0000      3.0000\r\n");
}

TEST_F(WriteDataFileTest, AfterAFailedWriteAnEmptyAnswerGoesOnWithoutSaving) {
  fs::create_directory("BAD.DAT");
  SetPoints({{1, 2, 3}});
  DataFile.DataFileName = "NONAME";
  // The first Enter ends the name bad, the second is the empty answer that gives up after the
  // failure.
  UseKeys("bad{Enter}{Enter}");
  WriteDataFile();
  // Row 6 because the first prompt, the writing line, the reason, the advice and the second prompt
  // take rows 1 to 5.
  EXPECT_EQ(ConRowText(6), "Data not saved.");
  EXPECT_EQ(DataFile.DataFileName, "NONAME") << "the data stay keyboard data";
  // Both Enters must have been read, so the prompt did come a second time.
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST_F(WriteDataFileTest, BeforeAnyFailureAnEmptyAnswerAsksAgain) {
  SetPoints({{1, 2, 3}});
  UseKeys("{Enter}{Enter}");
  // The prompt has no way out here, so the test lets the keys run out: both Enters are refused,
  // and the next read throws. A return without a throw would mean that an empty answer was
  // accepted.
  EXPECT_THROW(WriteDataFile(), KeysExhausted) << "keeps asking for a name";
}

}  // namespace
