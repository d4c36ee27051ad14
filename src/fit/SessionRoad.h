#pragma once
// How the session's operations (SolveFit, ComputeChisq, FinishFit...) put
// the shared records onto the fit road and its results back: the points
// of the data set, the basis of FitSetup and the plot's xmin, the solve's
// fields of FitResult, and the console as the sink of progress lines.
// Only the session's operations in fit/ use this; the road never does.

#include "fit/Engine.h"

// Points 1..npts of the data set (at most 1024), as the road's 0..npts-1.
Points SessionPoints();
// FitSetup's family, mapping and highest term, from the plot's xmin.
Basis SessionBasis();
// The fields of FitResult that a solve reads and writes.
SolveState TakeSolveState();
void PutSolveState(const SolveState& state);

// The progress lines of the session's fit go to its console.
class ConsoleSink : public ProgressSink {
 public:
  void Line(const std::string& text) override;
};
