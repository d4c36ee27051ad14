// The formula of the user's own model. Each input is a formula text.
// Properties:
// - parsing ends, and parsing again gives the same program or the same error;
// - an error's place lies within the text (or just past it), and the usage
//   message puts its caret under that place;
// - a formula that parses has at most 20 parameters, all named as in the
//   text, a program whose stack never runs dry, and the same value at a
//   point whether or not derivatives are asked for;
// - the linear parameters are among the candidates.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "fit/Formula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FormulaError error, again;
  const std::optional<Formula> f = ParseFormula(text, &error);
  const std::optional<Formula> g = ParseFormula(text, &again);
  FUZZ_CHECK(f.has_value() == g.has_value(), "parsing is repeatable");
  if (!f) {
    FUZZ_CHECK(error.position <= text.size(), "an error's place is within the text");
    FUZZ_CHECK(error.position == again.position && error.expected == again.expected, "the same error again");
    FUZZ_CHECK(!error.expected.empty(), "an error says what was expected");
    const std::string message = FormulaErrorText(text, error);
    const size_t caret = message.rfind('\n');
    FUZZ_CHECK(caret != std::string::npos && message.compare(caret + 3 + error.position, 1, "^") == 0,
               "the caret is under the place");
    return 0;
  }
  FUZZ_CHECK(f->program.size() == g->program.size(), "the same program again");
  FUZZ_CHECK(f->names.size() <= static_cast<size_t>(kMaxFormulaParams), "at most 20 parameters");
  for (const std::string& name : f->names)
    FUZZ_CHECK(text.find(name) != std::string::npos && name != "x" && name != "pi" && name != "e",
               "a parameter is a name of the text");
  int depth = 0;
  for (const FormulaNode& n : f->program) {
    if (n.left < 0) ++depth;
    else if (n.right >= 0) --depth;
    FUZZ_CHECK(depth >= 1 && depth <= f->stack_depth, "the stack never runs dry or over");
  }
  FUZZ_CHECK(depth == 1, "one value is left");
  const int np = static_cast<int>(f->names.size());
  std::vector<long double> p(np), grad(np + 1);
  std::vector<int> dir(np);
  for (int i = 0; i < np; ++i) p[i] = 0.5L + i, dir[i] = i;
  FormulaStack<long double> st;
  st.Reserve(*f, np + 1);
  for (long double x : {-1.5L, 0.0L, 2.25L}) {
    const long double v = EvaluateFormula<long double>(*f, x, p.data(), dir.data(), np, np + 1, grad.data(), st);
    const long double plain = FormulaValue<long double>(*f, x, p.data(), st);
    FUZZ_CHECK((std::isnan(v) && std::isnan(plain)) || v == plain, "the value does not depend on the derivatives asked");
  }
  const uint32_t all = np == 32 ? ~0u : (1u << np) - 1, some = all & 0x5555u;
  FUZZ_CHECK((LinearParams(*f, all) & ~all) == 0 && (LinearParams(*f, some) & ~some) == 0,
             "the linear parameters are among the candidates");
  return 0;
}
