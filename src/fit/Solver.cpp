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
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/SessionRoad.h"
#include "platform/Console.h"
#include "platform/Format.h"

namespace {

constexpr double kPivotLimit = 1e-16;
constexpr double kDoubleRoundoff = 0x1p-53;

// A point whose variance is zero, negative or not a number cannot weigh
// in the sums (possible only after a point was edited on the plot).
bool VariancesUsable(std::span<const double> variance) {
  for (const double v : variance)
    if (!(v > 0) || !std::isfinite(v)) return false;
  return true;
}

bool NormalMatrixFinite(const double m[kMaxTerms][kMaxTerms], int last) {
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

// phi_j at every point, index 0..n-1, into column, for the coefficient
// step that runs over the points once per term (without the basis rows):
// by the family's recurrence from the two columns before it (which the workspace
// keeps), with the operations the rows are filled with.
void FillColumn(const Points& p, const Basis& b, int j, FitWorkspaceRecord& ws) {
  const size_t n = p.count();
  std::vector<double>& col = ws.column;
  const bool power = b.Species == Species::Powerseries || b.Species == Species::Exponential ||
                     b.Species == Species::Gaussian;
  const bool recurrence = b.Species == Species::Tchebychev || b.Species == Species::Legendre;
  if (!power && !recurrence) {
    if (b.Species == Species::Bessels) {
      double row[kMaxTerms];
      for (size_t k = 0; k < n; ++k) {
        BesselTable(MapX(b, p.x[k]), j, row);
        col[k] = row[j];
      }
    } else {
      for (size_t k = 0; k < n; ++k) col[k] = BasisValueAt(b, p.x[k], j);
    }
    return;
  }
  // column holds phi_{j-1} and column_before phi_{j-2}; after the swap
  // before is phi_{j-1}, and col (phi_{j-2}) is overwritten by phi_j.
  std::vector<double>& before = ws.column_before;
  col.swap(before);
  for (size_t k = 0; k < n; ++k) {
    const double xp = MapX(b, p.x[k]);
    const long double xl = xp;
    double v;
    if (j == 0) {
      v = 1;
    } else if (power) {
      v = static_cast<double>(static_cast<long double>(before[k]) * xp);
    } else if (j == 1) {
      v = xp;
    } else if (j == 2) {
      v = b.Species == Species::Tchebychev ? static_cast<double>(2 * xl * xl - 1)
                                           : static_cast<double>((3 * xl * xl - 1) / 2);
    } else if (b.Species == Species::Tchebychev) {
      v = static_cast<double>(2 * xl * before[k] - static_cast<long double>(col[k]));
    } else {
      v = static_cast<double>(((2 * j - 1) * xl * before[k] - static_cast<long double>(j - 1) * col[k]) / j);
    }
    col[k] = v;
  }
}

// The orthogonal solve in place of the classic one; the progress line says
// which solve gave the fit, and why, once it has given one.
void SolveAccurately(const Points& p, const Basis& b, const BasisTableRows* table, FitWorkspaceRecord& ws,
                     SolveState& st, ProgressSink* sink, const std::string& why) {
  const QRStatus status = SolveQR(p, b, table, ws, st);
  if (status != QRStatus::Solved) {
    // Put back the last solve's coefficients and covariance.
    std::memcpy(st.a, ws.SavedA, sizeof ws.SavedA);
    std::memcpy(st.inverse, ws.SavedInverse, sizeof ws.SavedInverse);
    st.failed = true;
    if (status == QRStatus::RankDeficient) {
      st.warning = RankWarningFor(p, b, ws);
      if (!st.warning.empty()) Say(sink, st.warning);
      Say(sink, "MATRIX INVERSION BOMBED");
    } else {
      st.refusal = "a coefficient is not a finite number";
      Say(sink, "FIT REFUSED: " + st.refusal);
    }
    return;
  }
  st.failed = false;
  Say(sink, why + (why.empty() ? "Solved" : ": solved") + " by Householder QR in extended precision");
  // b[j] = sum_k y_k phi_j(x_k) / variance_k, for the residual check.
  const int last = b.last;
  for (int j = 0; j <= last; ++j) ws.NormalRhs[j] = 0;
  double row[kMaxTerms];
  for (size_t k = 0; k < p.count(); ++k) {
    const long double w = static_cast<long double>(p.y[k]) / p.variance[k];
    const double* phi = row;
    if (table)
      phi = (*table)[k + 1].data();
    else
      FillBasisRow(b, p.x[k], last, row);
    for (int j = 0; j <= last; ++j) ws.NormalRhs[j] += w * phi[j];
  }
  st.residual = NormalResidual(ws.BuiltMatrix, ws.NormalRhs, st.a, last);
  st.warning = ConditionWarningFor(st.errorbound, st.condition);
}

}  // namespace

bool EliminateNormal(FitWorkspaceRecord& ws, int last, double inverse[kMaxTerms][kMaxTerms], bool& failed) {
  auto& A = ws.NormalMatrix;
  auto& B = ws.AugmentMatrix;
  failed = false;

  for (int r = 0; r <= last; ++r)
    for (int c = 0; c <= last; ++c) B[r][c] = 0;
  for (int r = 0; r <= last; ++r) B[r][r] = 1;

  for (int i = 0; i <= last; ++i) {
    // Not greater than the limit: also a pivot that is not a number.
    if (!(std::fabs(A[i][i]) > kPivotLimit)) {
      failed = true;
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

  if (failed) return false;
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      inverse[i][j] = static_cast<double>(static_cast<long double>(B[i][j]) / A[i][i]);
  return true;
}

void SolveCoefficients(const Points& p, const Basis& b, uint8_t solver, const BasisTableRows* table,
                       FitWorkspaceRecord& ws, SolveState& st, ProgressSink* sink) {
  const size_t npts = p.count();
  const int last = std::clamp(b.last, 0, kMaxTerms - 1);
  Basis basis = b;
  basis.last = last;

  st.refusal.clear();
  st.warning.clear();
  Say(sink, "Building matrix");
  // Refused like a singular matrix: a point that cannot be weighed, or a
  // table that does not cover the points (no precalculation yet).
  if (!VariancesUsable(p.variance) || (table && table->size() < npts + 1)) {
    st.failed = true;
    Say(sink, "MATRIX INVERSION BOMBED");
    return;
  }

  // N[i][j] for the upper triangle, each summed over the points in order.
  // The sums are independent, so they advance together, point by point: the
  // same operations on each sum as row by row, without waiting on one sum.
  for (int i = 0; i <= last; ++i)
    for (int j = i; j <= last; ++j) ws.NormalMatrix[i][j] = 0;
  double row[kMaxTerms];
  for (size_t k = 0; k < npts; ++k) {
    const double* phi = row;
    if (table)
      phi = (*table)[k + 1].data();
    else
      FillBasisRow(basis, p.x[k], last, row);
    const long double v = p.variance[k];
    for (int i = 0; i <= last; ++i) {
      const long double phi_i = phi[i];
      double* r = ws.NormalMatrix[i];
      for (int j = i; j <= last; ++j) r[j] = static_cast<double>(phi_i * phi[j] / v + r[j]);
    }
  }
  for (int i = 0; i <= last; ++i)
    for (int j = i + 1; j <= last; ++j) ws.NormalMatrix[j][i] = ws.NormalMatrix[i][j];
  std::memcpy(ws.BuiltMatrix, ws.NormalMatrix, sizeof ws.BuiltMatrix);
  std::memcpy(ws.SavedA, st.a, sizeof ws.SavedA);
  std::memcpy(ws.SavedInverse, st.inverse, sizeof ws.SavedInverse);

  if (solver == SolverClassic && !NormalMatrixFinite(ws.BuiltMatrix, last)) {
    // Sums of squares beyond the range of a double: no elimination can
    // give the fit (x of 1e300 gave a1 = 0 with condition 0).
    st.condition = HUGE_VAL;
    st.failed = true;
    st.refusal = "the normal equations overflow (--solver=auto or qr solves without them)";
    Say(sink, "FIT REFUSED: " + st.refusal);
    return;
  }
  if (solver == SolverQR) {
    SolveAccurately(p, basis, table, ws, st, sink, "");
    return;
  }
  Say(sink, "Inverting matrix");
  if (!NormalMatrixFinite(ws.BuiltMatrix, last)) {
    SolveAccurately(p, basis, table, ws, st, sink, "Normal equations overflow");
    return;
  }
  if (!EliminateNormal(ws, last, st.inverse, st.failed)) {
    // Pivots at or below the absolute limit: the orthogonal solve decides
    // the rank relative to the problem, so data in small units still fit.
    if (solver == SolverAuto)
      SolveAccurately(p, basis, table, ws, st, sink, "Pivots below the limit");
    else
      Say(sink, "MATRIX INVERSION BOMBED");
    return;
  }
  st.condition = NormalCondition(ws.BuiltMatrix, st.inverse, last);
  if (solver == SolverAuto && !(st.condition <= kClassicConditionLimit)) {
    SolveAccurately(p, basis, table, ws, st, sink, "Condition" + FormatScientific(st.condition, 10));
    return;
  }

  Say(sink, "Calculating coefficients");
  // a[i] = sum over j = 0..maxterm, then over the points, of
  // (w[k] phi_j(x[k])) InverseMatrix[j][i], w[k] = y[k] / variance[k] held
  // as a double, each a[i] summed in that order; the twelve sums advance
  // together, as the normal matrix's do. b[j] is summed on the way, in
  // long double, for the residual check.
  if (!table) {
    ws.column.resize(npts);
    ws.column_before.resize(npts);
  }
  // w[k] is the same for every j: formed once.
  std::vector<double>& weighted_y = ws.weighted_y;
  weighted_y.resize(npts);
  for (size_t k = 0; k < npts; ++k)
    weighted_y[k] = static_cast<double>(static_cast<long double>(p.y[k]) / p.variance[k]);
  double sum[kMaxTerms] = {};
  for (int j = 0; j <= last; ++j) {
    if (!table) FillColumn(p, basis, j, ws);
    const double* inverse = st.inverse[j];
    const double* col = table ? nullptr : ws.column.data();
    long double rhs = 0;
    for (size_t k = 0; k < npts; ++k) {
      const double wy = weighted_y[k];
      const double phi = col ? col[k] : (*table)[k + 1][static_cast<size_t>(j)];
      const long double weighted = static_cast<long double>(wy) * phi;
      rhs += weighted;
      for (int i = 0; i <= last; ++i) sum[i] = static_cast<double>(weighted * inverse[i] + sum[i]);
    }
    ws.NormalRhs[j] = rhs;
  }
  // The error of the coefficients is about the condition times the
  // residual check (the relative change of N and b that they solve exactly),
  // and never less than the condition times the rounding of a double.
  st.residual = NormalResidual(ws.BuiltMatrix, ws.NormalRhs, sum, last);
  const double bound = st.condition * std::max(st.residual, kDoubleRoundoff);
  if (solver == SolverAuto && !(bound <= kClassicConditionLimit * kDoubleRoundoff)) {
    SolveAccurately(p, basis, table, ws, st, sink, "Residual check failed");
    return;
  }
  for (int i = 0; i <= last; ++i) st.a[i] = sum[i];
  st.solve = SolverClassic;
  st.errorbound = bound;
  st.warning = ConditionWarningFor(st.errorbound, st.condition);
}

// ---- the session's operations on the shared records ----

void PrecalculateBasis() {
  const int npts = std::min<int>(DataSet.npts, kMaxPoints);
  // Grow only: rows of slots that exist are kept and overwritten.
  if (FitWorkspace.BasisTable.size() < static_cast<size_t>(npts) + 1) FitWorkspace.BasisTable.resize(npts + 1);
  ConWriteLn("Wait . . precalculating functions");
  const Basis basis = SessionBasis();
  for (int k = 1; k <= npts; ++k) {
    FillBasisRow(basis, DataSet.x[k], kMaxTerms - 1, FitWorkspace.BasisTable[k].data());
    // The recurrences leave their tables as the call for the last order does.
    if (basis.Species == Species::Tchebychev) FillChebyshev(MapX(basis, DataSet.x[k]), kMaxTerms - 1);
    if (basis.Species == Species::Legendre) FillLegendre(MapX(basis, DataSet.x[k]), kMaxTerms - 1);
    if (basis.Species == Species::Bessels) FillBessel(MapX(basis, DataSet.x[k]), kMaxTerms - 1);
  }
}

void InvertNormalMatrix() {
  const int last = std::clamp(FitSetup.maxterm, 0, kMaxTerms - 1);
  if (!EliminateNormal(FitWorkspace, last, FitResult.InverseMatrix, FitResult.MatrixFailed))
    ConWriteLn("MATRIX INVERSION BOMBED");
}

void SolveFit() {
  SolveState st = TakeSolveState();
  ConsoleSink console;
  SolveCoefficients(SessionPoints(), SessionBasis(), FitSetup.solver, &FitWorkspace.BasisTable, FitWorkspace, st,
                    &console);
  PutSolveState(st);
}
