/*
 * Brings the shared state back to a known start and feeds the program scripted keys. ResetAll ends
 * by installing a presenter without keys, so a test calls UseKeys after it, not before. Ownership
 * of the presenter passes to SetPresenter, while a plain pointer stays here for TestPresenter,
 * which needs one of those two calls to have come first.
 */
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "data/Data.h"
#include "data/PointFile.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "session/Session.h"

namespace {
ScriptPresenter* installed = nullptr;
}

ScriptPresenter& UseKeys(const std::string& script) {
  std::string error;
  auto tokens = ParseKeyScript(script, error);
  EXPECT_TRUE(tokens.has_value()) << error;
  // A script that doesn't parse is recorded as a test failure above and then treated as having no
  // keys.
  auto presenter = std::make_unique<ScriptPresenter>(tokens ? *tokens : std::vector<ScriptToken>{}, "");
  presenter->SetExhaustedHandler([] { throw KeysExhausted{}; });
  installed = presenter.get();
  KeyClear();
  SetPresenter(std::move(presenter));
  return *installed;
}

ScriptPresenter& TestPresenter() { return *installed; }

void ResetAll() {
  ConReset();
  GfxReset(480);
  gDisplayMode = DisplayMode::Text;
  KeyClear();
  ClockReset();
  ResetPresenterState();

  ResetUi();
  ResetDataSet();
  ResetDataFile();
  DataFileOptions = PointFileOptions{};
  ResetPlotScale();
  ResetFitSetup();
  ResetFitResult();
  ResetFitWorkspace();
  ResetRefinement();
  ResetSession();

  PrinterConfigure({});
  PrinterOpen();
  UseKeys("");
}

int CountEvent(const std::vector<std::string>& events, const std::string& what) {
  return static_cast<int>(std::count(events.begin(), events.end(), what));
}

unsigned ColoursIn(int x1, int y1, int x2, int y2) {
  unsigned set = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) set |= 1u << gGfx.pixels[y][x];
  return set;
}

void UsePoints(const std::vector<TestPoint>& points) {
  DataSet.npts = static_cast<uint16_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Points count from 1, so slot 0 is left alone. An err of 0.5 gives a variance of 0.25.
    DataSet.x[i + 1] = points[i].x;
    DataSet.y[i + 1] = points[i].y;
    DataSet.err[i + 1] = points[i].err;
    DataSet.variance[i + 1] = points[i].err * points[i].err;
  }
}
