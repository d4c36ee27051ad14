#pragma once
// The script presenter: keys from a key script, virtual time, snapshots of
// the screens as NNN.txt / NNN.png and an events.log of every key read,
// beep, pause and snapshot.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/Presenter.h"

struct ScriptToken {
  bool snap = false;  // {Snap}: a snapshot at the next wait
  KeyWord key = 0;    // the key, when not a snapshot
  std::string text;   // the token as written, for events.log
};

// Parses a key script: characters stand for themselves, {Enter} {Esc}
// {Bksp} {Tab} {Up} {Down} {Left} {Right} {F1}..{F10} for keys, {{ for a
// brace, {Snap} for a snapshot. Line ends are ignored. Nothing, with the
// reason, for an unknown name or an unclosed brace.
std::optional<std::vector<ScriptToken>> ParseKeyScript(const std::string& script, std::string& error);

class ScriptPresenter : public Presenter {
 public:
  // snap_dir empty: no files are written (unit tests).
  ScriptPresenter(std::vector<ScriptToken> tokens, std::string snap_dir);
  ~ScriptPresenter() override;

  // What happens when the program waits for a key and none is left.
  // Default: a last snapshot, "key script exhausted" on stderr, status 3.
  void SetExhaustedHandler(std::function<void()> handler) { exhausted_ = std::move(handler); }

  bool Open(std::string& why) override;
  void WaitForKey() override;
  void Poll() override;
  void Pause(int delay_ms) override;
  void Beep() override;
  int64_t NowMs() override { return now_ms_; }
  void KeyRead(uint8_t byte) override;
  void Close() override;

  // Why the snapshot folder cannot be written (empty when it can).
  const std::string& SnapDirFailure() const { return snap_dir_failure_; }

  // A text-screen snapshot is written as a picture NNN.png too.
  void SetTextPictures(bool on) { text_pictures_ = on; }

  // Writes the next snapshot of the screen being shown now.
  void Snapshot();
  const std::vector<std::string>& Events() const { return events_; }
  bool KeysLeft() const { return next_ < tokens_.size(); }

 private:
  void TakePendingSnaps();
  void Event(const std::string& line);
  void Exhausted();

  std::vector<ScriptToken> tokens_;
  size_t next_ = 0;
  std::string snap_dir_;
  std::string snap_dir_failure_;
  int snap_count_ = 0;
  int64_t now_ms_ = 0;
  std::vector<std::string> events_;
  std::function<void()> exhausted_;
  bool closed_ = false;
  bool text_pictures_ = false;
  std::FILE* log_ = nullptr;  // events.log, written as events happen
};

// The text screen as 25 lines, trailing blanks cut.
std::string TextSnapshot();
