// The formula's parser, its linear parameters and its evaluation on dual
// numbers.
//
// The parser is recursive descent over the grammar in Formula.h and emits
// each node after its operands, so the node list is already the postfix
// program. Operations on constants alone are folded as they are read, and
// a power whose exponent is a whole constant becomes PowInt, which is
// defined for a negative base and has the exact derivative n a^(n-1).
//
// An evaluation runs the program on a stack of dual numbers: a value and
// its derivatives in the chosen directions. Each entry keeps a mask of the
// directions it depends on, and the operations touch those alone: a
// constant carries none, a term a1*exp(-x/t1) two, so a sum of terms costs
// about the derivatives of its terms, not the terms times every direction.

#include "fit/Formula.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

// One row of the function table; Primary compares the whole name, case included, and hands op to
// Unary.
struct FunctionName {
  const char* name;
  FormulaOp op;
};

// ln and log both mean the natural logarithm. A name listed here can't serve as a parameter,
// because Primary searches this table first. A new function also needs a case in Apply1, its
// derivative in Run, and its name in the error text of Primary.
constexpr FunctionName kFunctions[] = {
    {"exp", FormulaOp::Exp},   {"log", FormulaOp::Log},     {"ln", FormulaOp::Log},
    {"log10", FormulaOp::Log10}, {"sqrt", FormulaOp::Sqrt}, {"abs", FormulaOp::Abs},
    {"sin", FormulaOp::Sin},   {"cos", FormulaOp::Cos},     {"tan", FormulaOp::Tan},
    {"asin", FormulaOp::Asin}, {"acos", FormulaOp::Acos},   {"atan", FormulaOp::Atan},
    {"sinh", FormulaOp::Sinh}, {"cosh", FormulaOp::Cosh},   {"tanh", FormulaOp::Tanh},
    {"erf", FormulaOp::Erf},   {"erfc", FormulaOp::Erfc},
};

// Held in long double and narrowed to the evaluation type at use, so both instantiations start
// from the same digits.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kE = 2.718281828459045235360287471352662498L;
constexpr long double kLn10 = 2.302585092994045684017991454684364208L;
constexpr long double kTwoOverSqrtPi = 1.128379167095512573896158903121545172L;

// sin and cos at once. In long double, below 2^20 by a reduction of our
// own (Cody and Waite's: pi/2 in three parts, the first two of 32 bits, so
// that k times them is exact), which leaves the library's fast path for
// |r| <= pi/4: its own reduction of every argument beyond pi/4 runs the
// general one and took most of a sine model's time.
constexpr long double kTwoOverPi = 0.636619772367581343075535053490057448L;
constexpr long double kPio2Part1 = 0x6487ed51p-30L;
constexpr long double kPio2Part2 = 0x85a308d3p-65L;
constexpr long double kPio2Part3 = 0x98cc51701b839a25p-132L;

// Writes the sine of a to s and the cosine to c. For a = 2, a * 2/pi is 1.27, so k = 1 and r = 2 -
// 1.5708 = 0.4292; quadrant 1 then gives s = cos r = 0.909 and c = -sin r = -0.416. For double the
// library calls at the end do the work.
template <typename T>
void SinCos(T a, T& s, T& c) {
  if constexpr (std::is_same_v<T, long double>) {
    // A NaN fails this comparison, as does an infinity, and both go to the library calls below.
    if (std::fabs(a) < 1048576.0L) {
      // The nearest whole number, by the addition of 1.5 * 2^63 (the sum has no bits below the unit).
      volatile long double shifted = a * kTwoOverPi + 0x1.8p63L;
      const long double k = shifted - 0x1.8p63L;
      // The parts are subtracted from the largest to the smallest; regrouping the terms would
      // round away the low bits that the later parts supply.
      const long double r = ((a - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
      const long double sr = std::sin(r), cr = std::cos(r);
      // The low two bits of k give the quadrant for negative k too: k = -1 gives 3, so s = -cos r
      // and c = sin r.
      switch (static_cast<long long>(k) & 3) {
        case 0: s = sr, c = cr; return;
        case 1: s = cr, c = -sr; return;
        case 2: s = -sr, c = -cr; return;
        default: s = -cr, c = sr; return;
      }
    }
  }
  s = std::sin(a);
  c = std::cos(a);
}

// Relies on the order of the enumerators: the operations from Add to Pow take two operands. PowInt
// must stay outside this range, since its node has a left operand alone.
bool IsBinary(FormulaOp op) { return op >= FormulaOp::Add && op <= FormulaOp::Pow; }

// The value of a one-operand operation without its derivative, for folding constants. k is the
// exponent and matters to PowInt alone. A domain error is no parse error: sqrt(-1) folds to NaN.
template <typename T>
T Apply1(FormulaOp op, T a, long double k) {
  switch (op) {
    case FormulaOp::PowInt: return std::pow(a, static_cast<T>(k));
    case FormulaOp::Neg: return -a;
    case FormulaOp::Exp: return std::exp(a);
    case FormulaOp::Log: return std::log(a);
    case FormulaOp::Log10: return std::log10(a);
    case FormulaOp::Sqrt: return std::sqrt(a);
    case FormulaOp::Abs: return std::fabs(a);
    case FormulaOp::Sin: return std::sin(a);
    case FormulaOp::Cos: return std::cos(a);
    case FormulaOp::Tan: return std::tan(a);
    case FormulaOp::Asin: return std::asin(a);
    case FormulaOp::Acos: return std::acos(a);
    case FormulaOp::Atan: return std::atan(a);
    case FormulaOp::Sinh: return std::sinh(a);
    case FormulaOp::Cosh: return std::cosh(a);
    case FormulaOp::Tanh: return std::tanh(a);
    case FormulaOp::Erf: return std::erf(a);
    case FormulaOp::Erfc: return std::erfc(a);
    default: return a;
  }
}

// The two-operand counterpart for folding. Division by a constant zero follows floating-point
// rules, so 1/0 folds to infinity and parsing goes on.
template <typename T>
T Apply2(FormulaOp op, T a, T b) {
  switch (op) {
    case FormulaOp::Add: return a + b;
    case FormulaOp::Sub: return a - b;
    case FormulaOp::Mul: return a * b;
    case FormulaOp::Div: return a / b;
    case FormulaOp::Pow: return std::pow(a, b);
    default: return a;
  }
}

// Each grammar method advances at_ past what it read and, on success, leaves the root of its
// subtree as the last node of the program. Callers depend on this when they take an operand's
// index from Last(). A failure records its place in error_ and returns false through every level.
class Parser {
 public:
  Parser(const std::string& text, Formula& f) : s_(text), f_(f) {}

  // Succeeds when the whole text is one formula. After a failure f_ may hold part of a program,
  // which ParseFormula discards.
  bool Run(FormulaError* error) {
    // The length is tested before any parsing; the reported position is the first character beyond
    // the limit.
    if (s_.size() > static_cast<size_t>(kMaxFormulaLength)) return Fail(kMaxFormulaLength, "a shorter formula", error);
    if (!Sum(0)) return Report(error);
    Skip();
    if (at_ != s_.size()) {
      // Reached when a complete formula is followed by something else: "2 3" stops at position 2,
      // since there is no implied multiplication.
      Expect(at_, "an operator (+ - * / ^) or the end of the formula");
      return Report(error);
    }
    return true;
  }

 private:
  bool Fail(size_t pos, const char* what, FormulaError* error) {
    Expect(pos, what);
    return Report(error);
  }
  // The caller may pass null when it doesn't want the details.
  bool Report(FormulaError* error) {
    if (error) *error = error_;
    return false;
  }
  // Returns false so that a grammar method can record the error and leave in one statement.
  bool Expect(size_t pos, std::string what) {
    error_.position = pos;
    error_.expected = std::move(what);
    return false;
  }
  // The cast matters: a negative char passed to isspace is undefined behaviour.
  void Skip() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Moves at_ past white space even when the answer is false, so at_ then stands on the next
  // significant character, where errors are reported.
  bool Peek(char c) {
    Skip();
    return at_ < s_.size() && s_[at_] == c;
  }
  // The power sign is written ^ or **; at_ stays on its first character.
  bool PeekPower() {
    Skip();
    if (at_ < s_.size() && s_[at_] == '^') return true;
    return at_ + 1 < s_.size() && s_[at_] == '*' && s_[at_ + 1] == '*';
  }

  // Gives -1 for an empty program, an index IsConst accepts.
  int Last() const { return static_cast<int>(f_.program.size()) - 1; }
  bool IsConst(int node) const { return node >= 0 && f_.program[node].op == FormulaOp::Const; }

  // Leaves left and right at their defaults; later passes recognize a leaf by a negative left.
  void Leaf(FormulaOp op, long double value, int param) {
    FormulaNode n;
    n.op = op;
    n.value = value;
    n.param = param;
    f_.program.push_back(n);
  }
  // The operand a must be the last node. A constant is therefore replaced in place, and no node is
  // added.
  void Unary(FormulaOp op, int a) {
    if (IsConst(a)) {
      f_.program.back().value = Apply1(op, f_.program.back().value, 0);
      return;
    }
    FormulaNode n;
    n.op = op;
    n.left = a;
    f_.program.push_back(n);
  }
  // Node b must be last, with its subtree directly after node a. When both are constants each is a
  // single node, so dropping b and overwriting a folds the pair: 2*3 becomes one node of 6. In
  // x+1+2 nothing folds, because the left operand is x+1.
  void Binary(FormulaOp op, int a, int b) {
    if (IsConst(a) && IsConst(b)) {
      const long double v = Apply2(op, f_.program[a].value, f_.program[b].value);
      f_.program.pop_back();
      f_.program.back().value = v;
      return;
    }
    if (op == FormulaOp::Pow && IsConst(b)) {
      const long double k = f_.program[b].value;
      // x^2 and x^(-2) become PowInt, the folded exponent moving from its own node into value.
      // x^0.5 and x^100 stay Pow. An infinite or NaN exponent fails the test as well.
      if (k == std::nearbyint(k) && std::fabs(k) <= 64) {
        f_.program.pop_back();
        FormulaNode n;
        n.op = FormulaOp::PowInt;
        n.value = k;
        n.left = a;
        f_.program.push_back(n);
        return;
      }
    }
    FormulaNode n;
    n.op = op;
    n.left = a;
    n.right = b;
    f_.program.push_back(n);
  }

  // Bounds the recursion: parentheses, function calls, signs and exponents each pass a larger
  // depth, so a long run of them ends in an error instead of exhausting the call stack.
  bool Deeper(int depth) {
    if (depth < kMaxFormulaNesting) return true;
    Skip();
    return Expect(at_, "a formula nested less deeply");
  }

  bool Sum(int depth) {
    if (!Product(depth)) return false;
    for (;;) {
      if (!Peek('+') && !Peek('-')) return true;
      const FormulaOp op = s_[at_] == '+' ? FormulaOp::Add : FormulaOp::Sub;
      ++at_;
      // Taken before the right operand is parsed, since that appends nodes and moves Last(). The
      // loop groups from the left: a-b-c is (a-b)-c.
      const int a = Last();
      if (!Product(depth)) return false;
      Binary(op, a, Last());
    }
  }
  bool Product(int depth) {
    if (!Signed(depth)) return false;
    for (;;) {
      Skip();
      // Two stars are a power sign and must not be read as a product.
      const bool times = Peek('*') && !PeekPower(), divide = Peek('/');
      if (!times && !divide) return true;
      ++at_;
      const int a = Last();
      if (!Signed(depth)) return false;
      Binary(times ? FormulaOp::Mul : FormulaOp::Div, a, Last());
    }
  }
  // The sign is read before the power, so it applies to the whole power: -x^2 at x = 3 is -9. A
  // plus sign adds no node.
  bool Signed(int depth) {
    if (!Deeper(depth)) return false;
    if (Peek('-') || Peek('+')) {
      const bool minus = s_[at_] == '-';
      ++at_;
      if (!Signed(depth + 1)) return false;
      if (minus) Unary(FormulaOp::Neg, Last());
      return true;
    }
    return Power(depth);
  }
  bool Power(int depth) {
    if (!Primary(depth)) return false;
    if (!PeekPower()) return true;
    at_ += s_[at_] == '^' ? 1 : 2;
    const int a = Last();
    // The exponent is parsed by Signed, which allows 2^-1 and groups from the right: 2^3^2 is 2^9
    // = 512.
    if (!Signed(depth + 1)) return false;
    Binary(FormulaOp::Pow, a, Last());
    return true;
  }
  // Accepts 1, 1. and .5, but not a point alone. A sign is left to Signed.
  bool Number() {
    const size_t start = at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    if (at_ - start == 1 && s_[start] == '.') return Expect(start, "a digit before or after the point");
    // An e directly after the digits starts an exponent, so "2e" is an error and not 2 times the
    // constant e.
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      size_t e = at_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[e])))
        return Expect(e, "the digits of the exponent");
      at_ = e;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    // Only the scanned characters reach strtold, which would otherwise accept forms outside the
    // grammar, such as hexadecimal.
    const std::string digits = s_.substr(start, at_ - start);
    const long double v = std::strtold(digits.c_str(), nullptr);
    // strtold returns infinity when the number overflows a long double.
    if (!std::isfinite(v)) return Expect(start, "a number within range");
    Leaf(FormulaOp::Const, v, -1);
    return true;
  }
  bool Primary(int depth) {
    Skip();
    if (at_ >= s_.size()) return Expect(at_, "a number, a name, '(' or '-'");
    const char c = s_[at_];
    if (c == '(') {
      ++at_;
      // Deeper is asked before the recursion, so the limit is met before another level is entered.
      if (!Deeper(depth + 1) || !Sum(depth + 1)) return false;
      if (!Peek(')')) {
        Skip();
        return Expect(at_, "')'");
      }
      ++at_;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') return Expect(at_, "a number, a name, '(' or '-'");
    const size_t start = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) ++at_;
    const std::string name = s_.substr(start, at_ - start);
    for (const FunctionName& fn : kFunctions) {
      if (name != fn.name) continue;
      if (!Peek('(')) return Expect(at_, "'(' after " + name);
      ++at_;
      if (!Deeper(depth + 1) || !Sum(depth + 1)) return false;
      if (!Peek(')')) return Expect(at_, "')' to close " + name + "(");
      ++at_;
      Unary(fn.op, Last());
      return true;
    }
    // An unknown name before a parenthesis is refused here; otherwise it would be taken for a
    // parameter.
    if (Peek('(')) return Expect(start, "a function (exp log ln log10 sqrt abs sin cos tan asin acos atan sinh cosh tanh erf erfc), not '" + name + "'");
    if (name == "x") {
      Leaf(FormulaOp::X, 0, -1);
    } else if (name == "pi") {
      Leaf(FormulaOp::Const, kPi, -1);
    } else if (name == "e") {
      Leaf(FormulaOp::Const, kE, -1);
    } else {
      // Parameters are numbered by first appearance, and a repeated name reuses its number:
      // a1*exp(-x/t1)+a1 gives a1 = 0 and t1 = 1.
      int p = -1;
      for (size_t i = 0; i < f_.names.size(); ++i)
        if (f_.names[i] == name) p = static_cast<int>(i);
      if (p < 0) {
        // These numbers become bit positions in 32-bit masks, so the limit must not exceed 32. The
        // message spells the number out and has to change with it.
        if (static_cast<int>(f_.names.size()) >= kMaxFormulaParams)
          return Expect(start, "at most 20 parameters");
        p = static_cast<int>(f_.names.size());
        f_.names.push_back(name);
      }
      Leaf(FormulaOp::Param, 0, p);
    }
    return true;
  }

  // References, not copies: the text and the formula must outlive the parser.
  const std::string& s_;
  Formula& f_;
  size_t at_ = 0;
  FormulaError error_;
};

// The class of each node with respect to a set of parameters S: 0 free of
// S, 1 affine in S with coefficients free of S, 2 anything else.
int LinearClass(const Formula& f, uint32_t set) {
  // One forward pass is enough, because operands precede their operation and their classes are
  // already known.
  std::vector<uint8_t> cls(f.program.size(), 0);
  for (size_t i = 0; i < f.program.size(); ++i) {
    const FormulaNode& n = f.program[i];
    const int l = n.left >= 0 ? cls[n.left] : 0, r = n.right >= 0 ? cls[n.right] : 0;
    int c = 0;
    switch (n.op) {
      case FormulaOp::Const:
      case FormulaOp::X: c = 0; break;
      case FormulaOp::Param: c = (set >> n.param) & 1u ? 1 : 0; break;
      case FormulaOp::Add:
      case FormulaOp::Sub: c = l > r ? l : r; break;
      // A product stays affine while one factor is free of S: with S = {a, b}, a*x is class 1 and
      // a*b is class 2.
      case FormulaOp::Mul: c = l == 0 ? r : r == 0 ? l : 2; break;
      case FormulaOp::Div: c = r == 0 ? l : 2; break;
      case FormulaOp::Neg: c = l; break;
      // Functions and powers count as class 2 as soon as an operand involves S, even a^1.
      default: c = (l == 0 && r == 0) ? 0 : 2; break;
    }
    cls[i] = static_cast<uint8_t>(c);
  }
  // The last node is the root, so its class is that of the formula.
  return cls.empty() ? 0 : cls.back();
}

}  // namespace

std::optional<Formula> ParseFormula(const std::string& text, FormulaError* error) {
  Formula f;
  f.text = text;
  Parser parser(text, f);
  if (!parser.Run(error)) return std::nullopt;
  // Finds the deepest the evaluation stack gets: a leaf pushes, a binary operation pops one, a
  // unary one changes nothing. For a*exp(-x/t) the depth runs 1, 2, 2, 3, 2, 2, 1, so most is 3.
  int depth = 0, most = 0;
  for (const FormulaNode& n : f.program) {
    if (n.left < 0) ++depth;
    else if (n.right >= 0) --depth;
    if (depth > most) most = depth;
  }
  f.stack_depth = most;
  // The x parts: a node depends on x alone when its operands do (a leaf:
  // x), one of them at least; worth keeping when a function or a power is
  // taken in it.
  const size_t size = f.program.size();
  std::vector<uint8_t> x_only(size, 0), costly(size, 0);
  std::vector<int> first(size, 0), parent(size, -1);
  for (size_t i = 0; i < size; ++i) {
    const FormulaNode& n = f.program[i];
    // A subtree is contiguous in postfix order, so it spans first[i] to i.
    first[i] = n.left >= 0 ? first[n.left] : static_cast<int>(i);
    if (n.left >= 0) parent[n.left] = static_cast<int>(i);
    if (n.right >= 0) parent[n.right] = static_cast<int>(i);
    auto plain = [&](int c) { return c < 0 || x_only[c] || f.program[c].op == FormulaOp::Const; };
    // A leaf counts when it is x; an operation needs plain operands, at least one of them with x
    // in it, so constants alone don't qualify.
    x_only[i] = n.left < 0 ? n.op == FormulaOp::X
                           : plain(n.left) && plain(n.right) && (x_only[n.left] || (n.right >= 0 && x_only[n.right]));
    // Relies on the enumerators after Neg being functions; the two powers are named separately.
    costly[i] = (n.op == FormulaOp::Pow || n.op == FormulaOp::PowInt || n.op > FormulaOp::Neg) ||
                (n.left >= 0 && costly[n.left]) || (n.right >= 0 && costly[n.right]);
  }
  // Numbers the operations whose last result Run can remember. Each slot takes three values in the
  // memo, so it needs 3 * functions of them. Pow gets no slot, as the memo is keyed by one
  // argument.
  for (FormulaNode& n : f.program)
    if (n.op == FormulaOp::PowInt || (n.op > FormulaOp::Neg && n.op != FormulaOp::Abs)) n.slot = f.functions++;
  f.x_part_at.assign(size, -1);
  for (size_t i = 0; i < size; ++i) {
    // Keeps the largest x-only subtrees: one whose parent is x-only too is covered by it. In
    // a*exp(-x/2), with nodes a, x, Neg, 2, Div, Exp, Mul numbered 0 to 6, the part is nodes 1 to
    // 5, entered at x_part_at[1].
    if (!x_only[i] || !costly[i] || (parent[i] >= 0 && x_only[parent[i]])) continue;
    f.x_part_at[first[i]] = static_cast<int>(f.x_parts.size());
    f.x_parts.push_back({first[i], static_cast<int>(i)});
  }
  return f;
}

std::string FormulaErrorText(const std::string& text, const FormulaError& error) {
  // Control characters shown as '?', so that the caret stays under its place.
  std::string shown = text;
  // One character replaces one, so error.position still counts the columns.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return "The formula does not parse:\n  " + shown + "\n  " + std::string(error.position, ' ') + "^ expected " +
         error.expected;
}

// The index is also the parameter's place in p and dir and its bit in the masks; -1 when the name
// is absent.
int FormulaParam(const Formula& f, const std::string& name) {
  for (size_t i = 0; i < f.names.size(); ++i)
    if (f.names[i] == name) return static_cast<int>(i);
  return -1;
}

uint32_t LinearParams(const Formula& f, uint32_t candidates) {
  uint32_t set = 0;
  for (size_t i = 0; i < f.names.size(); ++i) {
    const uint32_t bit = 1u << i;
    if (!(candidates & bit)) continue;
    // Each candidate is tested together with those already accepted, so the set is jointly affine.
    // The result depends on the order of the names: for a*b + a*c, a is accepted first and then
    // excludes b and c.
    if (LinearClass(f, set | bit) <= 1) set |= bit;
  }
  return set;
}

namespace {

// Runs the program's nodes from..to (a whole subtree) on the stack from
// its bottom; Cached: the stack's x values stand for the x parts.
template <typename T, bool Cached>
inline T Run(const Formula& f, int from, int to, T x, const T* p, const int* dir, int x_dir, int dims, T* grad,
      FormulaStack<T>& stack) {
  T* val = stack.value.data();
  T* g = stack.grad.data();
  uint32_t* mask = stack.mask.data();  // the slots an entry's derivatives are held in; the others are 0
  const size_t d = static_cast<size_t>(dims);
  int top = -1;  // the entry on top
  // NaN equals nothing, so the first sine or cosine is computed.
  T trig_arg = std::numeric_limits<T>::quiet_NaN(), trig_sin = 0, trig_cos = 0;  // the last sine and cosine taken
  const FormulaNode* const nodes = f.program.data();
  for (const FormulaNode* at = nodes + from; at <= nodes + to; ++at) {
    const FormulaNode& n = *at;
    if constexpr (Cached) {
      const int part = f.x_part_at[at - nodes];
      if (part >= 0) {  // an x part, as computed for this x
        ++top;
        // A stored part carries no derivatives, hence the empty mask.
        mask[top] = 0;
        val[top] = stack.x_values[part];
        // Jumps to the root of the part, and the loop's increment goes on to the node after it: in
        // a*exp(-x/2), from node 1 to 5, then on to 6.
        at = nodes + f.x_parts[part].root;
        continue;
      }
    }
    if (n.left < 0) {  // a leaf
      ++top;
      // Clearing the mask replaces clearing the row of derivatives, which may hold old numbers. A
      // slot must not be read unless its bit is set.
      mask[top] = 0;
      if (n.op == FormulaOp::Const) {
        val[top] = static_cast<T>(n.value);
      } else {
        // A negative slot means no derivative is wanted by this leaf; a null dir means that for
        // every parameter.
        const int slot = n.op == FormulaOp::X ? x_dir : (dir ? dir[n.param] : -1);
        val[top] = n.op == FormulaOp::X ? x : p[n.param];
        if (slot >= 0) {
          g[top * d + slot] = 1;
          mask[top] = 1u << slot;
        }
      }
      continue;
    }
    if (IsBinary(n.op)) {
      // The right operand is on top; the result takes the place of the left one.
      const int ia = top - 1, ib = top;
      --top;
      const T a = val[ia], b = val[ib];
      T* ga = g + ia * d;
      const T* gb = g + ib * d;
      const uint32_t ma = mask[ia], mb = mask[ib];
      T v = 0, ca = 0, cb = 0;  // the value and its derivatives by a and by b
      switch (n.op) {
        case FormulaOp::Add: v = a + b, ca = 1, cb = 1; break;
        case FormulaOp::Sub: v = a - b, ca = 1, cb = -1; break;
        case FormulaOp::Mul: v = a * b, ca = b, cb = a; break;
        // For 6/3, v = 2, ca = 1/3 and cb = -2/3, which is -a/b^2 formed from v.
        case FormulaOp::Div: v = a / b, ca = 1 / b, cb = -v / b; break;
        default:  // Pow
          v = std::pow(a, b);
          ca = ma ? b * std::pow(a, b - 1) : T(0);
          // When v is 0 the derivative is set to 0, since 0 * log(0) would be NaN.
          cb = mb && v != 0 ? v * std::log(a) : T(0);
          break;
      }
      val[ia] = v;
      // Each turn handles the lowest set bit and clears it. The directions are split in three,
      // shared, left alone and right alone, because a slot outside an operand's mask holds no
      // valid number.
      for (uint32_t m = ma & mb; m; m &= m - 1) {
        const int k = __builtin_ctz(m);
        ga[k] = ca * ga[k] + cb * gb[k];
      }
      for (uint32_t m = ma & ~mb; m; m &= m - 1) {
        const int k = __builtin_ctz(m);
        ga[k] = ca * ga[k];
      }
      for (uint32_t m = mb & ~ma; m; m &= m - 1) {
        const int k = __builtin_ctz(m);
        // Assigned, not added: ga[k] is stale here, as the left operand doesn't depend on k.
        ga[k] = cb * gb[k];
      }
      mask[ia] = ma | mb;
      continue;
    }
    // unary
    const T a = val[top];
    T v = 0, c = 0;
    // Three values per slot: the last argument, its result and its derivative. They outlive this
    // call, so a memo belongs to one formula.
    T* const memo = n.slot >= 0 && stack.memo ? stack.memo + 3 * n.slot : nullptr;
    // The sign is compared too, because 0 == -0 although sqrt and atan, for example, return zeros
    // of different sign. A NaN argument matches nothing and is computed again.
    if (memo && memo[0] == a && std::signbit(memo[0]) == std::signbit(a)) {
      v = memo[1], c = memo[2];
    } else switch (n.op) {
      case FormulaOp::PowInt: {
        const T k = static_cast<T>(n.value);
        v = std::pow(a, k);
        // Without the test, k = 0 at a = 0 would give 0 * infinity, a NaN. For x^2 at 3, v = 9 and
        // c = 6.
        c = k == 0 ? T(0) : k * std::pow(a, k - 1);
        break;
      }
      case FormulaOp::Neg: v = -a, c = -1; break;
      case FormulaOp::Exp: v = std::exp(a), c = v; break;
      case FormulaOp::Log: v = std::log(a), c = 1 / a; break;
      case FormulaOp::Log10: v = std::log10(a), c = 1 / (a * static_cast<T>(kLn10)); break;
      case FormulaOp::Sqrt: v = std::sqrt(a), c = 1 / (2 * v); break;
      // At 0 the derivative is taken as 1.
      case FormulaOp::Abs: v = std::fabs(a), c = a < 0 ? -1 : 1; break;
      case FormulaOp::Sin:
      case FormulaOp::Cos:
        // A cosine and a sine of one argument (a*cos(x/p) + b*sin(x/p)) share one reduction.
        if (!(a == trig_arg && std::signbit(a) == std::signbit(trig_arg))) trig_arg = a, SinCos(a, trig_sin, trig_cos);
        if (n.op == FormulaOp::Sin) v = trig_sin, c = trig_cos;
        else v = trig_cos, c = -trig_sin;
        break;
      // Like Exp and Tanh, forms the derivative from v and saves a second function call.
      case FormulaOp::Tan: v = std::tan(a), c = 1 + v * v; break;
      case FormulaOp::Asin: v = std::asin(a), c = 1 / std::sqrt(1 - a * a); break;
      case FormulaOp::Acos: v = std::acos(a), c = -1 / std::sqrt(1 - a * a); break;
      case FormulaOp::Atan: v = std::atan(a), c = 1 / (1 + a * a); break;
      case FormulaOp::Sinh: v = std::sinh(a), c = std::cosh(a); break;
      case FormulaOp::Cosh: v = std::cosh(a), c = std::sinh(a); break;
      case FormulaOp::Tanh: v = std::tanh(a), c = 1 - v * v; break;
      case FormulaOp::Erf: v = std::erf(a), c = static_cast<T>(kTwoOverSqrtPi) * std::exp(-a * a); break;
      case FormulaOp::Erfc: v = std::erfc(a), c = -static_cast<T>(kTwoOverSqrtPi) * std::exp(-a * a); break;
      default: v = a, c = 1; break;
    }
    if (memo) memo[0] = a, memo[1] = v, memo[2] = c;
    val[top] = v;
    T* gt = g + top * d;
    // The chain rule on the directions present; the mask stays as it is, since a unary operation
    // adds none.
    for (uint32_t m = mask[top]; m; m &= m - 1) {
      const int k = __builtin_ctz(m);
      gt[k] = c * gt[k];
    }
  }
  if (top < 0) return T(0);
  if (grad) {
    // The caller's array is dense, so directions missing from the mask must be written as 0.
    for (size_t k = 0; k < d; ++k) grad[k] = 0;
    for (uint32_t m = mask[0]; m; m &= m - 1) {
      const int k = __builtin_ctz(m);
      grad[k] = g[k];
    }
  }
  return val[0];
}

}  // namespace

template <typename T>
T EvaluateFormula(const Formula& f, T x, const T* p, const int* dir, int x_dir, int dims, T* grad,
                  FormulaStack<T>& stack) {
  const int last = static_cast<int>(f.program.size()) - 1;
  // Stored x parts have no derivative by x, so they can serve only when x is not a direction.
  // x_values must have been filled for this same formula and x.
  if (stack.x_values && x_dir < 0) return Run<T, true>(f, 0, last, x, p, dir, x_dir, dims, grad, stack);
  return Run<T, false>(f, 0, last, x, p, dir, x_dir, dims, grad, stack);
}

template <typename T>
void FormulaXValues(const Formula& f, T x, T* out, FormulaStack<T>& stack) {
  // Null parameters and directions are allowed because an x part contains no parameter. The
  // uncached Run is needed, as these are the values being made; out must have room for
  // x_parts.size() of them.
  for (size_t i = 0; i < f.x_parts.size(); ++i)
    out[i] = Run<T, false>(f, f.x_parts[i].first, f.x_parts[i].root, x, nullptr, nullptr, -1, 0, nullptr, stack);
}

template <typename T>
T FormulaValue(const Formula& f, T x, const T* p, FormulaStack<T>& stack) {
  // With no directions, the masks stay empty and the derivative loops do nothing.
  return EvaluateFormula<T>(f, x, p, nullptr, -1, 0, nullptr, stack);
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here.
template long double EvaluateFormula<long double>(const Formula&, long double, const long double*, const int*, int,
                                                  int, long double*, FormulaStack<long double>&);
template double EvaluateFormula<double>(const Formula&, double, const double*, const int*, int, int, double*,
                                        FormulaStack<double>&);
template long double FormulaValue<long double>(const Formula&, long double, const long double*,
                                               FormulaStack<long double>&);
template double FormulaValue<double>(const Formula&, double, const double*, FormulaStack<double>&);
template void FormulaXValues<long double>(const Formula&, long double, long double*, FormulaStack<long double>&);
template void FormulaXValues<double>(const Formula&, double, double*, FormulaStack<double>&);
