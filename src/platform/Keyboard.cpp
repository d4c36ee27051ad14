#include "platform/Keyboard.h"

#include <deque>

namespace {
std::deque<KeyWord> queue;   // keys not yet read
int pending_scan = -1;       // scan code still to deliver after a 0 byte
}  // namespace

void KeyPush(KeyWord key) { queue.push_back(key); }

bool KeyBufferNotEmpty() { return pending_scan >= 0 || !queue.empty(); }

uint8_t KeyPopByte() {
  if (pending_scan >= 0) {
    uint8_t scan = static_cast<uint8_t>(pending_scan);
    pending_scan = -1;
    return scan;
  }
  if (queue.empty()) return 0;
  KeyWord key = queue.front();
  queue.pop_front();
  uint8_t low = key & 0xff;
  if (low == 0) pending_scan = key >> 8;
  return low;
}

void KeyClear() {
  queue.clear();
  pending_scan = -1;
}
