// The batch output formats: shortest round-trip reals, the argument as a
// formula of x, JSON that parses with null and a reason for every NaN or
// infinity, and CSV lines.

#include "report/BatchReport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "fit/Fit.h"

namespace {

// Builds fits and scans by hand, formats them and checks the output by reading it back: reals
// through from_chars, JSON through a parser, text and CSV by comparing strings. SmallFit supplies
// the fit for the tests after this one, and a test that needs another state changes its own copy.
// A null second argument formats a single fit, while a BatchScan adds the scan rows and the
// suggestion.
TEST(ShortestReal, ReadsBackAsTheSameDoubleInTheFewestDigits) {
  EXPECT_EQ(ShortestReal(0.1), "0.1");
  EXPECT_EQ(ShortestReal(1.5), "1.5");
  EXPECT_EQ(ShortestReal(-2), "-2");
  EXPECT_EQ(ShortestReal(1e300), "1e+300");
  // Edge values: a sum whose double differs from that of 0.3, the smallest subnormal, the smallest
  // normal and the largest finite double.
  for (double v : {0.1 + 0.2, 1.0 / 3, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -123456.789e-7}) {
    const std::string s = ShortestReal(v);
    double back = 0;
    // A failed parse leaves back at 0, which equals none of these values, so it shows as a
    // mismatch.
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
  }
}

// The numbers agree with each other so that derived output can be checked by hand: the first point
// gives 2 - 2.25 = -0.25, and -0.25/0.5 = -0.5 per error. The NaN and the infinity are there to
// become nulls.
BatchFit SmallFit() {
  BatchFit f;
  // Quotes, a tab and a control byte all need escaping in JSON; the name must come back unchanged.
  f.file = "A \"quoted\"\tname\x01.DAT";
  f.npts = 3;
  f.family = "Powerseries";
  f.formula = "y = a0 + a1*x/len + a2*(x/len)^2 + . . .";
  f.nterms = 2;
  f.xmin = 2;
  f.xmax = 4;
  f.len = 0.5;
  f.xequivmin = -1;
  f.has_xequivmax = true;
  // Matches the mapping at xmax: (4 - 2)/0.5 - 1 = 3.
  f.xequivmax = 3;
  f.solver = "normal equations, Gauss-Jordan inversion";
  f.coefficients = {{"a0", 0.1, 0.2, 200}, {"a1", 0, 0, std::nan("")}};
  f.covariance = {{0.04, 0.01}, {0.01, -1e-20}};
  f.chisq = 1.5;
  f.dof = 1;
  f.conflevel = 0.2827;
  f.upper_tail = 0.2207;
  f.points = {{1, 2, 0.5, 2.25, false}, {2, 3, 0.25, 3, false}, {3, 4, 1, std::numeric_limits<double>::infinity(), false}};
  return f;
}

TEST(ArgumentFormula, WritesTheMappingOfX) {
  BatchFit f = SmallFit();
  EXPECT_EQ(ArgumentFormula(f), "(x - 2)/0.5 - 1");
  // A negative xmin must turn the sign around, not give "x - -1.5".
  f.xmin = -1.5;
  f.xequivmin = 0.25;
  EXPECT_EQ(ArgumentFormula(f), "(x + 1.5)/0.5 + 0.25");
  f.xmin = 0;
  f.len = 1;
  f.xequivmin = 0;
  EXPECT_EQ(ArgumentFormula(f), "x");
}

TEST(FormatBatchJson, ParsesWithNullsThatSayWhy) {
  const BatchFit f = SmallFit();
  // parse throws on a bare nan or inf and on a raw control byte, so getting a document at all is
  // part of the test.
  const nlohmann::json doc = nlohmann::json::parse(FormatBatchJson(f, nullptr));
  EXPECT_EQ(doc["file"], f.file);
  EXPECT_EQ(doc["mapping"]["argument"], "(x - 2)/0.5 - 1");
  EXPECT_EQ(doc["coefficients"][0]["value"].get<double>(), 0.1);
  EXPECT_EQ(doc["covariance"][1][1].get<double>(), -1e-20);
  EXPECT_TRUE(doc["coefficients"][1]["percent_error"].is_null());
  EXPECT_TRUE(doc["points"][2]["ycalc"].is_null());
  EXPECT_TRUE(doc["points"][2]["residual"].is_null());
  EXPECT_EQ(doc["points"][0]["residual"].get<double>(), -0.25);
  EXPECT_EQ(doc["points"][0]["residual_per_err"].get<double>(), -0.5);
  const auto& messages = doc["messages"];
  // Stops the test before the indexing below could run past the end. The infinite ycalc accounts
  // for three nulls, since the residual and the residual per error inherit it.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], "coefficients[1].percent_error is null: the value and its error are both 0");
  EXPECT_EQ(messages[1], "points[2].ycalc is null: infinite");
  EXPECT_EQ(messages[2], "points[2].residual is null: minus infinity");
}

TEST(FormatBatchJson, NoDegreesOfFreedomIsSaid) {
  BatchFit f = SmallFit();
  // Removes the point with the infinite ycalc, leaving two points for two terms.
  f.points.pop_back();
  f.dof = 0;
  f.conflevel = std::nan("");
  f.upper_tail = std::nan("");
  const nlohmann::json doc = nlohmann::json::parse(FormatBatchJson(f, nullptr));
  EXPECT_TRUE(doc["chisq_per_dof"].is_null());
  EXPECT_TRUE(doc["confidence_level"].is_null());
  EXPECT_EQ(doc["messages"].back(), "chisq_upper_tail is null: there are no degrees of freedom");
}

TEST(FormatBatchJson, AScanIsAnArrayWithTheSuggestionAndItsFit) {
  BatchScan scan;
  scan.first = 2;
  scan.last = 3;
  TermScanRow a, b;
  a.nterms = 2;
  a.chisq = 10;
  a.dof = 1;
  b.nterms = 3;
  b.failed = true;
  scan.rows = {a, b};
  scan.suggested = 2;
  // With a scan, the fit moves under "fit" while the messages stay at the top level.
  const nlohmann::json doc = nlohmann::json::parse(FormatBatchJson(SmallFit(), &scan));
  ASSERT_EQ(doc["scan"].size(), 2u);
  EXPECT_TRUE(doc["scan"][0]["f"].is_null());
  EXPECT_TRUE(doc["scan"][1]["failed"].get<bool>());
  EXPECT_EQ(doc["suggested"], 2);
  EXPECT_EQ(doc["fit"]["nterms"], 2);
  EXPECT_EQ(doc["messages"].size(), 4u);  // the fit's nulls, said once at the top
}

TEST(FormatBatchScan, EachRowSaysItsSolveItsWarningOrWhyItHasNoFit) {
  // Given a scan whose rows are a classic solve, an orthogonal one that
  // lost digits, a refused result and a singular matrix
  BatchScan scan;
  scan.first = 2;
  scan.last = 5;
  scan.rows.resize(4);
  for (int i = 0; i < 4; ++i) {
    // Rows 0 to 3 stand for 2 to 5 terms, which is why the text below names 3, 4 and 5.
    scan.rows[i].nterms = 2 + i;
    scan.rows[i].dof = 10 - i;
  }
  scan.rows[0].condition = 12.5;
  scan.rows[1].solve = SolverQR;
  scan.rows[1].condition = 4e19;
  scan.rows[1].warning = "Digits lost, condition 4.0E+0019: x equivalents -1..1 or an orthogonal family";
  scan.rows[2].failed = true;
  scan.rows[2].refusal = "chi-square is not a finite number";
  scan.rows[3].failed = true;
  scan.rows[3].warning = "Too ill-conditioned to solve: x equivalents -1..1 or an orthogonal family";
  scan.suggested = 2;
  const nlohmann::json doc = nlohmann::json::parse(FormatBatchJson(SmallFit(), &scan));
  // Then the JSON rows name them
  EXPECT_EQ(doc["scan"][0]["solver"], "classic");
  EXPECT_EQ(doc["scan"][0]["condition"].get<double>(), 12.5);
  EXPECT_EQ(doc["scan"][0]["warning"], "");
  EXPECT_EQ(doc["scan"][1]["solver"], "qr");
  EXPECT_EQ(doc["scan"][1]["warning"], scan.rows[1].warning);
  EXPECT_EQ(doc["scan"][2]["refusal"], "chi-square is not a finite number");
  // A failed row leaves out the key it has no text for, whereas a solved row keeps an empty
  // warning.
  EXPECT_FALSE(doc["scan"][2].contains("warning"));
  EXPECT_FALSE(doc["scan"][3].contains("refusal"));
  EXPECT_EQ(doc["scan"][3]["warning"], scan.rows[3].warning);
  // And the text says the warning after the table and why a row has no fit
  const std::string text = FormatBatchText(SmallFit(), &scan);
  EXPECT_NE(text.find("\n    4   FIT REFUSED: chi-square is not a finite number\n"), std::string::npos) << text;
  // The warnings follow the last row in row order; the refused 4-term row has none and adds no
  // line.
  EXPECT_NE(text.find("\n    5   MATRIX INVERSION BOMBED\n3 terms: " + scan.rows[1].warning + "\n5 terms: " +
                      scan.rows[3].warning + "\nSuggested: "),
            std::string::npos)
      << text;
}

TEST(FormatBatchCsv, PointTableWithAHeaderAndCrlf) {
  const std::string csv = FormatBatchCsv(SmallFit(), nullptr);
  // The inner find locates the header's line end and the outer one the next, so the slice is the
  // header and first point, both with CRLF.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
            "x,y,err,ycalc,residual,residual_per_err,fudged\r\n1,2,0.5,2.25,-0.25,-0.5,0\r\n");
  // The NaN percent error becomes an empty last field.
  EXPECT_EQ(FormatCoefficientsCsv(SmallFit()),
            "kind,name,value,error,percent_error\r\ncoefficient,a0,0.1,0.2,200\r\ncoefficient,a1,0,0,\r\n");
}

}  // namespace
