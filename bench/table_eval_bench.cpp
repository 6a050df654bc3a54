// The table calculation: SUM, AVG and @RANK over a 26 x 200 table (one
// evaluation reads 5200 cells), a formula reading single cells, and a
// document of 1000 "calc" lines read by the formatter's reading loop.
// Items are evaluations (formulas, or document lines).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "format/document_reader.h"
#include "format/line_sink.h"
#include "layout/layout_session.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "table/calc.h"
#include "table/calc_macros.h"

namespace {

// Measures formula evaluation at two levels. Evaluate and BM_CellFormula call Calc directly on a
// generated table, while BM_CalcDocument1000 sends a whole document through DocumentReader into a
// sink that lays out each line. Both rest on World, which ties settings, session and calculation
// together and must be given its Document before anything is evaluated. Glyph sizes come from
// simple rules and the console is silent, so neither fonts nor keys play a part.
class AnyGlyph : public vm::GlyphMetrics {
 public:
  bool CharGlyph(unsigned char, bool, int sizeCode, int& w, int& h, std::string& err) override {
    // An error already in err fails the lookup at once and leaves w and h untouched.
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
    // The defaults have to be in place before the session is built from settings, and the session
    // must exist before calc can attach to its context.
    vm::ApplySettingsDefaults(settings);
    session = std::make_unique<vm::LayoutSession>(settings, glyphs);
    calc = std::make_unique<vm::TableCalculation>(clock);
    calc->Attach(session->ctx);
  }

  // "!Math", a table of 200 rows of 26 numbers, then the given lines.
  void Document(const std::vector<std::string>& after) {
    auto& lines = session->document.lines();
    lines = {"!Math", "!Table"};
    for (int r = 1; r <= 200; ++r) {
      std::string row;
      // Cell values are fixed by position: A1 is (7 + 0) % 100 = 7, and Z200 is (1400 + 325) % 100
      // = 25.
      for (int c = 0; c < 26; ++c) row += (c ? "," : "") + std::to_string((r * 7 + c * 13) % 100);
      lines.push_back(row);
    }
    lines.push_back("!TableEnd");
    lines.insert(lines.end(), after.begin(), after.end());
    // The current line becomes the last one, below the table. With the single line "x" that is 2 +
    // 200 + 1 + 1 = 204.
    session->state.lineNo = static_cast<int>(lines.size());
  }
};

void Evaluate(benchmark::State& state, const char* formula) {
  World w;
  w.Document({"x"});
  vm::Calc c(w.session->ctx, w.calc->State());
  double sink = 0;
  for (auto _ : state) {
    // Emptied each pass so that no evaluation starts with text left by the one before; the test
    // after the loop thus reads the last pass.
    w.session->state.errorText.clear();
    sink += c.EvalText(formula, 0);
  }
  benchmark::DoNotOptimize(sink);
  if (!w.session->state.errorText.empty()) state.SkipWithError("the formula failed");
  state.SetItemsProcessed(state.iterations());
  // 5200 is 26 columns times 200 rows, the range each formula given to Evaluate covers; another
  // range would need another factor.
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 5200,
                                                 benchmark::Counter::kIsRate);
}

void BM_Sum26x200(benchmark::State& state) { Evaluate(state, "SUM(A1..Z200)"); }
void BM_Avg26x200(benchmark::State& state) { Evaluate(state, "AVG(A1..Z200)"); }
void BM_Rank26x200(benchmark::State& state) { Evaluate(state, "@RANK(50,A1..Z200)"); }
BENCHMARK(BM_Sum26x200);
BENCHMARK(BM_Avg26x200);
BENCHMARK(BM_Rank26x200);

// A formula of single cells (cache hits after the first use).
void BM_CellFormula(benchmark::State& state) {
  World w;
  w.Document({"x"});
  vm::Calc c(w.session->ctx, w.calc->State());
  double sink = 0;
  // The four cells hold 7, 27, 47 and 25. One Calc and its state serve all passes.
  for (auto _ : state) sink += c.EvalText("A1*B2+C3/2-Z200", 0);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellFormula);

class NoKeys : public vm::ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(vm::KeyEvent&) override { return false; }
};

// Lays every text line out the way the line output does.
class LayingSink : public vm::LineSink {
 public:
  explicit LayingSink(World& w) : w_(w) {}
  void OutputLine(std::string_view text, const vm::RowInfo&) override {
    vm::LayoutContext& ctx = w_.session->ctx;
    // PrepareLine takes a string it can change, hence the copy of the view.
    std::string line(text);
    std::string err;
    ctx.BeginLine();
    if (!vm::PrepareLine(line, w_.session->state.Prepare(&w_.session->dictionary), err)) return;
    vm::Box* root = nullptr;
    vm::LayoutText(ctx, line, w_.session->state.englishMode ? vm::kModeEnglish : vm::kModeMath, 4, 1, 0, root);
    // The boxes go back to the pool after each line; otherwise they would pile up over all lines
    // and passes.
    vm::FreeTree(ctx.pool, root);
  }
  void OutputRuleRow(bool) override {}
  void NewPage() override {}
  void FeedPaper(int) override {}

 private:
  World& w_;
};

void BM_CalcDocument1000(benchmark::State& state) {
  World w;
  std::vector<std::string> calcLines;
  for (int k = 0; k < 1000; ++k) {
    // For k = 5, r is 6 and q is 186, giving "round(C6+D186*1.5,2,8)". The factor 37 scatters q
    // over the table while r moves down row by row.
    const std::string r = std::to_string(k % 200 + 1), q = std::to_string((k * 37) % 200 + 1);
    switch (k % 4) {
      case 0: calcLines.push_back("calc(A" + r + "*B" + q + "/3)"); break;
      case 1: calcLines.push_back("round(C" + r + "+D" + q + "*1.5,2,8)"); break;
      case 2: calcLines.push_back("x = calc(SUM(A" + r + "..E" + r + "),4)"); break;
      default: calcLines.push_back("@FR(F" + r + ",G" + q + "+1)"); break;
    }
  }
  w.Document(calcLines);
  const int lineCount = static_cast<int>(w.session->document.lines().size());
  NoKeys keys;
  vm::Console console(keys);
  for (auto _ : state) {
    vm::DocumentReader reader(w.session->document, w.session->settings, w.session->state);
    LayingSink sink(w);
    vm::FormatRangeRequest req;
    req.firstLine = 1;
    // Each pass reads the table again too: 203 lines up to "!TableEnd" plus the 1000 formulas,
    // 1203 in all.
    req.lastLine = lineCount;
    reader.FormatRange(req, sink, console);
    if (w.session->state.HasError()) {
      state.SkipWithError("the document failed");
      break;
    }
  }
  // Only the formula lines count as items, though the time includes reading the table.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CalcDocument1000)->Unit(benchmark::kMillisecond);

}  // namespace
