// The batch fit's problem for the accurate solve: the points of the data
// set and the basis values, the polynomial families' formed again in twice
// long double's precision (a value and a correction).

#include <algorithm>

#include "data/Data.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Precise.h"
#include "fit/TwiceLongDouble.h"
#include "fit/SessionRoad.h"

namespace {

using twice::DD, twice::TwoSum, twice::TwoProd, twice::Add, twice::Mul, twice::Neg;
using twice::kSplitter;

// The product of a long double and a small whole number j (of at most 32
// bits, so that its split is j and 0): TwoProd without the split of j.
DD TwoProdWhole(long double a, long double j) {
  const long double p = a * j;
  const long double ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
  return {p, (ah * j - p) + al * j};
}

// a times the whole number j: Mul(a, {j, 0}) with TwoProdWhole.
DD MulWhole(DD a, long double j) {
  DD p = TwoProdWhole(a.hi, j);
  p.lo += a.lo * j;
  return TwoSum(p.hi, p.lo);
}

// a over the whole number j.
DD DivWhole(DD a, long double j) {
  const long double q1 = a.hi / j;
  const DD r = Add(a, Neg(TwoProdWhole(q1, j)));
  const long double q2 = r.hi / j;
  return TwoSum(q1, q2);
}

}  // namespace

PreciseProblem PreciseProblemOf(const Points& points, const Basis& basis) {
  PreciseProblem p;
  p.npts = static_cast<int>(points.count());
  p.nterms = std::clamp(basis.last, 0, kMaxTerms - 1) + 1;
  const int n = p.nterms;
  p.basis_hi.assign(static_cast<size_t>(p.npts) * static_cast<size_t>(n), 0);
  p.basis_lo.assign(static_cast<size_t>(p.npts) * static_cast<size_t>(n), 0);
  p.y.assign(points.y.begin(), points.y.end());
  p.err.assign(points.err.begin(), points.err.end());
  const Species species = basis.Species;
  const size_t rows = static_cast<size_t>(p.npts), width = static_cast<size_t>(n);
  if (!TraitsOf(species).polynomial) {
    for (size_t k = 0; k < rows; ++k) {
      double row[kMaxTerms];
      FillBasisRow(basis, points.x[k], n - 1, row);
      for (int j = 0; j < n; ++j) p.basis_hi[k * width + static_cast<size_t>(j)] = row[j];
    }
    return p;
  }
  // Term by term over the points (each point's recurrence the same
  // operations in the same order as point by point; the points' steps
  // independent of each other, so they overlap).
  std::vector<long double> x(rows);
  for (size_t k = 0; k < rows; ++k) {
    x[k] = MapX(basis, points.x[k]);
    p.basis_hi[k * width] = 1;
    if (n > 1) p.basis_hi[k * width + 1] = x[k];
  }
  long double* hi = p.basis_hi.data();
  long double* lo = p.basis_lo.data();
  for (int j = 2; j < n; ++j) {
    const size_t c = static_cast<size_t>(j);
    for (size_t k = 0; k < rows; ++k) {
      const size_t at = k * width + c;
      const DD xk = {x[k], 0}, prev = {hi[at - 2], lo[at - 2]}, cur = {hi[at - 1], lo[at - 1]};
      DD next;
      if (species == Species::Tchebychev)
        next = Add(Mul({2 * xk.hi, 0}, cur), Neg(prev));
      else if (species == Species::Legendre)
        next = DivWhole(Add(Mul({static_cast<long double>(2 * j - 1) * xk.hi, 0}, cur), Neg(MulWhole(prev, j - 1))), j);
      else
        next = Mul(cur, xk);
      hi[at] = next.hi;
      lo[at] = next.lo;
    }
  }
  return p;
}

PreciseProblem CurrentPreciseProblem() { return PreciseProblemOf(SessionPoints(), SessionBasis()); }
