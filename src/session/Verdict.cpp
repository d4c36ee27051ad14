// The verdict: the line under the plot, then its key. "Accept fit?" blinks
// its cursor; a log-linear fit waits for any key.

#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

namespace {

// The verdict key; a special key (0 and a scan code) counts as one key and
// is kept as its scan code, so that its second byte is not left for the
// next prompt to read.
uint8_t ReadVerdictKey() {
  uint8_t key = ConReadKey();
  if (key == 0 && ConKeyPressed()) key = ConReadKey();
  return key;
}

}  // namespace

void ShowVerdict() {
  Session.fitshown = true;
  DrawVerdictLine();
  if (!FitSetup.logfit) BlinkCursor();
  lastkey = ReadVerdictKey();
  GfxTextMode();
  ConColor(7);
  ConClear();
}
