// Whitespace tables (.txt, or any file given with --columns or --err), the
// form a file is read in, --err=poisson, header names of any length kept
// with the points, and the separator of a .csv file found from its whole
// first row.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/PointFile.h"

namespace {

// Feeds small tables as strings to ReadPointsFromText and compares the points, the column names or
// the exact refusal that come back. Options turns the texts of --columns and --err into the
// options for a read, failing the test if they are refused. ExpectPoints then checks a result
// against the points wanted. The form is passed in directly, so the file name given with a text
// matters here for the messages, while the choice of form by name is tested on its own.
PointFileOptions Options(const std::string& columns = {}, const std::string& err = {}) {
  PointFileOptions o;
  std::string why;
  EXPECT_TRUE(ParsePointFileOptions(columns, err, o, why)) << why;
  return o;
}

struct Point {
  double x, y, err;
};

void ExpectPoints(const PointFileResult& r, const std::vector<Point>& want, const std::string& label) {
  // Checked first so that a refused table shows its refusal. An ASSERT leaves only this function;
  // the calling test goes on.
  ASSERT_EQ(r.status, PointFileStatus::kRead) << label << ": " << r.refusal;
  // The count must agree before the loop, which indexes the result by the size of want.
  ASSERT_EQ(r.npts, static_cast<int>(want.size())) << label;
  for (size_t i = 0; i < want.size(); ++i) {
    // The result counts points from 1, so want[0] is compared with r.x[1].
    const int j = static_cast<int>(i) + 1;
    EXPECT_EQ(r.x[j], want[i].x) << label << ", point " << j;
    EXPECT_EQ(r.y[j], want[i].y) << label << ", point " << j;
    EXPECT_EQ(r.err[j], want[i].err) << label << ", point " << j;
  }
}

TEST(FormOfFile, TxtIsATableAndSoIsADatFileWithColumnsOrErr) {
  EXPECT_EQ(FormOfName("spectrum.txt"), PointFileForm::kText);
  EXPECT_EQ(FormOfName("SPECTRUM.TXT"), PointFileForm::kText);
  EXPECT_EQ(FormOfFile("DECAY.DAT", Options()), PointFileForm::kDat);
  // Either option turns a .DAT file or one without an extension into a text table, but .csv and
  // .tsv keep their own form.
  EXPECT_EQ(FormOfFile("DECAY.DAT", Options({}, "sqrt")), PointFileForm::kText);
  EXPECT_EQ(FormOfFile("counts", Options("1,2,3")), PointFileForm::kText);
  EXPECT_EQ(FormOfFile("run.csv", Options({}, "sqrt")), PointFileForm::kCsv);
  EXPECT_EQ(FormOfFile("run.tsv", Options("2,1,3")), PointFileForm::kTsv);
}

TEST(TextTable, ReadsRowsOfFieldsApartByBlanks) {
  const std::vector<Point> want = {{1, 2.5, 0.1}, {2, 3.25, 0.1}, {3, 5, 0.25}};
  struct Case {
    const char* label;
    std::string text;
    PointFileOptions options;
    std::vector<Point> want;
    std::string x_name, y_name;
  } cases[] = {
      {"x y err, blanks and tabs", "1 2.5 0.1\n 2\t3.25   0.1\n3 5 0.25  \n", Options(), want, "", ""},
      {"comments, blank lines, CR LF, a comment after the fields, a Ctrl-Z",
       "# run 7\r\n\r\n1 2.5 0.1 # first\r\n   \r\n  # more\r\n2 3.25 0.1\r\n3 5 0.25\r\n\x1A garbage", Options(), want,
       "", ""},
      {"a header names the columns", "time  counts  sigma\n1 2.5 0.1\n2 3.25 0.1\n3 5 0.25\n", Options(), want,
       "time", "counts"},
      {"extra columns chosen by number", "7 1 0.1 2.5\n8 2 0.1 3.25\n9 3 0.25 5\n", Options("2,4,3"), want, "", ""},
      {"columns by header name", "n  t_seconds  err  y\n7 1 0.1 2.5\n8 2 0.1 3.25\n9 3 0.25 5\n",
       Options("t_seconds,Y,err"), want, "t_seconds", "y"},
      {"x y with --err", "1 2.5\n2 3.25\n3 5\n", Options({}, "0.1"), {{1, 2.5, 0.1}, {2, 3.25, 0.1}, {3, 5, 0.1}},
       "", ""},
      {"a fourth column, even of words, is a column not chosen", "1 2.5 0.1 7\n2 3.25 0.1 abc\n", Options(),
       {{1, 2.5, 0.1}, {2, 3.25, 0.1}}, "", ""},
  };
  for (const Case& c : cases) {
    PointFileResult r;
    ReadPointsFromText(c.text, PointFileForm::kText, c.options, "T.TXT", r);
    ExpectPoints(r, c.want, c.label);
    // Without a header both names are empty. With one they have the header's spelling: the option
    // asks for Y and the name kept is y.
    EXPECT_EQ(r.x_name, c.x_name) << c.label;
    EXPECT_EQ(r.y_name, c.y_name) << c.label;
  }
}

TEST(TextTable, RefusesWhatIsNotATable) {
  struct Case {
    const char* label;
    std::string text;
    PointFileOptions options;
    std::string refusal;
  } cases[] = {
      {"two columns without --err (today's .DAT reader took them three at a time)", "1 4\n2 9\n3 16\n", Options(),
       "Data file T.TXT, line 1: there is no column 3 for err (the row has 2).\n"
       "A file without a column of errors needs --err=VALUE or --err=sqrt."},
      {"a field that is not a number", "1 4 2\n2 n/a 3\n", Options(), "Data file T.TXT, line 2: \"n/a\" is not a number."},
      {"a short row", "1 4 2\n2 9\n", Options(), "Data file T.TXT, line 2: there is no column 3 for err (the row has 2)."},
      {"quotes are text", "1 4 2\n\"2\" 4 2\n", Options(), "Data file T.TXT, line 2: \"\"2\"\" is not a number."},
      {"commas between the numbers (the first row taken for a header)", "1,2,0.1\n2,4,0.1\n", Options(),
       "Data file T.TXT, line 2: \"2,4,0.1\" is not a number.\n"
       "A .txt table's fields are apart by blanks or tabs; name CSV files .csv."},
  };
  for (const Case& c : cases) {
    PointFileResult r;
    ReadPointsFromText(c.text, PointFileForm::kText, c.options, "T.TXT", r);
    EXPECT_EQ(r.status, PointFileStatus::kRefused) << c.label;
    EXPECT_EQ(r.refusal, c.refusal) << c.label;
  }
}

TEST(ErrPoisson, GivesTheRootOfTheCountAndOneForAnEmptyBin) {
  PointFileResult r;
  ReadPointsFromText("1 0\n2 1\n3 2\n4 16\n5 0.25\n6 -3\n", PointFileForm::kText, Options({}, "poisson"), "T.TXT", r);
  // Counts of 1 or more get their root, 16 giving 4; 0, 0.25 and -3 all get 1, so no error is zero
  // or undefined. The root of 2 is taken in long double and then rounded to double, as the
  // comparison is exact.
  ExpectPoints(r, {{1, 0, 1}, {2, 1, 1}, {3, 2, static_cast<double>(std::sqrt(2.0L))}, {4, 16, 4}, {5, 0.25, 1}, {6, -3, 1}},
               "poisson");
  // the same points from a .csv
  PointFileResult csv;
  ReadPointsFromText("x,n\r\n1,0\r\n2,1\r\n3,2\r\n4,16\r\n5,0.25\r\n6,-3\r\n", PointFileForm::kCsv, Options({}, "poisson"),
                     "T.CSV", csv);
  // Equal counts are needed before the loop indexes both results.
  ASSERT_EQ(csv.npts, r.npts);
  for (int i = 1; i <= r.npts; ++i) EXPECT_EQ(csv.variance[i], r.variance[i]) << i;
  PointFileOptions o;
  std::string why;
  // The word must be in lower case, unlike header names, which match in any case.
  EXPECT_FALSE(ParsePointFileOptions("", "Poisson", o, why));
  EXPECT_EQ(why, "--err wants a positive number, sqrt or poisson, not 'Poisson'");
}

TEST(HeaderNames, OfAnyLengthAreFoundAndKept) {
  // Lengths 1, 17, 300 and 4096; the last is the longest name --columns accepts, and 4097 is
  // refused below.
  for (const std::string& name : std::vector<std::string>{"t", "time_of_flight_ns", std::string(300, 'n'), std::string(4096, 'q')}) {
    PointFileResult r;
    // The id column comes first, so x values of 5 and 6 prove that the column was found by name;
    // by position they would be 1 and 2.
    const std::string text = "id," + name + ",Counts_per_second,err\r\n1,5,2.5,0.1\r\n2,6,3.25,0.1\r\n";
    ReadPointsFromText(text, PointFileForm::kCsv, Options(name + ",counts_per_second,err"), "T.CSV", r);
    // The label is cut to 20 characters to keep a failure message readable with the longest names.
    ExpectPoints(r, {{5, 2.5, 0.1}, {6, 3.25, 0.1}}, name.substr(0, 20));
    EXPECT_EQ(r.x_name, name);
    EXPECT_EQ(r.y_name, "Counts_per_second");  // the header's spelling
  }
  PointFileOptions o;
  std::string why;
  EXPECT_FALSE(ParsePointFileOptions(std::string(4097, 'q') + ",y,err", "", o, why));
  EXPECT_EQ(why, "--columns: a header name is at most 4096 characters long, as any field of a table");
  // a name still not found says so
  PointFileResult r;
  // The header's name is the first 11 of the 12 characters asked for; a matching beginning is not
  // enough.
  ReadPointsFromText("abcdefghijk,y,err\r\n1,2,3\r\n", PointFileForm::kCsv, Options("abcdefghijkl,y,err"), "T.CSV", r);
  EXPECT_EQ(r.refusal, "Data file T.CSV: no column of its header (line 1) is named \"abcdefghijkl\".");
}

TEST(CsvSeparator, IsFoundFromTheWholeFirstRow) {
  // A header row of 100 000 bytes whose only semicolons come after the
  // first 64 KiB: the rows are split at semicolons, and the decimal comma holds.
  const std::string pad(100000, 'a');
  // The comma before b stands inside quotes, so it must not count as a separator. Split at
  // semicolons, 1;2,5;0,1 gives 1, 2.5 and 0.1; split at commas, its first field would be 1;2,
  // which is no number.
  const std::string text = "# note\r\n\"" + pad + ",b\";y;err\r\n1;2,5;0,1\r\n2;3,25;0,1\r\n";
  PointFileResult r;
  ReadPointsFromText(text, PointFileForm::kCsv, Options(), "T.CSV", r);
  ExpectPoints(r, {{1, 2.5, 0.1}, {2, 3.25, 0.1}}, "semicolons after 64 KiB");
  EXPECT_EQ(r.y_name, "y");
  // and a long first row of commas is still one of commas
  ReadPointsFromText(pad + ",y,err\r\n1,2,0.5\r\n", PointFileForm::kCsv, Options(), "T.CSV", r);
  // r still held two points from the read before, so a count of one also shows that a new read
  // replaces the old result.
  ExpectPoints(r, {{1, 2, 0.5}}, "commas");
}

}  // namespace
