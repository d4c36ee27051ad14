#pragma once
// Keyboard entry's table navigation: where the cursor goes when a field of
// the table is left with a key, apart from drawing and from the values.
//
// The fields of a row are x, y and err. Enter and cursor right go on to the
// next open field, from the row's last one to the next point; cursor left
// goes back one field; cursor up and down move between points. A point
// beyond the newest starts a new one. The x column is closed when the
// system supplies x (uniform steps), err when it supplies the errors
// (counts): y then goes straight on to the next point. A key that leads
// nowhere beeps and stays.

#include <cstdint>

enum class EntryField : uint8_t { X = 1, Y, Err };

// The cursor in the table and what the step needs to know of the table.
struct EntryCursor {
  uint16_t point = 1;               // the current point
  EntryField field = EntryField::X;
  uint16_t npts = 1;                // the points in the table, the newest included
  bool full = false;                // point 1024 is complete: the table cannot grow
  bool uniform = false;             // the x column is closed
  bool count = false;               // the err column is closed

  bool operator==(const EntryCursor&) const = default;
};

struct EntryStep {
  EntryCursor to;
  bool beep = false;  // the key leads nowhere
  bool done = false;  // Esc: the table is finished
  // to.point > to.npts: a new point starts; to.full and not at.full: the
  // last point of the table is complete now.
};

// The step when the current field is left with key (a lastkey of a number
// field: Enter, Esc or a cursor key). A count refused in the y field is no
// step: the cursor stays without one.
EntryStep StepEntry(const EntryCursor& at, uint8_t key);
