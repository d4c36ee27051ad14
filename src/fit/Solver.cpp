// The weighted least-squares solve by the normal equations.
//
// PrecalculateBasis evaluates all twelve basis functions at every point
// once per x-range set-up; SolveFit then works from those rows only:
//   N[i][j] = sum_k phi_i(x_k) phi_j(x_k) / variance_k       (upper triangle, mirrored)
//   InverseMatrix = N^-1                                       (Gauss-Jordan, diagonal pivots)
//   a[i] = sum_j sum_k (y_k / variance_k) phi_j(x_k) InverseMatrix[j][i]
// Each sum is held in a double and accumulated in the order written, each
// step evaluated in long double.

#include <algorithm>
#include <cmath>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"

namespace {

// The weights y[k] / variance[k] of the coefficient step, index 1..npts.
// Scratch of SolveFit, overwritten before every read.
double WeightedY[kMaxPoints + 1];

constexpr double kPivotLimit = 1e-16;

int PointCount() { return std::min<int>(DataSet.npts, kMaxPoints); }
int LastTerm() { return std::clamp(FitSetup.maxterm, 0, kMaxTerms - 1); }

// A point whose variance is zero, negative or not a number cannot weigh
// in the sums (possible only after a point was edited on the plot).
bool VariancesUsable(int npts) {
  for (int k = 1; k <= npts; ++k) {
    const double v = DataSet.variance[k];
    if (!(v > 0) || !std::isfinite(v)) return false;
  }
  return true;
}

// Row k holds BasisValue(x[k], j) for j = 0..11. For the power basis and
// the two polynomial recurrences every order extends the one below it by
// the same operations, so one pass per point gives the values of the twelve
// separate calls (and leaves ChebT or LegP as the call for j = 11 does).
void FillRow(double x, BasisRow& row) {
  switch (FitSetup.Species) {
    case Species::Sines: case Species::Cosines: case Species::Fourier: case Species::Oddsines:
      for (uint16_t j = 0; j < kMaxTerms; ++j) row[j] = BasisValue(x, j);
      return;
    case Species::Tchebychev:
      FillChebyshev(MappedArgument(x), kMaxTerms - 1);
      std::copy(ChebT, ChebT + kMaxTerms, row.begin());
      return;
    case Species::Legendre:
      FillLegendre(MappedArgument(x), kMaxTerms - 1);
      std::copy(LegP, LegP + kMaxTerms, row.begin());
      return;
    case Species::Bessels:
      FillBessel(MappedArgument(x), kMaxTerms - 1);
      std::copy(BesJ, BesJ + kMaxTerms, row.begin());
      return;
    default: {
      const double xp = MappedArgument(x);
      row[0] = 1;
      for (int j = 1; j < kMaxTerms; ++j) row[j] = static_cast<double>(static_cast<long double>(row[j - 1]) * xp);
      return;
    }
  }
}

}  // namespace

void PrecalculateBasis() {
  const int npts = PointCount();
  // Grow only: rows of slots that exist are kept and overwritten.
  if (BasisTable.size() < static_cast<size_t>(npts) + 1) BasisTable.resize(npts + 1);
  ConWriteLn("Wait . . precalculating functions");
  for (int k = 1; k <= npts; ++k) FillRow(DataSet.x[k], BasisTable[k]);
}

void InvertNormalMatrix() {
  const int last = LastTerm();
  auto& A = NormalMatrix;
  auto& B = AugmentMatrix;
  FitResult.MatrixFailed = false;

  for (int r = 0; r <= last; ++r)
    for (int c = 0; c <= last; ++c) B[r][c] = 0;
  for (int r = 0; r <= last; ++r) B[r][r] = 1;

  for (int i = 0; i <= last; ++i) {
    // Not greater than the limit: also a pivot that is not a number.
    if (!(std::fabs(A[i][i]) > kPivotLimit)) {
      FitResult.MatrixFailed = true;
      continue;
    }
    // The rows above the pivot, then the rows below it.
    for (int r = 0; r <= last; ++r) {
      if (r == i) continue;
      const double f = static_cast<double>(static_cast<long double>(A[r][i]) / A[i][i]);
      for (int c = 0; c <= last; ++c)
        A[r][c] = static_cast<double>(A[r][c] - static_cast<long double>(f) * A[i][c]);
      for (int c = 0; c <= last; ++c)
        B[r][c] = static_cast<double>(B[r][c] - static_cast<long double>(f) * B[i][c]);
    }
  }

  if (FitResult.MatrixFailed) {
    ConWriteLn("MATRIX INVERSION BOMBED");
    return;
  }
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      FitResult.InverseMatrix[i][j] = static_cast<double>(static_cast<long double>(B[i][j]) / A[i][i]);
}

void SolveFit() {
  const int npts = PointCount();
  const int last = LastTerm();
  const double* variance = DataSet.variance;

  ConWriteLn("Building matrix");
  // Refused like a singular matrix: a point that cannot be weighed, or a
  // table that does not cover the points (no precalculation yet).
  if (!VariancesUsable(npts) || BasisTable.size() < static_cast<size_t>(npts) + 1) {
    FitResult.MatrixFailed = true;
    ConWriteLn("MATRIX INVERSION BOMBED");
    return;
  }

  // N[i][j] for the upper triangle, each summed over k = 1..npts in order.
  // The sums are independent, so they advance together, point by point: the
  // same operations on each sum as row by row, without waiting on one sum.
  for (int i = 0; i <= last; ++i)
    for (int j = i; j <= last; ++j) NormalMatrix[i][j] = 0;
  for (int k = 1; k <= npts; ++k) {
    const BasisRow& phi = BasisTable[k];
    const long double v = variance[k];
    for (int i = 0; i <= last; ++i) {
      const long double phi_i = phi[i];
      double* row = NormalMatrix[i];
      for (int j = i; j <= last; ++j) row[j] = static_cast<double>(phi_i * phi[j] / v + row[j]);
    }
  }
  for (int i = 0; i <= last; ++i)
    for (int j = i + 1; j <= last; ++j) NormalMatrix[j][i] = NormalMatrix[i][j];

  ConWriteLn("Inverting matrix");
  InvertNormalMatrix();
  if (FitResult.MatrixFailed) return;

  ConWriteLn("Calculating coefficients");
  for (int k = 1; k <= npts; ++k)
    WeightedY[k] = static_cast<double>(static_cast<long double>(DataSet.y[k]) / variance[k]);
  // a[i] = sum over j = 0..maxterm, then k = 1..npts, of
  // (w[k] phi_j(x[k])) InverseMatrix[j][i], each a[i] summed in that order;
  // the twelve sums advance together, as the normal matrix's do.
  double sum[kMaxTerms] = {};
  for (int j = 0; j <= last; ++j) {
    const double* inverse = FitResult.InverseMatrix[j];
    for (int k = 1; k <= npts; ++k) {
      const long double weighted = static_cast<long double>(WeightedY[k]) * BasisTable[k][j];
      for (int i = 0; i <= last; ++i) sum[i] = static_cast<double>(weighted * inverse[i] + sum[i]);
    }
  }
  for (int i = 0; i <= last; ++i) FitResult.a[i] = sum[i];
}
