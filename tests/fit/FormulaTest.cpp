// The formula of the user's own model: what it parses to (values against
// the same expressions in C++), its exact derivatives (against the
// derivatives worked by hand), the parse errors, and which parameters it
// finds linear.

#include "fit/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

long double Value(const std::string& text, long double x, std::vector<long double> p = {}) {
  const std::optional<Formula> f = ParseFormula(text);
  EXPECT_TRUE(f.has_value()) << text;
  if (!f) return NAN;
  p.resize(f->names.size(), 0);
  FormulaStack<long double> st;
  st.Reserve(*f, 1);
  return FormulaValue<long double>(*f, x, p.data(), st);
}

TEST(ParseFormula, PrecedenceAndNumbersAsInCommonUse) {
  struct Case {
    const char* text;
    long double x, want;
  } cases[] = {
      {"-x^2", 3, -9},               // unary minus looser than the power
      {"2^-1", 0, 0.5L},             // a sign in the exponent
      {"2^3^2", 0, 512},             // right-associative
      {"x**2 + 1", 2, 5},            // ** as the power
      {"1 - 2 - 3", 0, -4},          // left-associative
      {"12 / 3 / 2", 0, 2},
      {"2 * -x", 4, -8},
      {"--x", 5, 5},
      {"(1+x)*(1-x)", 3, -8},
      {"1e3 + .5 + 2.5E-1 + 3.", 0, 1003.75L},
      {"pi", 0, 3.141592653589793238462643383279502884L},
      {"e", 0, 2.718281828459045235360287471352662498L},
      {"log(e) + ln(e) + log10(1000)", 0, 5},
      {"sqrt(16) + abs(-2)", 0, 6},
      {"(-2)^3", 0, -8},             // a whole exponent takes a negative base
      {"x^0.5", 9, 3},
      {" exp ( 0 ) ", 0, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(static_cast<double>(Value(c.text, c.x)), static_cast<double>(c.want), 1e-15) << c.text;
}

TEST(ParseFormula, EveryOtherNameIsAParameterInOrderOfFirstUse) {
  const std::optional<Formula> f = ParseFormula("a1*exp(-x/t1) + a2*exp(-x/t_2) + a1 + X");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->names, (std::vector<std::string>{"a1", "t1", "a2", "t_2", "X"}));
  EXPECT_EQ(FormulaParam(*f, "t_2"), 3);
  EXPECT_EQ(FormulaParam(*f, "x"), -1);
}

// Each function's value and derivative at a point inside its domain, by
// the formula (derivatives in a and in x) against C++ and the hand-worked rule.
TEST(EvaluateFormula, ExactDerivativesOfEveryFunction) {
  using F = std::function<long double(long double)>;
  struct Case {
    const char* name;
    F f, df;
  } cases[] = {
      {"exp", [](long double u) { return std::exp(u); }, [](long double u) { return std::exp(u); }},
      {"log", [](long double u) { return std::log(u); }, [](long double u) { return 1 / u; }},
      {"ln", [](long double u) { return std::log(u); }, [](long double u) { return 1 / u; }},
      {"log10", [](long double u) { return std::log10(u); }, [](long double u) { return 1 / (u * std::log(10.0L)); }},
      {"sqrt", [](long double u) { return std::sqrt(u); }, [](long double u) { return 0.5L / std::sqrt(u); }},
      {"abs", [](long double u) { return std::fabs(u); }, [](long double) { return 1.0L; }},
      {"sin", [](long double u) { return std::sin(u); }, [](long double u) { return std::cos(u); }},
      {"cos", [](long double u) { return std::cos(u); }, [](long double u) { return -std::sin(u); }},
      {"tan", [](long double u) { return std::tan(u); }, [](long double u) { return 1 / (std::cos(u) * std::cos(u)); }},
      {"asin", [](long double u) { return std::asin(u); }, [](long double u) { return 1 / std::sqrt(1 - u * u); }},
      {"acos", [](long double u) { return std::acos(u); }, [](long double u) { return -1 / std::sqrt(1 - u * u); }},
      {"atan", [](long double u) { return std::atan(u); }, [](long double u) { return 1 / (1 + u * u); }},
      {"sinh", [](long double u) { return std::sinh(u); }, [](long double u) { return std::cosh(u); }},
      {"cosh", [](long double u) { return std::cosh(u); }, [](long double u) { return std::sinh(u); }},
      {"tanh", [](long double u) { return std::tanh(u); }, [](long double u) { return 1 / (std::cosh(u) * std::cosh(u)); }},
      {"erf", [](long double u) { return std::erf(u); }, [](long double u) { return 2 / std::sqrt(3.141592653589793238L) * std::exp(-u * u); }},
      {"erfc", [](long double u) { return std::erfc(u); }, [](long double u) { return -2 / std::sqrt(3.141592653589793238L) * std::exp(-u * u); }},
  };
  // u = a * x^2 at a = 0.6, x = 0.8: du/da = x^2, du/dx = 2 a x.
  const long double a = 0.6L, x = 0.8L, u = a * x * x;
  for (const Case& c : cases) {
    const std::optional<Formula> f = ParseFormula(std::string(c.name) + "(a*x^2)");
    ASSERT_TRUE(f) << c.name;
    FormulaStack<long double> st;
    st.Reserve(*f, 2);
    const int dir[] = {0};
    long double grad[2];
    const long double v = EvaluateFormula<long double>(*f, x, &a, dir, 1, 2, grad, st);
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.f(u)), 1e-17) << c.name;
    EXPECT_NEAR(static_cast<double>(grad[0]), static_cast<double>(c.df(u) * x * x), 1e-16) << c.name;
    EXPECT_NEAR(static_cast<double>(grad[1]), static_cast<double>(c.df(u) * 2 * a * x), 1e-16) << c.name;
  }
}

// sin and cos in long double reduce their arguments their own way below
// 2^20: the values and the derivatives as the library gives them there and
// beyond, within a few units of the last place of the argument's size.
TEST(EvaluateFormula, SineAndCosineOfLargeArgumentsAsTheLibraryGivesThem) {
  const std::optional<Formula> s = ParseFormula("sin(a*x)"), c = ParseFormula("cos(a*x)");
  ASSERT_TRUE(s && c);
  FormulaStack<long double> st;
  st.Reserve(*s, 2);
  const int dir[] = {0};
  for (long double u : {0.1L, -0.7L, 0.785398L, 2.5L, -3.9L, 100.25L, -1234.5678L, 99999.125L, 1048575.5L, 3e6L, -7.77e9L}) {
    const long double one = 1;
    long double g[1];
    const long double vs = EvaluateFormula<long double>(*s, u, &one, dir, -1, 1, g, st);
    const long double tol = 4e-19L * std::max(1.0L, std::fabs(u));
    EXPECT_NEAR(static_cast<double>(vs - std::sin(u)), 0, static_cast<double>(tol)) << static_cast<double>(u);
    EXPECT_NEAR(static_cast<double>(g[0] - u * std::cos(u)), 0, static_cast<double>(tol * std::fabs(u) + tol)) << static_cast<double>(u);
    const long double vc = EvaluateFormula<long double>(*c, u, &one, dir, -1, 1, g, st);
    EXPECT_NEAR(static_cast<double>(vc - std::cos(u)), 0, static_cast<double>(tol)) << static_cast<double>(u);
    EXPECT_NEAR(static_cast<double>(g[0] + u * std::sin(u)), 0, static_cast<double>(tol * std::fabs(u) + tol)) << static_cast<double>(u);
  }
}

TEST(EvaluateFormula, XPartsComputedOnceAPointGiveTheSameValuesAndDerivatives) {
  struct Case {
    const char* text;
    size_t parts;  // the largest subtrees of x alone with a function or a power in them
  } cases[] = {
      {"b1 + b2*cos(2*pi*x/12) + b3*sin(2*pi*x/12) + b5*cos(2*pi*x/b4)", 2},
      {"a*exp(-x/t) + c", 0},  // -x holds no function: not worth keeping
      {"a*x^2 + b*sqrt(x+1)*exp(-c*x) + log(x)", 3},
      {"(a + x)^2 + sin(cos(x) + 1)*b", 1},
      {"a*b", 0},
  };
  for (const Case& c : cases) {
    const Formula f = *ParseFormula(c.text);
    EXPECT_EQ(f.x_parts.size(), c.parts) << c.text;
    const int np = static_cast<int>(f.names.size());
    std::vector<long double> p(np), xv(f.x_parts.size() + 1), g1(np), g2(np);
    std::vector<int> dir(np);
    for (int i = 0; i < np; ++i) p[i] = 0.7L + 0.3L * i, dir[i] = i;
    FormulaStack<long double> plain, cached;
    plain.Reserve(f, np), cached.Reserve(f, np);
    for (long double x : {0.5L, 1.75L, 3.25L, 11.0L}) {
      FormulaXValues<long double>(f, x, xv.data(), cached);
      cached.x_values = xv.data();
      const long double a = EvaluateFormula<long double>(f, x, p.data(), dir.data(), -1, np, g1.data(), plain);
      const long double b = EvaluateFormula<long double>(f, x, p.data(), dir.data(), -1, np, g2.data(), cached);
      EXPECT_EQ(a, b) << c.text << " at " << static_cast<double>(x);
      EXPECT_EQ(g1, g2) << c.text << " at " << static_cast<double>(x);
      // A derivative by x is taken through the parts: the stack's values are not used.
      long double gx1[1], gx2[1];
      EvaluateFormula<long double>(f, x, p.data(), nullptr, 0, 1, gx1, plain);
      EvaluateFormula<long double>(f, x, p.data(), nullptr, 0, 1, gx2, cached);
      EXPECT_EQ(gx1[0], gx2[0]) << c.text;
      cached.x_values = nullptr;
    }
  }
}

// Evaluations at each (x, parameters) in turn, with a memo of the
// functions and without: the same values and derivatives, bit for bit (the
// sign of a zero too), whether the memo holds the argument or another.
template <typename T>
void ExpectTheMemoChangesNothing(const char* text, const std::vector<std::pair<T, std::vector<T>>>& points) {
  const Formula f = *ParseFormula(text);
  const int np = static_cast<int>(f.names.size());
  std::vector<int> dir(np);
  for (int i = 0; i < np; ++i) dir[i] = i;
  FormulaStack<T> plain, memo;
  plain.Reserve(f, np), memo.Reserve(f, np);
  std::vector<T> cells(3 * static_cast<size_t>(f.functions), std::numeric_limits<T>::quiet_NaN());
  memo.memo = cells.data();
  for (const auto& [x, p] : points) {
    std::vector<T> g1(np), g2(np);
    const T a = EvaluateFormula<T>(f, x, p.data(), dir.data(), -1, np, g1.data(), plain);
    const T b = EvaluateFormula<T>(f, x, p.data(), dir.data(), -1, np, g2.data(), memo);
    const std::string at = std::string(text) + " at x " + std::to_string(static_cast<double>(x));
    EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << at;
    EXPECT_EQ(std::signbit(a), std::signbit(b)) << at;
    for (int i = 0; i < np; ++i) {
      EXPECT_TRUE(g1[i] == g2[i] || (std::isnan(g1[i]) && std::isnan(g2[i]))) << at << ", derivative " << i;
      EXPECT_EQ(std::signbit(g1[i]), std::signbit(g2[i])) << at << ", derivative " << i;
    }
  }
}

TEST(EvaluateFormula, AMemoOfTheFunctionsGivesWhatComputingThemGives) {
  struct Case {
    const char* text;
    std::vector<std::pair<long double, std::vector<long double>>> points;  // (x, parameters) in turn
  } cases[] = {
      // The same argument again (a trial, then the Jacobian there), then
      // from another x and other parameters (-1/2 twice: other derivatives).
      {"a1*exp(-x/t1) + a2*exp(-x/t2) + c",
       {{1, {80, 2, 30, 24, 4}}, {1, {0, 2, 0, 24, 0}}, {2, {5, 4, 1, 3, 2}}, {2, {5, 4, 1, 3, 2}}}},
      // Zeros of both signs: sin, tan, atan, sinh, tanh and erf keep the sign.
      {"sin(a*x) + tan(a*x) + atan(a*x) + sinh(a*x) + tanh(a*x) + erf(a*x) + asin(a*x)",
       {{0, {1}}, {0, {-1}}, {0, {1}}, {0.25L, {1}}, {0.25L, {1}}}},
      // A sine and a cosine of one argument, the cosine's memo holding another.
      {"b*cos(x/p) + c*sin(x/p)", {{1, {1, 2, 3}}, {2, {1, 2, 3}}, {1, {1, 2, 3}}, {1, {2, 1, 0.5L}}}},
      {"log(a*x) + log10(a*x) + sqrt(a*x) + acos(a*x/4) + cosh(a*x) + erfc(a*x) + (a*x)^3 + x^b",
       {{0.5L, {1, 2}}, {0.5L, {1, 3}}, {1, {0.5L, 2}}, {-1, {1, 2}}, {-1, {1, 2}}}},
  };
  for (const Case& c : cases) {
    ExpectTheMemoChangesNothing<long double>(c.text, c.points);
    std::vector<std::pair<double, std::vector<double>>> in_double;
    for (const auto& [x, p] : c.points)
      in_double.push_back({static_cast<double>(x), std::vector<double>(p.begin(), p.end())});
    ExpectTheMemoChangesNothing<double>(c.text, in_double);
  }
}

TEST(EvaluateFormula, DerivativesOfPowersQuotientsAndProducts) {
  // f = a / (x + b)^c + b^x at a = 2, b = 1.5, c = 0.7, x = 1.2
  const std::optional<Formula> f = ParseFormula("a/(x+b)^c + b^x");
  ASSERT_TRUE(f);
  const long double p[] = {2, 1.5L, 0.7L}, x = 1.2L;
  const int dir[] = {0, 1, 2};
  long double g[4];
  FormulaStack<long double> st;
  st.Reserve(*f, 4);
  const long double v = EvaluateFormula<long double>(*f, x, p, dir, 3, 4, g, st);
  const long double s = x + p[1], q = std::pow(s, p[2]);
  EXPECT_NEAR(static_cast<double>(v), static_cast<double>(p[0] / q + std::pow(p[1], x)), 1e-17);
  EXPECT_NEAR(static_cast<double>(g[0]), static_cast<double>(1 / q), 1e-17);
  EXPECT_NEAR(static_cast<double>(g[1]), static_cast<double>(-p[0] * p[2] / (q * s) + x * std::pow(p[1], x - 1)), 1e-16);
  EXPECT_NEAR(static_cast<double>(g[2]), static_cast<double>(-p[0] * std::log(s) / q), 1e-16);
  EXPECT_NEAR(static_cast<double>(g[3]), static_cast<double>(-p[0] * p[2] / (q * s) + std::log(p[1]) * std::pow(p[1], x)), 1e-16);
}

TEST(EvaluateFormula, OutsideTheDomainIsNotANumber) {
  EXPECT_TRUE(std::isnan(Value("sqrt(x)", -1)));
  EXPECT_TRUE(std::isnan(Value("log(a)", 1, {-2})));
  EXPECT_TRUE(std::isnan(Value("asin(x)", 2)));
  EXPECT_TRUE(std::isinf(Value("1/x", 0)));
}

TEST(ParseFormula, ErrorsSayWhereAndWhatWasExpected) {
  struct Case {
    std::string text;
    size_t position;
    const char* expected;
  } cases[] = {
      {"", 0, "a number, a name, '(' or '-'"},
      {"a*", 2, "a number, a name, '(' or '-'"},
      {"a b", 2, "an operator (+ - * / ^) or the end of the formula"},
      {"(a+b", 4, "')'"},
      {"exp x", 4, "'(' after exp"},
      {"sin(x", 5, "')' to close sin("},
      {"foo(x)", 0, "a function"},
      {"x(2)", 0, "a function"},
      {"1e+", 3, "the digits of the exponent"},
      {"a + .", 4, "a digit before or after the point"},
      {"a + $", 4, "a number, a name, '(' or '-'"},
      {"2 ^ * 3", 4, "a number, a name, '(' or '-'"},
      {"1e999999", 0, "a number within range"},
      {std::string(200, '(') + "x" + std::string(200, ')'), 100, "a formula nested less deeply"},
      {std::string(200, '-') + "x", 100, "a formula nested less deeply"},
  };
  for (const Case& c : cases) {
    FormulaError error;
    EXPECT_FALSE(ParseFormula(c.text, &error)) << c.text;
    EXPECT_EQ(error.position, c.position) << c.text;
    EXPECT_EQ(error.expected.rfind(c.expected, 0), 0u) << c.text << ": " << error.expected;
  }
}

TEST(ParseFormula, AtMostTwentyParameters) {
  std::string text = "p0";
  for (int i = 1; i < 20; ++i) text += "+p" + std::to_string(i);
  EXPECT_TRUE(ParseFormula(text));
  FormulaError error;
  EXPECT_FALSE(ParseFormula(text + "+p0+p20", &error));
  EXPECT_EQ(error.position, text.size() + 4);
  EXPECT_EQ(error.expected, "at most 20 parameters");
}

TEST(FormulaErrorText, ShowsTheFormulaWithACaretUnderThePlace) {
  FormulaError error;
  ASSERT_FALSE(ParseFormula("a*exp(-x/t", &error));
  EXPECT_EQ(FormulaErrorText("a*exp(-x/t", error),
            "The formula does not parse:\n  a*exp(-x/t\n            ^ expected ')' to close exp(");
}

TEST(LinearParams, FoundFromTheStructure) {
  struct Case {
    const char* text;
    std::vector<std::string> linear;
  } cases[] = {
      {"a1*exp(-x/t1) + a2*exp(-x/t2) + c", {"a1", "a2", "c"}},
      {"a*b*x", {"a"}},  // a product of two: only the first kept
      {"(b1/b2)*exp(-0.5*((x-b3)/b2)^2)", {"b1"}},
      {"b1*(b2+x)^(-1/b3)", {"b1"}},
      {"a/(x+b)", {"a"}},
      {"x/a", {}},
      {"exp(a)*x", {}},
      {"a^2 + b", {"b"}},
      {"-(a - 2*b)*x/3 + sin(x)", {"a", "b"}},
      {"(b1 + b2*x + b3*x^2)/(1 + b4*x)", {"b1", "b2", "b3"}},
      {"a*a", {}},
  };
  for (const Case& c : cases) {
    const std::optional<Formula> f = ParseFormula(c.text);
    ASSERT_TRUE(f) << c.text;
    const uint32_t mask = LinearParams(*f, ~0u);
    std::vector<std::string> got;
    for (size_t i = 0; i < f->names.size(); ++i)
      if (mask >> i & 1u) got.push_back(f->names[i]);
    EXPECT_EQ(got, c.linear) << c.text;
  }
  // A parameter left out of the candidates (fixed or bounded) is never linear.
  const std::optional<Formula> f = ParseFormula("a*exp(-x/t) + c");
  EXPECT_EQ(LinearParams(*f, 0b100u), 0b100u);
}

}  // namespace
