#pragma once
// Unit-test support: reset every model and shared record, and feed keys
// through a script presenter that writes no files.

#include <string>

#include "platform/presenters/ScriptPresenter.h"

// Thrown by the test presenter when the program waits for a key and the
// keys given to UseKeys have run out: the call under test kept waiting.
struct KeysExhausted {};

// Resets the text and graphics models, the keyboard, and every shared
// record (data set, plot scale, fit set-up and result, session values);
// installs a script presenter without keys.
void ResetAll();
// Installs a script presenter with these keys (key-script notation).
ScriptPresenter& UseKeys(const std::string& script);
// The script presenter installed by ResetAll or UseKeys.
ScriptPresenter& TestPresenter();
