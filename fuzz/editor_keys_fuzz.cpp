// The editing screen under any keys: the input is a document (lines split
// at "\n") and, after the first zero byte, the keys typed (FFh lets the
// editor see no key for one poll). Whatever is typed, every line keeps to
// 127 bytes, the document to its slots, and the cursor to the document.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editing_screen.h"
#include "platform/headless_backend.h"
#include "platform/memory_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t zero = in.find('\0');
  const std::string doc = in.substr(0, zero);
  const std::string keys = zero == std::string::npos ? std::string() : in.substr(zero + 1, 2000);
  std::vector<vm::ScriptItem> script;
  for (char c : keys) {
    const auto b = static_cast<uint8_t>(c);
    script.push_back(b == 0xFF ? vm::ScriptItem{vm::ScriptItem::Kind::kIdle, {}} : vm::ScriptItem::Key(b));
  }
  vm::HeadlessBackend backend(script, nullptr, [](vm::HeadlessBackend&) {});
  vm::Console con(backend);
  vm::FakeClock clock;
  // A small memory, so that full buffers are met too.
  vm::MemoryBudget budget(21712 + 64 * 40);
  vm::TextBuffer buf(budget, con, clock);
  if (buf.AllocateSlots() < 1) return 0;
  int n = 0;
  for (size_t p = 0; p <= doc.size() && n < buf.Capacity();) {
    size_t e = doc.find('\n', p);
    if (e == std::string::npos) e = doc.size();
    buf.SetLine(++n, doc.substr(p, e - p));
    p = e + 1;
  }
  buf.SetLineCount(n);
  vm::DocumentInfo info;
  vm::HelpViewer help(con, "/nonexistent");
  vm::UnbuiltEditHooks hooks;
  vm::EditingScreen screen(vm::EditorParts{con, clock, buf, info, help, hooks});
  // The script ends in ESC keys, which leave the editor.
  for (int round = 0; round < 1000 && screen.Run() != 0x1B; ++round) {
  }
  if (buf.LineCount() < 1 || buf.LineCount() > buf.Capacity()) std::abort();
  for (int i = 1; i <= buf.Capacity(); ++i)
    if (buf.Line(i).size() > 127) std::abort();
  const vm::EditCursor& c = buf.cursor;
  if (c.line < 1 || c.line > buf.LineCount() || c.column < 1 || c.column > 127) std::abort();
  return 0;
}
