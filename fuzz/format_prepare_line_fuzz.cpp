// Arbitrary bytes as document lines: each line through PrepareLine (math
// and English mode, inside and outside a rule block), then the whole
// document through the reading loop with a sink that prepares every text
// line the way the line output does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "format/document_reader.h"
#include "format/line_sink.h"
#include "layout/prepare_line.h"
#include "platform/console.h"

namespace {

// A failed check traps, so the fuzzer keeps the input as a crash even in builds where assert is
// compiled out.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class NoKeys : public vm::ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(vm::KeyEvent&) override { return false; }
};

class PreparingSink : public vm::LineSink {
 public:
  explicit PreparingSink(vm::FormatterState& st) : st_(st) {}
  void OutputLine(std::string_view text, const vm::RowInfo&) override {
    // The position is tested before the line is added: with text lines alone, the one starting at
    // 1500 still fits, making 76 lines of 20 a page.
    if (st_.page.vpos > 1500) NewPage();
    // PrepareLine works on this copy, so that an error can be reported with the line as it was
    // read.
    std::string line(text);
    std::string err;
    if (!vm::PrepareLine(line, st_.Prepare(nullptr), err)) {
      st_.SetError(err);
      st_.SetErrorInLine(text);
    }
    ++st_.page.linesOnPage;
    st_.page.vpos += 20;
  }
  void OutputRuleRow(bool) override { st_.page.vpos += 2; }
  void NewPage() override {
    st_.page.linesOnPage = 0;
    st_.page.vpos = 0;
    ++st_.page.pageCounter;
  }
  void FeedPaper(int) override {}

 private:
  vm::FormatterState& st_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Running i up to size itself closes the last line, which has no newline after it; testing i ==
  // size first keeps data[size] from being read. Empty input gives one empty line.
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      lines.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
      start = i + 1;
    }
  }

  vm::RulePattern pattern;
  pattern.Set(lines.empty() ? std::string_view() : std::string_view(lines[0]));
  for (const std::string& l : lines) {
    // Bit 0 is English mode and bit 1 the rule block, so 0 to 3 cover each pairing.
    for (int mode = 0; mode < 4; ++mode) {
      vm::PrepareContext ctx;
      ctx.englishMode = (mode & 1) != 0;
      ctx.ruleBlock = (mode & 2) != 0;
      ctx.pattern = &pattern;
      std::string line = l;
      std::string err;
      const bool ok = vm::PrepareLine(line, ctx, err);
      Check(ok == err.empty());
      // Inside a rule block in English mode, an overlong line may pass only unchanged; the next
      // check allows math mode no such exception.
      if (!ctx.englishMode || ctx.ruleBlock) Check(line.size() <= vm::kWorkLineMax || line == l);
      if (!ctx.englishMode) Check(line.size() <= vm::kWorkLineMax);
    }
  }

  // The editor's lines hold at most 127 bytes.
  for (std::string& l : lines) l.resize(l.size() < 127 ? l.size() : 127);
  vm::VectorDocument doc(std::move(lines));
  vm::PageSettings settings;
  vm::ApplySettingsDefaults(settings);
  vm::SaveSettings(settings);
  vm::FormatterState st;
  PreparingSink sink(st);
  NoKeys keys;
  vm::Console console(keys);
  vm::DocumentReader reader(doc, settings, st);
  vm::FormatRangeRequest req;
  req.firstLine = size > 0 ? 1 + data[0] % 4 : 1;
  req.lastLine = doc.LineCount();
  req.printing = size > 1 && (data[1] & 1) != 0;
  reader.FormatRange(req, sink, console);
  Check(st.errorText.size() <= vm::FormatterState::kErrorMax);
  Check(st.current.size() <= vm::kWorkLineMax);
  return 0;
}
