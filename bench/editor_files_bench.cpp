// Loading and saving a full document: 4600 lines of 120 bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/doc_files.h"
#include "editor/text_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

// Times DocFiles loading and saving on a full text buffer, with real files in a temporary
// directory. Each benchmark builds a Rig, which holds the buffer and what it depends on and
// removes the directory at the end. The load run writes its source file first and clears the
// buffer in each pass. The save runs fill the buffer once and write it repeatedly, differing in
// file operations and tab length.
constexpr int kLines = 4600;
constexpr size_t kLineBytes = 120;

// Discards output; always has a key (the capacity warning ends at once).
class SinkBackend : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent& ev) override {
    ev.ch = 0x1B;
    return true;
  }
};

// The same file system without the flush to the disk, to show its share.
class NoSyncOps : public PosixDocFileOps {
 public:
  bool Sync(int) override { return true; }
  void SyncDirOf(const std::string&) override {}
};

std::string LineText(int i) {
  std::string s = "Line " + std::to_string(i) + " ";
  while (s.size() < kLineBytes) s += "abcdefghij";
  s.resize(kLineBytes);
  return s;
}

// Members are built in declaration order, so budget, console and clock must stay above buffer, and
// buffer, info and ops above files.
struct Rig {
  Rig() : console(backend), buffer(budget, console, clock), files(buffer, info, ops) {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char templ[] = "/tmp/velmora-bench-XXXXXX";
    dir = mkdtemp(templ);
    buffer.AllocateSlots();
  }
  ~Rig() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fputs("cleanup failed\n", stderr);
  }
  void FillDocument() {
    for (int i = 1; i <= kLines; ++i) buffer.SetLine(i, LineText(i));
    buffer.SetLineCount(kLines);
  }

  MemoryBudget budget;
  SinkBackend backend;
  Console console;
  FakeClock clock;
  TextBuffer buffer;
  DocumentInfo info;
  PosixDocFileOps ops;
  DocFiles files;
  std::string dir;
};

void BM_LoadDocument(benchmark::State& state) {
  Rig rig;
  // The empty line the buffer starts with stays after the loaded ones, so a
  // file of 4599 lines fills the 4600 lines of the document.
  const std::string name = rig.dir + "/LOAD.SRC";
  {
    // The inner scope closes the stream, so the whole file is written out before the timed loop
    // reads it.
    std::ofstream f(name, std::ios::binary);
    for (int i = 1; i < kLines; ++i) f << LineText(i) << "\r\n";
  }
  for (auto _ : state) {
    rig.buffer.ClearBuffer();
    LoadResult r = rig.files.LoadFile(name, 18);
    benchmark::DoNotOptimize(r);
  }
  if (rig.buffer.LineCount() != kLines) state.SkipWithError("document not fully loaded");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLines * (kLineBytes + 2)));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

template <class Ops>
void SaveDocument(benchmark::State& state) {
  Rig rig;
  Ops ops;
  DocFiles files(rig.buffer, rig.info, ops);
  rig.FillDocument();
  const std::string name = rig.dir + "/SAVE.SRC";
  for (auto _ : state) {
    // Each pass uses the same name, so from the second one on the file already exists.
    if (!files.SaveFile(name)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLines * (kLineBytes + 2)));
}

void BM_SaveDocument(benchmark::State& state) { SaveDocument<PosixDocFileOps>(state); }
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocumentWithoutDiskFlush(benchmark::State& state) { SaveDocument<NoSyncOps>(state); }
BENCHMARK(BM_SaveDocumentWithoutDiskFlush)->Unit(benchmark::kMillisecond);

void BM_SaveDocumentCompressingTabs(benchmark::State& state) {
  Rig rig;
  // Leaving out the flush keeps disk waits from hiding the cost of the tab work.
  NoSyncOps ops;
  DocFiles files(rig.buffer, rig.info, ops);
  rig.FillDocument();
  rig.info.tabLen = 8;
  const std::string name = rig.dir + "/TABS.SRC";
  for (auto _ : state) {
    if (!files.SaveFile(name)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveDocumentCompressingTabs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
