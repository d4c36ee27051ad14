#include "session/Session.h"
// STUB: the set-up dialogues.
void AskRange() {}
void AskTerms() {}
