#pragma once
// What the batch fit tells the user beside its numbers: why a term-scan
// row has no fit, --scale-errors, and the warnings of a confidence level
// near 0 or 1, of a refinement that failed, and of a log-linear fit that
// the refinement would improve.

#include <string>
#include <vector>

#include "fit/Engine.h"
#include "report/BatchReport.h"
#include "session/Batch.h"

// Why nterms terms of the request's family give no fit on these x, in
// words: "8 distinct x for 9 terms", the refusal, or the singular matrix.
std::string NoFitReason(const std::vector<double>& x, const FitRequest& request, int nterms, const SolveState& state);

// Errors whose squares leave the doubles' normal range (1e-300: the
// variance 0, a fit refused as singular) are fitted as errors times a power
// of 2, which moves no coefficient: the factor, or 1 when none is needed;
// the points scaled in place.
double ScaleErrorsIntoRange(std::vector<double>& err, std::vector<double>& variance);
// The factor ScaleErrorsIntoRange would scale by (1: the errors stay as given).
double ErrorScaleFactor(const std::vector<double>& err, const std::vector<double>& variance);
// The outcome of errors scaled by that factor brought back to the errors as given.
void UnscaleOutcome(double factor, FitOutcome& outcome);

// For a log-linear fit without --refine: the chi-square in y units the
// refinement reaches on the same points, or 0 when it does not converge.
double RefinedChisqOf(const Points& points, const FitRequest& request, FitWorkspaceRecord& ws);

// The finished fit's record: the errors scaled with --scale-errors, and
// the warnings (refined_chisq: RefinedChisqOf's, or 0).
void AddBatchNotes(const BatchRequest& request, const FitOutcome& outcome, double refined_chisq, BatchFit& fit);
