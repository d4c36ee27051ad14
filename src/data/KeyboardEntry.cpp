#include "data/Data.h"
// STUB: keyboard data entry.
void KeyboardEntry() {}
