#pragma once
// The user's own model: a formula of x and named parameters, compiled once
// to a postfix program and evaluated on dual numbers, so that one pass over
// a point gives the value and its exact partial derivatives in any chosen
// parameters (and in x). No globals: a Formula is a value.
//
// Grammar (whitespace is free between tokens):
//   sum     := product (('+' | '-') product)*
//   product := unary (('*' | '/') unary)*
//   unary   := ('-' | '+') unary | power
//   power   := primary (('^' | '**') unary)?        right-associative
//   primary := number | name | name '(' sum ')' | '(' sum ')'
// so that unary minus binds looser than the power: -x^2 is -(x^2), and
// 2^-x is 2^(-x). A number is digits with an optional fraction and an
// optional exponent (1, 2.5, .5, 3e-4). The functions are exp, log and ln
// (natural), log10, sqrt, abs, sin, cos, tan, asin, acos, atan, sinh, cosh,
// tanh, erf and erfc; the constants pi and e; x is the variable; every
// other name ([A-Za-z_][A-Za-z0-9_]*, case counts) is a parameter, numbered
// in the order of first appearance, at most kMaxFormulaParams of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kMaxFormulaParams = 20;
inline constexpr int kMaxFormulaLength = 4096;  // characters of a formula
inline constexpr int kMaxFormulaNesting = 100;  // parentheses, unary signs and powers inside one another

enum class FormulaOp : uint8_t {
  Const, X, Param,                // leaves
  Add, Sub, Mul, Div, Pow,        // binary
  PowInt,                         // a power with a whole constant exponent (value)
  Neg, Exp, Log, Log10, Sqrt, Abs, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh, Erf, Erfc,
};

// One node of the parsed formula; the program lists them in postfix order,
// each operand before the node that takes it.
struct FormulaNode {
  FormulaOp op = FormulaOp::Const;
  int param = -1;          // Param: the parameter's number
  long double value = 0;   // Const: the number; PowInt: the exponent
  int left = -1, right = -1;  // operand nodes (indices into the program), -1 when none
  int slot = -1;           // a function or a whole power: its place in a stack's memo
};

// A part of the program that depends on x alone and takes a function or a
// power of it (cos(2*pi*x/12)): the largest such subtrees, nodes first..root.
struct FormulaXPart {
  int first = 0, root = 0;
};

struct Formula {
  std::string text;                  // as the user wrote it
  std::vector<std::string> names;    // the parameters, in order of first appearance
  std::vector<FormulaNode> program;  // postfix; the last node is the formula's value
  int stack_depth = 0;               // values an evaluation holds at once
  std::vector<FormulaXPart> x_parts;  // in program order
  std::vector<int> x_part_at;        // by node: the x part that begins there, or -1
  int functions = 0;                 // nodes with a place in the memo
};

// Where a formula fails to parse: the character offset and what was expected there.
struct FormulaError {
  size_t position = 0;
  std::string expected;
};

// Parses and compiles a formula; on failure, error (when given) says where and why.
std::optional<Formula> ParseFormula(const std::string& text, FormulaError* error = nullptr);
// The usage message for a formula that does not parse: the formula, a caret
// under the place, and what was expected there, in three lines.
std::string FormulaErrorText(const std::string& text, const FormulaError& error);
// The number of a parameter, or -1 when the formula has none of that name.
int FormulaParam(const Formula& f, const std::string& name);

// Which parameters enter the formula linearly, all together: with the
// parameters that are not in `candidates` held at any values, the formula
// is b(x) + sum over the chosen of p_i c_i(x), where no c_i and not b depend
// on a chosen parameter. Read from the structure of the formula (sums,
// products by and quotients by terms free of them), never by evaluation;
// the candidates are taken in order, each kept when it keeps the whole
// formula affine in those kept. `candidates` and the result are masks
// over the parameters (bit i for parameter i).
uint32_t LinearParams(const Formula& f, uint32_t candidates);

// Scratch for evaluations: a stack of values and of their derivatives.
template <typename T>
struct FormulaStack {
  std::vector<T> value, grad;        // stack_depth values, stack_depth x dims derivatives
  std::vector<uint32_t> mask;        // the directions each stack entry depends on
  // When set, the values of the formula's x parts at the x of the next
  // evaluations (FormulaXValues), taken in place of evaluating them where no
  // derivative by x is asked for: the same values, computed once a point.
  const T* x_values = nullptr;
  // When set, 3 f.functions values: for each function node, the argument
  // it last took with its value and derivative there, taken again for an
  // argument the same bit for bit (the same values, not computed twice:
  // the Jacobian at a point after the trial that found it). Fill it with
  // NaN to begin.
  T* memo = nullptr;
  void Reserve(const Formula& f, int dims) {
    value.assign(static_cast<size_t>(f.stack_depth) + 1, T(0));
    grad.assign((static_cast<size_t>(f.stack_depth) + 1) * static_cast<size_t>(dims > 0 ? dims : 1), T(0));
    mask.assign(static_cast<size_t>(f.stack_depth) + 1, 0);
  }
};

// The formula at x with parameter values p[0..names.size()-1]. dir[i] is
// the slot in grad of the derivative by parameter i, or -1 for none;
// x_dir the slot of the derivative by x, or -1; dims the number of slots.
// grad (dims values) receives the derivatives. The stack must be reserved
// for this formula and at least dims. A value outside a function's domain
// gives NaN, as the library functions do; the caller decides what to make of it.
template <typename T>
T EvaluateFormula(const Formula& f, T x, const T* p, const int* dir, int x_dir, int dims, T* grad,
                  FormulaStack<T>& stack);
// The value alone.
template <typename T>
T FormulaValue(const Formula& f, T x, const T* p, FormulaStack<T>& stack);
// The values of f.x_parts at x into out (f.x_parts.size() of them), as an
// evaluation computes them.
template <typename T>
void FormulaXValues(const Formula& f, T x, T* out, FormulaStack<T>& stack);

extern template long double EvaluateFormula<long double>(const Formula&, long double, const long double*,
                                                         const int*, int, int, long double*,
                                                         FormulaStack<long double>&);
extern template double EvaluateFormula<double>(const Formula&, double, const double*, const int*, int, int,
                                               double*, FormulaStack<double>&);
extern template long double FormulaValue<long double>(const Formula&, long double, const long double*,
                                                      FormulaStack<long double>&);
extern template double FormulaValue<double>(const Formula&, double, const double*, FormulaStack<double>&);
extern template void FormulaXValues<long double>(const Formula&, long double, long double*,
                                                 FormulaStack<long double>&);
extern template void FormulaXValues<double>(const Formula&, double, double*, FormulaStack<double>&);
