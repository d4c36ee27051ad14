// The chi-square at the end of a model fit with the data as written.
//
// A datum read from a file is the double nearest its decimal, up to half
// a unit in the 16th digit off. Where the model passes within a few million
// such units of every point, that rounding shows in the chi-square's
// leading digits, and through it in the scaled errors. Each double is then
// taken back to the shortest decimal that reads as it (the decimal as
// written, for a number written with 15 digits or fewer; within the
// double's own rounding otherwise) and that decimal held in long double,
// x and the errors as well as y; the model is evaluated there in long
// double. The point reached is kept: the chi-square's minimum moves with
// the data by the square of the rounding's projection, far below its digits.

#include <charconv>
#include <cmath>

#include "fit/ModelEngine.h"

namespace model_engine {

namespace {

LD AsWritten(double v) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, v);
  LD back = v;
  if (std::from_chars(text, end.ptr, back).ec != std::errc()) return v;
  return back;
}

}  // namespace

LD ChisqAsWritten(Engine& e, const std::vector<LD>& p) {
  LD s = 0;
  e.st.x_values = nullptr;  // x as written, not the doubles the x parts were computed at
  for (int k = 0; k < e.n; ++k) {
    const LD x = AsWritten(e.pr.x[k]), y = AsWritten(e.pr.y[k]), err = AsWritten(e.pr.err[k]);
    const LD r = (y - FormulaValue<LD>(e.f, x, p.data(), e.st)) / err;
    s += r * r;
  }
  return s;
}

}  // namespace model_engine
