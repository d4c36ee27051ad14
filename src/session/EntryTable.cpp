/*
 * Computes one cursor move without side effects: StepEntry copies the cursor, lets NextPoint, Up
 * and Down change the copy, and returns it with the beep and done flags. Branches test the
 * untouched input. Esc matches none of them, so the cursor stays put and only done is set.
 */
#include "session/EntryTable.h"

#include "data/Data.h"
#include "ui/Ui.h"

namespace {

// On to point + 1, which may start a new point; at point 1024 of a full
// table it beeps and stays, and point 1024 counts as complete.
bool NextPoint(EntryStep& s) {
  EntryCursor& c = s.to;
  if (c.point == c.npts && c.npts == kMaxPoints) {
    s.beep = true;
    c.full = true;
    return false;
  }
  ++c.point;
  return true;
}

void Up(EntryStep& s, bool beep_at_top) {
  if (s.to.point > 1)
    --s.to.point;
  else
    s.beep = beep_at_top;
}

void Down(EntryStep& s) {
  if (s.to.point < s.to.npts) ++s.to.point;
}

}  // namespace

EntryStep StepEntry(const EntryCursor& at, uint8_t key) {
  EntryStep s{at};
  EntryCursor& c = s.to;
  const bool forward = key == kLastEnter || key == kLastRight;
  switch (at.field) {
    case EntryField::X:
      if (forward)
        c.field = EntryField::Y;
      else if (key == kLastUp)
        Up(s, false);
      else if (key == kLastDown)
        Down(s);
      else if (key == kLastLeft)
        s.beep = true;
      break;
    case EntryField::Y:
      // NextPoint is tested before uniform, so the point advances even when x is closed; at a full
      // table the field stays y.
      if (forward) {
        if (!at.count)
          c.field = EntryField::Err;
        else if (NextPoint(s) && !at.uniform)
          c.field = EntryField::X;
      } else if (key == kLastDown) {
        // Down can start a point here, unlike in x and err: at point 3 of 3 it gives 4, where
        // Down() stays silently.
        NextPoint(s);
      } else if (key == kLastUp) {
        Up(s, true);
      } else if (key == kLastLeft) {
        if (at.uniform)
          s.beep = true;
        else
          c.field = EntryField::X;
      }
      break;
    case EntryField::Err:
      if (forward) {
        if (NextPoint(s)) c.field = at.uniform ? EntryField::Y : EntryField::X;
      } else if (key == kLastDown) {
        Down(s);
      } else if (key == kLastUp) {
        Up(s, false);
      } else if (key == kLastLeft) {
        c.field = EntryField::Y;
      }
      break;
  }
  s.done = key == kLastEsc;
  return s;
}
