// The accurate solve in double-double (pairs of doubles), used where it
// can show that every value it writes is the one the exact solve
// (Precise.cpp) writes; elsewhere the exact solve runs.
//
// Why the values are the same. Both solves compute the same quantities:
// the least-squares solution z of the scaled problem A z = y w, with
// A[k][j] = phi_j(x_k) c[k][j], c[k][j] = w_k / length_j rounded to long
// double (w_k = 1/err_k and length_j exactly as the exact solve forms
// them, in long double, from basis values that are checked to round to the
// exact solve's long doubles as below, so c is the same), its inverse
// normal matrix X,
// chi-square and the model at each point. Each written value is a long
// double V rounded from the computed quantity (z_i, X_ij, chi-square, the
// model), then divided by lengths in long double and rounded to a double;
// from V on the two solves do the same operations. Here every quantity q
// comes with a bound B on |q - q*| + |q_exact - q*| (q* the true value,
// q_exact the exact solve's), to first order: the rounding of the basis
// values, of A, y w and of the sums of M = A^T A and g = A^T y w (each at
// most (16 m + 128) u^2 of the sums of magnitudes, u = 2^-53), the backward
// error of the Cholesky factorization, its solves and inverse in
// double-double, and the exact solve's own errors (2^-116 and below), all
// carried through X: |dz| <= 2 |X| (|dg| + |dM| |z|), |dX| <= 2 |X| |dM| |X|.
// When every value of [q - B, q + B] rounds to one long double, the exact
// solve's q rounds to it too, and every written digit is the same. Where
// one does not (a value within B of a long double's rounding boundary, or
// too small beside the bound: an ill-conditioned problem, a covariance that
// cancels to nearly 0, an almost exact fit), the exact solve runs.
//
// The error-free product is a fused multiply-add where the processor has
// one, Dekker's split elsewhere: both give the exact error of a product, so
// the two give the same bits (a test runs both).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/Engine.h"
#include "fit/DoubleDouble.h"
#include "fit/Families.h"
#include "fit/Precise.h"

namespace {

// The exact solve's own error, relative to the sizes it works on (its twice
// long double arithmetic rounds at 2^-127), with room for its steps.
constexpr double kExact = 0x1p-116;
// The range of magnitudes within which the error-free products are exact
// (no overflow in Dekker's split, no product's error below the smallest double).
constexpr double kTiny = 0x1p-400, kHuge = 0x1p400;
using namespace doubledouble;

// Whether every value within bound of v (a double-double) rounds to one
// long double; that value in rounded.
// (Not finite: false.)
CHIFIT_DD_INLINE bool OneLongDouble(DD v, double bound, long double& rounded) {
  const long double hi = v.hi, lo = v.lo, room = 2 * bound + 0x1p-110 * std::fabs(v.hi);
  const long double below = hi + (lo - room), above = hi + (lo + room);
  rounded = hi + lo;
  return below == above && std::fabs(v.hi) <= 0x1p1000;
}

struct Workspace {
  std::vector<double> ah, al, bound, ywh, ywl, phi_hi, phi_lo, local, phi_kernel;
  std::vector<long double> w;
};

Workspace& ThreadWorkspace() {
  thread_local Workspace ws;
  return ws;
}

size_t StrideOf(size_t m) { return ((m + 3) & ~size_t{3}) | 4; }

template <bool kFused>
CHIFIT_DD_INLINE bool Quick(const Points& pts, const Basis& basis, PreciseResult& out) {
  const int m = static_cast<int>(pts.count()), n = std::clamp(basis.last, 0, kMaxTerms - 1) + 1;
  if (m < n || m < 1) return false;
  const size_t mm = static_cast<size_t>(m), stride = StrideOf(mm), cells = stride * static_cast<size_t>(n);
  Workspace& ws = ThreadWorkspace();
  if (ws.ah.size() < cells) {
    for (auto* v : {&ws.ah, &ws.al, &ws.bound, &ws.phi_hi, &ws.phi_lo, &ws.local}) v->resize(cells);
  }
  if (ws.ywh.size() < stride) ws.ywh.resize(stride), ws.ywl.resize(stride), ws.w.resize(stride);
  double* ah = ws.ah.data();
  double* al = ws.al.data();
  double* eb = ws.bound.data();  // bounds of the errors of A (first the basis values')
  double* ph = ws.phi_hi.data();
  double* pl = ws.phi_lo.data();
  long double* w = ws.w.data();
  const Species species = basis.Species;
  const bool polynomial = TraitsOf(species).polynomial;

  // The basis values in double-double, with bounds of their errors from
  // the magnitudes of the recurrences' terms (64 j u^2 of them, and the
  // exact solve's 2^-116); rounded to long double each must be the exact
  // solve's value, for the column lengths.
  for (int k = 0; k < m; ++k) {
    w[k] = 1 / static_cast<long double>(pts.err[static_cast<size_t>(k)]);
    if (!std::isfinite(w[k]) || !(w[k] > 0)) return false;
  }
  if (!polynomial) {
    for (int k = 0; k < m; ++k) {
      double row[kMaxTerms];
      FillBasisRow(basis, pts.x[static_cast<size_t>(k)], n - 1, row);
      for (int j = 0; j < n; ++j) {
        const size_t at = static_cast<size_t>(j) * stride + static_cast<size_t>(k);
        ph[at] = row[j], pl[at] = 0, eb[at] = kExact * std::fabs(row[j]);
      }
    }
  } else {
    // columns 0 and 1: 1 and x', exact
    for (size_t k = 0; k < stride; ++k) {
      const double x = k < mm ? MapX(basis, pts.x[k]) : 0;
      ph[k] = 1, pl[k] = 0, eb[k] = 1;
      if (n > 1) ph[stride + k] = x, pl[stride + k] = 0, eb[stride + k] = std::fabs(x);
    }
    double* local = ws.local.data();
    for (int j = 2; j < n; ++j) PolynomialColumn<kFused>(species, j, stride, ph + stride, ph, pl, eb, local, stride);
    // The powers' errors are each step's rounding times |x|^(j - l): at most
    // 17 j u^2 of size_j (= |x|^j); the recurrences' by their kernels.
    const bool recurrence = species == Species::Tchebychev || species == Species::Legendre;
    for (int j = 0; j < n; ++j) {
      double* b = eb + static_cast<size_t>(j) * stride;
      for (size_t k = 0; k < stride; ++k) b[k] *= kExact + (recurrence || j < 2 ? 0 : 18.0 * j * kU2);
    }
    if (recurrence) {
      for (int j = 0; j < n; ++j)
        for (size_t k = 0; k < stride; ++k) local[static_cast<size_t>(j) * stride + k] = j < 2 ? 0 : local[j * stride + k];
      std::vector<double>& kernel = ws.phi_kernel;
      kernel.resize(cells);
      RecurrenceBounds(species, n, stride, ph + stride, local, kernel.data(), stride);
      for (size_t i = 0; i < cells; ++i) eb[i] += kernel[i];
    }
  }
  // Rounded to long double each basis value must be the exact solve's (the
  // polynomials' beyond x' formed in double-double), for the column lengths.
  long double sum_of_squares[kMaxTerms] = {};
  for (int j = 0; j < n; ++j) {
    const size_t c = static_cast<size_t>(j) * stride;
    long double ss = 0;
    if (polynomial && j >= 2) {
      for (int k = 0; k < m; ++k) {
        long double value;
        if (!OneLongDouble({ph[c + k], pl[c + k]}, eb[c + k], value)) return false;
        const long double t = value * w[k];
        ss += t * t;
      }
    } else {
      for (int k = 0; k < m; ++k) {
        const long double t = ph[c + k] * w[k];
        ss += t * t;
      }
    }
    sum_of_squares[j] = ss;
  }
  long double length[kMaxTerms], inverse_length[kMaxTerms];
  for (int j = 0; j < n; ++j) {
    length[j] = std::sqrt(sum_of_squares[j]);
    if (!(length[j] > 0) || !std::isfinite(length[j])) return false;
    inverse_length[j] = 1 / length[j];
  }
  // A = phi c in double-double, c = w / length rounded to long double as the
  // exact solve rounds it (two doubles hold it exactly); y w.
  double beta[kMaxTerms];  // |column j of A's error bounds|, 2-norm
  for (int j = 0; j < n; ++j) {
    const size_t c = static_cast<size_t>(j) * stride;
    for (int k = 0; k < m; ++k) {
      const long double v = w[k] * inverse_length[j];
      const double ch = static_cast<double>(v);
      ah[c + k] = ch, al[c + k] = static_cast<double>(v - ch);
    }
    for (size_t k = mm; k < stride; ++k) ah[c + k] = al[c + k] = ph[c + k] = pl[c + k] = eb[c + k] = 0;
    V4 ss = DD_SPLAT(0), largest = DD_SPLAT(0), smallest = DD_SPLAT(1);
    for (size_t k = 0; k < stride; k += 4) {
      V4 h, l, ch, cl, e;
      __builtin_memcpy(&h, ph + c + k, sizeof h);
      __builtin_memcpy(&l, pl + c + k, sizeof l);
      __builtin_memcpy(&ch, ah + c + k, sizeof ch);
      __builtin_memcpy(&cl, al + c + k, sizeof cl);
      __builtin_memcpy(&e, eb + c + k, sizeof e);
      const VD a = VMul<kFused>({h, l}, {ch, cl});
      V4 mag, ac;
      Abs(a.hi, mag);
      Abs(ch, ac);
      e = 17 * kU2 * mag + 1.01 * e * ac;
      ss += e * e;
      largest = mag > largest ? mag : largest;
      smallest = mag != 0 && mag < smallest ? mag : smallest;
      __builtin_memcpy(ah + c + k, &a.hi, sizeof a.hi);
      __builtin_memcpy(al + c + k, &a.lo, sizeof a.lo);
      __builtin_memcpy(eb + c + k, &e, sizeof e);
    }
    for (int q = 0; q < 4; ++q)
      if (!(largest[q] <= 1.5) || smallest[q] < kTiny) return false;
    beta[j] = 1.01 * std::sqrt((ss[0] + ss[1]) + (ss[2] + ss[3])) + kExact;
  }
  double* ywh = ws.ywh.data();
  double* ywl = ws.ywl.data();
  double yy = 0;
  for (int k = 0; k < m; ++k) {
    const double y = pts.y[static_cast<size_t>(k)], wh = static_cast<double>(w[k]);
    const DD v = Add(MulD<kFused>({y, 0}, wh), MulD<kFused>({y, 0}, static_cast<double>(w[k] - wh)));
    const double mag = std::fabs(v.hi);
    if (!(mag <= kHuge) || (mag != 0 && mag < kTiny)) return false;
    ywh[k] = v.hi, ywl[k] = v.lo;
    yy += v.hi * v.hi;
  }
  for (size_t k = mm; k < stride; ++k) ywh[k] = ywl[k] = 0;
  const double Y = 1.01 * std::sqrt(yy);
  if (!(Y > 0) || !std::isfinite(Y)) return false;

  // M = A^T A and g = A^T y w; the columns of A have length 1, so the sums
  // of magnitudes are at most 1 (M) and |y w| (g).
  DD M[kMaxTerms][kMaxTerms], g[kMaxTerms];
  for (int i = 0; i < n; ++i) {
    const size_t ci = static_cast<size_t>(i) * stride;
    for (int j = i; j < n; ++j) {
      const size_t cj = static_cast<size_t>(j) * stride;
      M[i][j] = M[j][i] = Dot<kFused>(ah + ci, al + ci, ah + cj, al + cj, stride);
    }
    g[i] = Dot<kFused>(ah + ci, al + ci, ywh, ywl, stride);
  }
  const double sums = (16.0 * m + 128) * kU2 * 1.01;

  // The Cholesky factor F (M = F^T F), z from its two solves, X = W W^T
  // with W = F^-1, all in double-double.
  DD F[kMaxTerms][kMaxTerms], reciprocal[kMaxTerms];  // 1 / F_jj
  for (int j = 0; j < n; ++j) {
    DD pivot = M[j][j];
    for (int l = 0; l < j; ++l) pivot = Add(pivot, Neg(Mul<kFused>(F[l][j], F[l][j])));
    if (!(pivot.hi > 0x1p-60) || !std::isfinite(pivot.hi)) return false;
    F[j][j] = Sqrt<kFused>(pivot);
    reciprocal[j] = Div<kFused>({1, 0}, F[j][j]);
    for (int c = j + 1; c < n; ++c) {
      DD t = M[j][c];
      for (int l = 0; l < j; ++l) t = Add(t, Neg(Mul<kFused>(F[l][j], F[l][c])));
      F[j][c] = Mul<kFused>(t, reciprocal[j]);
    }
  }
  DD z[kMaxTerms];
  for (int i = 0; i < n; ++i) {
    DD s = g[i];
    for (int l = 0; l < i; ++l) s = Add(s, Neg(Mul<kFused>(F[l][i], z[l])));
    z[i] = Mul<kFused>(s, reciprocal[i]);
  }
  for (int i = n - 1; i >= 0; --i) {
    DD s = z[i];
    for (int c = i + 1; c < n; ++c) s = Add(s, Neg(Mul<kFused>(F[i][c], z[c])));
    z[i] = Mul<kFused>(s, reciprocal[i]);
  }
  DD W[kMaxTerms][kMaxTerms];  // upper triangular
  for (int j = 0; j < n; ++j) {
    W[j][j] = reciprocal[j];
    for (int i = j - 1; i >= 0; --i) {
      DD s;
      for (int l = i + 1; l <= j; ++l) s = Add(s, Mul<kFused>(F[i][l], W[l][j]));
      W[i][j] = Neg(Mul<kFused>(s, reciprocal[i]));
    }
  }
  DD X[kMaxTerms][kMaxTerms];
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      DD s;
      for (int l = j; l < n; ++l) s = Add(s, Mul<kFused>(W[i][l], W[j][l]));
      X[i][j] = X[j][i] = s;
    }

  // The bounds. |dM| <= beta_i + beta_j + gamma (A's errors through
  // Cauchy-Schwarz, the sums, the factorization's backward error with
  // |F^T||F| <= 1.02 n, the exact solve's); s = |X| 1, t = |X| beta.
  const double gamma = sums + 128.0 * (n + 2) * n * kU2 + kExact * (m + n * n);
  double s[kMaxTerms] = {}, t[kMaxTerms] = {}, az[kMaxTerms], z1 = 0, bz = 0, worst_beta = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s[i] += std::fabs(X[i][j].hi), t[i] += std::fabs(X[i][j].hi) * beta[j];
    s[i] *= 1.01, t[i] *= 1.01;
    az[i] = std::fabs(z[i].hi) * 1.01;
    z1 += az[i], bz += beta[i] * az[i], worst_beta = std::max(worst_beta, beta[i]);
  }
  const double worst_s = *std::max_element(s, s + n);
  // W = F^-1 within 16 n u^2 |W| |F| |W|, which through X = W W^T, with
  // |F| <= 1.01 and (|W| |W^T|)_ij <= (X_ii X_jj)^1/2, is at most
  // 17 n^2.5 u^2 (max s)^1/2 s_i s_j (s >= 1).
  const double inversion = 17 * n * n * std::sqrt(static_cast<double>(n)) * kU2 * std::sqrt(worst_s) + 32 * n * kU2;
  if (!(worst_s * (2 * worst_beta + gamma) < 0x1p-40)) return false;  // first order holds
  double dz[kMaxTerms];
  for (int i = 0; i < n; ++i) {
    double v = 0;
    for (int j = 0; j < n; ++j) {
      const double dg = (beta[j] + sums + 4 * kU2 + kExact * m) * Y;
      v += std::fabs(X[i][j].hi) * (dg + beta[j] * z1 + bz + gamma * z1);
    }
    dz[i] = 2.02 * v;
  }
  for (int i = 0; i < n; ++i) {
    long double zi, xii = 0;
    if (!OneLongDouble(z[i], dz[i], zi)) return false;
    out.a[i] = static_cast<double>(zi / length[i]);
    for (int j = 0; j < n; ++j) {
      long double xij;
      const double dx = 2.02 * (t[i] * s[j] + s[i] * t[j] + (gamma + inversion) * s[i] * s[j] +
                                kExact * n * n * (s[i] + s[j]) * worst_s);
      if (!OneLongDouble(X[i][j], dx, xij)) return false;
      out.covariance[i][j] = static_cast<double>(xij / length[i] / length[j]);
      if (j == i) xii = xij;
    }
    if (!(xii > 0)) return false;
    out.da[i] = static_cast<double>(std::sqrt(xii) / length[i]);
    if (!std::isfinite(out.a[i]) || !std::isfinite(out.covariance[i][i])) return false;
  }

  // The residuals r = y w - A z, chi-square and the model y - r err. Each
  // r_k within |d(y w)| + sum_j (|E_kj| |z_j| + |A_kj| dz_j) + the sum's
  // own rounding (and the exact solve's) of |y w| + sum_j |A_kj z_j|.
  // In four lanes of points, each residual's terms summed as in Dot (n
  // terms: within (4 n^2 + 32 n + 32) u^2 of that size); r kept in y w's
  // place for chi-square, summed by Dot.
  double dchisq = 0;
  out.ycalc.resize(mm);
  for (size_t k = 0; k < stride; k += 4) {
    V4 S, C, size, spread;
    __builtin_memcpy(&S, ywh + k, sizeof S);
    __builtin_memcpy(&C, ywl + k, sizeof C);
    Abs(S, size);
    spread = 4 * kU2 * size;
    for (int j = 0; j < n; ++j) {
      const size_t at = static_cast<size_t>(j) * stride + k;
      V4 a, x, e, mag, pe;
      __builtin_memcpy(&a, ah + at, sizeof a);
      __builtin_memcpy(&x, al + at, sizeof x);
      __builtin_memcpy(&e, eb + at, sizeof e);
      const V4 zh = DD_SPLAT(z[j].hi), zl = DD_SPLAT(z[j].lo);
      const V4 p = a * zh;
      ProductError<kFused>(a, zh, p, pe);
      const V4 minus = -p, s2 = S + minus, v = s2 - S;
      C += ((S - (s2 - v)) + (minus - v)) - (pe + (a * zl + x * zh));
      S = s2;
      Abs(a, mag);
      size += mag * az[j];
      spread += e * az[j] + mag * dz[j];
    }
    const VD r = VTwoSum(S, C);
    __builtin_memcpy(ywh + k, &r.hi, sizeof r.hi);
    __builtin_memcpy(ywl + k, &r.lo, sizeof r.lo);
    for (size_t q = 0; q < 4 && k + q < mm; ++q) {
      const double dr = 1.01 * (spread[q] + (4.0 * n * n + 32 * n + 32) * kU2 * size[q] + kExact * (n + 1) * size[q]);
      const DD rk = {r.hi[q], r.lo[q]};
      const double ar = std::fabs(rk.hi);
      // the exact solve takes a residual within its sums' rounding for 0
      if (!(ar > 2 * dr + 1e-35 * size[q])) return false;
      dchisq += 2 * ar * dr + dr * dr;
      const double y = pts.y[k + q], e = pts.err[k + q];
      const DD model = Add({y, 0}, Neg(MulD<kFused>(rk, e)));
      const double dmodel = 1.01 * (e * dr + (64 * kU2 + kExact) * (std::fabs(y) + ar * e));
      long double value;
      if (!OneLongDouble(model, dmodel, value)) return false;
      out.ycalc[k + q] = static_cast<double>(value);
    }
  }
  const DD chisq = Dot<kFused>(ywh, ywl, ywh, ywl, stride);
  // An almost exact fit: the exact solve's further passes matter.
  if (!(chisq.hi > 0x1p-60 * Y * Y)) return false;
  long double c2;
  dchisq = 1.01 * dchisq + (sums + kExact * m) * chisq.hi;
  if (!OneLongDouble(chisq, dchisq, c2)) return false;
  out.chisq = static_cast<double>(c2);
  out.steps = 0;
  out.solved = std::isfinite(out.chisq);
  return out.solved;
}

bool QuickGeneric(const Points& pts, const Basis& basis, PreciseResult& out) { return Quick<false>(pts, basis, out); }

__attribute__((target("avx2,fma"))) bool QuickFused(const Points& pts, const Basis& basis, PreciseResult& out) {
  return Quick<true>(pts, basis, out);
}

bool HasFusedMultiplyAdd() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

bool SolvePreciselyQuick(const Points& points, const Basis& basis, PreciseResult& out, QuickMachine machine) {
  out = PreciseResult{};
  bool done = false;
  if (machine == QuickMachine::Fused || (machine == QuickMachine::Best && HasFusedMultiplyAdd()))
    done = QuickFused(points, basis, out);
  else
    done = QuickGeneric(points, basis, out);
  if (!done) out = PreciseResult{};
  return done;
}

PreciseResult SolvePreciselyFor(const Points& points, const Basis& basis) {
  PreciseResult out;
  if (SolvePreciselyQuick(points, basis, out)) return out;
  return SolvePrecisely(PreciseProblemOf(points, basis));
}
