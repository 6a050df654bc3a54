// The editing screen on a 4,600-line document, driven through the headless
// console by key scripts of 10,000 keys: typing, paging, the jumps to the
// top and the end, a find across the whole document, and loading a file and
// entering the editor. "per_key" is the program's time for one key of the
// script (for the find: one search through the document).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/doc_files.h"
#include "editor/editing_screen.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

constexpr int kLines = 4600;
constexpr int kKeys = 10000;

std::string LineText(int i) {
  // Japanese and ASCII, as a paper has them.
  std::string s = "Line " + std::to_string(i) + " \x8a\xbf\x8e\x9a x^2+y^2 ";
  while (s.size() < 70) s += "abc def ";
  s.resize(70);
  return s;
}

std::vector<ScriptItem> Script(const std::string& text) {
  std::vector<ScriptItem> items;
  std::string error;
  if (!ParseKeyScript(text, items, error)) std::fprintf(stderr, "bad script: %s\n", error.c_str());
  return items;
}

// A fresh editor on the document for each run of a script.
struct Rig {
  explicit Rig(const std::vector<ScriptItem>& script)
      : backend(script, nullptr, [](HeadlessBackend&) {}),
        console(backend),
        buffer(budget, console, clock),
        help(console, "/nonexistent"),
        screen(EditorParts{console, clock, buffer, info, help, hooks}) {
    buffer.AllocateSlots();
    for (int i = 1; i <= kLines; ++i) buffer.SetLine(i, LineText(i));
    buffer.SetLineCount(kLines);
    buffer.SetLine(kLines, "the needle at the end");
    info.displayName = "BENCH.SRC";
  }
  HeadlessBackend backend;
  Console console;
  FakeClock clock;
  MemoryBudget budget;
  TextBuffer buffer;
  DocumentInfo info;
  HelpViewer help;
  UnbuiltEditHooks hooks;
  EditingScreen screen;
};

// Runs the script once per iteration; keys is how many operations it holds.
void RunScript(benchmark::State& state, const std::string& text, int keys, int startLine = 1) {
  const std::vector<ScriptItem> script = Script(text);
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(script);
    rig.buffer.cursor.line = startLine;
    state.ResumeTiming();
    rig.screen.Run();
    benchmark::DoNotOptimize(rig.backend.Screen());
  }
  state.counters["per_key"] = benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// Typing in the middle of the document: every key comes when the editor is
// idle, so each goes the whole way to the screen model on its own. The
// document is full (4,600 lines is the most there can be): lines that grow
// past 127 bytes run on into the following ones.
void BM_TypedCharacter(benchmark::State& state) {
  std::string s;
  for (int i = 0; i < kKeys; ++i) {
    if (i % 50 == 49) s += "^X^QS", i += 3;  // on to the next line's start
    else if (i % 7 == 3) s += "\xe6\xbc\xa2";  // a double-byte character: two keys
    else s += static_cast<char>('a' + i % 26);
    s += "<IDLE>";
  }
  RunScript(state, s + "<ESC>", kKeys, kLines / 2);
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMillisecond);

// Page down and up: each key redraws the 23 text rows, let finish.
void BM_Paging(benchmark::State& state) {
  std::string s;
  for (int i = 0; i < kKeys; ++i) {
    s += (i / 150) % 2 ? "^R" : "^C";
    for (int k = 0; k < 30; ++k) s += "<IDLE>";
  }
  RunScript(state, s + "<ESC>", kKeys);
}
BENCHMARK(BM_Paging)->Unit(benchmark::kMillisecond);

// Ctrl-Q R and Ctrl-Q C in turn: the whole screen each time.
void BM_TopAndEnd(benchmark::State& state) {
  std::string s;
  for (int i = 0; i < kKeys / 2; ++i) {
    s += i % 2 ? "^QR" : "^QC";
    for (int k = 0; k < 30; ++k) s += "<IDLE>";
  }
  RunScript(state, s + "<ESC>", kKeys / 2);
}
BENCHMARK(BM_TopAndEnd)->Unit(benchmark::kMillisecond);

// A find from line 1 to the last line, repeated with Ctrl-L from the top.
void BM_FindAcrossTheDocument(benchmark::State& state) {
  std::string s = "^QFneedle<CR><CR>";
  const int finds = kKeys / 3;
  for (int i = 0; i < finds; ++i) {
    s += "^QR";
    for (int k = 0; k < 30; ++k) s += "<IDLE>";
    s += "^L";
    for (int k = 0; k < 30; ++k) s += "<IDLE>";
  }
  RunScript(state, s + "<ESC>", finds + 1);
}
BENCHMARK(BM_FindAcrossTheDocument)->Unit(benchmark::kMillisecond);

// Loading a 4,600-line file into the empty buffer and entering the editor
// (its first screen drawn).
void BM_LoadAndEnter(benchmark::State& state) {
  char templ[] = "/tmp/velmora-bench-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string path = dir + "/DOC.SRC";
  {
    std::ofstream f(path, std::ios::binary);
    // With the empty line a load leaves at the end: 4,600 lines.
    for (int i = 1; i < kLines; ++i) f << LineText(i) << "\r\n";
  }
  std::string script;
  for (int k = 0; k < 30; ++k) script += "<IDLE>";
  const std::vector<ScriptItem> items = Script(script + "<ESC>");
  PosixDocFileOps ops;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(items);
    rig.buffer.ClearBuffer();
    rig.buffer.SetLineCount(1);
    DocFiles files(rig.buffer, rig.info, ops);
    state.ResumeTiming();
    files.LoadFile(path, 18);
    rig.screen.Run();
    benchmark::DoNotOptimize(rig.backend.Screen());
    if (rig.buffer.LineCount() != kLines) state.SkipWithError("the document did not load whole");
  }
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_LoadAndEnter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
