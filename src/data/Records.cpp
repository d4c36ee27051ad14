/*
 * Holds the shared data set, file and plot scale records, each reset by assigning a fresh default
 * one over it.
 */
#include "data/Data.h"
#include "data/Scale.h"

DataSetRecord DataSet;
DataFileRecord DataFile;
PlotScaleRecord PlotScale;
const double NiceSteps[20] = {0,    0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,    2,    5,
                              10,   20,   50,   100,  200,  500,  1000, 2000, 5000, 10000};

void ResetDataSet() { DataSet = DataSetRecord{}; }
void ResetDataFile() { DataFile = DataFileRecord{}; }
// Also returns plotheight to 429, so a height set earlier is lost.
void ResetPlotScale() { PlotScale = PlotScaleRecord{}; }
