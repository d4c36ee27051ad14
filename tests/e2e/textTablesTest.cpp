// Whitespace tables and column choice through the real binary: a .txt
// file, or a .DAT file given --columns or --err, is read as rows; counts
// with empty bins take --err=poisson; a header's names of any length are
// found and go into the batch output.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using nlohmann::json;

// A histogram with an empty bin, in three forms.
const std::string kCountsCsv = "bin,counts\r\n1,12\r\n2,7\r\n3,0\r\n4,3\r\n5,1\r\n6,2\r\n";
const std::string kCountsTxt = "# bin counts\n1 12\n2   7\n3\t0\n\n4 3  # low\n5 1\n6 2\n";
// the same points as the .DAT form has them: err = sqrt(max(N, 1))
const std::string kCountsDat =
    "1 12 3.4641016151377544\r\n2 7 2.6457513110645907\r\n3 0 1\r\n4 3 1.7320508075688772\r\n5 1 1\r\n"
    "6 2 1.4142135623730951\r\n";

json BatchJson(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
               std::string& err) {
  std::vector<std::string> all = {"--fit=P:2", "--format=json"};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = RunChifitWith(all, files);
  err = r.err + " (status " + std::to_string(r.status) + ")";
  if (r.status != 0) return json();
  json j = json::parse(r.out);
  for (const char* key : {"file", "x_name", "y_name"}) j.erase(key);
  return j;
}

TEST(TextTableBatch, TwoColumnsWithErrPoissonAreTheSamePointsAsACsv) {
  std::string err;
  const json want = BatchJson({"COUNTS.DAT"}, {{"COUNTS.DAT", kCountsDat}}, err);
  ASSERT_FALSE(want.is_null()) << err;
  ASSERT_EQ(want["npts"], 6);
  struct Case {
    std::vector<std::string> args;
    std::string name, content;
  } cases[] = {
      {{"--err=poisson", "counts.csv"}, "counts.csv", kCountsCsv},
      {{"--err=poisson", "counts.txt"}, "counts.txt", kCountsTxt},
      // a .DAT name given --err is a table too, no longer three numbers at a time
      {{"--err=poisson", "COUNTS.DAT"}, "COUNTS.DAT", kCountsTxt},
  };
  for (const Case& c : cases) {
    const json got = BatchJson(c.args, {{c.name, c.content}}, err);
    EXPECT_EQ(got, want) << c.name << ": " << err << "\n" << got.dump(1);
  }
}

TEST(TextTableBatch, ColumnsAndErrAreNeverIgnored) {
  // --columns picks the columns of a .txt or .DAT table
  std::string err;
  const std::string five = "1 0.1 9 2 100\n2 0.1 9 4.1 100\n3 0.1 9 5.9 100\n4 0.1 9 8.1 100\n";
  const json by_columns = BatchJson({"--columns=1,4,2", "RUN.DAT"}, {{"RUN.DAT", five}}, err);
  ASSERT_FALSE(by_columns.is_null()) << err;
  EXPECT_EQ(by_columns["npts"], 4);
  EXPECT_EQ(by_columns["points"][1]["y"], 4.1);
  EXPECT_EQ(by_columns["points"][1]["err"], 0.1);
  // --err=sqrt on a two-column .DAT file takes each row's count; one of 0
  // is refused with the way out
  const RunResult r = RunChifitWith({"--fit=P:2", "--err=sqrt", "H.DAT"}, {{"H.DAT", "1 4\n2 0\n3 9\n"}});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err,
            "chifit: H.DAT: Data file H.DAT, line 2: the count \"0\" is below 1, so --err=sqrt gives it no error.\n"
            "chifit: H.DAT: --err=poisson gives every count the error sqrt(max(count, 1)): 1 for an empty bin.\n");
  // without the options the .DAT file is read as it always was: three
  // numbers to a point, the rest of a line dropped (a fourth field too)
  const json dat = BatchJson({"D.DAT"}, {{"D.DAT", "1 2 0.1 abc\n2 4.1 0.1 x y z\n3 5.9 0.1\n"}}, err);
  ASSERT_FALSE(dat.is_null()) << err;
  EXPECT_EQ(dat["npts"], 3);
}

TEST(TextTableBatch, HeaderNamesOfAnyLengthAreFoundAndWritten) {
  const std::string x = "elapsed_time_in_seconds", y = "photomultiplier_counts";
  const std::string csv = "index," + x + ",sigma," + y + "\r\n1,1,0.5,2\r\n2,2,0.5,4\r\n3,3,0.5,6.5\r\n";
  const std::vector<std::string> columns = {"--columns=" + x + "," + y + ",sigma"};
  std::vector<std::string> args = {"--fit=P:2", "--format=json", columns[0], "pm.csv"};
  const RunResult r = RunChifitWith(args, {{"pm.csv", csv}});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["x_name"], x);
  EXPECT_EQ(doc["y_name"], y);
  EXPECT_EQ(doc["points"][2]["y"], 6.5);
  // the text report says them under the file's line
  args[1] = "--format=text";
  const RunResult text = RunChifitWith(args, {{"pm.csv", csv}});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find("Function:")),
            "Data file: pm.csv  (3 points)\nColumns: x = " + x + "  y = " + y + "\n");
  // a .DAT file has no names: neither the JSON nor the text says any
  const RunResult dat = RunChifitWith({"--fit=P:2", "--format=json", "L.DAT"}, {{"L.DAT", "1 2 1\n2 4 1\n3 6 1\n"}});
  ASSERT_EQ(dat.status, 0) << dat.err;
  EXPECT_FALSE(json::parse(dat.out).contains("x_name"));
}

TEST(TextTableSession, ATxtFileFitsAsTheDatFileOfItsPoints) {
  // The printed record of a line fit, but its first line (the file, the time)
  auto record = [](const std::vector<std::string>& args, const std::map<std::string, std::string>& files) {
    std::vector<std::string> all = {"--printer=rec.txt", "--clock=1991-03-07T09:05"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = RunChifit(all, "P{Enter}{Enter}2{Enter}YQY", files);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string rec = r.File("rec.txt");
    return rec.substr(rec.find('\n') + 1);
  };
  const std::string want = record({"COUNTS.DAT"}, {{"COUNTS.DAT", kCountsDat}});
  ASSERT_NE(want.find("for 4 degrees of freedom"), std::string::npos) << want;
  EXPECT_EQ(record({"--err=poisson", "counts.txt"}, {{"counts.txt", kCountsTxt}}), want);
  EXPECT_EQ(record({"--err=poisson", "counts.csv"}, {{"counts.csv", kCountsCsv}}), want);
  // and the chooser's .DAT file given --err is read as the table it is
  std::vector<std::string> all = {"--printer=rec.txt", "--clock=1991-03-07T09:05", "--err=poisson"};
  const RunResult chosen = RunChifit(all, "1{Enter}P{Enter}{Enter}2{Enter}YQY", {{"COUNTS.DAT", kCountsTxt}});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const std::string rec = chosen.File("rec.txt");
  EXPECT_EQ(rec.substr(rec.find('\n') + 1), want);
}

}  // namespace
