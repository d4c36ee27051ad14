// Twin terms of a formula and the order the model fit reports them in.
//
// A formula such as a1*exp(-b1*x) + a2*exp(-b2*x) is the same function
// whichever term holds the faster decay: exchanging (a1, b1) with (a2, b2)
// changes nothing, so a search from no start may end with either labelling.
// The top-level terms of the formula (the operands of its outermost sums
// and differences) fall into clusters, terms that share a parameter in one
// cluster (a*cos(x/p) + b*sin(x/p) is one). Two clusters are twins when
// their terms are added with the same signs and their programs are the same
// node for node but for a one-to-one renaming of the parameters: then the
// exchange is exact, a proof from the compiled program.
//
// A change of sign of one parameter, or of two together, that leaves the
// formula as it was (the width w of exp(-(x-c)^2/w^2); a and w of
// a/w*exp(-(x-c)^2/w^2); p and b of a*cos(x/p) + b*sin(x/p)) is found by
// evaluating the formula at 16 points of x and the parameters, both signs
// of each: equal to 1e-12 at every point where either is finite, and at
// least 8 of them finite.
//
// The rule, for the parameters the user said nothing of (no start, no fixed
// value, no bounds): of such a change of sign, the parameter first in the
// formula is reported at or above 0; then twin clusters are reported in
// increasing order of their searched parameters (those not solved linearly)
// in the order they appear, then of their linear ones; the errors,
// covariance and flags follow the values.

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

// Term a's program the same as term b's node for node, a's parameters
// renamed to b's by the one-to-one map to (and from), which it extends.
bool SameShape(const Formula& f, const Term& a, const Term& b, std::vector<int>& to, std::vector<int>& from) {
  if (a.sign != b.sign || a.root - a.first != b.root - b.first) return false;
  for (int k = 0; k <= a.root - a.first; ++k) {
    const FormulaNode& u = f.program[a.first + k];
    const FormulaNode& v = f.program[b.first + k];
    if (u.op != v.op || (u.left < 0) != (v.left < 0) || (u.right < 0) != (v.right < 0)) return false;
    if (u.left >= 0 && u.left - a.first != v.left - b.first) return false;
    if (u.right >= 0 && u.right - a.first != v.right - b.first) return false;
    if ((u.op == FormulaOp::Const || u.op == FormulaOp::PowInt) && u.value != v.value) return false;
    if (u.op == FormulaOp::Param) {
      if (to[u.param] < 0 && from[v.param] < 0 && u.param != v.param) to[u.param] = v.param, from[v.param] = u.param;
      if (to[u.param] != v.param || from[v.param] != u.param) return false;
    }
  }
  return true;
}

struct Cluster {
  std::vector<int> terms;   // in the formula's order
  std::vector<int> params;  // in order of first appearance
};

std::vector<Cluster> Clusters(const Formula& f, const std::vector<Term>& terms) {
  std::vector<int> root(terms.size());
  for (size_t t = 0; t < terms.size(); ++t) root[t] = static_cast<int>(t);
  auto find = [&](int t) {
    while (root[t] != t) t = root[t] = root[root[t]];
    return t;
  };
  std::vector<int> owner(f.names.size(), -1);
  for (size_t t = 0; t < terms.size(); ++t)
    for (int i : terms[t].params) {
      if (owner[i] < 0) owner[i] = static_cast<int>(t);
      else root[find(static_cast<int>(t))] = find(owner[i]);
    }
  std::vector<Cluster> out;
  std::vector<int> at(terms.size(), -1);
  for (size_t t = 0; t < terms.size(); ++t) {
    if (terms[t].params.empty()) continue;
    const int r = find(static_cast<int>(t));
    if (at[r] < 0) at[r] = static_cast<int>(out.size()), out.emplace_back();
    Cluster& c = out[at[r]];
    c.terms.push_back(static_cast<int>(t));
    for (int i : terms[t].params)
      if (std::find(c.params.begin(), c.params.end(), i) == c.params.end()) c.params.push_back(i);
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::vector<int>>> TwinTerms(const Formula& f) {
  std::vector<std::vector<std::vector<int>>> classes;
  if (f.program.empty()) return classes;
  std::vector<Term> terms;
  CollectTerms(f, static_cast<int>(f.program.size()) - 1, 1, terms);
  const std::vector<Cluster> clusters = Clusters(f, terms);
  std::vector<uint8_t> taken(clusters.size(), 0);
  for (size_t a = 0; a < clusters.size(); ++a) {
    if (taken[a]) continue;
    std::vector<std::vector<int>> twins{clusters[a].params};
    for (size_t b = a + 1; b < clusters.size(); ++b) {
      if (taken[b] || clusters[b].terms.size() != clusters[a].terms.size()) continue;
      std::vector<int> to(f.names.size(), -1), from(f.names.size(), -1);
      bool same = true;
      for (size_t t = 0; t < clusters[a].terms.size() && same; ++t)
        same = SameShape(f, terms[clusters[a].terms[t]], terms[clusters[b].terms[t]], to, from);
      if (!same) continue;
      taken[b] = 1;
      twins.push_back(clusters[b].params);
    }
    if (twins.size() > 1) classes.push_back(twins);
  }
  return classes;
}

std::vector<std::vector<int>> TermParams(const Formula& f) {
  std::vector<std::vector<int>> out;
  if (f.program.empty()) return out;
  std::vector<Term> terms;
  CollectTerms(f, static_cast<int>(f.program.size()) - 1, 1, terms);
  std::vector<int> uses(f.names.size(), 0);
  for (const Term& t : terms)
    for (int i : t.params) ++uses[i];
  for (const Term& t : terms) {
    std::vector<int> own;
    for (int i : t.params)
      if (uses[i] == 1) own.push_back(i);
    out.push_back(own);
  }
  return out;
}

std::vector<std::vector<int>> SignFlips(const Formula& f) {
  const int np = static_cast<int>(f.names.size());
  constexpr int kPoints = 16;
  std::vector<long double> xs(kPoints), ps(static_cast<size_t>(kPoints) * np);
  uint32_t seed = 2463534242u;
  auto next = [&]() {  // xorshift: the same points every time
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    const long double u = static_cast<long double>(seed) / 4294967296.0L;
    return (u < 0.5L ? -1 : 1) * (0.3L + 2.7L * std::fabs(2 * u - 1));
  };
  for (int k = 0; k < kPoints; ++k) {
    xs[k] = next();
    for (int i = 0; i < np; ++i) ps[k * np + i] = next();
  }
  FormulaStack<long double> st;
  st.Reserve(f, 1);
  std::vector<long double> q(np);
  auto unchanged = [&](const std::vector<int>& set) {
    int finite = 0;
    for (int k = 0; k < kPoints; ++k) {
      std::copy(ps.begin() + k * np, ps.begin() + (k + 1) * np, q.begin());
      const long double v = FormulaValue<long double>(f, xs[k], q.data(), st);
      for (int i : set) q[i] = -q[i];
      const long double w = FormulaValue<long double>(f, xs[k], q.data(), st);
      if (!std::isfinite(v) && !std::isfinite(w)) continue;
      if (!(std::fabs(v - w) <= 1e-12L * (std::fabs(v) + std::fabs(w)))) return false;
      ++finite;
    }
    return finite >= kPoints / 2;
  };
  std::vector<std::vector<int>> out;
  std::vector<uint8_t> alone(np, 0);
  for (int i = 0; i < np; ++i)
    if (unchanged({i})) alone[i] = 1, out.push_back({i});
  for (int i = 0; i < np; ++i)
    for (int j = i + 1; j < np; ++j)
      if (!alone[i] && !alone[j] && unchanged({i, j})) out.push_back({i, j});
  return out;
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
  for (const std::vector<int>& set : SignFlips(f)) {
    bool free = true;
    for (int i : set) free = free && said_nothing(i);
    if (!free || !(out.p[set[0]] < 0)) continue;
    for (int i : set) {
      out.p[i] = -out.p[i];
      for (int j = 0; j < np; ++j) {
        out.covariance[i * np + j] = -out.covariance[i * np + j];
        out.covariance[j * np + i] = -out.covariance[j * np + i];
      }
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
