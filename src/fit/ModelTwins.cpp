// Twin terms of a formula and the order the model fit reports them in.
//
// A formula such as a1*exp(-b1*x) + a2*exp(-b2*x) is the same function
// whichever term holds the faster decay: exchanging (a1, b1) with (a2, b2)
// changes nothing, so a search from no start may end with either labelling.
// Two top-level terms of the formula (the operands of its outermost sums
// and differences) are twins when they are added with the same sign, each
// of their parameters appears in no other term, and their programs are the
// same node for node but for a one-to-one renaming of the parameters: then
// the exchange is exact, a proof from the compiled program, not a test at
// some points. In the same way a parameter whose every appearance is the
// base of an even whole power or the argument of abs or cosh enters the
// formula by its size alone, as the width w of exp(-(x-c)^2/w^2).
//
// The rule, for the parameters the user said nothing of (no start, no fixed
// value, no bounds): such a sign-free parameter is reported at or above 0,
// and twin terms are reported in increasing order of their searched
// parameters (those not solved linearly) in the order they appear, then of
// their linear ones; the errors, covariance and flags follow the values.

#include <algorithm>
#include <cmath>

#include "fit/ModelEngine.h"

namespace {

struct Term {
  int root = 0, first = 0;  // the term's program is nodes first..root
  int sign = 1;             // added (+1) or taken away (-1)
  std::vector<int> params;  // its parameters in order of first appearance
};

// The first node of the subtree whose last node is i (the program is postfix).
int SubtreeStart(const Formula& f, int i) {
  while (f.program[i].left >= 0) i = f.program[i].left;
  return i;
}

void CollectTerms(const Formula& f, int node, int sign, std::vector<Term>& terms) {
  const FormulaNode& n = f.program[node];
  if (n.op == FormulaOp::Add || n.op == FormulaOp::Sub) {
    CollectTerms(f, n.left, sign, terms);
    CollectTerms(f, n.right, n.op == FormulaOp::Sub ? -sign : sign, terms);
    return;
  }
  if (n.op == FormulaOp::Neg) {
    CollectTerms(f, n.left, -sign, terms);
    return;
  }
  Term t;
  t.root = node;
  t.first = SubtreeStart(f, node);
  t.sign = sign;
  for (int k = t.first; k <= node; ++k)
    if (f.program[k].op == FormulaOp::Param &&
        std::find(t.params.begin(), t.params.end(), f.program[k].param) == t.params.end())
      t.params.push_back(f.program[k].param);
  terms.push_back(t);
}

// The two terms' programs the same node for node, their parameters renamed
// one to one in their order of first appearance.
bool SameShape(const Formula& f, const Term& a, const Term& b) {
  if (a.sign != b.sign || a.root - a.first != b.root - b.first || a.params.size() != b.params.size()) return false;
  for (int k = 0; k <= a.root - a.first; ++k) {
    const FormulaNode& u = f.program[a.first + k];
    const FormulaNode& v = f.program[b.first + k];
    if (u.op != v.op || (u.left < 0) != (v.left < 0) || (u.right < 0) != (v.right < 0)) return false;
    if (u.left >= 0 && u.left - a.first != v.left - b.first) return false;
    if (u.right >= 0 && u.right - a.first != v.right - b.first) return false;
    if ((u.op == FormulaOp::Const || u.op == FormulaOp::PowInt) && u.value != v.value) return false;
    if (u.op == FormulaOp::Param) {
      const size_t i = std::find(a.params.begin(), a.params.end(), u.param) - a.params.begin();
      const size_t j = std::find(b.params.begin(), b.params.end(), v.param) - b.params.begin();
      if (i != j) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::vector<std::vector<int>>> TwinTerms(const Formula& f) {
  std::vector<std::vector<std::vector<int>>> classes;
  if (f.program.empty()) return classes;
  std::vector<Term> terms;
  CollectTerms(f, static_cast<int>(f.program.size()) - 1, 1, terms);
  std::vector<int> uses(f.names.size(), 0);
  for (const Term& t : terms)
    for (int i : t.params) ++uses[i];
  std::vector<uint8_t> taken(terms.size(), 0);
  for (size_t a = 0; a < terms.size(); ++a) {
    if (taken[a] || terms[a].params.empty()) continue;
    bool own = true;
    for (int i : terms[a].params) own = own && uses[i] == 1;
    if (!own) continue;
    std::vector<std::vector<int>> twins{terms[a].params};
    for (size_t b = a + 1; b < terms.size(); ++b) {
      bool own_b = !taken[b];
      for (int i : terms[b].params) own_b = own_b && uses[i] == 1;
      if (own_b && SameShape(f, terms[a], terms[b])) {
        taken[b] = 1;
        twins.push_back(terms[b].params);
      }
    }
    if (twins.size() > 1) classes.push_back(twins);
  }
  return classes;
}

uint32_t SignFreeParams(const Formula& f) {
  uint32_t seen = 0, sized = 0;
  for (size_t k = 0; k < f.program.size(); ++k) {
    const FormulaNode& n = f.program[k];
    if (n.op == FormulaOp::Param) seen |= 1u << n.param;
  }
  sized = seen;
  for (size_t k = 0; k < f.program.size(); ++k) {
    const FormulaNode& n = f.program[k];
    if (n.op != FormulaOp::Param) continue;
    // The node that takes this leaf: the first later node with it as an operand.
    bool by_size = false;
    for (size_t u = k + 1; u < f.program.size(); ++u) {
      const FormulaNode& user = f.program[u];
      if (user.left != static_cast<int>(k) && user.right != static_cast<int>(k)) continue;
      const bool even = user.op == FormulaOp::PowInt && std::fmod(user.value, 2.0L) == 0;
      by_size = even || user.op == FormulaOp::Abs || user.op == FormulaOp::Cosh;
      break;
    }
    if (!by_size) sized &= ~(1u << n.param);
  }
  return sized;
}

void OrderTwins(const ModelProblem& problem, ModelOutcome& out) {
  const Formula& f = *problem.formula;
  const int np = out.nparams;
  if (static_cast<int>(out.p.size()) != np) return;
  for (double v : out.p)
    if (!std::isfinite(v)) return;
  auto said_nothing = [&](int i) {
    if (i >= static_cast<int>(problem.params.size())) return true;
    const ModelParamSetting& s = problem.params[i];
    return !s.has_start && !s.fixed && !std::isfinite(s.lo) && !std::isfinite(s.hi);
  };
  const uint32_t sign_free = SignFreeParams(f);
  for (int i = 0; i < np; ++i) {
    if (!((sign_free >> i) & 1u) || !said_nothing(i) || !(out.p[i] < 0)) continue;
    out.p[i] = -out.p[i];
    for (int j = 0; j < np; ++j) {
      out.covariance[i * np + j] = -out.covariance[i * np + j];
      out.covariance[j * np + i] = -out.covariance[j * np + i];
    }
  }
  std::vector<int> from(np);  // the parameter whose value each place gets
  for (int i = 0; i < np; ++i) from[i] = i;
  for (const std::vector<std::vector<int>>& twins : TwinTerms(f)) {
    bool free = true;
    for (const std::vector<int>& g : twins)
      for (int i : g) free = free && said_nothing(i);
    if (!free) continue;
    auto key = [&](const std::vector<int>& g) {
      std::vector<double> k;
      for (int pass = 0; pass < 2; ++pass)
        for (int i : g)
          if ((out.linear[i] == 0) == (pass == 0)) k.push_back(out.p[i]);
      return k;
    };
    std::vector<std::vector<int>> sorted = twins;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const std::vector<int>& a, const std::vector<int>& b) { return key(a) < key(b); });
    for (size_t t = 0; t < twins.size(); ++t)
      for (size_t j = 0; j < twins[t].size(); ++j) from[twins[t][j]] = sorted[t][j];
  }
  bool moved = false;
  for (int i = 0; i < np; ++i) moved = moved || from[i] != i;
  if (!moved) return;
  const ModelOutcome was = out;
  for (int i = 0; i < np; ++i) {
    out.p[i] = was.p[from[i]];
    out.dp[i] = was.dp[from[i]];
    out.at_bound[i] = was.at_bound[from[i]];
    out.linear[i] = was.linear[from[i]];
    for (int j = 0; j < np; ++j) out.covariance[i * np + j] = was.covariance[from[i] * np + from[j]];
    if (was.culprit == from[i]) out.culprit = i;
  }
}
