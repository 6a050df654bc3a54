// A console backend for tests: hands out given key events (an empty entry
// is a poll that finds nothing) and records every byte written.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "platform/console.h"

namespace vm::testing {

class FakeBackend : public ConsoleBackend {
 public:
  std::deque<std::optional<KeyEvent>> keys;
  std::string written;
  int polls = 0;

  void Chars(const std::string& s) {
    for (char c : s) keys.push_back(KeyEvent{static_cast<uint8_t>(c), 0});
  }
  void Scan(uint8_t scan) { keys.push_back(KeyEvent{0, scan}); }
  void Empty(int n = 1) {
    for (int i = 0; i < n; ++i) keys.push_back(std::nullopt);
  }

  void Write(std::string_view bytes) override { written += bytes; }
  bool PollKey(KeyEvent& ev) override {
    ++polls;
    if (keys.empty()) return false;
    const std::optional<KeyEvent> k = keys.front();
    keys.pop_front();
    if (!k) return false;
    ev = *k;
    return true;
  }
  KeyEvent WaitKey() override {
    while (!keys.empty()) {
      KeyEvent ev;
      if (PollKey(ev)) return ev;
    }
    ADD_FAILURE() << "the program waited for a key that the test did not give";
    return KeyEvent{0x1B, 0};
  }
};

}  // namespace vm::testing
