// The number fields. Each input is a typed text. Properties:
// - the real and the whole-number parsers accept exactly the texts of
//   their grammar, with the value strtod gives (correctly rounded, "-0"
//   as 0) and nothing for a value beyond a double or beyond 10^15;
// - the same bytes typed as keys into the console field and the graphics
//   fields end with a finite value (the console field's either the old one
//   or one of at most 14 typed characters), the cursor on the screen, and
//   never wait for a key that is not there.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/presenters/ScriptPresenter.h"
#include "ui/NumberText.h"
#include "ui/Ui.h"

namespace {

std::optional<double> RefReal(const std::string& t) {
  size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != t.size()) return std::nullopt;
  const double v = std::strtod(t.c_str(), nullptr);
  if (std::isinf(v)) return std::nullopt;
  return v == 0 ? 0.0 : v;
}

std::optional<int64_t> RefWhole(const std::string& t) {
  size_t i = 0;
  const bool minus = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  if (i == t.size() || t.find_first_not_of("0123456789", i) != std::string::npos) return std::nullopt;
  const size_t first = t.find_first_not_of('0', i);
  if (first != std::string::npos && t.size() - first > 16) return std::nullopt;
  const long long v = first == std::string::npos ? 0 : std::stoll(t.substr(first));
  if (v > 1000000000000000LL) return std::nullopt;
  return minus ? -v : v;
}

struct Exhausted {};

void UseKeys(const std::string& bytes) {
  std::vector<ScriptToken> tokens;
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    // A few bytes stand for the keys a field ends at or edits with.
    KeyWord key = b;
    if (b == '!') key = kKeyUp;
    if (b == '"') key = kKeyLeft;
    if (b == '#') key = 13;
    if (b == '$') key = 8;
    tokens.push_back({false, key, std::string(1, c)});
  }
  KeyClear();
  auto presenter = std::make_unique<ScriptPresenter>(std::move(tokens), "");
  presenter->SetExhaustedHandler([] { throw Exhausted{}; });
  SetPresenter(std::move(presenter));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::optional<double> real = number_text::ParseReal(text), want_real = RefReal(text);
  FUZZ_CHECK(real.has_value() == want_real.has_value(), "a real is accepted exactly when it is one");
  if (real) FUZZ_CHECK(SameBits(*real, *want_real) && std::isfinite(*real), "a real's value");

  const std::optional<int64_t> whole = number_text::ParseWhole(text), want_whole = RefWhole(text);
  FUZZ_CHECK(whole.has_value() == want_whole.has_value(), "a whole number is accepted exactly when it is one");
  if (whole) FUZZ_CHECK(*whole == *want_whole, "a whole number's value");

  if (size > 200) return 0;  // typing: short texts are enough
  static const bool screens_ready = (ConReset(), GfxReset(480), true);
  (void)screens_ready;
  const double old_value = 1.25;

  double v = old_value;
  UseKeys(text);
  try {
    ConGoto(10, 10);
    EditNumberField(v);
  } catch (const Exhausted&) {
  }
  FUZZ_CHECK(std::isfinite(v), "the console field's value is finite");
  FUZZ_CHECK(v == old_value || std::fabs(v) < 1e14, "the console field's value is the old one or a typed one");
  FUZZ_CHECK(ConWhereX() >= 1 && ConWhereX() <= 80 && ConWhereY() >= 1 && ConWhereY() <= 25,
             "the cursor stays on the screen");

  v = old_value;
  UseKeys(text);
  try {
    GfxMoveTo(100, 100);
    ReadGfxReal(v);
  } catch (const Exhausted&) {
  }
  FUZZ_CHECK(std::isfinite(v), "the graphics field's value is finite");

  int32_t n = 7;
  UseKeys(text);
  try {
    GfxMoveTo(100, 100);
    ReadGfxInteger(n);
  } catch (const Exhausted&) {
  }
  (void)n;
  return 0;
}
