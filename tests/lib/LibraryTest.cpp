// The library's interface: fits on many threads at once equal the fit
// alone; refusals come back as a status with a reason, never thrown; the
// curve at a fitted x is its ycalc; the JSON is the batch fit's.

#include <gtest/gtest.h>

#include <chifit/chifit.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/E2E.h"

namespace {

struct Set {
  std::vector<double> x, y, err;
  chifit::Points Points() const { return {x, y, err}; }
};

// A peak on a slope, n points on 0..10, unsorted when shuffled.
Set PeakOnSlope(int n, bool shuffled) {
  Set s;
  for (int i = 0; i < n; ++i) {
    const int k = shuffled ? (i * 7) % n : i;  // n not a multiple of 7: a permutation
    const double x = 10.0 * k / (n - 1);
    s.x.push_back(x);
    s.y.push_back(5 + 0.3 * x + 40 * std::exp(-(x - 4) * (x - 4) / 2) + std::sin(13.0 * k));
    s.err.push_back(1 + 0.1 * std::sqrt(s.y.back()));
  }
  return s;
}

TEST(LibraryFit, FitsOnManyThreadsAtOnceEqualTheFitAlone) {
  // Given four requests (a model among them) and their results made one at a time
  const Set set = PeakOnSlope(200, true);
  std::vector<chifit::Request> requests(4);
  requests[0].family = chifit::Family::Legendre;
  requests[0].terms = 9;
  requests[1].family = chifit::Family::Gaussian;
  requests[1].refine = requests[1].background = true;
  requests[2].family = chifit::Family::Fourier;
  requests[2].terms = 7;
  requests[2].range = {{1.0, 9.0}};
  requests[3].model = "h*exp(-(x-m)^2/(2*w^2)) + b + s*x";
  requests[3].start = {{"m", 4}, {"w", 1}};
  std::vector<std::string> alone;
  for (const chifit::Request& q : requests) alone.push_back(chifit::ToJson(chifit::Fit(set.Points(), q)));
  for (const std::string& json : alone) ASSERT_FALSE(json.empty());
  // When eight threads fit them at once, over and over
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        const chifit::Result r = chifit::Fit(set.Points(), requests[(t + i) % 4]);
        got[t].push_back(chifit::ToJson(r) + std::to_string((t + i) % 4));
      }
    });
  for (std::thread& t : threads) t.join();
  // Then every result is the one made alone
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 30; ++i) EXPECT_EQ(got[t][i], alone[(t + i) % 4] + std::to_string((t + i) % 4));
}

TEST(LibraryFit, RefusalsAreAStatusWithTheReason) {
  const Set good = PeakOnSlope(20, false);
  Set nan = good, short_y = good, zero_err = good;
  nan.x[3] = std::nan("");
  short_y.y.pop_back();
  zero_err.err[5] = 0;
  chifit::Request legendre;
  legendre.family = chifit::Family::Legendre;
  legendre.terms = 4;
  chifit::Request too_many = legendre;
  too_many.terms = 20;
  chifit::Request singular = legendre;
  const Set one_x = {std::vector<double>(20, 2.0), good.y, good.err};
  const struct {
    const char* name;
    const Set& set;
    const chifit::Request& request;
    chifit::Status status;
    const char* reason;
  } cases[] = {
      {"NaN", nan, legendre, chifit::Status::BadData, "x[3] is nan: every value must be a finite number"},
      {"lengths", short_y, legendre, chifit::Status::BadData, "x, y and err differ in length (20, 19 and 20 values)"},
      {"zero error", zero_err, legendre, chifit::Status::BadData, "err[5] is 0: every error must be above 0"},
      {"terms", good, too_many, chifit::Status::Usage, "terms: the number of terms must lie within 2..12"},
      {"singular", one_x, singular, chifit::Status::FitFailed, "MATRIX INVERSION BOMBED"},
  };
  for (const auto& c : cases) {
    const chifit::Result r = chifit::Fit(c.set.Points(), c.request);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    EXPECT_TRUE(std::isnan(chifit::Predict(r, 1.0))) << c.name;
    EXPECT_EQ(chifit::ToJson(r), "") << c.name;
  }
}

TEST(LibraryFit, TheCurveAtEachPointIsItsYcalcAndTheJsonIsTheBatchFits) {
  // Given a data file, fitted by the program and by the library
  const Set set = PeakOnSlope(41, false);
  std::string file;
  for (size_t i = 0; i < set.x.size(); ++i) {
    char line[120];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", set.x[i], set.y[i], set.err[i]);
    file += line;
  }
  const RunResult batch = RunChifitWith({"--fit=Gaussian", "--refine", "--format=json", "PEAK.DAT"},
                                    {{"PEAK.DAT", file}});
  ASSERT_EQ(batch.status, 0) << batch.err;
  chifit::Request q;
  q.family = chifit::Family::Gaussian;
  q.refine = true;
  const chifit::Result r = chifit::Fit(set.Points(), q);
  ASSERT_EQ(r.status, chifit::Status::Ok) << r.reason;
  // Then the documents are the same, and the curve passes through ycalc
  EXPECT_EQ(chifit::ToJson(r, "PEAK.DAT"), batch.out);
  EXPECT_EQ(r.refinement, "refined");
  for (size_t i = 0; i < set.x.size(); ++i) EXPECT_EQ(chifit::Predict(r, set.x[i]), r.ycalc[i]) << i;
  EXPECT_GT(chifit::Sigma(r, 4.0), 0);
}

}  // namespace
