#include "data/Data.h"
// STUB: the point editor.
void EditPoints() {}
void FudgeData() {}
