#include "platform/console.h"

namespace vm {

uint8_t Console::TranslateScan(uint8_t scan) {
  switch (scan) {
    case 0x48: return 0x05;  // up
    case 0x50: return 0x18;  // down
    case 0x4B: return 0x13;  // left
    case 0x4D: return 0x04;  // right
    case 0x49: return 0x12;  // page up
    case 0x51: return 0x03;  // page down
    case 0x53: return 0x07;  // delete
    case 0x52: return 0x0F;  // insert
    case 0x47: return 0x1D;  // home
    case 0x4F: return 0x0E;  // end
    case 0x3B: return 0x0E;  // F1
    case 0x3C: return 0x0B;  // F2
    case 0x1A: return 0x1D;
    default: return 0x1B;    // any other extended key reads as ESC
  }
}

bool Console::KeyWaiting() {
  if (held_ != 0) return true;
  KeyEvent ev;
  if (!backend_.PollKey(ev)) {
    held_ = 0;
    return false;
  }
  held_ = ev.ch != 0 ? ev.ch : TranslateScan(ev.scan);
  return true;
}

int Console::GetKey() {
  while (held_ == 0 && !KeyWaiting()) {
  }
  int k = held_;
  held_ = 0;
  return k;
}

}  // namespace vm
