// Arbitrary bytes as a document file loaded into the buffer: line ends (CR,
// CR LF, lone LF), the end-of-text byte 1Ah, tabs, and lines longer than
// 127 bytes that switch to wrap mode. Checks what every load must give:
// lines of at most 127 bytes; line for line, exactly the file's lines (tabs
// expanded where that fits); wrapped, the file's bytes without the dropped
// control bytes, every line on a character boundary. The document is then
// saved (tabs compressed) and loaded again, and must come back.
//
// Input: byte 0 the options (bits 0-1 the tab length 0, 2, 4 or 8; bits 2-4
// the wrap width typed; bit 5 a document already in the buffer), then the
// file.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/doc_files.h"
#include "editor/text_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory_budget.h"
#include "util/sjis.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Hands out the scripted keys, then ESC for every further key.
class ScriptConsole : public vm::ConsoleBackend {
 public:
  explicit ScriptConsole(std::string keys) : keys_(std::move(keys)) {}
  void Write(std::string_view) override {}
  bool PollKey(vm::KeyEvent& ev) override {
    ev.scan = 0;
    ev.ch = at_ < keys_.size() ? static_cast<uint8_t>(keys_[at_++]) : 0x1B;
    return true;
  }
  vm::KeyEvent WaitKey() override {
    vm::KeyEvent ev;
    PollKey(ev);
    return ev;
  }

 private:
  std::string keys_;
  size_t at_ = 0;
};

// Files in memory: "F.SRC" holds the fuzz input at first; saving writes
// beside it and renames, as on a disk.
class MemoryOps : public vm::DocFileOps {
 public:
  std::map<std::string, std::string> files;

  std::string HostPath(std::string_view name) override { return std::string(name); }
  std::string CurrentDirDos() override { return "C:\\"; }
  Kind KindOf(const std::string& path) override { return files.count(path) ? Kind::kFile : Kind::kNone; }
  bool SameFile(const std::string& a, const std::string& b) override { return a == b && files.count(a); }
  std::FILE* OpenRead(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    if (!it->second.empty()) std::fwrite(it->second.data(), 1, it->second.size(), f);
    std::rewind(f);
    return f;
  }
  bool Remove(const std::string& path) override { return files.erase(path) > 0; }
  bool Rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return false;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    return true;
  }
  bool KeepAsBackup(const std::string& doc, const std::string& backup) override { return Rename(doc, backup); }
  int CreateTemp(const std::string& beside, std::string& tempPath) override {
    tempPath = beside + ".tmp";
    files[tempPath].clear();
    return 3;
  }
  bool Write(int, const char* data, size_t n) override {
    files[temp()].append(data, n);
    return true;
  }
  bool Sync(int) override { return true; }
  bool Close(int) override { return true; }
  void SyncDirOf(const std::string&) override {}

 private:
  static std::string temp() { return "F.SRC.tmp"; }
};

std::string Expanded(const std::string& line, int tabLen) {
  const size_t t = tabLen == 0 ? 2 : static_cast<size_t>(tabLen);
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out.append(t - out.size() % t, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

// Wrap mode: the bytes of 20h and above, and the byte after each lead
// byte whatever it is, in order. Tabs were dropped, but for one taken as
// the second byte of a broken pair, which tab expansion then widens.
void CheckWrapped(std::string_view text, const vm::TextBuffer& buffer, int first, int count) {
  std::string kept;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (vm::IsLead(b) && i + 1 < text.size()) {
      kept += text[i];
      kept += text[++i];
    } else if (b >= 0x20) {
      kept += text[i];
    }
  }
  std::string joined;
  for (int k = 0; k < count; ++k) {
    const std::string& l = buffer.Line(first + k);
    size_t i = 0;
    while (i < l.size()) i += vm::IsLead(static_cast<unsigned char>(l[i])) ? 2 : 1;
    // Only the file's own last byte, a lead byte without its trail, ends a
    // line inside a character.
    Check(i == l.size() || (k == count - 1 && vm::IsLead(static_cast<unsigned char>(text.back()))));
    joined += l;
  }
  if (kept.find('\t') == std::string::npos) Check(joined == kept);
}

// Saved and loaded again, the document comes back: blanks compressed to
// tabs are expanded again, but blanks after a line's last tab stop and empty
// lines at the end are gone. Lines that hold a tab or a CR (both
// only as the second byte of a broken pair, or a tab kept because its
// expansion did not fit) are left out: those are not text of the buffer's
// own kind.
void CheckSaveAndLoadAgain(vm::TextBuffer& buffer, MemoryOps& ops, int tabLen) {
  std::vector<std::string> before;
  for (int i = 1; i <= buffer.LineCount(); ++i) {
    const std::string& l = buffer.Line(i);
    if (l.find('\t') != std::string::npos || l.find('\r') != std::string::npos) return;
    before.push_back(l);
  }
  vm::DocumentInfo info;
  info.tabLen = tabLen;
  vm::DocFiles files(buffer, info, ops);
  Check(files.SaveFile("F.SRC"));
  Check(buffer.saved);
  Check(ops.files.count("F.BAK") == 1 && ops.files.count("F.SRC.tmp") == 0);

  vm::MemoryBudget budget;
  ScriptConsole backend("");
  vm::Console console(backend);
  vm::FakeClock clock;
  vm::TextBuffer again(budget, console, clock);
  if (again.AllocateSlots() <= 0) return;
  vm::DocumentInfo info2;
  info2.tabLen = tabLen;
  vm::DocFiles files2(again, info2, ops);
  const vm::LoadResult r = files2.LoadFile("F.SRC", 18);
  Check(r.status == vm::LoadResult::Status::kLoaded && !r.wrapped);
  // Compressing drops the blanks after the last tab stop; those before it
  // came back from their tabs.
  auto trimmed = [tabLen](std::string l) {
    if (tabLen > 0) l.erase(l.find_last_not_of(' ') + 1);
    return l;
  };
  while (before.size() > 1 && before.back().empty()) before.pop_back();
  Check(static_cast<size_t>(r.lines) == before.size());
  for (size_t k = 0; k < before.size(); ++k) Check(trimmed(again.Line(static_cast<int>(k) + 1)) == trimmed(before[k]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const uint8_t opt = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const int kTabs[4] = {0, 2, 4, 8};
  static const char* const kWidths[8] = {"70", "1", "6", "7", "20", "116", "127", "300"};
  const int tabLen = kTabs[opt & 3];
  const bool prefilled = (opt & 0x20) != 0;

  // The bytes up to 1Ah, and the file's lines (CR ends a line, an LF right
  // after it belongs to the line end).
  const std::string_view text = file.substr(0, file.find('\x1a'));
  std::vector<std::string> lines;
  bool longLine = false;
  for (size_t i = 0; i < text.size();) {
    size_t cr = text.find('\r', i);
    if (cr == std::string_view::npos) cr = text.size();
    lines.emplace_back(text.substr(i, cr - i));
    longLine = longLine || lines.back().size() > 127;
    i = cr + 1;
    if (cr < text.size() && i < text.size() && text[i] == '\n') ++i;
  }

  vm::MemoryBudget budget;
  ScriptConsole backend(std::string("\b\b\b") + kWidths[(opt >> 2) & 7] + "\r");
  vm::Console console(backend);
  vm::FakeClock clock;
  vm::TextBuffer buffer(budget, console, clock);
  if (buffer.AllocateSlots() <= 0) return 0;
  if (prefilled) {
    buffer.SetLine(1, "before");
    buffer.SetLine(2, "after");
    buffer.SetLineCount(2);
    buffer.cursor.line = 2;
  }
  MemoryOps ops;
  ops.files["F.SRC"] = std::string(file);
  vm::DocumentInfo info;
  info.tabLen = tabLen;
  vm::DocFiles files(buffer, info, ops);
  const vm::LoadResult r = files.LoadFile("F.SRC", 18);
  Check(r.status == vm::LoadResult::Status::kLoaded);
  Check(r.wrapped == longLine);
  Check(r.lines >= 0 && buffer.LineCount() <= buffer.Capacity());
  for (int i = 0; i <= buffer.Capacity(); ++i) Check(buffer.Line(i).size() <= 127);

  // The loaded lines stand before the cursor line.
  const int first = prefilled ? 2 : 1;
  Check(r.cutShort || buffer.LineCount() == r.lines + (prefilled ? 2 : 1));
  if (prefilled && !r.cutShort) {
    Check(buffer.Line(1) == "before");
    Check(buffer.Line(first + r.lines) == "after");
  }
  if (r.cutShort) return 0;

  if (!longLine) {
    Check(static_cast<size_t>(r.lines) == lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string e = Expanded(lines[k], tabLen);
      Check(buffer.Line(first + static_cast<int>(k)) == (e.size() <= 127 ? e : lines[k]));
    }
  } else {
    CheckWrapped(text, buffer, first, r.lines);
  }
  if (!prefilled) CheckSaveAndLoadAgain(buffer, ops, tabLen);
  return 0;
}
