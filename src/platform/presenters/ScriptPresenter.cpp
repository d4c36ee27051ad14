// The script presenter: the keys come from a key script, time is virtual
// (a pause only advances the clock), and what the screen shows is written
// as numbered snapshots: NNN.txt (the 25 text rows, trailing blanks cut)
// in text mode, NNN.png (the displayed colours) in graphics mode. Every key
// read, beep, pause and snapshot is a line of events.log, so a whole run can
// be checked from outside. When the program waits for a key and none is
// left, a last snapshot is taken, "key script exhausted" goes to standard
// error and the program ends with status 3: a wait never hangs a test.

#include "platform/presenters/ScriptPresenter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/OutputFile.h"
#include "platform/ScreenPng.h"

namespace {

struct NamedKey {
  const char* name;
  KeyWord key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", kKeyEnter}, {"Esc", kKeyEsc},   {"Bksp", kKeyBksp},   {"Tab", kKeyTab},
    {"Up", kKeyUp},       {"Down", kKeyDown}, {"Left", kKeyLeft},   {"Right", kKeyRight},
    {"F1", KeyF(1)},      {"F2", KeyF(2)},    {"F3", KeyF(3)},      {"F4", KeyF(4)},
    {"F5", KeyF(5)},      {"F6", KeyF(6)},    {"F7", KeyF(7)},      {"F8", KeyF(8)},
    {"F9", KeyF(9)},      {"F10", KeyF(10)},
};

bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<std::vector<ScriptToken>> ParseKeyScript(const std::string& script, std::string& error) {
  std::vector<ScriptToken> tokens;
  for (size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c == '\n' || c == '\r') continue;
    if (c == '\0') {
      // The keyboard gives 0 only before a special key's scan code.
      error = "a NUL byte in the key script at character " + std::to_string(i + 1) + ": no key types it";
      return std::nullopt;
    }
    if (c != '{') {
      tokens.push_back({false, static_cast<KeyWord>(static_cast<uint8_t>(c)), std::string(1, c)});
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      tokens.push_back({false, static_cast<KeyWord>('{'), "{"});
      ++i;
      continue;
    }
    size_t close = script.find('}', i + 1);
    if (close == std::string::npos) {
      error = "unclosed brace in the key script at character " + std::to_string(i + 1);
      return std::nullopt;
    }
    std::string name = script.substr(i + 1, close - i - 1);
    i = close;
    if (SameName(name, "Snap")) {
      tokens.push_back({true, 0, "{Snap}"});
      continue;
    }
    bool found = false;
    for (const NamedKey& named : kNamedKeys) {
      if (SameName(name, named.name)) {
        std::string text = "{";
        text.append(named.name).append("}");
        tokens.push_back({false, named.key, text});
        found = true;
        break;
      }
    }
    if (!found) {
      error = "unknown key name {";
      error.append(name).append("} in the key script");
      return std::nullopt;
    }
  }
  return tokens;
}

std::string TextSnapshot() {
  std::string text;
  for (int row = 1; row <= kTextRows; ++row) {
    text += ConRowText(row);
    text += '\n';
  }
  return text;
}

ScriptPresenter::ScriptPresenter(std::vector<ScriptToken> tokens, std::string snap_dir)
    : tokens_(std::move(tokens)), snap_dir_(std::move(snap_dir)) {
  if (!snap_dir_.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails at events.log
    std::filesystem::create_directories(snap_dir_, ignored);
    const std::string log_path = snap_dir_ + "/events.log";
    log_ = std::fopen(log_path.c_str(), "w");
    if (!log_) snap_dir_failure_ = "cannot write " + log_path + ": " + std::strerror(errno);
  }
}

ScriptPresenter::~ScriptPresenter() {
  if (log_) std::fclose(log_);
}

bool ScriptPresenter::Open(std::string&) { return true; }

void ScriptPresenter::Event(const std::string& line) {
  events_.push_back(line);
  if (log_) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }
}

void ScriptPresenter::Snapshot() {
  ++snap_count_;
  char name[32];
  bool graphics = gDisplayMode == DisplayMode::Graphics;
  std::snprintf(name, sizeof name, "%03d.%s", snap_count_, graphics ? "png" : "txt");
  if (!snap_dir_.empty()) {
    std::string path = snap_dir_ + "/" + name;
    if (graphics) {
      WriteGraphicsPng(path);
    } else {
      std::string why;
      WriteOutputFile(path, TextSnapshot(), why);  // whole, through a temporary file
    }
    if (!graphics && text_pictures_) WriteTextPng(path.substr(0, path.size() - 3) + "png");
  }
  Event(std::string("snap ") + name);
}

void ScriptPresenter::TakePendingSnaps() {
  while (next_ < tokens_.size() && tokens_[next_].snap) {
    ++next_;
    Snapshot();
  }
}

void ScriptPresenter::Exhausted() {
  if (exhausted_) {
    exhausted_();
    return;
  }
  std::fprintf(stderr, "key script exhausted\n");
  PlatformExit(3);
}

// Waiting for a key and testing for one are the same here: the script's
// keys are all typed ahead, so the next one is always there to take.
void ScriptPresenter::WaitForKey() {
  TakePendingSnaps();
  if (next_ >= tokens_.size()) {
    Exhausted();
    return;
  }
  KeyPush(tokens_[next_++].key);
}

void ScriptPresenter::Poll() { WaitForKey(); }

void ScriptPresenter::Pause(int delay_ms) {
  TakePendingSnaps();
  now_ms_ += delay_ms;
  Event("pause " + std::to_string(delay_ms));
}

void ScriptPresenter::Beep() { Event("beep"); }

void ScriptPresenter::KeyRead(uint8_t byte) { Event("key " + std::to_string(byte)); }

void ScriptPresenter::Close() {
  if (closed_) return;
  closed_ = true;
  Snapshot();  // the screen as the program left it
  if (log_) {
    std::fclose(log_);
    log_ = nullptr;
  }
}
