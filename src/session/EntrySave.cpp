// The end of keyboard entry: the typed points on the plot with "Is this
// data OK?", the point editor when they are not, their variances, and the
// question whether to save them as a data file.

#include "data/Data.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

void CheckAndSaveEntry() {
  DataSetRecord& d = DataSet;
  SortByX();
  ComputePlotLimits();
  DrawPlotFrame();
  DrawAllPoints();
  GfxColor(kColorLightRed);
  GfxMoveTo(250, PlotScale.plotheight + 26);
  GfxText("Is this data OK?");
  BlinkCursor();
  if (!AskYesNo()) {
    EditPoints();
    // The typed set is sorted and its limits cover the corrected points.
    SortByX();
    ComputePlotLimits();
    ComputeDecimals();
  }
  GfxTextMode();
  ConColor(kColorLightGray);
  for (uint16_t i = 1; i <= d.npts; ++i)
    d.variance[i] = static_cast<double>(static_cast<long double>(d.err[i]) * d.err[i]);

  ConWriteLn();
  ConWrite(" Save input data to disk? ");
  if (AskYesNo()) WriteDataFile();
  DataFile.FileFound = true;
  DataFile.XName.clear();  // typed points have no column names
  DataFile.YName.clear();
}
