// The point editor: the user picks a point on the plot by its number,
// confirms it while it blinks, and types its new x, y and err, as often as
// wanted. After a fit ("Fudge data" in the end menu) every confirmed point
// is marked fudged: it is drawn light green and starred in the comparison
// table of later fits.
//
// The editor writes on two text lines below the plot box, line A at
// plotheight + 26 and line B at plotheight + 38, in the 8 x 8 font,
// left-justified, so text follows text. During a log-linear fit y holds
// ln y and err the relative error: the y line shows and takes the linear
// y, the err line shows and takes the relative error.
//
// E at "This it?" toggles the point's exclusion from the fit instead of
// correcting it: an excluded point is drawn dark grey, and the fit is made
// again when the editor ends after a fit. A toggle that would leave fewer
// than 3 points in use is refused with a beep.
//
// Values that would break the fit are refused with a beep and typed again:
// a y of 0 or below during a log-linear fit (it has no logarithm) and an
// err whose square is 0 (the weights divide by it).

#include <cmath>
#include <cstdint>

#include "data/Data.h"
#include "data/Selection.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "plot/Plot.h"
#include "session/Session.h"

namespace {

constexpr int kLineLeft_px = 150;
constexpr int kConfirmLeft_px = 300;
constexpr int kMoreLeft_px = 450;
constexpr int16_t kLineWidth_px = 300;
constexpr int16_t kMoreLineWidth_px = 380;
constexpr int kCharWidth_px = 8;
// The widest value line: "err[k] now =", a 5-character label, " set to: "
// and a 14-character answer.
constexpr int16_t kValueLineReach_px = kCharWidth_px * (12 + 5 + 9 + 14);
constexpr int kBlinkHalf_ms = 150;
constexpr int kNoSuchPoint_ms = 400;

bool g_toggled = false;  // the last EditPoints toggled an exclusion

int LineA() { return PlotScale.plotheight + 26; }
int LineB() { return PlotScale.plotheight + 38; }

double Square(double v) { return static_cast<double>(static_cast<long double>(v) * v); }

// "Point to fix: " until the answer names a point. An empty answer keeps
// the number given last: the point chosen last in this call, or after a
// refused number that number again; before any choice it names no point.
void ChoosePoint(bool& chosen) {
  int32_t answer = chosen ? k : 0;
  for (;;) {
    GfxMoveTo(kLineLeft_px, LineA());
    BlankField(kLineWidth_px);
    GfxText("Point to fix: ");
    ReadGfxInteger(answer);
    if (answer >= 1 && answer <= DataSet.npts) {
      k = static_cast<uint16_t>(answer);
      chosen = true;
      return;
    }
    const int x0 = GfxWhereX();
    const int y0 = GfxWhereY();
    GfxText(" No such point");
    Beep();
    Pause(kNoSuchPoint_ms);
    // After a long answer the message reaches past the strip blanked above.
    GfxMoveTo(x0, y0);
    BlankField(static_cast<int16_t>(kCharWidth_px * 14));
  }
}

enum class Answer { kYes, kNo, kExclude };

// "This it? " with the point blinking white until a key: Y, N or E.
Answer ConfirmPoint() {
  DrawPoint(k, kColorWhite);
  GfxColor(kColorWhite);
  GfxMoveTo(kConfirmLeft_px, LineA());
  GfxText("This it? ");
  do {
    DrawPoint(k, kColorBlue);
    Pause(kBlinkHalf_ms);
    DrawPoint(k, kColorWhite);
    Pause(kBlinkHalf_ms);
  } while (!ConKeyPressed());
  for (;;) {
    if (IsSpecialKey(ReadKey())) continue;  // a special key is not an answer
    lastkey = UpcaseKey(lastkey);
    if (lastkey == 'Y') return Answer::kYes;
    if (lastkey == 'N') return Answer::kNo;
    if (lastkey == 'E') return Answer::kExclude;
  }
}

// The colour a point is drawn in when it is not chosen.
int PointColor(uint16_t p) {
  return DataSet.excluded[p] ? kColorDarkGray : DataSet.fudged[p] ? kColorLightGreen : kColorLightRed;
}

// Point k out of the fit, or back in; false (with a beep) when that would
// leave fewer than 3 points in use.
bool ToggleExclusion() {
  if (!DataSet.excluded[k] && PointsInUseCount() <= 3) {
    Beep();
    return false;
  }
  DataSet.excluded[k] = DataSet.excluded[k] ? 0 : kExcludedByKey;
  g_toggled = true;
  return true;
}

// One value line on line B: the label, the value now, and the field for the
// new value, typed again with a beep while accept refuses it.
template <typename Accept>
double AskValue(const char* label, double now, const char* set_to, Accept accept) {
  // The strip reaches as far as the widest line, so that a long answer on
  // the line before goes too.
  GfxMoveTo(kLineLeft_px, LineB());
  BlankField(kValueLineReach_px);
  GfxText(label);
  DrawNumberLabel(now);
  GfxText(set_to);
  const int x0 = GfxWhereX();
  const int y0 = GfxWhereY();
  for (;;) {
    double v = now;
    ReadGfxReal(v);
    if (accept(v)) return v;
    const int typed_px = GfxWhereX() - x0;
    GfxMoveTo(x0, y0);
    if (typed_px > 0) BlankField(static_cast<int16_t>(typed_px));
    Beep();
  }
}

// The three value lines and the store of point k.
void CorrectPoint() {
  DataSetRecord& d = DataSet;
  const bool logfit = FitSetup.logfit;
  GfxColor(kColorWhite);
  const double shown_y =
      logfit ? static_cast<double>(std::exp(static_cast<long double>(d.y[k]))) : d.y[k];

  const double new_x = AskValue("x[k] now =", d.x[k], "  set to: ", [](double) { return true; });
  const double new_y = AskValue("y[k] now =", shown_y, "  set to: ",
                                [logfit](double v) { return !logfit || v > 0; });
  const double new_err = AskValue("err[k] now =", d.err[k], " set to: ",
                                  [](double v) { return Square(v) != 0; });

  DrawPoint(k, kColorBlue);  // erased at its old place
  d.x[k] = new_x;
  if (!logfit) {
    d.y[k] = new_y;
    d.ysave[k] = new_y;
  } else if (new_y != shown_y) {
    // ysave keeps the linear y, which comes back when the log form ends;
    // a y left as it was keeps its exact stored value.
    d.ysave[k] = new_y;
    d.y[k] = static_cast<double>(std::log(static_cast<long double>(new_y)));
  }
  d.err[k] = new_err;
  d.variance[k] = Square(new_err);
  DrawPoint(k, kColorLightGreen);
}

}  // namespace

bool EditPointsToggled() { return g_toggled; }

void EditPoints() {
  bool chosen = false;
  g_toggled = false;
  GfxColor(kColorLightRed);
  for (;;) {
    ChoosePoint(chosen);
    const Answer answer = ConfirmPoint();
    if (answer == Answer::kNo || (answer == Answer::kExclude && !ToggleExclusion())) {
      DrawPoint(k, DataSet.excluded[k] ? kColorDarkGray : kColorLightRed);
      GfxColor(kColorLightRed);
      continue;
    }
    if (answer == Answer::kExclude) {
      DrawPoint(k, kColorBlue);  // the white of the question erased
      DrawPoint(k, PointColor(k));
    } else {
      DrawPoint(k, kColorWhite);
      if (Session.fitshown) DataSet.fudged[k] = true;
      CorrectPoint();
    }

    GfxColor(kColorLightMagenta);
    GfxMoveTo(kMoreLeft_px, LineB());
    GfxText("More?");
    BlinkCursor();
    if (!AskYesNo()) break;
    GfxMoveTo(kLineLeft_px, LineB());
    BlankField(kMoreLineWidth_px);
  }
  GfxTextMode();
}

bool FudgeData() {
  FitResultRecord& r = FitResult;
  // Back to the coefficients of ln y that drew the fit shown last, as solved.
  if (FitSetup.logfit) {
    for (int i = 0; i <= FitSetup.maxterm; ++i) r.a[i] = r.lna[i];
    ToLogForm();
  }
  DrawPlotFrame();
  DrawAllPoints();
  DrawFittedCurve();
  EditPoints();
  if (FitSetup.logfit) FromLogForm();
  return EditPointsToggled();
}
