// The exact tails against closed forms, the F-test of a term scan and the
// rule that suggests a number of terms.

#include "fit/Scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ChisqUpperTail, MatchesClosedForms) {
  // dof 1: erfc(sqrt(x/2)); dof 2: exp(-x/2); dof 4: exp(-x/2) (1 + x/2)
  EXPECT_NEAR(ChisqUpperTail(2, 1), std::erfc(1.0), 1e-15);
  EXPECT_NEAR(ChisqUpperTail(2, 2), std::exp(-1.0), 1e-15);
  EXPECT_NEAR(ChisqUpperTail(4, 4), 3 * std::exp(-2.0), 1e-15);
  EXPECT_NEAR(ChisqUpperTail(0.1, 12), 1.0, 1e-9);  // where the screen's method says exactly 1
  EXPECT_EQ(ChisqUpperTail(0, 3), 1.0);
}

TEST(ChisqUpperTail, RefusedArgumentsGiveNaN) {
  EXPECT_TRUE(std::isnan(ChisqUpperTail(1, 0)));  // a Gaussian of three points
  EXPECT_TRUE(std::isnan(ChisqUpperTail(-1, 3)));
  EXPECT_TRUE(std::isnan(ChisqUpperTail(std::numeric_limits<double>::quiet_NaN(), 3)));
  EXPECT_TRUE(std::isnan(ChisqUpperTail(std::numeric_limits<double>::infinity(), 3)));
}

TEST(FUpperTail, MatchesClosedForms) {
  // F(1, 1) at 1: 1/2; F(1, 2) at t^2 = 2: 1 - t / sqrt(t^2 + 2); F(2, d2): (1 + 2f/d2)^(-d2/2)
  EXPECT_NEAR(FUpperTail(1, 1, 1), 0.5, 1e-15);
  EXPECT_NEAR(FUpperTail(2, 1, 2), 1 - std::sqrt(2.0) / 2, 1e-15);
  EXPECT_NEAR(FUpperTail(1, 2, 4), 4.0 / 9.0, 1e-15);
  EXPECT_EQ(FUpperTail(0, 1, 5), 1.0);
  EXPECT_EQ(FUpperTail(-3, 1, 5), 1.0);
  EXPECT_EQ(FUpperTail(std::numeric_limits<double>::infinity(), 1, 5), 0.0);
  EXPECT_TRUE(std::isnan(FUpperTail(1, 1, 0)));
}

// A row whose shown confidence level and exact upper tail are both level.
TermScanRow Row(int nterms, double chisq, int dof, double level, bool failed = false) {
  TermScanRow r;
  r.nterms = nterms;
  r.chisq = chisq;
  r.dof = dof;
  r.conflevel = level;
  r.upper_tail = level;
  r.failed = failed;
  return r;
}

TEST(ComputeFTests, ComparesEachFitWithTheLastOneBeforeIt) {
  // Given chi-squares 100, 40, (failed), 20 over 20 points
  std::vector<TermScanRow> rows = {Row(2, 100, 18, 0), Row(3, 40, 17, 0), Row(4, 0, 16, 0, true),
                                   Row(5, 20, 15, 0.2)};
  ComputeFTests(rows);
  EXPECT_FALSE(rows[0].has_f);
  // F = (100 - 40) / (40 / 17) with 1 and 17 degrees of freedom
  ASSERT_TRUE(rows[1].has_f);
  EXPECT_EQ(rows[1].f_terms_added, 1);
  EXPECT_NEAR(rows[1].f, 60.0 * 17 / 40, 1e-12);
  EXPECT_NEAR(rows[1].f_p, FUpperTail(25.5, 1, 17), 1e-15);
  EXPECT_FALSE(rows[2].has_f);
  // past the failed fit: two terms added, F = ((40 - 20) / 2) / (20 / 15)
  ASSERT_TRUE(rows[3].has_f);
  EXPECT_EQ(rows[3].f_terms_added, 2);
  EXPECT_NEAR(rows[3].f, 7.5, 1e-12);
}

TEST(ComputeFTests, AnExactFitMakesAnyGainInfinitelySignificant) {
  std::vector<TermScanRow> rows = {Row(2, 5, 3, 0.2), Row(3, 0, 2, 1), Row(4, 0, 1, 1)};
  ComputeFTests(rows);
  EXPECT_TRUE(std::isinf(rows[1].f));
  EXPECT_EQ(rows[1].f_p, 0.0);
  EXPECT_EQ(rows[2].f, 0.0);
  EXPECT_EQ(rows[2].f_p, 1.0);
}

TEST(SuggestTerms, TakesTheFewestThatFitAndAreNotImprovedSignificantly) {
  struct Case {
    const char* what;
    std::vector<double> p;   // F-test probability of each row after the first (NaN: no test)
    std::vector<double> cl;  // confidence level of each row (NaN: the fit failed)
    int expected;
    bool reached;
  } cases[] = {
      {"the first good fit, nothing significant after it", {0.001, 0.5, 0.3}, {0, 0.6, 0.7, 0.7}, 3, true},
      {"a significant term later moves the suggestion past it", {0.001, 0.5, 0.01, 0.4}, {0, 0.3, 0.3, 0.8, 0.8}, 5,
       true},
      {"a good fit that a later term still improves is passed over", {0.2, 0.001}, {0.1, 0.1, 0.5}, 4, true},
      {"no fit reaches 0.05: the fewest not improved", {0.001, 0.6}, {0, 0.01, 0.01}, 3, false},
      {"a failed fit is never suggested", {NAN, NAN, 0.7}, {0.2, NAN, 0.3, 0.3}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TermScanRow> rows;
    for (size_t i = 0; i < c.cl.size(); ++i) {
      TermScanRow r = Row(2 + static_cast<int>(i), 1, 10, c.cl[i], std::isnan(c.cl[i]));
      if (i > 0 && !std::isnan(c.p[i - 1])) {
        r.has_f = true;
        r.f_p = c.p[i - 1];
      }
      rows.push_back(r);
    }
    bool reached = !c.reached;
    EXPECT_EQ(SuggestTerms(rows, reached), c.expected);
    EXPECT_EQ(reached, c.reached);
  }
}

TEST(SuggestTerms, DecidesOnTheExactUpperTail) {
  // Given two fits with the same F-test, the first with an exact tail of
  // 0.03 under a shown level of 0.06, the second with a tail of 0.3
  std::vector<TermScanRow> rows = {Row(2, 1, 10, 0.06), Row(3, 1, 9, 0.3)};
  rows[0].upper_tail = 0.03;
  rows[1].has_f = true;
  rows[1].f_p = 0.5;
  bool reached = false;
  EXPECT_EQ(SuggestTerms(rows, reached), 3) << "the tail below 0.05 rules the first out";
  EXPECT_TRUE(reached);
  // and the other way round: a shown level below 0.05 over a tail above it
  rows[0].conflevel = 0.04;
  rows[0].upper_tail = 0.06;
  EXPECT_EQ(SuggestTerms(rows, reached), 2);
}

TEST(SuggestTerms, NothingWhenEveryFitFailed) {
  std::vector<TermScanRow> rows = {Row(2, 0, 5, 0, true), Row(3, 0, 4, 0, true)};
  bool reached = true;
  EXPECT_EQ(SuggestTerms(rows, reached), 0);
  EXPECT_FALSE(reached);
}

}  // namespace
