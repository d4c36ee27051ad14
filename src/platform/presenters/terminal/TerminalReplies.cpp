#include "platform/presenters/terminal/TerminalReplies.h"

namespace {

constexpr uint32_t kEsc = 0x1B;
constexpr uint32_t kBel = 0x07;
constexpr uint32_t kCan = 0x18;
constexpr uint32_t kSub = 0x1A;

bool IsParam(uint32_t c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(uint32_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(uint32_t c) { return c >= 0x40 && c <= 0x7E; }
bool IsPrivateMarker(uint32_t c) { return c >= 0x3C && c <= 0x3F; }  // < = > ?
// The introducers of the string replies: DCS P, SOS X, OSC ], PM ^, APC _.
bool StartsText(uint32_t c) { return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_'; }

}  // namespace

void ReplyFilter::Reset() {
  state_ = State::Ground;
  held_.clear();
  params_ = 0;
  reply_ = false;
}

void ReplyFilter::Ground(HostKey key, int64_t now_ms, std::vector<HostKey>& out) {
  if (!key.is_code && key.value == kEsc) {
    state_ = State::Esc;
    held_.assign(1, key);
    last_ms_ = now_ms;
    return;
  }
  out.push_back(key);
}

void ReplyFilter::Feed(HostKey key, int64_t now_ms, std::vector<HostKey>& out) {
  if (state_ != State::Ground && state_ != State::Esc && now_ms - last_ms_ > kReplyGapMs) Reset();
  if (state_ == State::Ground) return Ground(key, now_ms, out);
  last_ms_ = now_ms;
  if (key.is_code) {
    // A decoded key is no part of a reply: the one held is dropped.
    if (state_ == State::Esc) out.push_back(held_.front());
    Reset();
    out.push_back(key);
    return;
  }
  const uint32_t c = key.value;
  switch (state_) {
    case State::Esc:
      if (c == '[') {
        state_ = State::Csi;
        held_.push_back(key);
      } else if (StartsText(c)) {
        state_ = State::Text;
        held_.clear();
      } else {
        out.push_back(held_.front());  // Esc, then the character alone
        Reset();
        Ground(key, now_ms, out);
      }
      return;
    case State::Csi:
      if (IsParam(c) || IsIntermediate(c)) {
        held_.push_back(key);
        if (IsIntermediate(c) || (IsPrivateMarker(c) && held_.size() == 3)) reply_ = true;
        if (++params_ > kMaxKeyParams) reply_ = true;
        return;
      }
      if (IsFinal(c)) {
        if (!reply_ && c != 't' && c != 'n' && c != 'R') {
          held_.push_back(key);
          out.insert(out.end(), held_.begin(), held_.end());
        }
        Reset();
        return;
      }
      // A byte no CSI holds: the broken one is dropped and the byte read afresh.
      Reset();
      Ground(key, now_ms, out);
      return;
    case State::Text:
      if (c == kEsc) {
        state_ = State::TextEsc;
      } else if (c == kBel || c == kCan || c == kSub) {
        Reset();  // the end of an OSC, or a sequence cancelled
      } else if (c < 0x20 || c == 0x7F) {
        Reset();  // a key (Enter, Backspace, a control key) that no reply holds
        Ground(key, now_ms, out);
      }
      return;
    case State::TextEsc:
      Reset();
      if (c != '\\') {
        // An Esc that does not end the string: the reply is dropped, and a
        // new sequence (or the Esc key) begins.
        Ground(HostKey{false, kEsc}, now_ms, out);
        Feed(key, now_ms, out);
      }
      return;
    case State::Ground:
      return;
  }
}

void ReplyFilter::EndOfInput(std::vector<HostKey>& out) {
  if (state_ != State::Esc) return;
  out.push_back(held_.front());
  Reset();
}

std::vector<HostKey> KeysOfBytes(const std::string& bytes, ReplyFilter& filter, int64_t now_ms) {
  std::vector<HostKey> keys;
  for (const HostKey& key : DecodeTypedBytes(bytes)) filter.Feed(key, now_ms, keys);
  return keys;
}
