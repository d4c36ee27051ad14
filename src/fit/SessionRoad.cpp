// The session's records onto the fit road and back.

#include "fit/SessionRoad.h"

#include <algorithm>
#include <cstring>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Fit.h"
#include "platform/Console.h"

// Slot 0 of the data set's arrays is skipped: the road's index k is slot k + 1, as in the basis
// table's rows.
Points SessionPoints() {
  const size_t n = static_cast<size_t>(std::min<int>(DataSet.npts, kMaxPoints));
  return Points{{DataSet.x + 1, n}, {DataSet.y + 1, n}, {DataSet.err + 1, n}, {DataSet.variance + 1, n}};
}

// The last term is an inclusive index; the clamp keeps loops through it inside arrays of
// kMaxTerms, and a negative maxterm still gives one term.
Basis SessionBasis() {
  Basis b;
  b.Species = FitSetup.Species;
  b.xmin = PlotScale.xmin;
  b.len = FitSetup.len;
  b.xequivmin = FitSetup.xequivmin;
  b.last = std::clamp(FitSetup.maxterm, 0, kMaxTerms - 1);
  return b;
}

// The old coefficients and inverse come along because a failed solve keeps or restores them, and
// PutSolveState then writes them back unchanged.
SolveState TakeSolveState() {
  SolveState s;
  const FitResultRecord& r = FitResult;
  std::memcpy(s.a, r.a, sizeof s.a);
  std::memcpy(s.inverse, r.InverseMatrix, sizeof s.inverse);
  s.failed = r.MatrixFailed;
  s.solve = r.solve;
  std::memcpy(s.scaled_da, r.scaled_da, sizeof s.scaled_da);
  s.condition = r.condition;
  s.residual = r.residual;
  s.errorbound = r.errorbound;
  s.refusal = r.refusal;
  s.warning = r.warning;
  return s;
}

// Must match TakeSolveState field for field, or part of a solve's result is lost.
void PutSolveState(const SolveState& s) {
  FitResultRecord& r = FitResult;
  std::memcpy(r.a, s.a, sizeof s.a);
  std::memcpy(r.InverseMatrix, s.inverse, sizeof s.inverse);
  r.MatrixFailed = s.failed;
  r.solve = s.solve;
  std::memcpy(r.scaled_da, s.scaled_da, sizeof s.scaled_da);
  r.condition = s.condition;
  r.residual = s.residual;
  r.errorbound = s.errorbound;
  r.refusal = s.refusal;
  r.warning = s.warning;
}

void ConsoleSink::Line(const std::string& text) { ConWriteLn(text); }
