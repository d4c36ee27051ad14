// Keyboard data entry: the user types the points into a table on the text
// screen, then checks them on the plot, corrects them there and may save
// them as a data file.
//
// The table is a red text window of 15 rows; row r shows point top + r - 1,
// with its number at column 5 and x, y and err at columns 12, 24 and 36.
// npts counts the points in the table including the newest one, the point
// being entered; Esc drops that point. The system may supply the x values
// (uniform steps) and the errors (a count y has the error sqrt(y)); a new
// point starts with the previous point's error, and point 1, which has no
// previous point, with 1.0, the weight every point has without errors.
//
// The table follows the current point: moving above the first row or below
// the last one scrolls it so that the point being edited is always shown.
// It stops growing at 1024 points: a key that would start point 1025 beeps
// and stays, and point 1024 then counts as complete, so Esc keeps it.
//
// Where a key moves the cursor is StepEntry's (EntryTable.h); this file
// draws the table and keeps the values; the check of the typed points on
// the plot and their saving are EntrySave.cpp's.

#include <cmath>
#include <cstdint>

#include "data/Data.h"
#include "platform/Console.h"
#include "session/EntryTable.h"
#include "session/Session.h"

namespace {

constexpr int kTableRows = 15;
constexpr int kBackgroundBlack = 0, kBackgroundRed = 4;
constexpr int kNumberColumn = 5;
constexpr int kMessageColumn = 18;   // "*** NEG COUNT NOT ALLOWED ***"
constexpr EntryField kColumnX = EntryField::X, kColumnY = EntryField::Y, kColumnErr = EntryField::Err;
constexpr int kCountMessage_ms = 1000;

constexpr double kLeastCount = 0.9999999999;  // a count must be above this
constexpr double kLeastError = 1e-10;         // a typed error must be above this
constexpr double kFirstPointError = 1.0;      // point 1 has no previous error to copy

// The state of one keyboard entry; the current point is the shared k.
struct Entry {
  bool uniform = false;  // the system supplies x = (k - 1) * step + first x
  double firstx = 0.0;
  double step = 1.0;
  bool count = false;    // y is a count; the system supplies err = sqrt(y)
  EntryField column = kColumnX;
  uint16_t top = 1;      // the point shown in the first row
  // Which fields of the newest point stand on the screen (index 1..3).
  bool shown[4] = {};
  bool full = false;     // point 1024 is complete: the table cannot grow

  bool& Shown(EntryField field) { return shown[static_cast<int>(field)]; }
  bool Shown(EntryField field) const { return shown[static_cast<int>(field)]; }
};

DataSetRecord& D() { return DataSet; }

// Screen column of field 1, 2 or 3 (x, y, err).
int FieldColumn(EntryField column) { return 12 * static_cast<int>(column); }

int RowOf(const Entry& e, uint16_t point) { return point - e.top + 1; }

double FieldValue(uint16_t point, EntryField column) {
  if (column == kColumnX) return D().x[point];
  if (column == kColumnY) return D().y[point];
  return D().err[point];
}

// The error a point takes when it has none of its own: its predecessor's.
double PreviousError(uint16_t point) {
  return point > 1 ? D().err[point - 1] : kFirstPointError;
}

void WriteFieldAt(EntryField column, int row, double v) {
  ConGoto(FieldColumn(column), row);
  WriteFieldNumber(v);
}

// The newest point is the one being entered; a full table has none.
bool IsNewest(const Entry& e, uint16_t point) { return point == D().npts && !e.full; }

// Notes that a field of the current point now shows its value.
void MarkShown(Entry& e, EntryField column) {
  if (IsNewest(e, k)) e.Shown(column) = true;
}

// Draws one table row anew: an earlier point with its number and its three
// values, the newest point with the fields it shows so far.
void DrawRow(const Entry& e, uint16_t point) {
  const int row = RowOf(e, point);
  ConGoto(1, row);
  ConClearEol();
  if (point > D().npts) return;
  const bool newest = IsNewest(e, point);
  if (!newest) {
    ConGoto(kNumberColumn, row);
    ConWriteInt(point);
  }
  for (const EntryField column : {kColumnX, kColumnY, kColumnErr})
    if (!newest || e.Shown(column)) WriteFieldAt(column, row, FieldValue(point, column));
}

void DrawTable(const Entry& e) {
  for (int r = 1; r <= kTableRows; ++r) DrawRow(e, static_cast<uint16_t>(e.top + r - 1));
}

// Scrolls the table when the current point has left it.
void KeepInView(Entry& e) {
  if (k < e.top) {
    e.top = k;
    DrawTable(e);
  } else if (k >= e.top + kTableRows) {
    e.top = static_cast<uint16_t>(k - kTableRows + 1);
    DrawTable(e);
  }
}

// A new point k = npts + 1: the table ends with it on the last row shown.
void StartPoint(Entry& e) {
  DataSetRecord& d = D();
  d.npts = k;
  e.top = static_cast<uint16_t>(k <= kTableRows ? 1 : k - kTableRows + 1);
  for (bool& s : e.shown) s = false;
  // Its fields start from 0, not from what an earlier data set left.
  d.x[k] = 0;
  d.y[k] = 0;
  d.err[k] = PreviousError(k);
  for (uint16_t p = e.top; p < k; ++p) DrawRow(e, p);
  DrawRow(e, k);
  if (e.uniform) {
    d.x[k] = static_cast<double>(static_cast<long double>(k - 1) * e.step + e.firstx);
    WriteFieldAt(kColumnX, RowOf(e, k), d.x[k]);
    e.Shown(kColumnX) = true;
  }
}

// A count not above kLeastCount confirmed with Enter: the message for a
// second, then the row is cleared from the message's column, and the x and
// err of the row, which the message covered, are shown again.
void RefuseCount(Entry& e, int row) {
  Beep();
  ConGoto(kMessageColumn, row);
  ConWrite("*** NEG COUNT NOT ALLOWED ***");
  Pause(kCountMessage_ms);
  ConGoto(kMessageColumn, row);
  ConClearEol();
  const bool newest = IsNewest(e, k);
  if (newest) e.Shown(kColumnY) = false;  // the y field is typed again from blank
  if (!newest || e.Shown(kColumnX)) WriteFieldAt(kColumnX, row, D().x[k]);
  if (!newest || e.Shown(kColumnErr)) WriteFieldAt(kColumnErr, row, D().err[k]);
}

// Keeps the value typed into the current field, with what the system
// supplies with it. False when the value is refused and the cursor stays.
bool StoreField(Entry& e, double v, uint8_t key, int row) {
  DataSetRecord& d = D();
  switch (e.column) {
    case EntryField::X:
      d.x[k] = v;
      break;
    case EntryField::Y:
      d.y[k] = v;
      if (e.count && key == kLastEnter) {
        if (!(v > kLeastCount)) {
          RefuseCount(e, row);
          return false;  // the cursor stays in the y field
        }
        d.err[k] = static_cast<double>(std::sqrt(static_cast<long double>(v)));
        WriteFieldAt(kColumnErr, row, d.err[k]);
        MarkShown(e, kColumnErr);
      } else if (key == kLastDown) {
        // The newest point takes the previous error; an earlier point keeps
        // its own, so that moving down the y column never loses a typed error.
        if (!e.count && IsNewest(e, k)) d.err[k] = PreviousError(k);
        WriteFieldAt(kColumnErr, row, d.err[k]);
        MarkShown(e, kColumnErr);
      }
      break;
    case EntryField::Err:
      if (v > kLeastError) {
        d.err[k] = v;
      } else {
        d.err[k] = PreviousError(k);
        WriteFieldAt(kColumnErr, row, d.err[k]);
      }
      break;
  }
  return true;
}

void AskQuestions(Entry& e) {
  ConClear();
  ConWriteLn("                        OK, Input from Keyboard");
  ConWrite("Uniform steps in x ? ");
  if (AskYesNo()) {
    ConWriteLn("Yes");
    e.uniform = true;
    ConWrite("     First x = ");
    ConColor(kColorYellow);
    EditNumberField(e.firstx);
    ConColor(kColorLightGray);
    ConWrite("  step = ");
    ConColor(kColorYellow);
    EditNumberField(e.step);
    ConColor(kColorLightGray);
    // "coodinates" is the system's own spelling of the message; kept.
    ConWriteLn("   Program will supply the x coodinates");
    ConWriteLn();
  } else {
    ConWriteLn("No");
  }
  ConWrite("Is y a count? ");
  if (AskYesNo()) {
    ConWrite(" Yes ");
    ConWriteLn(" Program will supply the errors");
    e.count = true;
  }
}

// The table, until Esc.
void EnterTable(Entry& e) {
  DataSetRecord& d = D();
  ConGoto(1, 8);
  ConWrite("   Use cursor keys to correct mistakes, <Esc> to exit");
  ConGoto(4, 9);
  ConBackground(kBackgroundRed);
  ConWrite(" Point #      x[k]        y[k]       err[k]      ");
  ConWindow(4, 10, 52, 24);
  ConClear();

  k = 1;
  d.npts = 1;
  e.top = 1;
  d.x[1] = 0;
  d.y[1] = 0;
  d.err[1] = kFirstPointError;
  e.column = kColumnX;
  if (e.uniform) {
    d.x[1] = e.firstx;
    WriteFieldAt(kColumnX, 1, d.x[1]);
    e.Shown(kColumnX) = true;
    e.column = kColumnY;
  }

  for (;;) {
    KeepInView(e);
    const int row = RowOf(e, k);
    double v = 0;
    if (!IsNewest(e, k)) {
      // An earlier point: its value, on black while it is edited.
      v = FieldValue(k, e.column);
      ConBackground(kBackgroundBlack);
      WriteFieldAt(e.column, row, v);
      ConBackground(kBackgroundRed);
    } else if (e.Shown(e.column)) {
      // A field of the newest point that shows a value keeps it unless
      // retyped; an empty one starts from 0.
      v = FieldValue(k, e.column);
    }
    ConGoto(FieldColumn(e.column), row);
    EditNumberField(v);
    MarkShown(e, e.column);
    const uint8_t key = lastkey;
    if (!StoreField(e, v, key, row)) continue;
    const EntryStep step = StepEntry({k, e.column, d.npts, e.full, e.uniform, e.count}, key);
    if (step.beep) Beep();
    k = step.to.point;
    e.column = step.to.field;
    if (step.to.full && !e.full) {
      e.full = true;
      DrawRow(e, k);  // complete now: its number and its values
    }
    if (k > d.npts) StartPoint(e);
    if (step.done) return;
  }
}

}  // namespace

void KeyboardEntry() {
  DataSetRecord& d = DataSet;
  Entry e;
  AskQuestions(e);
  EnterTable(e);

  // The newest point, the one being entered, is dropped; a full table's
  // last point is complete and stays.
  if (!e.full) --d.npts;
  ConWindow(1, 1, kTextCols, kTextRows);
  ConBackground(kBackgroundBlack);
  if (d.npts <= 2) {
    // Too few points: the session driver refuses them, on a clear screen.
    ConClear();
    return;
  }
  CheckAndSaveEntry();
}
