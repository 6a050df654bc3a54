// Test doubles shared by the editor tests: a console backend that records
// what is written and hands out scripted keys, and a buffer ready to use.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "editor/text_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm::editor_test {

class FakeBackend : public ConsoleBackend {
 public:
  void Write(std::string_view bytes) override { out.append(bytes.data(), bytes.size()); }
  bool PollKey(KeyEvent& ev) override {
    if (keys.empty()) {
      // A program that waits for a key the test did not give would spin for
      // ever; fail loudly and let it go on with ESC instead.
      if (++emptyPolls > 100000) {
        ADD_FAILURE() << "waited for a key that the test did not supply";
        emptyPolls = 0;
        ev.ch = 0x1B;
        return true;
      }
      return false;
    }
    emptyPolls = 0;
    ev.ch = static_cast<uint8_t>(keys.front());
    ev.scan = 0;
    keys.pop_front();
    return true;
  }
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<unsigned char>(c));
  }

  std::string out;
  std::deque<int> keys;
  int emptyPolls = 0;
};

// A buffer on its own budget, console and clock.
struct BufferRig {
  explicit BufferRig(size_t budgetBytes = MemoryBudget::kDefaultBytes)
      : budget(budgetBytes), console(backend), buffer(budget, console, clock) {
    buffer.AllocateSlots();
  }
  // Puts the lines in as the document (count = lines.size()).
  void Fill(std::initializer_list<std::string_view> lines) {
    int i = 0;
    for (std::string_view l : lines) buffer.SetLine(++i, l);
    buffer.SetLineCount(i);
  }
  std::string Lines() const {  // "a|b|c" for the document's lines
    std::string s;
    for (int i = 1; i <= buffer.LineCount(); ++i) {
      if (i > 1) s += '|';
      s += buffer.Line(i);
    }
    return s;
  }
  int Bells() const {
    int n = 0;
    for (char c : backend.out) n += c == '\x07';
    return n;
  }
  bool Wrote(std::string_view s) const { return backend.out.find(s) != std::string::npos; }

  MemoryBudget budget;
  FakeBackend backend;
  Console console;
  FakeClock clock;
  TextBuffer buffer;
};

}  // namespace vm::editor_test
