#include "data/Data.h"
// STUB: the data file reader and writer.
void ReadDataFile() { FileFound = true; DataSet.npts = 3; }
void SortByX() {}
void WriteDataFile() {}
