#pragma once
// Unit-test support: reset every model and shared record, and feed keys
// through a script presenter that writes no files.

#include <string>
#include <vector>

#include "platform/presenters/ScriptPresenter.h"

// Thrown by the test presenter when the program waits for a key and the
// keys given to UseKeys have run out: the call under test kept waiting.
struct KeysExhausted {};

// Resets the text and graphics models, the keyboard, and every shared
// record (data set, plot scale, fit set-up and result, session values);
// installs a script presenter without keys.
void ResetAll();
// A measured point as a test gives it.
struct TestPoint {
  double x, y, err;
};
// Puts these points into the data set as points 1..n, each variance the
// square of its error; the rest of the data set is left as it is.
void UsePoints(const std::vector<TestPoint>& points);
// Installs a script presenter with these keys (key-script notation).
ScriptPresenter& UseKeys(const std::string& script);
// The script presenter installed by ResetAll or UseKeys.
ScriptPresenter& TestPresenter();

// How often an event ("beep", "pause 150", "key 13") occurs.
int CountEvent(const std::vector<std::string>& events, const std::string& what);
// The colours found in the pixel rectangle x1..x2, y1..y2 (inclusive) of
// the graphics screen, as a set of bits 1 << colour.
unsigned ColoursIn(int x1, int y1, int x2, int y2);
