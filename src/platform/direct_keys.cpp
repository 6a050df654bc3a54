/*
 * Keeps one held code that polling fills and taking empties, so a key found by a poll waits there
 * until it is taken or a newer one replaces it.
 */
#include "platform/direct_keys.h"

namespace vm {

uint8_t TranslateDirectScan(uint8_t scan) {
  switch (scan) {
    case 0x48: return 0x0B;  // up
    case 0x50: return 0x0A;  // down
    case 0x4B: return 0x08;  // left
    case 0x4D: return 0x0C;  // right
    default: return Console::TranslateScan(scan);
  }
}

bool DirectKeys::Waiting() {
  if (held_ != 0) return true;
  KeyEvent ev;
  if (!backend_.PollKeyWhileBusy(ev)) return false;
  held_ = Code(ev);
  return held_ != 0;
}

int DirectKeys::Take() {
  int key = held_;
  held_ = 0;
  KeyEvent ev;
  // Only this first poll counts as idle; the draining polls below are marked busy.
  if (key == 0) {
    if (!backend_.PollKey(ev)) return 0;
    key = Code(ev);
  }
  while (backend_.PollKeyWhileBusy(ev)) key = Code(ev);
  return key;
}

int DirectKeys::Wait() {
  if (held_ == 0) {
    KeyEvent ev;
    if (backend_.PollKey(ev)) {
      held_ = Code(ev);
    } else {
      held_ = Code(backend_.WaitKey());
    }
  }
  return Take();
}

}  // namespace vm
