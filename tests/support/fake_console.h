// A console backend for tests: keeps every byte written and hands out key
// events from a script, where an empty entry is a poll that finds no key.
// What a poll gets once the script is used up is the test's choice; a wait
// for a key the test did not give never hangs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vm::test_support {

class FakeConsole : public ConsoleBackend {
 public:
  enum class WhenDone {
    kNoKey,   // polls find nothing; a wait (or a long run of polls) fails the test and gets ESC
    kReturn,  // RET, counted in unexpectedKeys
    kEscape,  // ESC, counted in unexpectedKeys
  };
  // Polls in a row that find nothing after the script before kNoKey gives up.
  static constexpr int kPatience = 100000;

  explicit FakeConsole(WhenDone whenDone = WhenDone::kNoKey) : whenDone_(whenDone) {}

  void Type(std::string_view chars) {
    for (char c : chars) Key(static_cast<uint8_t>(c));
  }
  void Key(uint8_t ch) { keys.push_back(KeyEvent{ch, 0}); }
  void Scan(uint8_t scan) { keys.push_back(KeyEvent{0, scan}); }
  void NoKey(int n = 1) {
    for (int i = 0; i < n; ++i) keys.push_back(std::nullopt);
  }

  void Write(std::string_view bytes) override { out.append(bytes); }
  bool PollKey(KeyEvent& ev) override {
    ++polls;
    if (!keys.empty()) {
      idlePolls_ = 0;
      const std::optional<KeyEvent> k = keys.front();
      keys.pop_front();
      if (!k) return false;
      ev = *k;
      return true;
    }
    if (whenDone_ == WhenDone::kNoKey && ++idlePolls_ <= kPatience) return false;
    return Unexpected(ev);
  }
  KeyEvent WaitKey() override {
    KeyEvent ev;
    while (!keys.empty())
      if (PollKey(ev)) return ev;
    Unexpected(ev);
    return ev;
  }

  std::string out;
  std::deque<std::optional<KeyEvent>> keys;
  int polls = 0;
  int unexpectedKeys = 0;  // keys handed out after the script (kReturn, kEscape)

 private:
  bool Unexpected(KeyEvent& ev) {
    switch (whenDone_) {
      case WhenDone::kNoKey:
        ADD_FAILURE() << "the program waited for a key that the test did not give";
        idlePolls_ = 0;
        ev = KeyEvent{0x1B, 0};
        return true;
      case WhenDone::kReturn:
        ++unexpectedKeys;
        ev = KeyEvent{0x0D, 0};
        return true;
      case WhenDone::kEscape:
        ++unexpectedKeys;
        ev = KeyEvent{0x1B, 0};
        return true;
    }
    return false;
  }

  WhenDone whenDone_;
  int idlePolls_ = 0;
};

}  // namespace vm::test_support
