// The key-script parser. Each input is a key script. Properties:
// - it parses exactly as a reference parser written here from the script
//   rules, with the same error sentence when it refuses (a NUL byte, which
//   no key types, among the refusals);
// - the tokens written back as a script parse to the same tokens;
// - the script display hands the keys to the program as the keyboard
//   would: a character as its byte, a special key as 0 and its scan code.

#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Console.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/presenters/ScriptPresenter.h"

namespace {

struct Named {
  const char* name;
  KeyWord key;
};
const Named kNames[] = {{"Enter", 13},      {"Esc", 27},        {"Bksp", 8},        {"Tab", 9},
                        {"Up", 72 << 8},    {"Down", 80 << 8},  {"Left", 75 << 8},  {"Right", 77 << 8},
                        {"F1", 59 << 8},    {"F2", 60 << 8},    {"F3", 61 << 8},    {"F4", 62 << 8},
                        {"F5", 63 << 8},    {"F6", 64 << 8},    {"F7", 65 << 8},    {"F8", 66 << 8},
                        {"F9", 67 << 8},    {"F10", 68 << 8}};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
    if (c != d) return false;
  }
  return true;
}

// The reference reading: tokens, or the error sentence.
bool Reference(const std::string& s, std::vector<ScriptToken>& out, std::string& error) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\0') {
      error = "a NUL byte in the key script at character " + std::to_string(i + 1) + ": no key types it";
      return false;
    } else if (c != '{') {
      out.push_back({false, static_cast<uint8_t>(c), std::string(1, c)});
      ++i;
    } else if (i + 1 < s.size() && s[i + 1] == '{') {
      out.push_back({false, '{', "{"});
      i += 2;
    } else {
      const size_t close = s.find('}', i);
      if (close == std::string::npos) {
        error = "unclosed brace in the key script at character " + std::to_string(i + 1);
        return false;
      }
      const std::string name = s.substr(i + 1, close - i - 1);
      if (SameIgnoringCase(name, "snap")) {
        out.push_back({true, 0, "{Snap}"});
      } else {
        const Named* found = nullptr;
        for (const Named& n : kNames)
          if (SameIgnoringCase(name, n.name)) found = &n;
        if (found == nullptr) {
          error = "unknown key name {" + name + "} in the key script";
          return false;
        }
        out.push_back({false, found->key, std::string("{") + found->name + "}"});
      }
      i = close + 1;
    }
  }
  return true;
}

bool SameTokens(const std::vector<ScriptToken>& a, const std::vector<ScriptToken>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].snap != b[i].snap || a[i].key != b[i].key || a[i].text != b[i].text) return false;
  return true;
}

struct Exhausted {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error, want_error;
  std::vector<ScriptToken> want;
  const bool want_ok = Reference(script, want, want_error);
  const auto got = ParseKeyScript(script, error);
  FUZZ_CHECK(got.has_value() == want_ok, "refused exactly for an unclosed brace, an unknown name or a NUL");
  if (!got) {
    FUZZ_CHECK(error == want_error, "the refusal's sentence");
    return 0;
  }
  FUZZ_CHECK(SameTokens(*got, want), "the tokens");

  std::string again;
  for (const ScriptToken& t : *got) again += t.text == "{" ? "{{" : t.text;
  std::string error2;
  const auto reparsed = ParseKeyScript(again, error2);
  FUZZ_CHECK(reparsed && SameTokens(*reparsed, *got), "the tokens written back parse the same");

  // The keys as the program reads them.
  std::vector<uint8_t> expected;
  for (const ScriptToken& t : *got) {
    if (t.snap) continue;
    if (t.key < 256) {
      expected.push_back(static_cast<uint8_t>(t.key));
    } else {
      expected.push_back(0);
      expected.push_back(static_cast<uint8_t>(t.key >> 8));
    }
  }
  KeyClear();
  ConReset();
  auto presenter = std::make_unique<ScriptPresenter>(*got, "");
  presenter->SetExhaustedHandler([] { throw Exhausted{}; });
  SetPresenter(std::move(presenter));
  std::vector<uint8_t> read;
  try {
    for (;;) read.push_back(ConReadKey());
  } catch (const Exhausted&) {
  }
  FUZZ_CHECK(read == expected, "the keys reach the program as bytes and scan codes");
  return 0;
}
