// Whole batch runs of the numbers that were wrong while the program said
// nothing: the Bessel series at small arguments, the Gaussian's errors, the
// results that are not finite, and the last digits of the batch output.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

using json = nlohmann::json;

const std::string kHonest = "tests/fixtures/honest/";

std::string Source(const std::string& path) { return ReadWholeFile(std::string(CHIFIT_SOURCE_DIR) + "/" + path); }

json BatchJson(const std::vector<std::string>& args, const std::map<std::string, std::string>& files, int status = 0) {
  std::vector<std::string> all = args;
  all.push_back("--format=json");
  const RunResult run = RunChifitWith(all, files);
  EXPECT_EQ(run.status, status) << run.err << run.out;
  return json::parse(run.out, nullptr, false);
}

TEST(HonestNumbers, ABesselSeriesFitReachesTheLeastChisqOfTheExactFunctions) {
  // Given a bell-shaped curve fitted by 11 and 12 Bessel terms on 0..1,
  // where J10 and J11 are 1e-11 to 1e-12 (a start order that did not grow
  // with the argument gave 21.40 and 18.84, below the true least values)
  const std::map<std::string, std::string> files = {{"BELL.DAT", Source(kHonest + "BELL.DAT")}};
  struct Case {
    int terms;
    double chisq;  // tests/fixtures/honest/bessel_chisq.py: mpmath, 80 digits
  } cases[] = {{11, 22.483261562881856}, {12, 22.462341014094278}, {10, 117.01337530292122}};
  for (const Case& c : cases) {
    const json doc = BatchJson({"--fit=B:" + std::to_string(c.terms), "BELL.DAT"}, files);
    ASSERT_TRUE(doc.is_object());
    EXPECT_NEAR(doc["chisq"].get<double>(), c.chisq, 1e-9 * c.chisq) << c.terms << " terms";
  }
}

}  // namespace
