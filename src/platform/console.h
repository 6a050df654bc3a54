// The text console and keyboard as every screen of the program sees them:
// a byte stream of characters and escape sequences out, one key code per key
// in. Backends (a real terminal, headless, a window) implement
// ConsoleBackend; tests use a recording fake.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// One key press as the keyboard reports it: a character code, or code 0 and
// the scan code of the standard PC keyboard for keys without a character.
struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // The console byte stream (Shift-JIS text and escape sequences).
  virtual void Write(std::string_view bytes) = 0;
  // Asks for a key event without waiting (a backend may wait about a
  // millisecond so that polling loops do not burn a core).
  virtual bool PollKey(KeyEvent& ev) = 0;
};

class Console {
 public:
  explicit Console(ConsoleBackend& backend) : backend_(backend) {}

  ConsoleBackend& Backend() { return backend_; }

  // Writes bytes to the console (flushed at once).
  void Write(std::string_view bytes) { backend_.Write(bytes); }

  // True when a key is held; otherwise polls once and holds what came.
  bool KeyWaiting();
  // Waits for a key, returns it and clears the held key.
  int GetKey();
  // The held key (0 when none) without taking it.
  int HeldKey() const { return held_; }
  // Throws the held key away.
  void ClearHeldKey() { held_ = 0; }

  // Translation of an extended key's scan code to the program's key code.
  static uint8_t TranslateScan(uint8_t scan);

 private:
  ConsoleBackend& backend_;
  int held_ = 0;
};

}  // namespace vm
