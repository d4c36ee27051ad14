// Data files through the real binary: table files read the same points as
// the .DAT file they came from, a refused table says why until a key is
// pressed, and a file of more points than a data set holds says how many
// were left out, in the same small memory whatever its size; the batch
// fit reads them alike and says the same on standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/PointFile.h"
#include "support/E2E.h"

namespace {

using nlohmann::json;

const std::string kLineFit = "P{Enter}{Enter}2{Enter}Y";
// Counts with their counting errors, so that --err=sqrt gives the same
// points, at times that need the decimal point.
const std::string kDecayDat = "0.5 49 7\r\n1.25 36 6\r\n2 25 5\r\n2.75 16 4\r\n3.5 9 3\r\n4.25 4 2\r\n";

// The points of kDecayDat in every table form.
struct TableCase {
  const char* label;
  std::vector<std::string> args;
  std::string name, content;
  std::string x_name, y_name;  // the header's names of the x and y columns
};
const TableCase kTableCases[] = {
    {"header, CR LF, quoted fields", {"decay.csv"}, "decay.csv",
     "time_s,counts,err\r\n0.5,\"49\",7\r\n\"1.25\",36,6\r\n2,25,\"5\"\r\n2.75,16,4\r\n3.5,9,3\r\n4.25,4,2\r\n", "time_s",
     "counts"},
    {"semicolons and decimal commas", {"DECAY.CSV"}, "Decay.csv",
     "# exported\r\nt;n;dn\r\n0,5;49,0;7,00\r\n1,25;36;6\r\n2;25;5\r\n2,75;16;4\r\n\"3,5\";9;3\r\n4,25;4;2\r\n", "t", "n"},
    {"tabs", {"decay.tsv"}, "decay.tsv",
     "t\tn\tdn\n0.5\t49\t7\n1.25\t36\t6\n2\t25\t5\n2.75\t16\t4\n3.5\t9\t3\n4.25\t4\t2\n", "t", "n"},
    {"two columns with counting errors", {"--err=sqrt", "decay.csv"}, "decay.csv",
     "time_s,counts\r\n0.5,49\r\n1.25,36\r\n2,25\r\n2.75,16\r\n3.5,9\r\n4.25,4\r\n", "time_s", "counts"},
    // rows out of order and a point of err 0, which a .DAT file also sorts and leaves out
    {"columns by header name, sorted, err 0 left out", {"--columns=time_s,counts,err", "decay.csv"}, "decay.csv",
     "err,counts,time_s\r\n2,4,4.25\r\n6,36,1.25\r\n0,100,3\r\n7,49,0.5\r\n3,9,3.5\r\n5,25,2\r\n4,16,2.75\r\n", "time_s",
     "counts"},
};

// The printed record of a line fit to the file, without its first line
// (which names the file and the time).
std::vector<std::string> RecordOfFit(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& files, std::string& err) {
  std::vector<std::string> all = {"--printer=rec.txt", "--clock=1991-03-07T09:05"};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = RunChifit(all, kLineFit + "QY", files);
  err = r.err + (r.status == 0 ? "" : " (status " + std::to_string(r.status) + ")\n" + r.Text(r.SnapCount()));
  std::vector<std::string> lines;
  std::string text = r.File("rec.txt"), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

bool Has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

TEST(TableFileRun, EveryFormFitsAsTheDatFileItCameFrom) {
  std::string err;
  const std::vector<std::string> want = RecordOfFit({"DECAY.DAT"}, {{"DECAY.DAT", kDecayDat}}, err);
  ASSERT_GE(want.size(), 13u) << err;
  ASSERT_NE(want.back().find("for 4 degrees of freedom"), std::string::npos) << want.back();
  for (const TableCase& c : kTableCases) {
    const std::vector<std::string> got = RecordOfFit(c.args, {{c.name, c.content}}, err);
    EXPECT_EQ(got, want) << c.label << "\n" << err;
  }
}

TEST(TableFileRun, ARefusedFieldStaysOnTheScreenUntilAKey) {
  const RunResult r = RunChifit({"decay.csv"}, "{Snap} {Snap}",
                                {{"decay.csv", "time_s,counts,err\r\n1,49,7\r\n2,n/a,6\r\n3,25,5\r\n"}});
  ASSERT_EQ(r.status, 3) << r.err;
  // The file, the line and the text, with a beep, and no pause: a key is awaited
  const std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[0], "Data file decay.csv, line 3: \"n/a\" is not a number.");
  EXPECT_EQ(rows[1], "Press a key to go on.");
  ASSERT_GE(r.events.size(), 3u);
  EXPECT_EQ(r.events[0], "beep");
  EXPECT_EQ(r.events[1], "snap 001.txt");
  EXPECT_EQ(r.events[2], "key 32");
  EXPECT_FALSE(Has(r.events, "pause 1000"));
  // then the chooser
  EXPECT_EQ(r.Rows(2)[0], "Files on this directory with extension \".DAT\" are:");
}

TEST(TableFileRun, AFileWithoutAnErrorColumnSaysWhatToGive) {
  const RunResult r =
      RunChifit({"decay.csv"}, "{Snap} ", {{"decay.csv", "time_s,counts\r\n1,49\r\n2,36\r\n3,25\r\n"}});
  ASSERT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[0], "Data file decay.csv, line 2: there is no column 3 for err (the row has 2).");
  EXPECT_EQ(rows[1], "A file without a column of errors needs --err=VALUE or --err=sqrt.");
}

TEST(DataFileRun, MorePointsThanTheCapAreCountedAloud) {
  // (the comparison table of 1024 points takes some pages)
  std::string pages;
  for (int i = 0; i < 30; ++i) pages += "{Enter}";
  struct Case {
    const char* name;
    std::string head;
    const char* separator;
  } cases[] = {{"BIG.DAT", "", " "}, {"big.csv", "x,y,err\r\n", ","}};
  for (const Case& c : cases) {
    std::string big = c.head;
    for (int i = 1; i <= 2000; ++i)
      big += std::to_string(i) + c.separator + std::to_string(2 * i + 1) + c.separator + "1\r\n";
    const RunResult r = RunChifit({c.name, "--printer=rec.txt", "--clock=1991-03-07T09:05"},
                                  "{Snap} " + kLineFit + pages + "QY", {{c.name, big}});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err << r.Text(r.SnapCount());
    // The message, naming the file as it is spelt, a beep and a key to go on
    const std::vector<std::string> rows = r.Rows(1);
    EXPECT_EQ(rows[0], std::string("Data file ") + c.name + " holds more than 1024 points.");
    EXPECT_EQ(rows[1], "The first 1024 are read; 976 more are left out.") << c.name;
    EXPECT_EQ(rows[2], "Press a key to go on.") << c.name;
    EXPECT_EQ(r.events[0], "beep") << c.name;
    EXPECT_EQ(r.events[2], "key 32") << c.name;
    // and the fit is of the first 1024 points
    const std::string record = r.File("rec.txt");
    EXPECT_NE(record.find("for 1022 degrees of freedom."), std::string::npos) << c.name << "\n" << record;
  }
}

TEST(DataFileRun, AThreeGigabyteFileIsReadInSmallMemory) {
  // Given 1100 points, a hole of 3 GiB (a sparse file: NUL bytes, which
  // separate numbers) and 5 more points
  std::string head;
  for (int i = 1; i <= 1100; ++i) head += std::to_string(i) + " " + std::to_string(2 * i) + " 1\r\n";
  const std::string tail = "1 1 1\r\n1 1 1\r\n1 1 1\r\n1 1 1\r\n1 1 1\r\n";
  char dir[] = "/tmp/chifit-sparse-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/SPARSE.DAT";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(lseek(fd, 3LL << 30, SEEK_SET), 3LL << 30);
  ASSERT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
  close(fd);
  // When chifit reads it
  const RunResult r = RunChifit({path}, "{Snap}", {}, 240);
  unlink(path.c_str());
  rmdir(dir);
  ASSERT_EQ(r.status, 3) << r.err;
  // Then it says that 76 + 5 points were left out, having used under 100 MB
  const std::vector<std::string> rows = r.Rows(1);
  EXPECT_EQ(rows[1], "The first 1024 are read; 81 more are left out.") << r.Text(1);
  EXPECT_GT(r.max_rss_kb, 0);
  EXPECT_LT(r.max_rss_kb, 100 * 1024);
}

TEST(SaveRun, TypedDataReadBackBitForBit) {
  struct Case {
    const char* label;
    const char* modes;  // uniform steps, count mode
    std::vector<std::vector<std::string>> typed;
  } cases[] = {
      {"small values", "NN", {{"0.00123", "1.2346", "0.000456"}, {"0.002", "2.5", "0.001"}, {"0.003", "3.75", "0.0015"}}},
      {"counting errors", "NY", {{"1", "82"}, {"2", "90"}, {"3", "101"}}},
      {"large values, a small error", "NN", {{"1", "20000", "0.3"}, {"2", "40000", "0.3"}, {"3", "60000", "0.3"}}},
  };
  for (const Case& c : cases) {
    // Given points typed at the keyboard and saved
    std::string keys = c.modes;
    for (const auto& point : c.typed)
      for (const std::string& v : point) keys += v + "{Enter}";
    const RunResult r = RunChifit({"NONAME"}, keys + "{Esc}YYtyped{Enter}");
    ASSERT_EQ(r.status, 3) << c.label << ": " << r.err;
    // When the file is read back
    PointFileResult back;
    ReadPointsFromText(r.File("TYPED.DAT"), PointFileForm::kDat, PointFileOptions{}, "TYPED.DAT", back);
    // Then it holds the very doubles typed (the counting error as entry made it)
    ASSERT_EQ(back.status, PointFileStatus::kRead) << c.label;
    ASSERT_EQ(back.npts, 3) << c.label << "\n" << r.File("TYPED.DAT");
    for (int i = 1; i <= 3; ++i) {
      const auto& point = c.typed[static_cast<size_t>(i - 1)];
      const double y = std::strtod(point[1].c_str(), nullptr);
      const double err = point.size() == 3 ? std::strtod(point[2].c_str(), nullptr)
                                           : static_cast<double>(std::sqrt(static_cast<long double>(y)));
      EXPECT_EQ(std::bit_cast<uint64_t>(back.x[i]), std::bit_cast<uint64_t>(std::strtod(point[0].c_str(), nullptr)))
          << c.label << ", point " << i;
      EXPECT_EQ(std::bit_cast<uint64_t>(back.y[i]), std::bit_cast<uint64_t>(y)) << c.label << ", point " << i;
      EXPECT_EQ(std::bit_cast<uint64_t>(back.err[i]), std::bit_cast<uint64_t>(err)) << c.label << ", point " << i;
    }
  }
}

TEST(SaveRun, ValuesTheDecimalsHoldAreWrittenAsBefore) {
  // The files as chifit wrote them before saved values were made to read back
  struct Case {
    const char* label;
    std::string keys;
    std::string file;
  } cases[] = {
      {"counting errors", "NY10{Enter}16{Enter}20{Enter}25{Enter}30{Enter}36{Enter}",
       "       10.00       16.00        4.00\r\n       20.00       25.00        5.00\r\n"
       "       30.00       36.00        6.00\r\n"},
      {"large values", "NN-3.5{Enter}1500{Enter}12{Enter}0{Enter}2500{Enter}12{Enter}7.25{Enter}3500{Enter}12{Enter}",
       "      -3.500      1500.0        12.0\r\n       0.000      2500.0        12.0\r\n"
       "       7.250      3500.0        12.0\r\n"},
      {"uniform steps", "Y-1{Enter}.25{Enter}N0.036{Enter}0.01{Enter}0.095{Enter}0.01{Enter}0.115{Enter}0.01{Enter}",
       "      -1.000       0.036       0.010\r\n      -0.750       0.095       0.010\r\n"
       "      -0.500       0.115       0.010\r\n"},
      // only the value the decimals would round is written otherwise (it was 0.095)
      {"one value the decimals round", "Y-1{Enter}.25{Enter}N0.036{Enter}0.01{Enter}0.0945{Enter}0.01{Enter}0.115{Enter}0.01{Enter}",
       "      -1.000       0.036       0.010\r\n      -0.750      0.0945       0.010\r\n"
       "      -0.500       0.115       0.010\r\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifit({"NONAME"}, c.keys + "{Esc}YYsaved{Enter}");
    ASSERT_EQ(r.status, 3) << c.label << ": " << r.err;
    EXPECT_EQ(r.File("SAVED.DAT"), c.file) << c.label;
  }
}

TEST(SaveRun, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  // Given a 30-point DECAY.DAT and three points typed, saved as "decay"
  std::string decay;
  for (int i = 1; i <= 30; ++i) decay += std::to_string(i) + " " + std::to_string(100 - i) + " 1.5\r\n";
  const std::string typed = "NN1{Enter}2{Enter}0.5{Enter}2{Enter}3{Enter}0.5{Enter}3{Enter}5{Enter}0.5{Enter}{Esc}YY";
  const std::string three = "       1.000       2.000       0.500\r\n       2.000       3.000       0.500\r\n"
                            "       3.000       5.000       0.500\r\n";
  // When the user answers N, the old file stays byte for byte and another name is asked for
  RunResult r = RunChifit({"NONAME"}, typed + "decay{Enter}{Snap}Nthree{Enter}{Snap}", {{"DECAY.DAT", decay}});
  ASSERT_EQ(r.status, 3) << r.err;
  std::vector<std::string> rows = r.Rows(1);
  const auto question = std::find(rows.begin(), rows.end(), " DECAY.DAT exists. Replace it?");
  ASSERT_NE(question, rows.end()) << r.Text(1);
  EXPECT_EQ(*(question - 1), " Save input data to disk? Name of File (no extension): decay");
  EXPECT_EQ(r.File("DECAY.DAT"), decay);
  EXPECT_EQ(r.File("THREE.DAT"), three);
  EXPECT_EQ(r.Rows(3)[0], "Source file: THREE");
  // When the user answers Y, the three points replace it
  r = RunChifit({"NONAME"}, typed + "decay{Enter}Y{Snap}", {{"DECAY.DAT", decay}});
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.File("DECAY.DAT"), three);
  EXPECT_EQ(r.Rows(2)[0], "Source file: DECAY");
}

TEST(ChooserRun, ThirtyFilesPageAndTheTwentySeventhIsChosen) {
  // Given 30 data files, their names in mixed case
  std::map<std::string, std::string> files;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d%s", i % 2 ? "run" : "RUN", i, i % 3 ? ".dat" : ".DAT");
    files[name] = "1 2 1\r\n2 3 1\r\n3 5 1\r\n";
  }
  // When the next page is asked for and its 7th entry chosen
  const RunResult r = RunChifit({}, "{Snap}22{Enter}{Snap}7{Enter}{Snap}", files);
  ASSERT_EQ(r.status, 3) << r.err;
  // Then the first page lists run01..RUN20 in order, then the two entries
  const std::vector<std::string> first = r.Rows(1);
  EXPECT_EQ(first[2], "                 1    run01.dat");
  EXPECT_EQ(first[21], "                20    RUN20.dat");
  EXPECT_EQ(first[22], "                21 . .  None of the above . . . .");
  EXPECT_EQ(first[23], "                22 . .  More files: page 2 of 2 . . . .");
  EXPECT_EQ(first[24], "Enter number of data file to use:");
  // and the second page the other ten
  const std::vector<std::string> second = r.Rows(2);
  EXPECT_EQ(second[0], "Files on this directory with extension \".DAT\" are:");
  EXPECT_EQ(second[8], "                 7    run27.DAT");
  EXPECT_EQ(second[11], "                10    RUN30.DAT");
  EXPECT_EQ(second[12], "                11 . .  None of the above . . . .");
  EXPECT_EQ(second[13], "                12 . .  More files: page 1 of 2 . . . .");
  // and the 27th file is the one loaded
  EXPECT_EQ(r.Rows(3)[0], "Source file: run27.DAT");
}

TEST(CommandLineRun, AKeysFileHasABound) {
  const RunResult r = RunChifit({"--keys-file=/dev/zero"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("chifit: the keys file '/dev/zero' is larger than 4 MiB"), std::string::npos) << r.err;
}

TEST(CommandLineRun, RefusesColumnsAndErrThatDoNotFit) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--columns=1,2", "x.csv"}, "--columns=1,2 names no error column: add --err=VALUE, --err=sqrt or --err=poisson"},
      {{"--err=0"}, "--err wants a positive number, sqrt or poisson, not '0'"},
      {{"--columns=1,2,3", "--err=sqrt"}, "give the error either as a third column or with --err, not both"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunChifit(c.args, "");
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(std::string("chifit: ") + c.message), std::string::npos) << r.err;
  }
}

TEST(BatchRun, EveryTableFormFitsAsTheDatFileItCameFrom) {
  // Given the batch fit of the .DAT file, every digit of it
  const RunResult dat = RunChifitWith({"--fit=P:2", "--format=json", "DECAY.DAT"}, {{"DECAY.DAT", kDecayDat}});
  ASSERT_EQ(dat.status, 0) << dat.err;
  json want = json::parse(dat.out);
  ASSERT_EQ(want["npts"], 6);
  want.erase("file");
  for (const TableCase& c : kTableCases) {
    // When each table form is fitted the same way
    std::vector<std::string> args = {"--fit=P:2", "--format=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunChifitWith(args, {{c.name, c.content}});
    ASSERT_EQ(r.status, 0) << c.label << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.label;
    // Then the result is the same but for the file's name and the
    // header's names of the x and y columns, which a .DAT file has not
    json got = json::parse(r.out);
    EXPECT_EQ(got["file"], c.args.back()) << c.label;
    EXPECT_EQ(got["x_name"], c.x_name) << c.label;
    EXPECT_EQ(got["y_name"], c.y_name) << c.label;
    for (const char* key : {"file", "x_name", "y_name"}) got.erase(key);
    EXPECT_EQ(got, want) << c.label << "\n" << got.dump(1);
  }
}

TEST(BatchRun, ReadsEveryPointUnlessMaxPointsCapsIt) {
  // Given a file of 3000 points on y = 2x + 1.
  std::map<std::string, std::string> files = {{"BIG.DAT", ""}};
  for (int i = 1; i <= 3000; ++i) files["BIG.DAT"] += std::to_string(i) + " " + std::to_string(2 * i + 1) + " 1\n";
  // When it is fitted without a cap, every point is read and nothing is said.
  const RunResult all = RunChifitWith({"--fit=P:2", "--format=json", "BIG.DAT"}, files);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  const json doc = json::parse(all.out);
  EXPECT_EQ(doc["npts"], 3000);
  EXPECT_EQ(doc["points_left_out"], 0);
  EXPECT_EQ(doc["dof"], 2998);
  EXPECT_NEAR(doc["coefficients"][1]["value"].get<double>(), 2.0, 1e-12);
  // With a cap of 500 the session's sentences give that number.
  const RunResult capped = RunChifitWith({"--fit=P:2", "--format=text", "--max-points=500", "BIG.DAT"}, files);
  ASSERT_EQ(capped.status, 0) << capped.err;
  EXPECT_EQ(capped.err, "chifit: BIG.DAT: Data file BIG.DAT holds more than 500 points.\n"
                        "chifit: BIG.DAT: The first 500 are read; 2500 more are left out.\n");
  EXPECT_EQ(capped.out.substr(0, capped.out.find('\n')), "Data file: BIG.DAT  (500 points, 2500 more left out past the 500th)");
  // A cap that is no number of points is a usage error.
  for (const char* bad : {"--max-points=0", "--max-points=x", "--max-points=-5"})
    EXPECT_EQ(RunChifitWith({"--fit=P:2", bad, "BIG.DAT"}, files).status, 2) << bad;
  EXPECT_EQ(RunChifitWith({"--max-points=10", "BIG.DAT"}, files).status, 2) << "without --fit";
}

TEST(BatchRun, PointsLeftOutAreSaidOnStandardErrorAndInTheResult) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string head, separator, err, tail;  // point i: i, 2i + 1 and err, apart by separator
    const char* left_out;                    // as the sentences say it
    bool at_least;
  } cases[] = {
      {"BIG.DAT", {}, "", " ", " 1", "", "976", false},
      {"big.tsv", {"--columns=t,n", "--err=0.5"}, "t\tn\n", "\t", "", "", "976", false},
      // a field that is not a number after the 1024th point ends the count
      {"big.csv", {}, "", ",", ",1", "1,n/a,1\r\n1,2,1\r\n", "at least 976", true},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = {{c.name, c.head}};
    for (int i = 1; i <= 2000; ++i)
      files[c.name] += std::to_string(i) + c.separator + std::to_string(2 * i + 1) + c.err + "\r\n";
    files[c.name] += c.tail;
    // The batch fit reads every point unless --max-points caps it as a session does.
    std::vector<std::string> args = {"--fit=P:2", "--format=json", "--max-points=1024"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.name);
    const RunResult r = RunChifitWith(args, files);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    // The console's sentences on standard error, naming the file
    const std::string file = std::string("chifit: ") + c.name + ": ";
    EXPECT_EQ(r.err, file + "Data file " + c.name + " holds more than 1024 points.\n" + file +
                         "The first 1024 are read; " + c.left_out + " more are left out.\n");
    // and the count in the result, which fits the first 1024 points
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["npts"], 1024) << c.name;
    EXPECT_EQ(doc["points_left_out"], 976) << c.name;
    EXPECT_EQ(doc["points_left_out_at_least"], c.at_least) << c.name;
    EXPECT_EQ(doc["dof"], 1022) << c.name;
    // and in the text report's first line
    args[1] = "--format=text";
    const RunResult text = RunChifitWith(args, files);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              std::string("Data file: ") + c.name + "  (1024 points, " + c.left_out + " more left out past the 1024th)");
  }
}

TEST(BatchRun, ARefusedTableSaysWhyOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string content, said;
  } cases[] = {
      {{"bad.csv"}, "x,y,err\r\n1,2,1\r\n2,n/a,1\r\n3,4,1\r\n",
       "chifit: bad.csv: Data file bad.csv, line 3: \"n/a\" is not a number.\n"},
      {{"bad.csv"}, "x,y\r\n1,2\r\n2,3\r\n3,4\r\n",
       "chifit: bad.csv: Data file bad.csv, line 2: there is no column 3 for err (the row has 2).\n"
       "chifit: bad.csv: A file without a column of errors needs --err=VALUE or --err=sqrt.\n"},
      {{"--columns=x,y,sigma", "bad.csv"}, "x,y,err\r\n1,2,1\r\n2,3,1\r\n3,4,1\r\n",
       "chifit: bad.csv: Data file bad.csv: no column of its header (line 1) is named \"sigma\".\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--fit=P:2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunChifitWith(args, {{"bad.csv", c.content}});
    EXPECT_EQ(r.status, 4) << c.said;
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(r.out, "") << c.said;
  }
}

}  // namespace
