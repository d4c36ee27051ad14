#include "session/Session.h"
// STUB: graphic text fields.
void BlankField(int16_t) {}
void BlinkCursor() {}
void ReadGfxReal(double&) {}
void ReadGfxInteger(int32_t&) {}
