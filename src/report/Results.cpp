#include "report/Report.h"
// STUB: the results screen.
void ShowResults() {}
void ShowComparison() {}
