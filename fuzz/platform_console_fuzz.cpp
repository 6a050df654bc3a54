// The console's three readers of outside bytes: the text-screen model (any
// byte stream written to the console), the terminal key decoder (whatever a
// terminal sends) and the key script parser. The first byte picks which.
// The screen must also survive its own repaint unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/terminal_keys.h"
#include "platform/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      vm::TextScreen s;
      s.Feed(bytes);
      s.Feed("\x1b[0m");  // end any sequence that was left open
      vm::TextScreen copy;
      copy.Feed(s.RepaintBytes());
      if (!copy.SameAs(s)) std::abort();
      (void)s.DumpText();
      break;
    }
    case 1: {
      vm::TerminalKeyDecoder d;
      for (char c : bytes) {
        d.Feed(static_cast<uint8_t>(c));
        if (static_cast<uint8_t>(c) == 0xFF) d.Timeout();
      }
      d.Timeout();
      vm::KeyEvent ev;
      while (d.Take(ev)) {
      }
      if (d.Pending()) std::abort();
      break;
    }
    default: {
      std::vector<vm::ScriptItem> items;
      std::string error;
      vm::ParseKeyScript(bytes, items, error);
      break;
    }
  }
  return 0;
}
