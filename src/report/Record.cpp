#include "report/Report.h"
// STUB: the printed record.
void PrintRecord() {}
