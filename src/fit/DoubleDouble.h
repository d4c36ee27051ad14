#pragma once
// Arithmetic in double-double (unevaluated sums hi + lo of two doubles,
// about 32 digits) for the quick accurate solve (fit/PreciseQuick.cpp):
// the error-free sum and product, the accurate sum, products, quotient and
// root, and four of them at once (four points) in vectors; the sums of
// products over columns of points; the polynomial families' basis columns
// and bounds of their errors. kFused: the product's error by a fused
// multiply-add, else by Dekker's split (the same exact value).

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "fit/Fit.h"

namespace doubledouble {

constexpr double kU2 = 0x1p-106;  // the square of a double's unit roundoff
constexpr double kSplitter = 134217729.0;  // 2^27 + 1

typedef double V4 __attribute__((vector_size(32)));

struct DD {
  double hi = 0, lo = 0;
};

#define CHIFIT_DD_INLINE inline __attribute__((always_inline))

// The exact error of p = a b (p rounded).
template <bool kFused>
CHIFIT_DD_INLINE double ProductError(double a, double b, double p) {
  if constexpr (kFused) {
    return __builtin_fma(a, b, -p);
  } else {
    const double ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
    const double cb = kSplitter * b, bh = cb - (cb - b), bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  }
}

template <bool kFused>
CHIFIT_DD_INLINE void ProductError(const V4& a, const V4& b, const V4& p, V4& e) {
  if constexpr (kFused) {
    for (int l = 0; l < 4; ++l) e[l] = __builtin_fma(a[l], b[l], -p[l]);
  } else {
    const V4 ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
    const V4 cb = kSplitter * b, bh = cb - (cb - b), bl = b - bh;
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  }
}

CHIFIT_DD_INLINE DD TwoSum(double a, double b) {
  const double s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

CHIFIT_DD_INLINE DD FastTwoSum(double a, double b) {  // |a| >= |b| or a = 0
  const double s = a + b;
  return {s, b - (s - a)};
}

// The double-double operations, each within 16 u^2 of its exact result
// (relative): the accurate sum, the products with the low terms.
CHIFIT_DD_INLINE DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = FastTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return FastTwoSum(s.hi, s.lo);
}

CHIFIT_DD_INLINE DD Neg(DD a) { return {-a.hi, -a.lo}; }

template <bool kFused>
CHIFIT_DD_INLINE DD Mul(DD a, DD b) {
  const double p = a.hi * b.hi;
  return FastTwoSum(p, ProductError<kFused>(a.hi, b.hi, p) + (a.hi * b.lo + a.lo * b.hi));
}

template <bool kFused>
CHIFIT_DD_INLINE DD MulD(DD a, double b) {
  const double p = a.hi * b;
  return FastTwoSum(p, ProductError<kFused>(a.hi, b, p) + a.lo * b);
}

template <bool kFused>
CHIFIT_DD_INLINE DD Div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  const DD r = Add(a, Neg(MulD<kFused>(b, q1)));
  const double q2 = r.hi / b.hi;
  const DD r2 = Add(r, Neg(MulD<kFused>(b, q2)));
  return Add(FastTwoSum(q1, q2), {r2.hi / b.hi, 0});
}

template <bool kFused>
CHIFIT_DD_INLINE DD Sqrt(DD a) {
  const double s = std::sqrt(a.hi), p = s * s;
  const DD rest = Add(a, Neg({p, ProductError<kFused>(s, s, p)}));
  return FastTwoSum(s, rest.hi / (2 * s));
}

// sum_k (ah + al)_k (bh + bl)_k over len points (a multiple of 4), in four
// lanes: each product's high part summed by two-sum, its error and the low
// terms beside it, the pair put back in order every fourth step. Within
// (16 len + 128) u^2 sum_k |a_k b_k|.
template <bool kFused>
CHIFIT_DD_INLINE DD Dot(const double* ah, const double* al, const double* bh, const double* bl, size_t len) {
  V4 S = {0, 0, 0, 0}, C = {0, 0, 0, 0};
  for (size_t k = 0; k < len; k += 16) {
    const size_t stop = std::min(len, k + 16);
    for (size_t q = k; q < stop; q += 4) {
      V4 a, b, x, y, e;
      __builtin_memcpy(&a, ah + q, sizeof a);
      __builtin_memcpy(&b, bh + q, sizeof b);
      __builtin_memcpy(&x, al + q, sizeof x);
      __builtin_memcpy(&y, bl + q, sizeof y);
      const V4 p = a * b;
      ProductError<kFused>(a, b, p, e);
      const V4 s = S + p, v = s - S;
      C += (((S - (s - v)) + (p - v)) + e) + (a * y + x * b);
      S = s;
    }
    const V4 s = S + C, v = s - S;
    C = (S - (s - v)) + (C - v);
    S = s;
  }
  DD sum = {S[0], C[0]};
  for (int l = 1; l < 4; ++l) sum = Add(sum, {S[l], C[l]});
  return sum;
}

// Four double-doubles at once (four points): the operations above, lane by lane.
struct VD {
  V4 hi, lo;
};

CHIFIT_DD_INLINE VD VTwoSum(const V4& a, const V4& b) {
  const V4 s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

CHIFIT_DD_INLINE VD VFastTwoSum(const V4& a, const V4& b) {
  const V4 s = a + b;
  return {s, b - (s - a)};
}

CHIFIT_DD_INLINE VD VAdd(const VD& a, const VD& b) {
  VD s = VTwoSum(a.hi, b.hi);
  const VD t = VTwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = VFastTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return VFastTwoSum(s.hi, s.lo);
}

template <bool kFused>
CHIFIT_DD_INLINE VD VMul(const VD& a, const VD& b) {
  const V4 p = a.hi * b.hi;
  V4 e;
  ProductError<kFused>(a.hi, b.hi, p, e);
  return VFastTwoSum(p, e + (a.hi * b.lo + a.lo * b.hi));
}

template <bool kFused>
CHIFIT_DD_INLINE VD VMulD(const VD& a, const V4& b) {
  const V4 p = a.hi * b;
  V4 e;
  ProductError<kFused>(a.hi, b, p, e);
  return VFastTwoSum(p, e + a.lo * b);
}

#define DD_SPLAT(v) (V4{(v), (v), (v), (v)})

typedef unsigned long long U4 __attribute__((vector_size(32)));

// |v| lane by lane (the sign bits cleared).
CHIFIT_DD_INLINE void Abs(const V4& v, V4& out) {
  U4 bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  bits &= U4{~0ull >> 1, ~0ull >> 1, ~0ull >> 1, ~0ull >> 1};
  __builtin_memcpy(&out, &bits, sizeof out);
}

// Column j of a polynomial family's basis values from columns j - 1 and
// j - 2 (x' in column 1), four points at a time; size_j, the recurrence's
// sum of magnitudes, and local_j, a bound of this step's own rounding
// (the double-double operations' 16 u^2 of their operands and result).
template <bool kFused>
CHIFIT_DD_INLINE void PolynomialColumn(Species species, int j, size_t rows, const double* x, double* ph, double* pl,
                                    double* size, double* local, size_t stride) {
  const double odd = 2.0 * j - 1, inverse = 1.0 / j;
  const double inverse_lo = -((ProductError<kFused>(j, inverse, j * inverse) + (j * inverse - 1)) / j);
  const size_t c1 = static_cast<size_t>(j - 1) * stride, c2 = static_cast<size_t>(j - 2) * stride,
               c = static_cast<size_t>(j) * stride;
  for (size_t k = 0; k < rows; k += 4) {
    V4 xv, ax, h1, l1, h2, l2, s1, s2;
    __builtin_memcpy(&xv, x + k, sizeof xv);
    __builtin_memcpy(&h1, ph + c1 + k, sizeof h1);
    __builtin_memcpy(&l1, pl + c1 + k, sizeof l1);
    __builtin_memcpy(&h2, ph + c2 + k, sizeof h2);
    __builtin_memcpy(&l2, pl + c2 + k, sizeof l2);
    __builtin_memcpy(&s1, size + c1 + k, sizeof s1);
    __builtin_memcpy(&s2, size + c2 + k, sizeof s2);
    Abs(xv, ax);
    V4 a1, a2;
    Abs(h1, a1);
    Abs(h2, a2);
    VD v;
    V4 sz, operands;
    if (species == Species::Tchebychev) {
      v = VAdd(VMulD<kFused>({h1, l1}, 2 * xv), {-h2, -l2});
      sz = 2 * ax * s1 + s2;
      operands = 2 * ax * a1 + a2;
    } else if (species == Species::Legendre) {
      // ((2j - 1) x P_j-1 - (j - 1) P_j-2) / j, the division a product by
      // 1/j in double-double
      const V4 p = odd * xv;
      V4 pe;
      ProductError<kFused>(DD_SPLAT(odd), xv, p, pe);
      const VD t = VMul<kFused>({h1, l1}, {p, pe});
      const VD u = VMulD<kFused>({h2, l2}, DD_SPLAT(j - 1.0));
      v = VMul<kFused>(VAdd(t, {-u.hi, -u.lo}), {DD_SPLAT(inverse), DD_SPLAT(inverse_lo)});
      sz = (odd * ax * s1 + (j - 1.0) * s2) * inverse * 1.01;
      operands = (odd * ax * a1 + (j - 1.0) * a2) * inverse;
    } else {
      v = VMulD<kFused>({h1, l1}, xv);
      sz = ax * s1;
      operands = ax * a1;
    }
    V4 rounding;
    Abs(v.hi, rounding);
    rounding = 17 * kU2 * (operands + rounding);
    __builtin_memcpy(local + c + k, &rounding, sizeof rounding);
    __builtin_memcpy(ph + c + k, &v.hi, sizeof v.hi);
    __builtin_memcpy(pl + c + k, &v.lo, sizeof v.lo);
    __builtin_memcpy(size + c + k, &sz, sizeof sz);
  }
}

// Bounds of the errors of the basis values of a three-term recurrence
// (Tchebychev, Legendre): the value at j is off by
// sum_l G(j, l) local_l, G(., l) the recurrence's own solution from 0 at
// l - 1 and 1 at l, whose signs keep it small on -1..1 (the sum of
// magnitudes would grow like 2^j there). G is formed in doubles with its
// own rounding bounded by 8 n u of its magnitudes' recurrence. Into bound,
// four points at a time.
CHIFIT_DD_INLINE void RecurrenceBounds(Species species, int n, size_t rows, const double* x, const double* local,
                                    double* bound, size_t stride) {
  for (size_t k = 0; k < rows; k += 4) {
    V4 xv, ax, total[kMaxTerms];
    __builtin_memcpy(&xv, x + k, sizeof xv);
    Abs(xv, ax);
    // the kernels of every l advanced together, step j by step j
    V4 d[kMaxTerms], g0[kMaxTerms], g1[kMaxTerms], m0[kMaxTerms], m1[kMaxTerms];
    for (int l = 0; l < n; ++l) {
      if (l >= 2) __builtin_memcpy(&d[l], local + static_cast<size_t>(l) * stride + k, sizeof d[l]);
      total[l] = l >= 2 ? d[l] : DD_SPLAT(0);
      g0[l] = DD_SPLAT(0), g1[l] = DD_SPLAT(1), m0[l] = DD_SPLAT(0), m1[l] = DD_SPLAT(1);
    }
    for (int j = 3; j < n; ++j) {
      const double odd = 2.0 * j - 1, even = j - 1.0, inverse = 1.0 / j;
      for (int l = 2; l < j; ++l) {
        V4 g, mg;
        if (species == Species::Tchebychev) {
          g = 2 * xv * g1[l] - g0[l], mg = 2 * ax * m1[l] + m0[l];
        } else {
          g = (odd * xv * g1[l] - even * g0[l]) * inverse;
          mg = (odd * ax * m1[l] + even * m0[l]) * inverse;
        }
        V4 ag;
        Abs(g, ag);
        total[j] += (ag + 8.0 * n * 0x1p-53 * mg * 1.01) * d[l];
        g0[l] = g1[l], g1[l] = g, m0[l] = m1[l], m1[l] = mg;
      }
    }
    for (int j = 0; j < n; ++j) {
      const V4 b = 1.01 * total[j];
      __builtin_memcpy(bound + static_cast<size_t>(j) * stride + k, &b, sizeof b);
    }
  }
}

}  // namespace doubledouble
