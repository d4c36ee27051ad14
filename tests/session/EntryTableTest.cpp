// Keyboard entry's table navigation, a key at a time, without a screen.

#include <gtest/gtest.h>

#include "data/Data.h"
#include "session/EntryTable.h"
#include "ui/Ui.h"

namespace {

// Short names for the three columns, so that each row of the case table below fits on a line or
// two.
constexpr EntryField X = EntryField::X, Y = EntryField::Y, Err = EntryField::Err;

// Members are filled by position, so {3, false, true} means three points, not full, uniform x. The
// flags default to false, which lets {3} stand for a plain table.
struct Table {
  uint16_t npts;
  // With uniform the x column is closed, so new points start in y; with count, Enter in y skips
  // err and goes straight to a new point.
  bool full = false, uniform = false, count = false;
};

EntryCursor At(uint16_t point, EntryField field, Table t) {
  // The order here has to match EntryCursor's members: the last three are all bool, so a swap
  // would still compile and test the wrong table.
  return {point, field, t.npts, t.full, t.uniform, t.count};
}

TEST(StepEntry, MovesTheCursorAsTheKeyAndTheTableSay) {
  const Table plain{3}, uniform{3, false, true}, counts{3, false, false, true}, both{3, false, true, true};
  // Here last and full hold the same number of points and differ only in the flag. A table at the
  // limit is not yet full: the flag is expected only once a key asks for a further point, which
  // takes the cursor from last to full.
  const Table last{kMaxPoints}, full{kMaxPoints, true}, last_counts{kMaxPoints, false, false, true};
  struct Case {
    const char* what;
    EntryCursor at;
    uint8_t key;
    EntryCursor to;
    // Tells a refused key from a silent stay, since both leave the cursor in place: up at point 1
    // is silent in x and err but beeps in y.
    bool beep;
  };
  // A new point shows only in the cursor's point number: from point 3 of 3 the expected result is
  // At(4, X, plain), whose npts is still 3. Down at the newest point starts a new one from y
  // alone; in x and err it stays.
  const Case cases[] = {
      {"x, Enter: on to y", At(3, X, plain), kLastEnter, At(3, Y, plain), false},
      {"x, right: on to y", At(2, X, plain), kLastRight, At(2, Y, plain), false},
      {"x, up: the point before", At(2, X, plain), kLastUp, At(1, X, plain), false},
      {"x, up at point 1: stays, silent", At(1, X, plain), kLastUp, At(1, X, plain), false},
      {"x, down: the next point", At(2, X, plain), kLastDown, At(3, X, plain), false},
      {"x, down at the newest point: stays, silent", At(3, X, plain), kLastDown, At(3, X, plain), false},
      {"x, left: nowhere to go", At(2, X, plain), kLastLeft, At(2, X, plain), true},
      {"y, Enter: on to err", At(3, Y, plain), kLastEnter, At(3, Err, plain), false},
      {"y, Enter with counts: a new point, at its x", At(3, Y, counts), kLastEnter, At(4, X, counts), false},
      {"y, Enter with counts and uniform x: a new point, at its y", At(3, Y, both), kLastEnter,
       At(4, Y, both), false},
      {"y, right with counts: an earlier point's next one", At(1, Y, counts), kLastRight, At(2, X, counts), false},
      {"y, down: the next point's y", At(2, Y, plain), kLastDown, At(3, Y, plain), false},
      {"y, down at the newest point: a new point, at its y", At(3, Y, plain), kLastDown, At(4, Y, plain), false},
      {"y, up: the point before", At(2, Y, plain), kLastUp, At(1, Y, plain), false},
      {"y, up at point 1: nowhere to go", At(1, Y, plain), kLastUp, At(1, Y, plain), true},
      {"y, left: back to x", At(2, Y, plain), kLastLeft, At(2, X, plain), false},
      {"y, left with uniform x: the x column is closed", At(2, Y, uniform), kLastLeft, At(2, Y, uniform), true},
      {"err, Enter at the newest point: a new point, at its x", At(3, Err, plain), kLastEnter,
       At(4, X, plain), false},
      {"err, Enter with uniform x: a new point, at its y", At(3, Err, uniform), kLastEnter, At(4, Y, uniform),
       false},
      {"err, right at an earlier point: the next point's x", At(1, Err, plain), kLastRight, At(2, X, plain),
       false},
      {"err, down: the next point's err", At(1, Err, plain), kLastDown, At(2, Err, plain), false},
      {"err, down at the newest point: stays, silent", At(3, Err, plain), kLastDown, At(3, Err, plain), false},
      {"err, up at point 1: stays, silent", At(1, Err, plain), kLastUp, At(1, Err, plain), false},
      {"err, left: back to y", At(3, Err, plain), kLastLeft, At(3, Y, plain), false},
      {"err, Enter at point 1023 of 1024: point 1024", At(kMaxPoints - 1, Err, last), kLastEnter,
       At(kMaxPoints, X, last), false},
      {"err, Enter at point 1024: the table is full", At(kMaxPoints, Err, last), kLastEnter,
       At(kMaxPoints, Err, full), true},
      {"y, down at point 1024: the table is full", At(kMaxPoints, Y, last), kLastDown, At(kMaxPoints, Y, full),
       true},
      {"y, Enter with counts at point 1024: the table is full", At(kMaxPoints, Y, last_counts), kLastEnter,
       At(kMaxPoints, Y, {kMaxPoints, true, false, true}), true},
      {"err, Enter in a full table: still full", At(kMaxPoints, Err, full), kLastEnter,
       At(kMaxPoints, Err, full), true},
      {"x, down in a full table: stays, silent", At(kMaxPoints, X, full), kLastDown, At(kMaxPoints, X, full),
       false},
  };
  // Each row carries its whole starting state, so rows don't depend on their order, and a failed
  // EXPECT lets the remaining rows run.
  for (const Case& c : cases) {
    const EntryStep step = StepEntry(c.at, c.key);
    EXPECT_EQ(step.to, c.to) << c.what << ": at point " << step.to.point << " field "
                             << static_cast<int>(step.to.field) << (step.to.full ? " full" : "");
    EXPECT_EQ(step.beep, c.beep) << c.what;
    // No navigation key ends the entry, not even one refused by a full table.
    EXPECT_FALSE(step.done) << c.what;
  }
}

TEST(StepEntry, EscFinishesTheTableWhereTheCursorIs) {
  for (const EntryField field : {X, Y, Err}) {
    // The count flag is set for all three fields, so Esc is also tried in err, a column that Enter
    // skips in such a table.
    const EntryCursor at = At(3, field, {3, false, false, true});
    const EntryStep step = StepEntry(at, kLastEsc);
    EXPECT_TRUE(step.done) << static_cast<int>(field);
    // The step leaves point and npts alone; the newest point being dropped on Esc is checked in
    // the KeyboardEntry tests.
    EXPECT_EQ(step.to, at) << static_cast<int>(field);
    EXPECT_FALSE(step.beep) << static_cast<int>(field);
  }
}

}  // namespace
