// Keys as a program reads them through the direct console input rather than
// the keyboard layer of console.h: the cursor keys arrive as the codes of
// the machine's own keyboard, 0Bh (up), 0Ah (down), 08h (left) and 0Ch
// (right), and of several keys that are waiting only the last one counts
// (the glyph editor reads its keys this way, so that a held-down key never
// runs ahead of the drawing). Every other extended key is translated as
// Console::TranslateScan does.
#pragma once
#include <cstdint>

#include "platform/console.h"

namespace vm {

// The code of an extended key (character code 0) read directly.
uint8_t TranslateDirectScan(uint8_t scan);

class DirectKeys {
 public:
  explicit DirectKeys(ConsoleBackend& backend) : backend_(backend) {}

  // True when a key is waiting; polls once (as a busy program) when none is
  // held yet and holds what came. The key stays waiting.
  bool Waiting();
  // The last of the keys waiting now, or 0 when none is: the held key and
  // every key a further poll brings, all but the last dropped.
  int Take();
  // Waits (the program has nothing else to do) until a key comes, then Take.
  int Wait();

 private:
  static int Code(const KeyEvent& ev) { return ev.ch != 0 ? ev.ch : TranslateDirectScan(ev.scan); }

  ConsoleBackend& backend_;
  int held_ = 0;
};

}  // namespace vm
