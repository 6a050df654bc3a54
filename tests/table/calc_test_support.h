// Test support for the table calculation: a layout session with the
// calculation installed, a document written in UTF-8, glyph measures that
// do not depend on the glyph files, and a fixed clock.
#pragma once
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/sjis_text.h"
#include "config/settings.h"
#include "format/line_sink.h"
#include "layout/layout_context.h"
#include "layout/layout_session.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "platform/clock.h"
#include "table/calc.h"
#include "table/calc_macros.h"
#include "util/sjis.h"

namespace vm::calc_test {

// Every single-byte glyph is 8 x 12 dots at size 1 and scales with the
// size; every named glyph exists.
class FakeGlyphs : public GlyphMetrics {
 public:
  bool CharGlyph(unsigned char, bool, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    h = sizeCode <= 1 ? 12 : (sizeCode <= 3 ? 16 : 24);
    w = h / 2;
    return true;
  }
  bool NamedGlyph(std::string_view, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    h = sizeCode <= 1 ? 12 : (sizeCode <= 3 ? 16 : 24);
    w = h;
    return true;
  }
};

using test_support::Sj;
using test_support::U8;

inline PageSettings DefaultSettings() {
  PageSettings s;
  ApplySettingsDefaults(s);
  return s;
}

// A session whose document is given in UTF-8; the current line is the last
// one unless set.
struct CalcSession {
  FakeGlyphs glyphs;
  FakeClock clock{CalendarDate{1994, 3, 9, 3}, TimeOfDay{13, 45, 7, 0}};
  std::unique_ptr<LayoutSession> session;
  TableCalculation calc{clock};
  std::vector<std::string> printed;

  explicit CalcSession(const PageSettings& s = DefaultSettings())
      : session(std::make_unique<LayoutSession>(s, glyphs)) {
    calc.Attach(session->ctx);
    calc.printed = &printed;
  }

  LayoutContext& ctx() { return session->ctx; }
  FormatterState& state() { return session->state; }
  Calc Handle() { return Calc(session->ctx, calc.State()); }

  void SetDocument(const std::vector<std::string>& utf8Lines, int current = 0) {
    auto& lines = session->document.lines();
    lines.clear();
    for (const std::string& l : utf8Lines) lines.push_back(Sj(l));
    session->state.lineNo = current > 0 ? current : static_cast<int>(lines.size());
  }
  // Line n (1-based) of the document, changed in place.
  void SetLine(int n, std::string_view utf8) { session->document.lines()[size_t(n - 1)] = Sj(utf8); }

  // EvalText of a formula (UTF-8) from a clean state.
  double Eval(std::string_view utf8, double dflt = 0) {
    session->state.errorText.clear();
    session->state.stopFlag = false;
    Calc c = Handle();
    return c.EvalText(Sj(utf8), dflt);
  }
  std::string Error() const { return U8(session->state.errorText); }

  // Lays one line out as a text line is (math mode, or English) and returns
  // the texts the calculation macros printed, joined by "|", or
  // "error: " + the error text.
  std::string Print(std::string_view utf8, bool english = false) {
    printed.clear();
    Box* root = session->LayoutLine(Sj(utf8), english);
    if (!root) return "error: " + Error();
    session->Free(root);
    std::string out;
    for (size_t i = 0; i < printed.size(); ++i) {
      if (i) out += "|";
      out += U8(printed[i]);
    }
    return out;
  }
};

// A line sink that lays every text line out through the session's context
// (the reader keeps the current line number) and keeps what the macros
// printed, line by line.
class LayingSink : public LineSink {
 public:
  explicit LayingSink(CalcSession& s) : s_(s) {}
  void OutputLine(std::string_view text, const RowInfo&) override {
    s_.printed.clear();
    std::string line(text);
    std::string err;
    LayoutContext& ctx = s_.ctx();
    ctx.BeginLine();
    if (!PrepareLine(line, s_.state().Prepare(&s_.session->dictionary), err)) {
      s_.state().SetError(err);
      return;
    }
    Box* root = nullptr;
    LayoutText(ctx, line, s_.state().englishMode ? kModeEnglish : kModeMath, 4, 1, 0, root);
    FreeTree(ctx.pool, root);
    std::string out;
    for (size_t i = 0; i < s_.printed.size(); ++i) {
      if (i) out += "|";
      out += U8(s_.printed[i]);
    }
    if (!out.empty()) results.push_back(std::to_string(s_.state().lineNo) + ":" + out);
  }
  void OutputRuleRow(bool) override {}
  void NewPage() override {}
  void FeedPaper(int) override {}

  std::vector<std::string> results;

 private:
  CalcSession& s_;
};

}  // namespace vm::calc_test
