#pragma once
// The plot limits and scale of the data set: written when data are loaded
// (and by the plot frame's ticks and decimals), read by the fit for the
// mapping of x, by the plot, the tables and the saved file.
//
// Owner: the operations below write PlotScale; with these exceptions: the
// driver sets plotheight at start-up, the log form (ToLogForm, FromLogForm)
// turns ymin and ymax into logarithms and back, keyboard entry recomputes
// the limits after a correction, and the linear scale of the plot frame
// starts the box at 0 when its lower limit is small against its upper one.

#include <cstddef>
#include <cstdint>

struct PlotScaleRecord {
  double xmin = 0, xmax = 1;   // x limits of the plot box; also the fit range
  double ymin = 0, ymax = 1;   // y limits of the box; natural logs in log form
  double ydatamin = 0;         // smallest y when the limits were computed
  int16_t xticks = 5;          // number of x tick intervals
  double xtickstep = 100;      // distance between x ticks, pixels
  int16_t xdecimals = 3;       // decimals for x in tables, files and the record (0..3)
  int16_t ydecimals = 4;       // decimals for y and err there (0..4)
  int16_t plotheight = 429;    // height of the plot box, pixels: GfxMaxY - 50
};

extern PlotScaleRecord PlotScale;
void ResetPlotScale();
// The 1-2-5 steps 0.01 .. 10000, indexed 1..19 (entry 0 unused).
extern const double NiceSteps[20];

// The limits of points x[0..n-1] (sorted by x) and y[0..n-1].
struct PlotLimits {
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1, ydatamin = 0;
};
PlotLimits LimitsOf(const double* x, const double* y, size_t n);
// Limits for the data set as loaded; also takes the copy ysave of y.
void ComputePlotLimits();
void ComputeXTicks();
void ComputeDecimals();
