// scripts/sum-tests: the one line that ends `make test`, summing the tests
// of every build whose ctest ran.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

// Each test builds small folders holding a ctest-output.txt in the temporary folder, then runs the
// script on their relative names.
class SumTests : public InTempDir {};

// builds is left unquoted so that the shell splits it into one argument per folder; a name with a
// blank would fall apart.
ShellRun Sum(const std::string& builds) {
  return RunShell(ShellQuote(CHIFIT_SOURCE_DIR "/scripts/sum-tests") + " " + builds + " 2>&1");
}

// The summary stands among other lines with numbers, such as 1/9 and 33.59, which must not enter
// the sums.
void Ctest(const std::string& dir, const std::string& summary) {
  std::filesystem::create_directory(dir);
  std::ofstream(dir + "/ctest-output.txt") << "        Start 1: A.B\n1/9 Test #1: A.B ... Passed\n\n" << summary
                                           << "\n\nTotal Test time (real) =  33.59 sec\n";
}

TEST_F(SumTests, SumsEveryBuildThatRanAndSaysWhichDidNot) {
  Ctest("build", "100% tests passed, 0 tests failed out of 748");
  Ctest("build-asan", "99% tests passed, 2 tests failed out of 750");
  Ctest("build-tsan", "100% tests passed, 0 tests failed out of 700");
  const ShellRun all = Sum("build build-asan build-tsan");
  // Passed is the total less the failures: 748 + (750 - 2) + 700 = 2196.
  EXPECT_EQ(all.out, "2196 passed, 2 failed (in build, build-asan, build-tsan)\n");
  EXPECT_NE(all.status, 0);
  const ShellRun green = Sum("build build-tsan");
  EXPECT_EQ(green.out, "1448 passed, 0 failed (in build, build-tsan)\n");
  EXPECT_EQ(green.status, 0);
  const ShellRun broken = Sum("build no-such-build");
  EXPECT_EQ(broken.out, "748 passed, 0 failed (in build); no tests ran in no-such-build\n");
  // A build without test output makes the status non-zero even though no test failed.
  EXPECT_NE(broken.status, 0);
}

}  // namespace
