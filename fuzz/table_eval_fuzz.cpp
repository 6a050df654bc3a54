// Arbitrary formula texts evaluated against a small fixed table. The first
// line of the input is the formula; further lines become extra rows of the
// table (so cell texts are arbitrary too). The formula is evaluated as a
// cell would be, laid out as a math line, as an English line, and used as a
// reference and as a rank range. Nothing may crash, hang or leave the
// calculation in the middle of an evaluation. With VELMORA_HOME set, the
// dictionary and function file found there apply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "layout/dictionary.h"
#include "layout/layout_session.h"
#include "layout/user_functions.h"
#include "platform/clock.h"
#include "table/calc.h"
#include "table/calc_macros.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class AnyGlyph : public vm::GlyphMetrics {
 public:
  bool CharGlyph(unsigned char, bool, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    h = sizeCode <= 1 ? 12 : 24;
    w = h / 2;
    return true;
  }
  bool NamedGlyph(std::string_view, int sizeCode, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    h = sizeCode <= 1 ? 12 : 24;
    w = h;
    return true;
  }
};

struct World {
  AnyGlyph glyphs;
  vm::FakeClock clock;
  vm::PageSettings settings;
  std::unique_ptr<vm::LayoutSession> session;
  std::unique_ptr<vm::TableCalculation> calc;
  World() {
    vm::ApplySettingsDefaults(settings);
    session = std::make_unique<vm::LayoutSession>(settings, glyphs);
    calc = std::make_unique<vm::TableCalculation>(clock);
    calc->Attach(session->ctx);
    // The program's dictionary and function file, where the run says.
    if (const char* home = std::getenv("VELMORA_HOME")) {
      vm::LoadDictionary(session->dictionary, home);
      vm::LoadFunctions(session->functions, home);
    }
  }
};

void CheckIdle(World& w) {
  const vm::CalcState& st = w.calc->State();
  Check(st.evalDepth == 0);
  Check(st.active.empty());
  Check(!st.abort);
  Check(!w.session->ctx.calculating);
  Check(w.session->ctx.depth == 0);
  Check(w.session->state.errorText.size() <= vm::FormatterState::kErrorMax);
  Check(w.session->pool.Live() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\n') {
      parts.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::string formula = parts[0].substr(0, 255);

  auto& lines = w.session->document.lines();
  lines = {"!Table", "1 | 2 | =A1+B1", "4 | abc | C1*2", "", "!Kei", "-+-", "7, {@8}, ${9}", "!English"};
  for (size_t k = 1; k < parts.size() && k < 12; ++k) lines.push_back(parts[k].substr(0, 127));
  lines.push_back("!TableEnd");
  lines.push_back("!Table T");
  lines.push_back("A1+1 | T:A1");
  lines.push_back("x");
  w.session->state.lineNo = static_cast<int>(lines.size());
  w.calc->ClearCellCache();

  vm::Calc c(w.session->ctx, w.calc->State());
  w.session->state.errorText.clear();
  const double v = c.EvalText(formula, 0);
  Check(std::isfinite(v) && std::fabs(v) < 1e31);
  CheckIdle(w);

  for (int english = 0; english < 2; ++english) {
    vm::Box* root = w.session->LayoutLine(formula, english != 0);
    w.session->Free(root);
    CheckIdle(w);
  }

  w.session->state.errorText.clear();
  const std::string ref = c.RefText(formula);
  Check(ref.size() <= 128);
  const double rank = c.Rank(v, formula, static_cast<int>(size & 1));
  Check(rank >= 1);
  double value = 0;
  w.session->state.errorText.clear();
  if (c.EvalFormula(formula.substr(0, 32), value)) Check(std::isfinite(value));
  CheckIdle(w);
  return 0;
}
