// Whole batch runs of the numbers that were wrong while the program said
// nothing: the Bessel series at small arguments, the Gaussian's errors, the
// results that are not finite, and the last digits of the batch output.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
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

TEST(HonestNumbers, TheGaussiansErrorsComeFromTheWholeCovarianceWhereverTheOriginLies) {
  // Given PEAK.DAT, and the same peak with every x moved by 10000 (the ln y
  // coefficients then correlated far more strongly)
  const std::string peak = Source("examples/PEAK.DAT");
  std::string moved;
  std::istringstream in(peak);
  double x = 0, y = 0, e = 0;
  while (in >> x >> y >> e) moved += std::to_string(x + 10000) + " " + std::to_string(y) + " " + std::to_string(e) + "\n";
  const json a = BatchJson({"--fit=G", "PEAK.DAT"}, {{"PEAK.DAT", peak}});
  const json b = BatchJson({"--fit=G", "MOVED.DAT"}, {{"MOVED.DAT", moved}});
  ASSERT_TRUE(a.is_object() && b.is_object());
  // Then a0 = 1006.5 +/- 9.37, a1 +/- 0.137, a2 +/- 0.105 (one error at a
  // time gave 113.8, 0.839 and 0.0743; the least-squares fit's are 9.36 and 0.136)
  const double expected[] = {9.37, 0.137, 0.105};
  for (int i = 0; i < 3; ++i) {
    const double err = a["parameters"][i]["error"];
    EXPECT_NEAR(err, expected[i], 0.005 * expected[i]) << "a" << i;
    EXPECT_NEAR(b["parameters"][i]["error"].get<double>(), err, 1e-6 * err) << "a" << i << " moved";
  }
  // and close to the refined fit's errors
  const json r = BatchJson({"--fit=G", "--refine", "PEAK.DAT"}, {{"PEAK.DAT", peak}});
  ASSERT_TRUE(r.is_object());
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(r["parameters"][i]["error"].get<double>(), a["parameters"][i]["error"].get<double>(),
                0.03 * a["parameters"][i]["error"].get<double>())
        << "a" << i;
}

}  // namespace
