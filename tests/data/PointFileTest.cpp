/*
 * Feeds small texts to the point reader and checks the points, the refusal messages and the count
 * of points past the 1024 cap. Option strings go through ParsePointFileOptions, and the options, a
 * form and a file name for the messages go to ReadPointsFromText, which fills a PointFileResult.
 * Its points are stored from index 1, while the expected vectors start at 0. Several tests read
 * twice into one result, so a read must replace what the previous one left. The number check, the
 * option parser and the choice of form by file name are also tested directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/PointFile.h"
#include "data/PointStream.h"

namespace {

struct Point {
  double x, y, err;
};

// The expected points of each case in EveryFormReadsTheSamePoints, so a change here needs the same
// change in all its texts. The values are compared with ==, so a number read from text must be the
// same double as the literal.
const std::vector<Point> kDecay = {{1, 2.5, 0.1}, {2, 3.25, 0.1}, {3, 5, 0.25}, {4, 16, 4}};

// Empty strings stand for options not given: columns 1, 2 and 3, with err read from the third. A
// rejected string fails the test but does not stop it, and the options are returned as they are
// then.
PointFileOptions Options(const std::string& columns = {}, const std::string& err = {}) {
  PointFileOptions o;
  std::string why;
  EXPECT_TRUE(ParsePointFileOptions(columns, err, o, why)) << why;
  return o;
}

// The ASSERT lines return from this helper only, so a caller's loop goes on to its next case. They
// come first because a refused read or a wrong npts would make the comparisons below meaningless.
void ExpectPoints(const PointFileResult& r, const std::vector<Point>& want, const std::string& label) {
  ASSERT_EQ(r.status, PointFileStatus::kRead) << label << ": " << r.refusal;
  ASSERT_EQ(r.npts, static_cast<int>(want.size())) << label;
  for (size_t i = 0; i < want.size(); ++i) {
    // The result counts points from 1: want[0] is compared with x[1].
    const int j = static_cast<int>(i) + 1;
    EXPECT_EQ(r.x[j], want[i].x) << label << ", point " << j;
    EXPECT_EQ(r.y[j], want[i].y) << label << ", point " << j;
    EXPECT_EQ(r.err[j], want[i].err) << label << ", point " << j;
    // Exact equality holds because the expected side is the same double product, err * err, and
    // not a decimal such as 0.01 for err 0.1.
    EXPECT_EQ(r.variance[j], want[i].err * want[i].err) << label << ", point " << j;
  }
  // Rows dropped for err 0 are not counted here; left_out is for points beyond the cap.
  EXPECT_EQ(r.left_out, 0u) << label;
}

TEST(FormOfName, CsvAndTsvInAnyCaseElseDat) {
  EXPECT_EQ(FormOfName("run.csv"), PointFileForm::kCsv);
  EXPECT_EQ(FormOfName("RUN.CSV"), PointFileForm::kCsv);
  EXPECT_EQ(FormOfName("dir/Run.Tsv"), PointFileForm::kTsv);
  EXPECT_EQ(FormOfName("RUN.DAT"), PointFileForm::kDat);
  // Without a dot, "csv" is the name itself and not an extension; in the next case only the last
  // extension decides.
  EXPECT_EQ(FormOfName("csv"), PointFileForm::kDat);
  EXPECT_EQ(FormOfName("run.csv.dat"), PointFileForm::kDat);
}

TEST(ReadTablePoints, EveryFormReadsTheSamePoints) {
  struct Case {
    const char* label;
    PointFileForm form;
    std::string text;
    PointFileOptions options;
  } cases[] = {
      {"header, CR LF", PointFileForm::kCsv, "time_s,counts,err\r\n1,2.5,0.1\r\n2,3.25,0.1\r\n3,5,0.25\r\n4,16,4\r\n",
       Options()},
      {"no header, LF, no last line end", PointFileForm::kCsv, "1,2.5,0.1\n2,3.25,0.1\n3,5,0.25\n4,16,4", Options()},
      {"quoted fields, a quote and a comma in the header", PointFileForm::kCsv,
       "\"t, \"\"s\"\"\",\"y\",err\r\n\"1\",\"2.5\",0.1\r\n2,\" 3.25 \",\"0.1\"\r\n3,5,0.25\r\n4,16,\"4\"\r\n", Options()},
      {"a header line broken inside quotes", PointFileForm::kCsv, "\"time\r\n(s)\",y,err\r\n1,2.5,0.1\r\n2,3.25,0.1\r\n3,5,0.25\r\n4,16,4\r\n",
       Options()},
      {"semicolons with decimal commas", PointFileForm::kCsv, "x;y;err\r\n1;2,5;0,1\r\n2;3,25;0,1\r\n3;5;0,25\r\n4;16;4\r\n",
       Options()},
      {"tab-separated", PointFileForm::kTsv, "x\ty\terr\n1\t2.5\t0.1\n2\t3.25\t0.1\n3\t5\t0.25\n4\t16\t4\n", Options()},
      {"tabs in a .csv file", PointFileForm::kCsv, "1\t2.5\t0.1\n2\t3.25\t0.1\n3\t5\t0.25\n4\t16\t4\n", Options()},
      {"comments, blank rows, a byte order mark", PointFileForm::kCsv,
       "\xEF\xBB\xBF# from the logger\r\n\r\nx,y,err\r\n1,2.5,0.1\r\n# a pause\r\n,,\r\n2,3.25,0.1\r\n3,5,0.25\r\n4,16,4\r\n\r\n", Options()},
      {"columns by number, extra columns", PointFileForm::kCsv,
       "n,err,x,y\r\n7,0.1,1,2.5\r\n8,0.1,2,3.25\r\n9,0.25,3,5\r\n10,4,4,16\r\n", Options("3,4,2")},
      {"columns by header name, any case", PointFileForm::kCsv,
       "Err,Counts,Time_s\r\n0.1,2.5,1\r\n0.1,3.25,2\r\n0.25,5,3\r\n4,16,4\r\n", Options("time_s,COUNTS,err")},
      {"err 0 left out", PointFileForm::kCsv, "1,2.5,0.1\r\n9,9,0\r\n2,3.25,0.1\r\n3,5,0.25\r\n4,16,4\r\n", Options()},
  };
  // Separators, header and quoting are found from the text and the form: the tab-separated rows
  // read as kCsv must give the same points as under kTsv. In the semicolon case "2,5" is one
  // field, 2.5.
  for (const Case& c : cases) {
    PointFileResult r;
    ReadPointsFromText(c.text, c.form, c.options, "T.CSV", r);
    ExpectPoints(r, kDecay, c.label);
  }
}

// With err given as an option the default columns shrink to two, so rows of x and y alone are
// complete.
TEST(ReadTablePoints, TakesErrFromTheCommandLine) {
  PointFileResult r;
  ReadPointsFromText("t,y\r\n1,2.5\r\n2,16\r\n", PointFileForm::kCsv, Options({}, "0.5"), "T.CSV", r);
  ExpectPoints(r, {{1, 2.5, 0.5}, {2, 16, 0.5}}, "--err=0.5");
  // counting errors as keyboard entry makes them: the root taken in extended precision
  ReadPointsFromText("t,y\r\n1,2\r\n2,16\r\n3,1\r\n", PointFileForm::kCsv, Options({}, "sqrt"), "T.CSV", r);
  // The variance is the square of the rounded root, not the count: for the count 2 it is
  // 2.0000000000000004.
  ExpectPoints(r, {{1, 2, static_cast<double>(std::sqrt(2.0L))}, {2, 16, 4}, {3, 1, 1}}, "--err=sqrt");
}

TEST(ReadTablePoints, RefusesWithTheFileTheLineAndTheText) {
  struct Case {
    const char* label;
    std::string text;
    PointFileOptions options;
    std::string refusal;
  } cases[] = {
      {"a field that is not a number", "x,y,err\r\n1,2,0.1\r\n2,n/a,0.1\r\n", Options(),
       "Data file T.CSV, line 3: \"n/a\" is not a number."},
      {"a decimal comma between commas", "1,2,0.1\r\n2,\"3,5\",0.1\r\n", Options(),
       "Data file T.CSV, line 2: \"3,5\" is not a number."},
      {"too large a number", "1;2;0,1\r\n2;1e999;0,1\r\n", Options(), "Data file T.CSV, line 2: \"1e999\" is too large a number."},
      {"the line of a field after a quoted line end", "\"a\nb\",y,err\n1,2,x\n", Options(),
       "Data file T.CSV, line 3: \"x\" is not a number."},
      {"an empty field", "1,2,0.1\r\n2,,0.1\r\n", Options(), "Data file T.CSV, line 2: \"\" is not a number."},
      {"no error column",
       "time_s,counts\r\n1,2\r\n",
       Options(),
       "Data file T.CSV, line 2: there is no column 3 for err (the row has 2).\n"
       "A file without a column of errors needs --err=VALUE or --err=sqrt."},
      {"a short row", "1,2,3,4\r\n1,2\r\n", Options("4,1,2"), "Data file T.CSV, line 2: there is no column 4 for x (the row has 2)."},
      {"a short row after rows with errors (the file has a column of errors)", "x,y,err\r\n1,2,0\r\n2,3,0.1\r\n3,4\r\n",
       Options(), "Data file T.CSV, line 4: there is no column 3 for err (the row has 2)."},
      {"no error column after an empty row", "\r\n,\r\n1,2\r\n", Options(),
       "Data file T.CSV, line 3: there is no column 3 for err (the row has 2).\n"
       "A file without a column of errors needs --err=VALUE or --err=sqrt."},
      {"a quote left open", "1,2,0.1\r\n2,\"3,0.1\r\n4,5,6\r\n", Options(), "Data file T.CSV, line 2: a quoted field is not closed."},
      {"a name not in the header", "x,y,err\r\n1,2,3\r\n", Options("x,y,sigma"),
       "Data file T.CSV: no column of its header (line 1) is named \"sigma\"."},
      {"a name without a header", "\r\n1,2,3\r\n", Options("x,2,3"),
       "Data file T.CSV has no header row to find the column \"x\" in: its first row (line 2) is all numbers."},
      {"a count below 1", "1,4\r\n2,0.5\r\n", Options({}, "sqrt"),
       "Data file T.CSV, line 2: the count \"0.5\" is below 1, so --err=sqrt gives it no error.\n"
       "--err=poisson gives every count the error sqrt(max(count, 1)): 1 for an empty bin."},
  };
  for (const Case& c : cases) {
    PointFileResult r;
    ReadPointsFromText(c.text, PointFileForm::kCsv, c.options, "T.CSV", r);
    EXPECT_EQ(r.status, PointFileStatus::kRefused) << c.label;
    EXPECT_EQ(r.refusal, c.refusal) << c.label;
    // A refusal leaves no points, even when good rows came before the fault, as 1,2,0.1 does ahead
    // of the row with "3,5".
    EXPECT_EQ(r.npts, 0) << c.label;
  }
}

TEST(ReadPoints, CountsThePointsAfterTheCap) {
  struct Case {
    const char* label;
    PointFileForm form;
    std::string head, line, tail;
    uint64_t left_out;
    // True when a fault after the cap stops the count, so that left_out is only a lower bound.
    // Good rows after the fault are not counted.
    bool at_least;
  } cases[] = {
      {".DAT, 2000 points", PointFileForm::kDat, "", "1 2 1\r\n", "", 976, false},
      {".DAT, err 0 after the cap is not counted", PointFileForm::kDat, "", "1 2 1\r\n", "5 5 0\r\n\r\n", 976, false},
      {".DAT, a bad field after the cap ends the count", PointFileForm::kDat, "", "1 2 1\r\n", "x 1 1\r\n1 1 1\r\n", 976,
       true},
      {".csv with a header", PointFileForm::kCsv, "x,y,err\r\n", "1,2,1\r\n", "", 976, false},
      {".csv, a bad field after the cap", PointFileForm::kCsv, "", "1,2,1\r\n", "1,x,1\r\n", 976, true},
      // after the cap a point is only checked and counted: the same verdicts as before it
      {".DAT, an err that is 0 as a double after the cap", PointFileForm::kDat, "", "1 2 1\r\n",
       "1 1 1e-400\r\n1 1 -0.0e7\r\n1 1 4.9e-324\r\n1 1 1.7e308\r\n", 978, false},
      {".DAT, too large a number after the cap", PointFileForm::kDat, "", "1 2 1\r\n", "1 1 1.8e308\r\n1 1 1\r\n", 976,
       true},
      {".DAT, a field too long after the cap", PointFileForm::kDat, "", "1 2 1\r\n",
       "1 1 " + std::string(70000, '1') + "\r\n1 1 1\r\n", 976, true},
      {".csv, decimal commas after the cap", PointFileForm::kCsv, "", "1;2;1\r\n", "1;2;0,0\r\n1;2;0,5\r\n", 977,
       false},
      {".csv, a field too long after the cap", PointFileForm::kCsv, "", "1,2,1\r\n",
       "1,2," + std::string(70000, '5') + "\r\n1,2,1\r\n", 976, true},
  };
  for (const Case& c : cases) {
    std::string text = c.head;
    for (int i = 0; i < 2000; ++i) text += c.line;
    text += c.tail;
    PointFileResult r;
    ReadPointsFromText(text, c.form, Options(), "BIG", r);
    // A fault after the cap does not refuse the file, unlike one before it: the first 1024 points
    // stand. In the tail of four small and large errs, 1e-400 and -0.0e7 are zero as doubles, the
    // other two count, and 976 + 2 = 978.
    EXPECT_EQ(r.status, PointFileStatus::kRead) << c.label << ": " << r.refusal;
    EXPECT_EQ(r.npts, 1024) << c.label;
    EXPECT_EQ(r.left_out, c.left_out) << c.label;
    EXPECT_EQ(r.left_out_at_least, c.at_least) << c.label;
  }
  // The sentence for the console and standard error
  std::string text;
  // 1030 points are 6 more than the cap, the number the sentence must name.
  for (int i = 0; i < 1030; ++i) text += "1 2 1\n";
  PointFileResult r;
  ReadPointsFromText(text, PointFileForm::kDat, Options(), "BIG.DAT", r);
  EXPECT_EQ(LeftOutSentence("BIG.DAT", r),
            "Data file BIG.DAT holds more than 1024 points.\nThe first 1024 are read; 6 more are left out.");
  // Set by hand, since only the wording is tested here.
  r.left_out_at_least = true;
  EXPECT_EQ(LeftOutSentence("BIG.DAT", r),
            "Data file BIG.DAT holds more than 1024 points.\nThe first 1024 are read; at least 6 more are left out.");
  // With nothing left out the sentence is empty, although left_out_at_least is still true from the
  // step above.
  r.left_out = 0;
  EXPECT_EQ(LeftOutSentence("BIG.DAT", r), "");
}

TEST(ReadPoints, ADatFileReadsAcrossBufferEdges) {
  // A number split by the edge of the 64 KiB buffer, and a CR LF split by it
  std::string text(65536 - 3, ' ');
  // The 65533 spaces put "1.2" in the last three bytes of the first 64 KiB and the "5" in the
  // next.
  text += "1.25 2 0.5\r\n3 4 0.5\r";
  // The run of NUL bytes is longer than a buffer, so the CR before it and the LF after it cannot
  // be in the same one. The NULs must add neither a field nor a point.
  text += std::string(70000, '\0');
  text += "\n5 6 0.5\r\n";
  PointFileResult r;
  ReadPointsFromText(text, PointFileForm::kDat, Options(), "T.DAT", r);
  ExpectPoints(r, {{1.25, 2, 0.5}, {3, 4, 0.5}, {5, 6, 0.5}}, "edges");
  // and a refusal counts the lines on both sides of an edge
  text = std::string(65536 - 1, '\n') + "\r\n1 2 x\r\n";
  ReadPointsFromText(text, PointFileForm::kDat, Options(), "T.DAT", r);
  EXPECT_EQ(r.refusal, "Data file T.DAT, line 65537: \"x\" is not a number.");
}

TEST(ReadPoints, ATableFileReadsAcrossBufferEdges) {
  // A field split by the edge of the 64 KiB buffer, and a CR LF split by it
  std::string text = "# " + std::string(65536 - 2 - 2 - 4, '-') + "\r\n";
  // The 65529 spaces belong to the last field, which must still read as 0.5.
  text += "1.25,2,0.5\r\n3,4,0.5" + std::string(65536 - 7, ' ') + "\r\n5,6,0.5\r\n";
  PointFileResult r;
  ReadPointsFromText(text, PointFileForm::kCsv, Options(), "T.CSV", r);
  ExpectPoints(r, {{1.25, 2, 0.5}, {3, 4, 0.5}, {5, 6, 0.5}}, "edges");
  // and a long field is refused with its start
  ReadPointsFromText("1,2,0.5\r\n2," + std::string(70000, '7') + ",0.5\r\n", PointFileForm::kCsv, Options(), "T.CSV", r);
  // The message quotes the first 30 characters and then dots. A field this long is called not a
  // number, rather than too large, though it is all digits.
  EXPECT_EQ(r.refusal, "Data file T.CSV, line 2: \"" + std::string(30, '7') + "...\" is not a number.");
}

// The two functions must agree on each text, whatever the verdict is. Texts such as 0.001e311,
// which is 1e308 and fits, show that the exponent alone does not settle the range.
TEST(CheckNumberField, GivesTheVerdictOfParseNumberFieldAndWhetherItIsZero) {
  const char* const fields[] = {
      "0", "-0", "+0.000", ".", "-.", "0e5", "00.00e-99999999", "1", "-2.5", "+.5e-3", "12.", "1e", "1e+", "e5",
      "1.2.3", "--1", "1x", "", "0x10", "1e299", "1e300", "9.9e307", "1.7976931348623157e308", "1.8e308", "1e309",
      "1e99999999", "0.001e311", "1000e305", "1e-299", "1e-300", "2.2e-308", "4.9e-324", "2e-324", "1e-325",
      "1e-400", "1e-99999999", "100e-326", "0.0000001e-318"};
  for (const char* f : fields) {
    FieldFault parsed = FieldFault::kNone;
    const double v = ParseNumberField(f, parsed);
    bool zero = false;
    EXPECT_EQ(CheckNumberField(f, zero), parsed) << f;
    // Zero means zero as a double, so -0 counts, and so does 2e-324, which rounds to 0, while
    // 4.9e-324 does not. After a fault the flag is not compared.
    if (parsed == FieldFault::kNone) {
      EXPECT_EQ(zero, v == 0.0) << f;
    }
  }
}

// The number of columns depends on the source of err: three when it is a column, two when it is an
// option. Thus "1,2" alone fails, and so does "1,2,3" with 0.5. Column numbers start at 1, and an
// err value must be above 0.
TEST(ParsePointFileOptions, ChecksTheColumnsAndTheError) {
  struct Case {
    std::string columns, err;
    bool ok;
    std::vector<std::string> want_columns;
    ErrSource want_err;
  } cases[] = {
      {"", "", true, {"1", "2", "3"}, ErrSource::kColumn},
      {"3,1,2", "", true, {"3", "1", "2"}, ErrSource::kColumn},
      {"time,counts", "sqrt", true, {"time", "counts"}, ErrSource::kSqrt},
      {"", "0.25", true, {"1", "2"}, ErrSource::kValue},
      {"1,2", "", false, {}, ErrSource::kColumn},
      {"1,2,3", "0.5", false, {}, ErrSource::kColumn},
      {"1", "", false, {}, ErrSource::kColumn},
      {"1,2,3,4", "", false, {}, ErrSource::kColumn},
      {"1,,3", "", false, {}, ErrSource::kColumn},
      {"0,1,2", "", false, {}, ErrSource::kColumn},
      {"", "0", false, {}, ErrSource::kColumn},
      {"", "-1", false, {}, ErrSource::kColumn},
      {"", "abc", false, {}, ErrSource::kColumn},
  };
  for (const Case& c : cases) {
    PointFileOptions o;
    std::string why;
    const bool ok = ParsePointFileOptions(c.columns, c.err, o, why);
    EXPECT_EQ(ok, c.ok) << c.columns << " / " << c.err;
    if (!ok) {
      // A rejection must give a reason. The expected columns and source of such a case are
      // placeholders, passed over by the continue.
      EXPECT_FALSE(why.empty()) << c.columns << " / " << c.err;
      continue;
    }
    EXPECT_EQ(o.columns, c.want_columns) << c.columns << " / " << c.err;
    EXPECT_EQ(o.err_from, c.want_err) << c.columns << " / " << c.err;
  }
  PointFileOptions o;
  std::string why;
  // Stops here on failure, so that err_value is read only after a successful parse.
  ASSERT_TRUE(ParsePointFileOptions("", "0.25", o, why));
  EXPECT_EQ(o.err_value, 0.25);
}

}  // namespace
