#include "session/Session.h"
// STUB: the console number field.
void EditNumberField(double&) {}
void WriteFieldNumber(double) {}
