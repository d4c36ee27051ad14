#pragma once
// The batch fit's outputs drawn beside the fit (session/BatchDraw.cpp).

#include "fit/Engine.h"
#include "session/Batch.h"

// The figure (--figure) from the fit as a value; the plot (--plot) from
// the session's records, put there under the lock of the one graphics
// screen as the terms step leaves them when it draws the plot; and the
// fit left in the records as FinishFit leaves it when the request asks.
// False, with the message in outcome, for the one that could not be made.
bool DrawBatchOutputs(const BatchRequest& request, const BatchData& data, const FitRequest& fit_request,
                      const FitOutcome& fit, BatchOutcome& outcome);

// The plot (--plot) drawn from the session's records into the outcome's
// PNG, by a caller that holds the one graphics screen; true when no plot
// is asked. False, with the message in outcome, when it cannot be made.
bool DrawPlotFile(const BatchRequest& request, BatchOutcome& outcome);

// The batch data's first 1024 points put in the session's data set (with
// their exclusions and the header's names) and the plot limits set from
// them, as the plot and the records left for a single file need them.
void PutBatchPoints(const BatchData& data);
