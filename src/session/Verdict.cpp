// The verdict: the line under the plot, then its key. "Accept fit?" blinks
// its cursor; a log-linear fit waits for any key.

#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

void ShowVerdict() {
  Session.fitshown = true;
  DrawVerdictLine();
  if (!FitSetup.logfit) BlinkCursor();
  ReadKey();  // a special key counts as one key, kept as its scan code
  GfxTextMode();
  ConColor(kColorLightGray);
  ConClear();
}
