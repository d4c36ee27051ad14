// The example data files that a new user fits first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/Data.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(CHIFIT_SOURCE_DIR) / "examples";
const fs::path kFixtures = fs::path(CHIFIT_SOURCE_DIR) / "tests/fixtures";
const char* const kFiles[] = {"DECAY.DAT", "PEAK.DAT", "WAVE.DAT", "SMOOTH.DAT", "PEAKBG.DAT"};

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Examples, EachLoadsAtLeastTwentyPointsWithUsableErrors) {
  for (const char* name : kFiles) {
    ResetAll();
    DataFile.DataFileName = (kExamples / name).string();
    ReadDataFile();
    ASSERT_TRUE(DataFile.FileFound) << name;
    EXPECT_GE(DataSet.npts, 20) << name;
    EXPECT_EQ(TestPresenter().Events().size(), 0u) << name << ": no refusal";
    EXPECT_LT(PlotScale.xmin, PlotScale.xmax) << name;
    for (int i = 1; i <= DataSet.npts; ++i) {
      EXPECT_GT(DataSet.err[i], 0) << name << ", point " << i;
      if (i > 1) {
        EXPECT_LT(DataSet.x[i - 1], DataSet.x[i]) << name << ", point " << i;
      }
    }
    // The two log-linear forms need positive y.
    if (std::string(name) == "DECAY.DAT" || std::string(name) == "PEAK.DAT") {
      EXPECT_GT(PlotScale.ydatamin, 0) << name;
    }
  }
}

TEST(Examples, ThePeakOnABackgroundHoldsAnEmptyChannel) {
  // Given PEAKBG.DAT, made for a fit with a background
  ResetAll();
  DataFile.DataFileName = (kExamples / "PEAKBG.DAT").string();
  ReadDataFile();
  ASSERT_TRUE(DataFile.FileFound);
  // Then it holds a count of 0, with the error 1, which only such a fit takes
  EXPECT_EQ(PlotScale.ydatamin, 0);
  bool empty_channel = false;
  for (int i = 1; i <= DataSet.npts; ++i) empty_channel |= DataSet.y[i] == 0 && DataSet.err[i] == 1;
  EXPECT_TRUE(empty_channel);
}

TEST(Examples, TheGeneratorMakesTheCommittedFiles) {
  if (std::system("python3 -c 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  char tmpl[] = "/tmp/chifit-examples-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string command = "python3 '" + (fs::path(CHIFIT_SOURCE_DIR) / "scripts/make-examples.py").string() +
                              "' '" + tmpl + "' '" + tmpl + "/fixtures'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : kFiles) EXPECT_EQ(Content(fs::path(tmpl) / name), Content(kExamples / name)) << name;
  // and the spectrum line shipped before, which the tests still fit
  EXPECT_EQ(Content(fs::path(tmpl) / "fixtures/OLDPEAK.DAT"), Content(kFixtures / "OLDPEAK.DAT"));
  fs::remove_all(tmpl);
}

}  // namespace
