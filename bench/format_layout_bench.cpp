// Formula layout speed: 10 000 formula lines prepared, laid out and freed
// (lines per second), layout alone, and layout with drawing at scale 1.
// Uses the glyph files of the build tree's home directory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/formatter_world.h"
#include "layout/layout_session.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "platform/console.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

// Measures the layout session on a fixed corpus of 10,000 generated formula lines. One Fixture,
// built on first use and shared by the three benchmarks, owns the formatter world, the session and
// the corpus. The first benchmark sends raw lines through LayoutLine, the second prepares them
// beforehand and times LayoutText alone, and the third also renders the resulting boxes. Each box
// tree goes back to the session through Free before the next line is laid out.
class QuietBackend : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent& ev) override {
    ev.ch = 0x1b;
    return true;
  }
};

// A deterministic corpus of formula lines built from the usual constructs.
std::vector<std::string> Corpus(size_t n) {
  static const char* kParts[] = {
      "x^2",         "a/b",           "sqrt(x+1)",      "sum(i=1,n,a[i])", "int(0,1,f(x)dx)", "(a+b)^2",
      "x[i]",        "e^(i$pi)",      "1/(1+x^2)",      "bra(22,x-y)",     "mat(2,2,a,b,c,d)", "lim#(x,0)",
      "2*3",         "a>=b",          "sin x",          "log(x)",          "f(x,y)",          "(x+1)/(x-1)",
      "root(x,3)",   "$alpha+$beta",  "x^(2,i)",        "n!",              "bra(1,mat(2,1,x,y))", "|x|",
  };
  static const char* kJoin[] = {"+", "-", "=", " ", "*", ",", "<"};
  // The fixed seed gives the same lines on each run. The standard defines the output of mt19937
  // exactly, and taking plain remainders avoids the distribution classes, whose results differ
  // between libraries.
  std::mt19937 rng(12345);
  std::vector<std::string> lines;
  lines.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::string line;
    // One to four parts, with a joiner before each part but the first.
    const int parts = 1 + int(rng() % 4);
    for (int k = 0; k < parts; ++k) {
      if (k) line += kJoin[rng() % (sizeof kJoin / sizeof *kJoin)];
      line += kParts[rng() % (sizeof kParts / sizeof *kParts)];
    }
    lines.push_back(line);
  }
  return lines;
}

struct Fixture {
  QuietBackend backend;
  Console console{backend};
  MemoryBudget glyphBudget;
  FormatterWorld world{console, glyphBudget, VELMORA_BUILD_DATA_DIR};
  LayoutSession* session = nullptr;
  std::vector<std::string> lines = Corpus(10000);

  Fixture() {
    world.BuildLayoutSession();
    session = &world.Session();
  }
};

// The static is built at the first call, which the benchmarks make before their timed loops, so
// setup is not measured. Session and glyph cache state carries over from one benchmark to the
// next.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_PrepareLayoutFree(benchmark::State& state) {
  Fixture& f = Shared();
  size_t failures = 0;
  for (auto _ : state) {
    for (const std::string& line : f.lines) {
      Box* root = f.session->LayoutLine(line, false);
      if (!root) ++failures;
      f.session->Free(root);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.lines.size()));
  // Failures add up over all passes, so dividing gives lines per pass: 30 failures in 3 iterations
  // report 10.
  state.counters["failed_lines"] = double(failures) / double(state.iterations());
}
BENCHMARK(BM_PrepareLayoutFree)->Unit(benchmark::kMillisecond);

void BM_LayoutOnly(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<std::string> prepared;
  // Taken by value because PrepareLine rewrites its argument; the shared corpus must stay raw for
  // the benchmarks that call LayoutLine.
  for (std::string line : f.lines) {
    std::string err;
    PrepareLine(line, f.session->state.Prepare(&f.session->dictionary), err);
    prepared.push_back(line);
  }
  LayoutContext& ctx = f.session->ctx;
  for (auto _ : state) {
    for (const std::string& line : prepared) {
      // LayoutText is called directly here, so this loop has to clear the last line's error text
      // and restart the context itself.
      f.session->state.errorText.clear();
      ctx.BeginLine();
      Box* root = nullptr;
      LayoutText(ctx, line, kModeMath, 4, 1, 0, root);
      f.session->Free(root);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(prepared.size()));
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond);

void BM_LayoutAndDraw(benchmark::State& state) {
  Fixture& f = Shared();
  LineRenderer renderer(f.world.Settings(), f.world.Cache());
  std::string error;
  for (auto _ : state) {
    // Only the first 1,000 corpus lines are used, matching the item count below. A line without a
    // box tree is not drawn but still counts as an item.
    for (size_t i = 0; i < 1000; ++i) {
      Box* root = f.session->LayoutLine(f.lines[i], false);
      if (root) renderer.Render(*root, 0, 1, error, true, false);
      error.clear();
      f.session->Free(root);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_LayoutAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
