// Test support for the layout tests: glyph measures that do not depend on
// the generated glyph set, and a session with the usual settings (VP, no
// paper: KW 30, EW 18, PW 1020).
#pragma once
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/layout_context.h"
#include "layout/layout_dump.h"
#include "layout/layout_session.h"
#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm::layout_test {

// Cell height of the glyph directory of a size: 12, 16, 24, 32.
inline int FakeCell(int size) {
  if (size <= 1) return 12;
  if (size <= 3) return 16;
  if (size == 6) return 32;
  return 24;
}

// Single-byte glyphs are half a cell wide (upright letters one dot wider),
// a cell high; a few named glyphs exist; every other name is missing.
class FakeGlyphs : public GlyphMetrics {
 public:
  FakeGlyphs() {
    // name -> width, height at the 24-dot cell; scaled for the others.
    named_ = {{"SUM", {20, 30}},   {"TIMES", {14, 24}}, {"DOT", {6, 24}},    {"INTU", {10, 24}},
              {"INTL", {10, 24}},  {"ALPHA", {14, 24}}, {"BETA", {13, 24}},  {"PI", {14, 24}},
              {"BRAUL", {8, 8}},   {"BRAML", {8, 8}},   {"BRALL", {8, 8}},   {"BRAUR", {8, 8}},
              {"BRAMR", {8, 8}},   {"BRALR", {8, 8}},   {"INFTY", {18, 24}}, {"PARTIAL", {12, 24}}};
  }
  std::string missingChars;  // characters that have no glyph

  bool CharGlyph(unsigned char c, bool upright, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    if (missingChars.find(static_cast<char>(c)) != std::string::npos) {
      static const char kHex[] = "0123456789ABCDEF";
      err = std::string(1, upright ? 'T' : 'I') + kHex[c >> 4] + kHex[c & 15] + " : Not Exist";
      return false;
    }
    const int cell = FakeCell(sizeCode);
    w = cell / 2 + (upright ? 1 : 0);
    h = cell;
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|') h = cell + cell / 4;
    return true;
  }
  bool NamedGlyph(std::string_view name, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    const std::string upper = UpperSJ(name);
    auto it = named_.find(upper);
    if (it == named_.end()) {
      err = (upper + " : Not Exist").substr(0, 32);
      return false;
    }
    const int cell = FakeCell(sizeCode);
    w = it->second.first * cell / 24;
    h = it->second.second * cell / 24;
    return true;
  }
  // By the name a glyph painter is given: "I61" / "T61" is the character
  // 61h (italic / upright), any other name a named glyph.
  bool PainterGlyph(std::string_view name, int sizeCode, int& w, int& h, std::string& err) {
    if (name.size() == 3 && (name[0] == 'I' || name[0] == 'T') && std::isxdigit(static_cast<unsigned char>(name[1])))
      return CharGlyph(static_cast<unsigned char>(std::stoi(std::string(name.substr(1)), nullptr, 16)), name[0] == 'T',
                       sizeCode, w, h, err);
    return NamedGlyph(name, sizeCode, w, h, err);
  }

 private:
  std::map<std::string, std::pair<int, int>> named_;
};

inline PageSettings TestSettings() {
  PageSettings s;
  ApplySettingsDefaults(s);
  return s;
}

struct Session {
  FakeGlyphs glyphs;
  std::unique_ptr<LayoutSession> session;
  explicit Session(const PageSettings& s = TestSettings(), size_t budget = MemoryBudget::kDefaultBytes)
      : session(std::make_unique<LayoutSession>(s, glyphs, budget)) {}
  LayoutSession* operator->() { return session.get(); }

  // The dump of a line (UTF-8 input), or "error: <message>".
  std::string Dump(std::string_view utf8, bool english = false) { return DumpSjis(hostfs::Utf8ToSjis(utf8), english); }
  std::string DumpSjis(const std::string& sjis, bool english = false) {
    Box* root = session->LayoutLine(sjis, english);
    if (!root) return "error: " + DumpText(session->state.errorText) + "\n";
    std::string d = DumpLayout(root);
    session->Free(root);
    return d;
  }
};

}  // namespace vm::layout_test
