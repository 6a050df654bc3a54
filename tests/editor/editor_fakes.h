// A buffer ready to use for the editor tests, on a console that records
// what is written and hands out scripted keys.
#pragma once
#include <string>
#include <string_view>

#include "../support/fake_console.h"
#include "editor/text_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm::editor_test {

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
  test_support::FakeConsole backend;  // a wait for a key not given fails and gets ESC
  Console console;
  FakeClock clock;
  TextBuffer buffer;
};

}  // namespace vm::editor_test
