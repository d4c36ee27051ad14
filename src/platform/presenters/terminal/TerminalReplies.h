#pragma once
// The terminal's replies among the keys.
//
// The terminal answers the start-up questions (TerminalProbe.h) within a
// moment, but on a slow link an answer can come later, split in pieces, or
// never end. A reply's bytes are never keys: the sequences that are
// replies are recognised and dropped whenever they come:
//
//   CSI ... t        window reports (cell and text area sizes)
//   CSI ? ... c      device attributes (and any CSI with a private marker
//                    < = > ?, or an intermediate byte, or the finals n, R, t)
//   DCS ... ST       the terminal's name and version (ESC P ... ESC \)
//   APC ... ST       a kitty graphics answer (ESC _ ... ESC \)
//   OSC ... ST/BEL   colours, titles (ESC ] ...), and PM, SOS alike
//
// A CSI whose parameters run past 16 bytes is no key either, and is
// dropped. A CSI of another form is a key that the terminal description
// does not name, and passes as before (Esc, then its characters).
//
// A reply that has not ended when the keys read so far run out is held:
// the bytes that follow within kReplyGapMs continue it (measured on the
// reader's clock, which runs while it waits for input). It is dropped,
// and what comes next read afresh, when nothing came for kReplyGapMs, when
// a decoded key (an arrow, a function key) comes, or when a byte comes
// that no reply holds there (Enter, Backspace, a control character, CAN or
// SUB, an Esc not followed by "\"). A lone Esc at the end of what was read
// is the Esc key (curses has already waited for the rest of a sequence).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/presenters/terminal/TerminalKeys.h"

// Silence after which an unfinished reply is dropped.
inline constexpr int kReplyGapMs = 250;
// Parameter bytes past which a CSI is no key.
inline constexpr int kMaxKeyParams = 16;

class ReplyFilter {
 public:
  // One key as read at now_ms; the keys it lets through are appended to out.
  void Feed(HostKey key, int64_t now_ms, std::vector<HostKey>& out);
  // No more keys to read for now: a lone Esc is the Esc key.
  void EndOfInput(std::vector<HostKey>& out);
  // True while an unfinished reply is held.
  bool Holding() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Esc, Csi, Text, TextEsc };
  void Reset();
  void Ground(HostKey key, int64_t now_ms, std::vector<HostKey>& out);

  State state_ = State::Ground;
  std::vector<HostKey> held_;  // the Esc and a CSI's bytes, given back if no reply
  int params_ = 0;
  bool reply_ = false;  // the CSI held has a reply's form
  int64_t last_ms_ = 0;
};

// The keys in bytes read without curses (typed while the terminal was
// asked), with the replies among them dropped by filter.
std::vector<HostKey> KeysOfBytes(const std::string& bytes, ReplyFilter& filter, int64_t now_ms);
