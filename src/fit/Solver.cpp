// The weighted least-squares solve by the normal equations.
//
// PrecalculateBasis evaluates all twelve basis functions at every point
// once per x-range set-up; SolveFit then works from those rows only:
//   N[i][j] = sum_k phi_i(x_k) phi_j(x_k) / variance_k       (upper triangle, mirrored)
//   InverseMatrix = N^-1                                       (Gauss-Jordan, diagonal pivots)
//   a[i] = sum_j sum_k (y_k / variance_k) phi_j(x_k) InverseMatrix[j][i]
// Each sum is held in a double and accumulated in the order written, each
// step evaluated in long double.
//
// Every solve is checked (fit/Accurate.cpp): the condition of the normal
// matrix from the inverse, the residual of the equations at a. Unless the
// command line asked for one solve, a fit whose coefficients these say may
// not carry the digits shown, or whose pivots fail the absolute limit, is
// solved again by Householder QR, which decides the rank relative to the
// problem; only when that finds it singular does the solve bomb.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Format.h"

namespace {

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
      std::copy(FitWorkspace.ChebT, FitWorkspace.ChebT + kMaxTerms, row.begin());
      return;
    case Species::Legendre:
      FillLegendre(MappedArgument(x), kMaxTerms - 1);
      std::copy(FitWorkspace.LegP, FitWorkspace.LegP + kMaxTerms, row.begin());
      return;
    case Species::Bessels:
      FillBessel(MappedArgument(x), kMaxTerms - 1);
      std::copy(FitWorkspace.BesJ, FitWorkspace.BesJ + kMaxTerms, row.begin());
      return;
    default: {
      const double xp = MappedArgument(x);
      row[0] = 1;
      for (int j = 1; j < kMaxTerms; ++j) row[j] = static_cast<double>(static_cast<long double>(row[j - 1]) * xp);
      return;
    }
  }
}

// Gauss-Jordan on the diagonal pivots; false (MatrixFailed set, InverseMatrix
// untouched) when a pivot is not above the limit.
bool EliminateNormalMatrix() {
  const int last = LastTerm();
  auto& A = FitWorkspace.NormalMatrix;
  auto& B = FitWorkspace.AugmentMatrix;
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

  if (FitResult.MatrixFailed) return false;
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      FitResult.InverseMatrix[i][j] = static_cast<double>(static_cast<long double>(B[i][j]) / A[i][i]);
  return true;
}



constexpr double kDoubleRoundoff = 0x1p-53;

bool NormalMatrixFinite(const double m[kMaxTerms][kMaxTerms], int last) {
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

void ComputeNormalRhs(int npts, int last) {
  for (int j = 0; j <= last; ++j) FitWorkspace.NormalRhs[j] = 0;
  for (int k = 1; k <= npts; ++k) {
    const long double w = static_cast<long double>(DataSet.y[k]) / DataSet.variance[k];
    for (int j = 0; j <= last; ++j) FitWorkspace.NormalRhs[j] += w * FitWorkspace.BasisTable[k][j];
  }
}

void RestoreLastSolve() {
  std::memcpy(FitResult.a, FitWorkspace.SavedA, sizeof FitWorkspace.SavedA);
  std::memcpy(FitResult.InverseMatrix, FitWorkspace.SavedInverse, sizeof FitWorkspace.SavedInverse);
}

// The orthogonal solve in place of the classic one; the progress line says
// which solve gave the fit, and why, once it has given one.
void SolveAccurately(const std::string& why, int npts, int last) {
  const QRStatus status = SolveFitQR();
  if (status != QRStatus::Solved) {
    RestoreLastSolve();
    FitResult.MatrixFailed = true;
    if (status == QRStatus::RankDeficient) {
      FitResult.warning = RankWarning();
      if (!FitResult.warning.empty()) ConWriteLn(FitResult.warning);
      ConWriteLn("MATRIX INVERSION BOMBED");
    } else {
      FitResult.refusal = "a coefficient is not a finite number";
      ConWriteLn("FIT REFUSED: " + FitResult.refusal);
    }
    return;
  }
  FitResult.MatrixFailed = false;
  ConWriteLn(why + (why.empty() ? "Solved" : ": solved") + " by Householder QR in extended precision");
  ComputeNormalRhs(npts, last);
  FitResult.residual = NormalResidual(FitWorkspace.BuiltMatrix, FitWorkspace.NormalRhs, FitResult.a, last);
  FitResult.warning = ConditionWarning();
}

}  // namespace

void PrecalculateBasis() {
  const int npts = PointCount();
  // Grow only: rows of slots that exist are kept and overwritten.
  if (FitWorkspace.BasisTable.size() < static_cast<size_t>(npts) + 1) FitWorkspace.BasisTable.resize(npts + 1);
  ConWriteLn("Wait . . precalculating functions");
  for (int k = 1; k <= npts; ++k) FillRow(DataSet.x[k], FitWorkspace.BasisTable[k]);
}

void InvertNormalMatrix() {
  if (!EliminateNormalMatrix()) ConWriteLn("MATRIX INVERSION BOMBED");
}

void SolveFit() {
  const int npts = PointCount();
  const int last = LastTerm();
  const double* variance = DataSet.variance;

  FitResult.refusal.clear();
  FitResult.warning.clear();
  ConWriteLn("Building matrix");
  // Refused like a singular matrix: a point that cannot be weighed, or a
  // table that does not cover the points (no precalculation yet).
  if (!VariancesUsable(npts) || FitWorkspace.BasisTable.size() < static_cast<size_t>(npts) + 1) {
    FitResult.MatrixFailed = true;
    ConWriteLn("MATRIX INVERSION BOMBED");
    return;
  }

  // N[i][j] for the upper triangle, each summed over k = 1..npts in order.
  // The sums are independent, so they advance together, point by point: the
  // same operations on each sum as row by row, without waiting on one sum.
  for (int i = 0; i <= last; ++i)
    for (int j = i; j <= last; ++j) FitWorkspace.NormalMatrix[i][j] = 0;
  for (int k = 1; k <= npts; ++k) {
    const BasisRow& phi = FitWorkspace.BasisTable[k];
    const long double v = variance[k];
    for (int i = 0; i <= last; ++i) {
      const long double phi_i = phi[i];
      double* row = FitWorkspace.NormalMatrix[i];
      for (int j = i; j <= last; ++j) row[j] = static_cast<double>(phi_i * phi[j] / v + row[j]);
    }
  }
  for (int i = 0; i <= last; ++i)
    for (int j = i + 1; j <= last; ++j) FitWorkspace.NormalMatrix[j][i] = FitWorkspace.NormalMatrix[i][j];
  std::memcpy(FitWorkspace.BuiltMatrix, FitWorkspace.NormalMatrix, sizeof FitWorkspace.BuiltMatrix);
  std::memcpy(FitWorkspace.SavedA, FitResult.a, sizeof FitWorkspace.SavedA);
  std::memcpy(FitWorkspace.SavedInverse, FitResult.InverseMatrix, sizeof FitWorkspace.SavedInverse);

  const uint8_t solver = FitSetup.solver;
  if (solver == SolverClassic && !NormalMatrixFinite(FitWorkspace.BuiltMatrix, last)) {
    // Sums of squares beyond the range of a double: no elimination can
    // give the fit (x of 1e300 gave a1 = 0 with condition 0).
    FitResult.condition = HUGE_VAL;
    FitResult.MatrixFailed = true;
    FitResult.refusal = "the normal equations overflow (--solver=auto or qr solves without them)";
    ConWriteLn("FIT REFUSED: " + FitResult.refusal);
    return;
  }
  if (solver == SolverQR) {
    SolveAccurately("", npts, last);
    return;
  }
  ConWriteLn("Inverting matrix");
  if (!NormalMatrixFinite(FitWorkspace.BuiltMatrix, last)) {
    SolveAccurately("Normal equations overflow", npts, last);
    return;
  }
  if (!EliminateNormalMatrix()) {
    // Pivots at or below the absolute limit: the orthogonal solve decides
    // the rank relative to the problem, so data in small units still fit.
    if (solver == SolverAuto)
      SolveAccurately("Pivots below the limit", npts, last);
    else
      ConWriteLn("MATRIX INVERSION BOMBED");
    return;
  }
  FitResult.condition = NormalCondition(FitWorkspace.BuiltMatrix, FitResult.InverseMatrix, last);
  if (solver == SolverAuto && !(FitResult.condition <= kClassicConditionLimit)) {
    SolveAccurately("Condition" + FormatScientific(FitResult.condition, 10), npts, last);
    return;
  }

  ConWriteLn("Calculating coefficients");
  for (int k = 1; k <= npts; ++k)
    FitWorkspace.WeightedY[k] = static_cast<double>(static_cast<long double>(DataSet.y[k]) / variance[k]);
  // a[i] = sum over j = 0..maxterm, then k = 1..npts, of
  // (w[k] phi_j(x[k])) InverseMatrix[j][i], each a[i] summed in that order;
  // the twelve sums advance together, as the normal matrix's do.
  // b[j] is summed on the way, in long double, for the residual check.
  double sum[kMaxTerms] = {};
  for (int j = 0; j <= last; ++j) {
    const double* inverse = FitResult.InverseMatrix[j];
    long double rhs = 0;
    for (int k = 1; k <= npts; ++k) {
      const long double weighted = static_cast<long double>(FitWorkspace.WeightedY[k]) * FitWorkspace.BasisTable[k][j];
      rhs += weighted;
      for (int i = 0; i <= last; ++i) sum[i] = static_cast<double>(weighted * inverse[i] + sum[i]);
    }
    FitWorkspace.NormalRhs[j] = rhs;
  }
  // The error of the coefficients is about the condition times the
  // residual check (the relative change of N and b that they solve exactly),
  // and never less than the condition times the rounding of a double.
  FitResult.residual = NormalResidual(FitWorkspace.BuiltMatrix, FitWorkspace.NormalRhs, sum, last);
  const double bound = FitResult.condition * std::max(FitResult.residual, kDoubleRoundoff);
  if (solver == SolverAuto && !(bound <= kClassicConditionLimit * kDoubleRoundoff)) {
    SolveAccurately("Residual check failed", npts, last);
    return;
  }
  for (int i = 0; i <= last; ++i) FitResult.a[i] = sum[i];
  FitResult.solve = SolverClassic;
  FitResult.errorbound = bound;
  FitResult.warning = ConditionWarning();
}
