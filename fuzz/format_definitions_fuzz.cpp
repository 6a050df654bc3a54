// Arbitrary bytes as the dictionary file and the function file, and a line
// laid out with both: checks the capacities the files are read into, that
// calls of every function in the file expand and unwind, and that the pool
// and the budget are empty afterwards.
//
// Input: byte 0 the options (bits 0-2 the syntax level, bit 3 calculating,
// bit 4 English mode); then the dictionary file up to a 00h byte, the
// function file up to the next 00h byte, and the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "layout/dictionary.h"
#include "layout/layout_session.h"
#include "layout/user_functions.h"
#include "util/sjis.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every glyph exists, one size for all.
class Glyphs : public vm::GlyphMetrics {
 public:
  bool CharGlyph(unsigned char, bool, int, int& w, int& h, std::string& err) override {
    w = 8;
    h = 16;
    return err.empty();
  }
  bool NamedGlyph(std::string_view, int, int& w, int& h, std::string& err) override {
    w = 16;
    h = 20;
    return err.empty();
  }
};

// The text up to (not including) the first 00h byte, and what follows it.
std::string_view TakePart(std::string_view& rest) {
  const size_t zero = rest.find('\0');
  const std::string_view part = rest.substr(0, zero);
  rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  return part;
}

// The text ends on a character boundary.
bool WholeCharacters(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
  return i == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t opt = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (rest.size() > 8192) return 0;
  const std::string_view dicFile = TakePart(rest);
  const std::string_view funFile = TakePart(rest);
  const std::string line(rest.substr(0, 255));

  static Glyphs glyphs;
  vm::PageSettings settings;
  vm::ApplySettingsDefaults(settings);
  static const int kLevels[8] = {3, 4, 5, 6, 7, 8, 5, 7};
  vm::ApplyFormatKeys(settings, "Syntax=" + std::to_string(kLevels[opt & 7]));
  vm::LayoutSession s(settings, glyphs);
  bool calculating = (opt & 8) != 0;
  s.dictionary.SetCalculationFlag(&calculating);
  s.ctx.calculating = calculating;

  // The files as they are read at start-up.
  s.dictionary.Parse(dicFile);
  s.functions.Parse(funFile);
  const std::vector<std::string> dicLines = vm::SplitFileLines(dicFile, vm::Dictionary::kLineMax);
  const std::vector<std::string> funLines = vm::SplitFileLines(funFile, vm::FunctionList::kLineMax);
  size_t nonEmpty = 0;
  for (const std::string& l : dicLines) nonEmpty += l.empty() ? 0 : 1;
  Check(s.dictionary.Entries().size() == std::min(nonEmpty, vm::Dictionary::kMaxEntries));
  for (const vm::DictionaryEntry& e : s.dictionary.Entries()) {
    for (const std::string* t : {&e.key, &e.text, &e.calc}) Check(t->size() <= vm::Dictionary::kTextMax);
  }
  size_t f = 0;
  for (const std::string& l : funLines) {
    Check(l.size() <= vm::FunctionList::kLineMax);
    if (l.empty()) continue;
    Check(f < s.functions.Entries().size());
    const std::string& entry = s.functions.Entries()[f++];
    // Each entry is its line, cut to 200 bytes between two characters.
    Check(entry.size() <= vm::FunctionList::kEntryMax && l.compare(0, entry.size(), entry) == 0);
    if (WholeCharacters(l)) Check(WholeCharacters(entry));
    Check(entry.size() == l.size() || entry.size() + 1 >= vm::FunctionList::kEntryMax);
  }
  Check(f == s.functions.Entries().size());

  // The dictionary on the line, as a text line is prepared.
  std::string text = line;
  std::string err;
  if (s.dictionary.ApplyDictionary(text, err)) {
    Check(err.empty());
  } else {
    Check(err == "Err:#EXC(Params)");
  }

  // A call of each function in the file (its name, with the line as each
  // argument), expanded on its own and laid out.
  s.document.lines() = {"!Foot=" + line, ""};
  s.state.lineNo = 2;
  int calls = 0;
  for (const std::string& entry : s.functions.Entries()) {
    if (++calls > 8) break;
    const size_t open = entry.find('(');
    if (open == std::string::npos || open == 0) continue;
    const std::string call = entry.substr(0, open) + "(" + line.substr(0, 40) + "," + line.substr(0, 8) + ")";
    s.state.errorText.clear();
    const std::string body = vm::ExpandCall(s.ctx, call);
    Check(s.ctx.depth == 0);
    (void)body;
    s.state.errorText.clear();
    vm::Box* root = s.LayoutLine(call.substr(0, 200), (opt & 0x10) != 0);
    Check(s.ctx.depth == 0);
    s.Free(root);
  }
  s.state.errorText.clear();
  (void)vm::NamedText(s.ctx, "!Foot");
  s.state.errorText.clear();
  vm::Box* root = s.LayoutLine(line, (opt & 0x10) != 0);
  Check(s.ctx.depth == 0);
  s.Free(root);
  Check(s.pool.Live() == 0);
  Check(s.budget.Used() == 0);
  return 0;
}
