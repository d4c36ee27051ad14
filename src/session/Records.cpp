/*
 * Defines the shared session record and point index, which ResetSession resets together.
 */
#include "session/Session.h"

SessionRecord Session;
uint16_t k = 0;

void ResetSession() {
  Session = SessionRecord{};
  k = 0;
}
