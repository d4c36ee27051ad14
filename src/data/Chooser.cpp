#include "data/Data.h"
// STUB: the data file chooser.
void ChooseDataFile() { DataFileName = "STUB.DAT"; }
