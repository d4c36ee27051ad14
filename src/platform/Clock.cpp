// The clock: a start time (the real time at start-up, or the fixed one of
// --clock) plus the presenter's elapsed milliseconds, so a scripted run
// with a fixed start gives reproducible times.

#include <ctime>

#include "platform/Presenter.h"
#include "platform/Services.h"

namespace {
bool fixed_start = false;
std::time_t start_seconds = std::time(nullptr);
}  // namespace

void ClockSetStart(const ClockTime& start) {
  std::tm t{};
  t.tm_year = start.year - 1900;
  t.tm_mon = start.month - 1;
  t.tm_mday = start.day;
  t.tm_hour = start.hour;
  t.tm_min = start.minute;
  t.tm_sec = start.second;
  start_seconds = timegm(&t);
  fixed_start = true;
}

void ClockReset() {
  fixed_start = false;
  start_seconds = std::time(nullptr);
}

ClockTime ClockNow() {
  Presenter* p = CurrentPresenter();
  std::time_t now = start_seconds + (p ? static_cast<std::time_t>(p->NowMs() / 1000) : 0);
  if (!fixed_start && !p) now = std::time(nullptr);
  std::tm t{};
  if (fixed_start)
    gmtime_r(&now, &t);
  else
    localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
