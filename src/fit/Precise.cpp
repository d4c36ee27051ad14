// The batch fit's accurate solve (see Precise.h).
//
// Values in "twice long double" are unevaluated sums hi + lo of two long
// doubles (about 38 digits): the error of each sum from Knuth's two-sum,
// of each product from Dekker's split into halves of 32 bits.
//
// The refinement z += (R^T R)^-1 (g - M z) converges while the scaled
// normal matrix's condition times long double's rounding (5.4e-20) is well
// below 1, each step by that factor, to the solution of the normal
// equations as they are formed: M exactly from the design in twice long
// double, g in twice long double, so that the fixed point is the
// least-squares solution to about condition x 1e-38. The inverse X of M is
// refined the same way, X += (R^T R)^-1 (I - M X).

#include "fit/Precise.h"
#include "fit/TwiceLongDouble.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>


namespace {

using twice::DD, twice::TwoSum, twice::TwoProd, twice::Add, twice::Mul, twice::Neg;
using twice::kSplitter;
constexpr int kMaxSteps = 12;
// A correction below this, relative to the largest value, changes no digit
// a double keeps.
constexpr long double kConverged = 1e-19L;
// The rounding of a sum in twice long double (2^-128, 2.9e-39, per step),
// with room for the steps of twelve terms.
constexpr long double kResidualFloor = 1e-36L;
// A change of chi-square below this, relative to it, changes none of its
// digits in a double.
constexpr long double kNegligible = 1e-30L;


// A value in twice long double with its high part split into halves of 32
// bits once, for the products of the sums below.
struct Split {
  long double hi = 0, lo = 0, h = 0, l = 0;
};

Split MakeSplit(DD v) {
  const long double c = kSplitter * v.hi, h = c - (c - v.hi);
  return {v.hi, v.lo, h, v.hi - h};
}

// A sum of products in twice long double: each product's rounding error
// from the split halves, each addition's from two-sum, gathered in lo.
struct Accumulator {
  long double hi = 0, lo = 0;
  void AddProduct(const Split& a, const Split& b) {
    const long double p = a.hi * b.hi;
    const long double e = ((a.h * b.h - p) + a.h * b.l + a.l * b.h) + a.l * b.l + (a.hi * b.lo + a.lo * b.hi);
    const long double s = hi + p, bv = s - hi;
    lo += ((hi - (s - bv)) + (p - bv)) + e;
    hi = s;
  }
  void AddValue(DD v) {
    const long double s = hi + v.hi, bv = s - hi;
    lo += ((hi - (s - bv)) + (v.hi - bv)) + v.lo;
    hi = s;
  }
  DD Value() const { return TwoSum(hi, lo); }
};


__extension__ typedef __int128 Int128;

// llrint in the x87 unit's rounding (to nearest, ties to even, as llrint
// rounds), without the library call: for |v| < 2^63.
inline int64_t RoundToWhole(long double v) {
  int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

// v (|v| < 2) as (q1 + (q2 + q3 2^-63) 2^-63) 2^-62 with whole q1, q2 and
// q3: the twice long double value to 2^-188.
void ToFixed(DD v, int64_t& q1, int64_t& q2, int64_t& q3) {
  const long double s = v.hi * 0x1p62L;
  q1 = RoundToWhole(s);
  const long double high = (s - static_cast<long double>(q1)) * 0x1p63L, low = v.lo * 0x1p125L;
  q2 = RoundToWhole(high + low);
  const long double rest = (high - static_cast<long double>(q2)) + low;
  q3 = RoundToWhole(rest * 0x1p63L);
}

// A whole number of units of scale (a power of two) in twice long double:
// its value rounded to long double and the rest. The 128 bits are taken
// as two halves, each exact in a long double, summed once (so rounded
// once, as the conversion rounds), the rest from two-sum exact.
DD FromFixed(Int128 v, long double scale) {
  const int64_t top = static_cast<int64_t>(v >> 64);
  const uint64_t bottom = static_cast<uint64_t>(v);
  const long double a = static_cast<long double>(top) * 0x1p64L, b = static_cast<long double>(bottom);
  const DD whole = TwoSum(a, b);
  return TwoSum(whole.hi * scale, whole.lo * scale);
}

// The scratch of the solve, kept by each thread and grown to the largest
// problem it has seen: no allocation a fit once it has its size.
struct Workspace {
  std::vector<long double> w;
  std::vector<Split> A, yw;          // A row by row: A[k * n + j]
  std::vector<int64_t> fixed;        // A in fixed point, three words a value, column by column
};

// The distance between the fixed-point columns of m points.
size_t FixedStride(size_t m) { return (m | 7) + 9; }

Workspace& ThreadWorkspace() {
  thread_local Workspace ws;
  return ws;
}

}  // namespace

PreciseResult SolvePrecisely(const PreciseProblem& p) {
  PreciseResult out;
  const int m = p.npts, n = p.nterms;
  if (n < 1 || m < n) return out;
  const size_t mm = static_cast<size_t>(m), mn = mm * static_cast<size_t>(n);
  auto phi = [&](int k, int j) { return DD{p.basis_hi[static_cast<size_t>(k * n + j)], p.basis_lo[static_cast<size_t>(k * n + j)]}; };
  Workspace& ws = ThreadWorkspace();
  if (ws.w.size() < mm) ws.w.resize(mm), ws.yw.resize(mm);
  if (ws.A.size() < mn) ws.A.resize(mn);
  if (ws.fixed.size() < 3 * kMaxTerms * FixedStride(mm)) ws.fixed.resize(3 * kMaxTerms * FixedStride(mm));
  long double* w = ws.w.data();

  // Column lengths of A = phi / err, and the scaled design in long double.
  long double length[kMaxTerms] = {};
  for (int k = 0; k < m; ++k) {
    w[k] = 1 / static_cast<long double>(p.err[k]);
    if (!std::isfinite(w[k]) || !(w[k] > 0)) return out;
  }
  for (int j = 0; j < n; ++j) {
    long double s = 0;
    for (int k = 0; k < m; ++k) s += (phi(k, j).hi * w[k]) * (phi(k, j).hi * w[k]);
    length[j] = std::sqrt(s);
    if (!(length[j] > 0) || !std::isfinite(length[j])) return out;
  }
  long double R[kMaxTerms][kMaxTerms] = {};
  // (R^T R)^-1 v in place.
  auto SolveNormal = [&](long double* v) {
    for (int i = 0; i < n; ++i) {
      long double s = v[i];
      for (int l = 0; l < i; ++l) s -= R[l][i] * v[l];
      v[i] = s / R[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
      long double s = v[i];
      for (int c = i + 1; c < n; ++c) s -= R[i][c] * v[c];
      v[i] = s / R[i][i];
    }
  };
  // The scaled basis in twice long double, phi_j w / length_j (w / length
  // rounded to long double: a relative change of the weights of 1e-19,
  // which moves the solution far less than the data's digits), and y w.
  Split* A = ws.A.data();
  Split* yw = ws.yw.data();
  long double inverse_length[kMaxTerms];
  for (int j = 0; j < n; ++j) inverse_length[j] = 1 / length[j];
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < n; ++j) A[k * n + j] = MakeSplit(Mul(phi(k, j), {w[k] * inverse_length[j], 0}));
    yw[k] = MakeSplit(TwoProd(static_cast<long double>(p.y[k]), w[k]));
  }
  // The scaled normal matrix M = (A D)^T (A D) and the right side
  // g = (A D)^T y w. Every refinement below works on these p x p sums alone.
  // The columns of A D have length 1, so each value is below 1 and M is
  // summed in integers: each value in fixed point to 2^-188 (the twice long
  // double value whole down to 2^-60), the sums exact to a unit of 2^-187 a
  // point; far quicker than twice long double's split products. The right
  // side in twice long double.
  DD M[kMaxTerms][kMaxTerms];
  Split Ms[kMaxTerms][kMaxTerms];
  DD g[kMaxTerms];
  long double largest = 0;
  for (size_t i = 0; i < mn; ++i) largest = std::max(largest, std::fabs(A[i].hi));
  if (largest < 1.5L) {
    // Column by column: digit d of A[k][j] at q[(3 j + d) stride + k], the
    // stride not a power of two (36 columns 2^13 bytes apart would share
    // one set of the cache).
    int64_t* q = ws.fixed.data();
    const size_t stride = FixedStride(mm);
    for (int k = 0; k < m; ++k)
      for (int j = 0; j < n; ++j) {
        const Split& v = A[k * n + j];
        ToFixed({v.hi, v.lo}, q[(3 * j) * stride + k], q[(3 * j + 1) * stride + k], q[(3 * j + 2) * stride + k]);
      }
    // In units of 2^-124 (high) and 2^-187 (low): a1 b1 and the high part
    // of a1 b2 + a2 b1 exactly, its low 63 bits and the next products, each
    // point's in turn (whole numbers: the sums are the same in any order).
    constexpr Int128 kLow63 = (Int128{1} << 63) - 1;
    for (int i = 0; i < n; ++i) {
      const int64_t *a1 = q + (3 * i) * stride, *a2 = a1 + stride, *a3 = a2 + stride;
      for (int j = i; j < n; ++j) {
        const int64_t *b1 = q + (3 * j) * stride, *b2 = b1 + stride, *b3 = b2 + stride;
        Int128 high = 0, low = 0;
        for (int k = 0; k < m; ++k) {
          const Int128 middle = static_cast<Int128>(a1[k]) * b2[k] + static_cast<Int128>(a2[k]) * b1[k];
          high += static_cast<Int128>(a1[k]) * b1[k] + (middle >> 63);
          low += (middle & kLow63) +
                 ((static_cast<Int128>(a1[k]) * b3[k] + static_cast<Int128>(a2[k]) * b2[k] +
                   static_cast<Int128>(a3[k]) * b1[k]) >>
                  63);
        }
        M[i][j] = M[j][i] = Add(FromFixed(high, 0x1p-124L), FromFixed(low, 0x1p-187L));
      }
    }
  } else {
    Accumulator normal[kMaxTerms][kMaxTerms];
    for (int k = 0; k < m; ++k) {
      const Split* row = A + k * n;
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) normal[i][j].AddProduct(row[i], row[j]);
    }
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) M[i][j] = M[j][i] = normal[i][j].Value();
  }
  Accumulator right[kMaxTerms];
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < n; ++i) right[i].AddProduct(A[k * n + i], yw[k]);
  for (int i = 0; i < n; ++i) g[i] = right[i].Value();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Ms[i][j] = MakeSplit(M[i][j]);
  // The Cholesky factor R^T R = M in twice long double, rounded to long
  // double for the refinements' (R^T R)^-1. Its pivots are the squares of
  // the diagonal of the QR of A D: a column whose part independent of the
  // earlier ones is below 2^-50 of its length makes the problem
  // rank-deficient.
  {
    DD F[kMaxTerms][kMaxTerms];
    for (int j = 0; j < n; ++j) {
      DD pivot = M[j][j];
      for (int l = 0; l < j; ++l) pivot = Add(pivot, Neg(Mul(F[l][j], F[l][j])));
      if (!(pivot.hi > 0x1p-100L) || !std::isfinite(pivot.hi)) return out;
      const long double root = std::sqrt(pivot.hi);
      const DD rest = Add(pivot, Neg(TwoProd(root, root)));
      F[j][j] = TwoSum(root, rest.hi / (2 * root));
      for (int c = j + 1; c < n; ++c) {
        DD t = M[j][c];
        for (int l = 0; l < j; ++l) t = Add(t, Neg(Mul(F[l][j], F[l][c])));
        const long double q1 = t.hi / F[j][j].hi;
        const DD r = Add(t, Neg(Mul(F[j][j], {q1, 0})));
        F[j][c] = TwoSum(q1, r.hi / F[j][j].hi);
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) R[i][j] = F[i][j].hi + F[i][j].lo;
  }

  // The scaled coefficients z (a_j = z_j / length_j) in twice long double,
  // refined by z += (R^T R)^-1 (g - M z).
  DD z[kMaxTerms];
  {
    long double z0[kMaxTerms];
    for (int j = 0; j < n; ++j) z0[j] = g[j].hi + g[j].lo;
    SolveNormal(z0);
    for (int j = 0; j < n; ++j) z[j] = {z0[j], 0};
  }
  for (int step = 0; step < kMaxSteps; ++step) {
    Split minus_z[kMaxTerms];
    for (int j = 0; j < n; ++j) minus_z[j] = MakeSplit(Neg(z[j]));
    long double d[kMaxTerms];
    for (int i = 0; i < n; ++i) {
      Accumulator s;
      s.AddValue(g[i]);
      for (int l = 0; l < n; ++l) s.AddProduct(Ms[i][l], minus_z[l]);
      d[i] = s.hi + s.lo;
    }
    SolveNormal(d);
    long double dz = 0, zz = 0;
    for (int j = 0; j < n; ++j) {
      z[j] = Add(z[j], {d[j], 0});
      dz = std::max(dz, std::fabs(d[j]));
      zz = std::max(zz, std::fabs(z[j].hi));
    }
    out.steps = step + 1;
    if (!std::isfinite(dz)) return out;
    if (dz <= kConverged * zz) break;
  }
  // The residuals r = (y - sum_j phi_j a_j) w in twice long double, with
  // chi-square and the gradient (A D)^T r in the same pass. The solution of
  // the normal equations as formed is off by about the condition times
  // 1e-38, which shows in chi-square where the residuals are that small (an
  // exact fit): while the seminormal step d = (R^T R)^-1 (A D)^T r would
  // lower chi-square by g.d more than 1e-30 of it, take it and pass again.
  DD chisq;
  for (int step = 0; step < kMaxSteps; ++step) {
    Split minus_z[kMaxTerms];
    for (int j = 0; j < n; ++j) minus_z[j] = MakeSplit(Neg(z[j]));
    Accumulator sum_of_squares, gradient[kMaxTerms];
    out.ycalc.resize(mm);
    for (int k = 0; k < m; ++k) {
      Accumulator s;
      s.AddValue({yw[k].hi, yw[k].lo});
      long double size = std::fabs(yw[k].hi);
      const Split* row = A + k * n;
      for (int j = 0; j < n; ++j) {
        s.AddProduct(row[j], minus_z[j]);
        size += std::fabs(row[j].hi * minus_z[j].hi);
      }
      // A residual within the sums' own rounding is 0: the points of an
      // exact fit (a line through its points with errors of 1e-160 would
      // otherwise get a chi-square of 1e244 from the last of 38 digits).
      const DD v = s.Value();
      if (std::fabs(v.hi) <= kResidualFloor * size) {
        out.ycalc[static_cast<size_t>(k)] = p.y[k];
        continue;
      }
      const Split r = MakeSplit(v);
      sum_of_squares.AddProduct(r, r);
      for (int j = 0; j < n; ++j) gradient[j].AddProduct(row[j], r);
      // y - r err, the model at the point
      const DD model = Add({static_cast<long double>(p.y[k]), 0}, Neg(Mul({r.hi, r.lo}, {static_cast<long double>(p.err[k]), 0})));
      out.ycalc[static_cast<size_t>(k)] = static_cast<double>(model.hi + model.lo);
    }
    chisq = sum_of_squares.Value();
    long double d[kMaxTerms], grad[kMaxTerms];
    for (int j = 0; j < n; ++j) d[j] = grad[j] = gradient[j].hi + gradient[j].lo;
    SolveNormal(d);
    long double decrease = 0;
    for (int j = 0; j < n; ++j) decrease += grad[j] * d[j];
    if (!std::isfinite(decrease)) return out;
    if (!(decrease > kNegligible * (chisq.hi + chisq.lo))) break;
    for (int j = 0; j < n; ++j) z[j] = Add(z[j], {d[j], 0});
  }

  // The inverse X of M, refined by X += (R^T R)^-1 (I - M X).
  DD Xd[kMaxTerms][kMaxTerms];
  for (int j = 0; j < n; ++j) {
    long double e[kMaxTerms] = {};
    e[j] = 1;
    SolveNormal(e);
    for (int i = 0; i < n; ++i) Xd[i][j] = {e[i], 0};
  }
  for (int step = 0; step < kMaxSteps; ++step) {
    long double worst = 0, size = 0;
    for (int j = 0; j < n; ++j) {  // column j of I - M X, then (R^T R)^-1 of it
      Split minus_x[kMaxTerms];
      for (int l = 0; l < n; ++l) minus_x[l] = MakeSplit(Neg(Xd[l][j]));
      long double e[kMaxTerms];
      for (int i = 0; i < n; ++i) {
        Accumulator s;
        s.AddValue({i == j ? 1.0L : 0.0L, 0});
        for (int l = 0; l < n; ++l) s.AddProduct(Ms[i][l], minus_x[l]);
        e[i] = s.hi + s.lo;
      }
      SolveNormal(e);
      for (int i = 0; i < n; ++i) {
        Xd[i][j] = Add(Xd[i][j], {e[i], 0});
        worst = std::max(worst, std::fabs(e[i]));
        size = std::max(size, std::fabs(Xd[i][j].hi));
      }
    }
    if (!std::isfinite(worst)) return out;
    if (worst <= kConverged * size) break;
  }

  for (int i = 0; i < n; ++i) {
    const long double ai = (z[i].hi + z[i].lo) / length[i];
    out.a[i] = static_cast<double>(ai);
    const long double vii = (Xd[i][i].hi + Xd[i][i].lo);
    out.da[i] = static_cast<double>(std::sqrt(std::fabs(vii)) / length[i]);
    if (vii < 0) out.da[i] = std::nan("");
    for (int j = 0; j < n; ++j)
      out.covariance[i][j] = static_cast<double>((Xd[i][j].hi + Xd[i][j].lo) / length[i] / length[j]);
    if (!std::isfinite(out.a[i]) || !std::isfinite(out.covariance[i][i])) return out;
  }
  out.chisq = static_cast<double>(chisq.hi + chisq.lo);
  out.solved = std::isfinite(out.chisq);
  return out;
}
