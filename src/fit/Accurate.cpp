// The accurate solve, and the checks that every fit passes before it is
// shown.
//
// The normal equations square the condition of the weighted design matrix
// A (A[k][j] = phi_j(x_k) / err_k): the classic solve loses about
// log10(kappa) of the digits a double carries, where kappa is the condition
// of the normal matrix scaled to unit diagonal. (Gauss-Jordan elimination
// gives the same digits for N and for D N D with D diagonal, so the scaled
// condition is the one that counts; the raw one would only measure the
// units of the basis functions.) It is estimated after every solve as
// ||N||_1 ||N^-1||_1, from the inverse the solve has made anyway.
//
// Where the classic solve cannot be trusted, the same weighted problem is
// solved by Householder QR of A with its columns scaled to unit length, in
// long double (64-bit mantissa):
//   A D = Q R,  D = diag(1 / ||A_j||)
//   z = R^-1 (Q^T b)[0..n),  a = D z
//   covariance = (A^T A)^-1 = D R^-1 R^-T D
// which never forms the normal matrix and so loses only log10(kappa) / 2
// digits (plus a term in kappa times the size of the residual), of 19.
//
// Rank is decided relative to the problem, never by an absolute size, so
// data in any units fit alike:
//   - a basis function bounded by 1 (sines, cosines, Bessel functions)
//     whose values at every point are at most 1e-11 vanishes there: such
//     values are the rounding of the function evaluated at its zeros (sin x'
//     at x' = pi is 1.2e-16, the rounding of pi itself; 1e-11 leaves room
//     for arguments up to 1e4). The powers and the polynomials are exact
//     products and have no such floor;
//   - a scaled column within 2^-50 (8.9e-16) of the span of the columns
//     before it is a combination of them as far as double data can tell
//     (points that share one x, more terms than distinct abscissas), and so
//     are the columns together when the scaled matrix's condition exceeds
//     2^50 (the normal matrix's 2^100, 1.3e30): beyond it not even the
//     leading digit of the solution is kept.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/ParameterCheck.h"
#include "fit/SessionRoad.h"
#include "platform/Console.h"
#include "platform/Format.h"

namespace {

constexpr long double kUnitRoundoff = LDBL_EPSILON / 2;  // 2^-64
constexpr long double kVanishingValue = 1e-11L;
constexpr long double kDependentColumn = 0x1p-50L;
constexpr long double kSplitter = 0x1p32L + 1;


// A sum held as a value and its rounding error (a running compensation), so
// that it carries about twice the digits of a long double: the error of
// each addition from Knuth's two-sum, of each product from Dekker's split
// into halves of 32 bits.
struct Compensated {
  long double sum = 0, error = 0;
  void Add(long double v) {
    const long double s = sum + v, bv = s - sum;
    error += (sum - (s - bv)) + (v - bv);
    sum = s;
  }
  void AddProduct(long double a, long double b) {
    const long double p = a * b;
    const long double ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
    const long double cb = kSplitter * b, bh = cb - (cb - b), bl = b - bh;
    error += ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    Add(p);
  }
  long double Value() const { return sum + error; }
};

// ||M||_1 of the leading (last + 1) block: the largest column sum of |m|.
template <typename T>
long double OneNorm(const T m[kMaxTerms][kMaxTerms], int last) {
  long double norm = 0;
  for (int j = 0; j <= last; ++j) {
    long double sum = 0;
    for (int i = 0; i <= last; ++i) sum += std::fabs(static_cast<long double>(m[i][j]));
    norm = std::max(norm, sum);
  }
  return norm;
}

// The families whose basis functions are polynomials in x'.
bool PolynomialFamily(Species species) { return TraitsOf(species).polynomial; }

// The basis values of point k (from 0) for terms 0..n-1, in long double:
// the polynomial families from their recurrences at the mapped argument (a
// power held as a double at every step would perturb A by 1.1e-16 in each
// element, which the worst conditioned fits cannot afford); the others as
// the basis rows hold them.
void ExtendedRow(const Points& p, const Basis& b, const BasisTableRows* table, size_t k, int n, long double* phi) {
  const Species species = b.Species;
  if (!PolynomialFamily(species)) {
    if (table) {
      for (int j = 0; j < n; ++j) phi[j] = (*table)[k + 1][static_cast<size_t>(j)];
      return;
    }
    double row[kMaxTerms];
    FillBasisRow(b, p.x[k], n - 1, row);
    for (int j = 0; j < n; ++j) phi[j] = row[j];
    return;
  }
  const long double xp = MapX(b, p.x[k]);
  phi[0] = 1;
  if (n > 1) phi[1] = xp;
  for (int j = 2; j < n; ++j) {
    if (species == Species::Tchebychev)
      phi[j] = 2 * xp * phi[j - 1] - phi[j - 2];
    else if (species == Species::Legendre)
      phi[j] = ((2 * j - 1) * xp * phi[j - 1] - (j - 1) * phi[j - 2]) / j;
    else
      phi[j] = phi[j - 1] * xp;
  }
}

// The design held whole as long doubles.
struct ExtendedColumns {
  long double* column[kMaxTerms + 1];
  long double Get(int j, size_t k) const { return column[j][k]; }
  void Set(int j, size_t k, long double x) { column[j][k] = x; }
};

// The design held whole with each long double x as two doubles, hi (x
// rounded to a double) and lo = -(hi - x), whose sum is x exactly (the
// sign of a zero kept) for every x of 0 or of size 2^-1010 up to a
// double's range: a long double takes many times longer to load and store
// than two doubles. Any other value makes it doubtful, and the
// factorization is made again on ExtendedColumns: the same values either way.
struct SplitColumns {
  double* column[kMaxTerms + 1];  // hi, lo of each row in turn
  bool doubtful = false;
  long double Get(int j, size_t k) const {
    return static_cast<long double>(column[j][2 * k]) + column[j][2 * k + 1];
  }
  void Set(int j, size_t k, long double x) {
    const double hi = static_cast<double>(x);
    const double lo = -static_cast<double>(hi - x);
    column[j][2 * k] = hi;
    column[j][2 * k + 1] = lo;
    const uint64_t exponent = (std::bit_cast<uint64_t>(hi) >> 52) & 0x7ff;
    if (exponent - 13 > 2033) doubtful = doubtful || !(x == 0);  // 0, tiny, or beyond a double
  }
};

// The column-by-column Householder factorization of the scaled weighted
// design matrix held whole (at most 1024 points) in a: the column lengths,
// R and the first n entries of Q^T b. Columns 0..n-1 of a are the design's
// (overwritten by the Householder vectors), column n the weighted
// ordinates (overwritten by Q^T b).
template <typename Columns>
QRStatus FactorColumns(const Points& p, const Basis& basis, const BasisTableRows* table, Columns& a, int n,
                       long double* length, long double R[kMaxTerms][kMaxTerms], long double* qtb) {
  const size_t npts = p.count();
  // A = phi / err and b = y / err; then the column lengths.
  for (size_t k = 0; k < npts; ++k) {
    const long double w = 1 / std::sqrt(static_cast<long double>(p.variance[k]));
    long double phi[kMaxTerms];
    ExtendedRow(p, basis, table, k, n, phi);
    for (int j = 0; j < n; ++j) a.Set(j, k, phi[j] * w);
    a.Set(n, k, p.y[k] * w);
  }
  for (int j = 0; j < n; ++j) {
    long double sum = 0;
    for (size_t k = 0; k < npts; ++k) {
      const long double v = a.Get(j, k);
      sum += v * v;
    }
    length[j] = std::sqrt(sum);
    if (!std::isfinite(length[j])) return QRStatus::NotFinite;
  }
  for (size_t k = 0; k < npts; ++k)
    if (!std::isfinite(a.Get(n, k))) return QRStatus::NotFinite;
  for (int j = 0; j < n; ++j)
    if (!(length[j] > 0)) return QRStatus::RankDeficient;
  if (TraitsOf(basis.Species).bounded) {
    long double largest[kMaxTerms] = {};
    for (size_t k = 0; k < npts; ++k) {
      long double phi[kMaxTerms];
      ExtendedRow(p, basis, table, k, n, phi);
      for (int j = 0; j < n; ++j) largest[j] = std::max(largest[j], std::fabs(phi[j]));
    }
    for (int j = 0; j < n; ++j)
      if (!(largest[j] > kVanishingValue)) return QRStatus::RankDeficient;
  }
  // Scale A to unit columns.
  for (int j = 0; j < n; ++j) {
    const long double s = 1 / length[j];
    for (size_t k = 0; k < npts; ++k) a.Set(j, k, a.Get(j, k) * s);
  }

  // Householder reflections H_j = I - v v^T / (sigma (sigma + |a_jj|)),
  // v = a_j - alpha e_j with alpha = -sign(a_jj) sigma, column by column;
  // the ordinates' column is reflected last.
  for (int j = 0; j < n; ++j) {
    const size_t first = static_cast<size_t>(j);
    long double s = 0;
    for (size_t k = first; k < npts; ++k) {
      const long double v = a.Get(j, k);
      s += v * v;
    }
    const long double sigma = std::sqrt(s);
    // The part of the unit column outside the span of the columns before it.
    if (!(sigma > kDependentColumn)) return QRStatus::RankDeficient;
    const long double diagonal = a.Get(j, first);
    const long double alpha = diagonal > 0 ? -sigma : sigma;
    const long double beta = 1 / (sigma * (sigma + std::fabs(diagonal)));
    a.Set(j, first, diagonal - alpha);
    // Each column's dot product with v, then its update; the dot product
    // of the next column is summed in the walk that updates this one (the
    // next column is not changed by it), so that its chain of additions
    // runs beside the stores.
    long double t = 0;
    for (size_t k = first; k < npts; ++k) t += a.Get(j, k) * a.Get(j + 1, k);
    for (int c = j + 1; c <= n; ++c) {
      const long double tc = t * beta;
      t = 0;
      if (c < n) {
        for (size_t k = first; k < npts; ++k) {
          const long double v = a.Get(j, k);
          a.Set(c, k, a.Get(c, k) - tc * v);
          t += v * a.Get(c + 1, k);
        }
        R[j][c] = a.Get(c, first);
      } else {
        for (size_t k = first; k < npts; ++k) a.Set(c, k, a.Get(c, k) - tc * a.Get(j, k));
      }
    }
    R[j][j] = alpha;
  }

  for (int i = 0; i < n; ++i) qtb[i] = a.Get(n, static_cast<size_t>(i));
  return QRStatus::Solved;
}

// FactorColumns on the split doubles, and again on long doubles when a
// value was one they may not hold.
QRStatus ColumnFactor(const Points& p, const Basis& basis, const BasisTableRows* table, FitWorkspaceRecord& ws, int n,
                      long double* length, long double R[kMaxTerms][kMaxTerms], long double* qtb) {
  const size_t rows = p.count();
  const size_t columns = static_cast<size_t>(n) + 1;
  ws.qr_split.resize(2 * rows * columns);
  SplitColumns split;
  for (size_t j = 0; j < columns; ++j) split.column[j] = ws.qr_split.data() + 2 * rows * j;
  const QRStatus status = FactorColumns(p, basis, table, split, n, length, R, qtb);
  if (!split.doubtful) return status;
  ws.qr_design.resize(rows * columns);
  ExtendedColumns extended;
  for (size_t j = 0; j < columns; ++j) extended.column[j] = ws.qr_design.data() + rows * j;
  return FactorColumns(p, basis, table, extended, n, length, R, qtb);
}

// The same factorization for any number of points, the rows streamed in
// blocks into R: each block of scaled rows is stacked under [R | Q^T b]
// and reduced to triangular form again by Householder reflections, so
// that the memory is that of one block. A first pass finds the column
// lengths and the checks of the column form.
QRStatus StreamedFactor(const Points& p, const Basis& basis, const BasisTableRows* table, int n, long double* length,
                        long double R[kMaxTerms][kMaxTerms], long double* qtb) {
  const size_t npts = p.count();
  long double sums[kMaxTerms] = {}, largest[kMaxTerms] = {};
  for (size_t k = 0; k < npts; ++k) {
    const long double w = 1 / std::sqrt(static_cast<long double>(p.variance[k]));
    long double phi[kMaxTerms];
    ExtendedRow(p, basis, table, k, n, phi);
    for (int j = 0; j < n; ++j) {
      const long double a = phi[j] * w;
      sums[j] += a * a;
      largest[j] = std::max(largest[j], std::fabs(phi[j]));
    }
    if (!std::isfinite(p.y[k] * w)) return QRStatus::NotFinite;
  }
  for (int j = 0; j < n; ++j) {
    length[j] = std::sqrt(sums[j]);
    if (!std::isfinite(length[j])) return QRStatus::NotFinite;
  }
  for (int j = 0; j < n; ++j)
    if (!(length[j] > 0)) return QRStatus::RankDeficient;
  if (TraitsOf(basis.Species).bounded)
    for (int j = 0; j < n; ++j)
      if (!(largest[j] > kVanishingValue)) return QRStatus::RankDeficient;

  constexpr size_t kBlock = 64;
  long double block[kBlock][kMaxTerms + 1];  // the block's scaled rows, Q^T b's column last
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < n; ++c) R[i][c] = 0;
    qtb[i] = 0;
  }
  for (size_t first = 0; first < npts; first += kBlock) {
    const size_t rows = std::min(kBlock, npts - first);
    for (size_t r = 0; r < rows; ++r) {
      const size_t k = first + r;
      const long double w = 1 / std::sqrt(static_cast<long double>(p.variance[k]));
      long double phi[kMaxTerms];
      ExtendedRow(p, basis, table, k, n, phi);
      for (int j = 0; j < n; ++j) block[r][j] = phi[j] * w / length[j];
      block[r][n] = p.y[k] * w;
    }
    // Column j: the reflection that zeroes the block's column j into R[j][j].
    for (int j = 0; j < n; ++j) {
      long double s = R[j][j] * R[j][j];
      for (size_t r = 0; r < rows; ++r) s += block[r][j] * block[r][j];
      const long double sigma = std::sqrt(s);
      if (!(sigma > 0)) continue;  // nothing in this column yet
      const long double alpha = R[j][j] > 0 ? -sigma : sigma;
      const long double v0 = R[j][j] - alpha;
      const long double beta = 1 / (sigma * (sigma + std::fabs(R[j][j])));
      for (int c = j + 1; c <= n; ++c) {
        long double& top = c < n ? R[j][c] : qtb[j];
        long double t = v0 * top;
        for (size_t r = 0; r < rows; ++r) t += block[r][j] * block[r][c];
        t *= beta;
        top -= t * v0;
        for (size_t r = 0; r < rows; ++r) block[r][c] -= t * block[r][j];
      }
      R[j][j] = alpha;
    }
  }
  // The part of each unit column outside the span of the columns before it.
  for (int j = 0; j < n; ++j)
    if (!(std::fabs(R[j][j]) > kDependentColumn)) return QRStatus::RankDeficient;
  return QRStatus::Solved;
}

}  // namespace

const char* SolverName(uint8_t solver) {
  switch (solver) {
    case SolverClassic:
      return "classic";
    case SolverQR:
      return "qr";
    default:
      return "auto";
  }
}

double NormalCondition(const double normal[kMaxTerms][kMaxTerms], const double inverse[kMaxTerms][kMaxTerms],
                       int last) {
  // D N D and D^-1 N^-1 D^-1 with D = diag(1 / sqrt(N[i][i])).
  long double scale[kMaxTerms];
  for (int i = 0; i <= last; ++i) scale[i] = std::sqrt(static_cast<long double>(normal[i][i]));
  long double scaled_norm = 0, scaled_inverse = 0;
  for (int j = 0; j <= last; ++j) {
    long double n = 0, v = 0;
    for (int i = 0; i <= last; ++i) {
      n += std::fabs(normal[i][j] / (scale[i] * scale[j]));
      v += std::fabs(inverse[i][j] * (scale[i] * scale[j]));
    }
    scaled_norm = std::max(scaled_norm, n);
    scaled_inverse = std::max(scaled_inverse, v);
  }
  const long double condition = scaled_norm * scaled_inverse;
  // Never below 1 but for a matrix whose entries overflowed or underflowed.
  return !(condition >= 0.5) || !std::isfinite(condition) ? HUGE_VAL : static_cast<double>(condition);
}

double NormalResidual(const double normal[kMaxTerms][kMaxTerms], const long double* rhs, const double* a, int last) {
  // The componentwise relative residual max_i |N a - b|_i / (|N| |a| + |b|)_i:
  // the smallest relative change of N and b that a solves exactly.
  long double worst = 0;
  for (int i = 0; i <= last; ++i) {
    long double r = -rhs[i], size = std::fabs(rhs[i]);
    for (int j = 0; j <= last; ++j) {
      const long double t = static_cast<long double>(normal[i][j]) * a[j];
      r += t;
      size += std::fabs(t);
    }
    if (std::isnan(r) || std::isnan(size)) return HUGE_VAL;
    if (size > 0) worst = std::max(worst, std::fabs(r) / size);
  }
  return static_cast<double>(worst);
}

QRStatus SolveQR(const Points& p, const Basis& basis, const BasisTableRows* table, FitWorkspaceRecord& ws,
                 SolveState& fit) {
  const int npts = static_cast<int>(p.count());
  const int last = std::clamp(basis.last, 0, kMaxTerms - 1);
  const int n = last + 1;
  long double length[kMaxTerms] = {}, R[kMaxTerms][kMaxTerms] = {}, b[kMaxTerms] = {};
  const QRStatus factored = npts <= kMaxPoints ? ColumnFactor(p, basis, table, ws, n, length, R, b)
                                               : StreamedFactor(p, basis, table, n, length, R, b);
  if (factored != QRStatus::Solved) return factored;

  // z from R z = (Q^T b)[0..n); the residual is the rest of Q^T b.
  long double z[kMaxTerms];
  for (int i = n - 1; i >= 0; --i) {
    long double sum = b[i];
    for (int c = i + 1; c < n; ++c) sum -= R[i][c] * z[c];
    z[i] = sum / R[i][i];
  }

  // R^-1 (upper triangular), the scaled covariance R^-1 R^-T, and R^T R.
  long double Rinv[kMaxTerms][kMaxTerms] = {};
  for (int j = 0; j < n; ++j) {
    Rinv[j][j] = 1 / R[j][j];
    for (int i = j - 1; i >= 0; --i) {
      long double sum = 0;
      for (int l = i + 1; l <= j; ++l) sum += R[i][l] * Rinv[l][j];
      Rinv[i][j] = -sum / R[i][i];
    }
  }
  long double covariance[kMaxTerms][kMaxTerms], normal[kMaxTerms][kMaxTerms];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long double c = 0, m = 0;
      for (int l = std::max(i, j); l < n; ++l) c += Rinv[i][l] * Rinv[j][l];
      for (int l = 0; l <= std::min(i, j); ++l) m += R[l][i] * R[l][j];
      covariance[i][j] = c;
      normal[i][j] = m;
    }
  const long double condition = OneNorm(normal, last) * OneNorm(covariance, last);
  // The columns as a whole within 2^-50 of dependent: the scaled matrix's
  // condition sqrt(condition) beyond 2^50, though no single column showed it.
  if (!(condition * kDependentColumn * kDependentColumn < 1)) return QRStatus::RankDeficient;

  // One step of refinement by the corrected seminormal equations: the
  // residual r = b - A D z and g = (A D)^T r summed in twice the working
  // precision, then R^T R d = g. While the condition is below 1/u, d is the
  // error of z to first order: z + d is taken, and |d| / |z| is the error
  // estimate of the solve (never less than u sqrt(condition)).
  // The rows are formed again point by point; each g_j is summed over the
  // points in order.
  Compensated g[kMaxTerms];
  for (int k = 0; k < npts; ++k) {
    const long double w = 1 / std::sqrt(static_cast<long double>(p.variance[static_cast<size_t>(k)]));
    long double phi[kMaxTerms], a[kMaxTerms];
    ExtendedRow(p, basis, table, static_cast<size_t>(k), n, phi);
    Compensated sum;
    sum.Add(p.y[static_cast<size_t>(k)] * w);  // rounded as b was
    for (int j = 0; j < n; ++j) {
      a[j] = phi[j] * w / length[j];
      sum.AddProduct(-a[j], z[j]);
    }
    const long double r = sum.Value();
    for (int j = 0; j < n; ++j) g[j].AddProduct(a[j], r);
  }
  long double d[kMaxTerms];
  for (int j = 0; j < n; ++j) d[j] = g[j].Value();
  for (int i = 0; i < n; ++i) {  // R^T w = g
    long double sum = d[i];
    for (int l = 0; l < i; ++l) sum -= R[l][i] * d[l];
    d[i] = sum / R[i][i];
  }
  for (int i = n - 1; i >= 0; --i) {  // R d = w
    long double sum = d[i];
    for (int c = i + 1; c < n; ++c) sum -= R[i][c] * d[c];
    d[i] = sum / R[i][i];
  }
  long double z2 = 0, d2 = 0;
  for (int i = 0; i < n; ++i) {
    z2 += z[i] * z[i];
    d2 += d[i] * d[i];
    z[i] += d[i];
  }

  for (int i = 0; i < n; ++i)
    if (!std::isfinite(z[i] / length[i])) return QRStatus::NotFinite;
  for (int i = 0; i < n; ++i) {
    fit.a[i] = static_cast<double>(z[i] / length[i]);
    fit.scaled_da[i] = static_cast<double>(std::sqrt(covariance[i][i]) / length[i]);
    for (int j = 0; j < n; ++j)
      fit.inverse[i][j] = static_cast<double>(covariance[i][j] / (length[i] * length[j]));
  }
  // Beyond 1/u the condition leaves extended precision no digit it can
  // vouch for, and the correction is no estimate.
  long double bound = kUnitRoundoff * std::sqrt(condition) + (z2 > 0 ? std::sqrt(d2 / z2) : 0);
  if (!(condition * kUnitRoundoff < 1)) bound = condition * kUnitRoundoff;
  fit.condition = static_cast<double>(condition);
  fit.errorbound = static_cast<double>(bound);
  fit.solve = SolverQR;
  return QRStatus::Solved;
}

std::string RankWarningFor(const Points& p, const Basis& basis, FitWorkspaceRecord& ws) {
  // Polynomials of fewer terms than there are distinct x' are independent
  // whatever the points: a rank the orthogonal solve denies them is lost to
  // rounding, and x' on -1..1 keeps it.
  if (!PolynomialFamily(basis.Species)) return {};
  std::vector<double>& xp = ws.mapped;
  xp.resize(p.count());
  for (size_t k = 0; k < p.count(); ++k) xp[k] = MapX(basis, p.x[k]);
  std::sort(xp.begin(), xp.end());
  const auto distinct = std::unique(xp.begin(), xp.end()) - xp.begin();
  if (distinct <= std::clamp(basis.last, 0, kMaxTerms - 1)) return {};
  return "Too ill-conditioned to solve: x equivalents -1..1 or an orthogonal family";
}

std::string ConditionWarningFor(double errorbound, double condition) {
  if (!(errorbound > kTrustedError)) return {};
  return "Digits lost, condition" + FormatScientific(condition, 10) + ": x equivalents -1..1 or an orthogonal family";
}

std::string RefusalOf(Species species, int last, const double* a, const double inverse[kMaxTerms][kMaxTerms],
                      double chisq) {
  for (int i = 0; i <= last; ++i)
    if (!std::isfinite(a[i])) return "a coefficient is not a finite number";
  for (int i = 0; i <= last; ++i)
    if (!(inverse[i][i] >= 0) || !std::isfinite(inverse[i][i])) return "the error of a coefficient is not a finite number";
  if (!std::isfinite(chisq)) return "chi-square is not a finite number";
  // ln y = c0 + c1 x' + c2 x'^2 has a peak only when c2 < 0.
  if (species == Species::Gaussian && !(a[2] < 0)) return "the Gaussian has no peak (ln y does not curve down)";
  if (species == Species::Exponential && a[1] == 0) return "the exponential has no length (ln y is flat)";
  return LogLinearParameterRefusal(species, a, inverse);
}

// ---- the session's operations on the shared records ----

QRStatus SolveFitQR() {
  SolveState st = TakeSolveState();
  const QRStatus status = SolveQR(SessionPoints(), SessionBasis(), &FitWorkspace.BasisTable, FitWorkspace, st);
  PutSolveState(st);
  return status;
}

std::string RankWarning() { return RankWarningFor(SessionPoints(), SessionBasis(), FitWorkspace); }

std::string ConditionWarning() { return ConditionWarningFor(FitResult.errorbound, FitResult.condition); }

bool SolveAndCheckFit() {
  SolveState st = TakeSolveState();
  ConsoleSink console;
  const size_t n = SessionPoints().count();
  double chisq = FitResult.Chisq;
  const bool ok = SolveAndCheck(SessionPoints(), SessionBasis(), FitSetup.solver, &FitWorkspace.BasisTable,
                                FitWorkspace, st, {DataSet.ycalc + 1, n}, chisq, &console);
  PutSolveState(st);
  FitResult.Chisq = chisq;
  return ok;
}

void CheckFit() {
  const int last = std::clamp(FitSetup.maxterm, 0, kMaxTerms - 1);
  const std::string reason = RefusalOf(FitSetup.Species, last, FitResult.a, FitResult.InverseMatrix, FitResult.Chisq);
  if (reason.empty()) return;
  FitResult.refusal = reason;
  FitResult.MatrixFailed = true;
  ConWriteLn("FIT REFUSED: " + reason);
}
