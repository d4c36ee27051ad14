#pragma once
// Arithmetic in "twice long double": unevaluated sums hi + lo of two long
// doubles (about 38 digits), for the batch fit's accurate solve. The error
// of each sum comes from Knuth's two-sum, of each product from Dekker's split
// into halves of 32 bits.

namespace twice {

inline constexpr long double kSplitter = 0x1p32L + 1;

struct DD {
  long double hi = 0, lo = 0;
};

inline DD TwoSum(long double a, long double b) {
  const long double s = a + b, bv = s - a;
  return {s, (a - (s - bv)) + (b - bv)};
}

inline DD TwoProd(long double a, long double b) {
  const long double p = a * b;
  const long double ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
  const long double cb = kSplitter * b, bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return TwoSum(s.hi, s.lo);
}

inline DD Mul(DD a, DD b) {
  DD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return TwoSum(p.hi, p.lo);
}

inline DD Neg(DD a) { return {-a.hi, -a.lo}; }

}  // namespace twice
