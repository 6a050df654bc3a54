// The virtual printer on a 100-page ESC/P stream like the formatter's: per
// page 40 lines, each a bit-image band of a formula and a line of one-byte
// and kanji text. Reports pages per second to PDF and to PNG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "prnrender/virtual_printer.h"

namespace {

constexpr int kPages = 100;

std::string Stream() {
  std::string s("\x1cS\x00\x00\x1bl\x00", 7);
  for (int page = 0; page < kPages; ++page) {
    for (int line = 0; line < 40; ++line) {
      s += "\x1b" "3";
      s.push_back(char(24));
      const int cols = 200 + (line * 37 + page) % 400;
      s += "\x1b*";
      s.push_back(char(39));
      s.push_back(char(cols % 256));
      s.push_back(char(cols / 256));
      for (int c = 0; c < cols; ++c) {
        s.push_back(char((c * 5 + line) & 0x81 ? 0x3C : 0));
        s.push_back(char(c % 24 == line % 24 ? 0xFF : 0x18));
        s.push_back(char((c + page) % 7 == 0 ? 0xC3 : 0));
      }
      s += "\r\n\x1b$";
      s.push_back(char(10));
      s.push_back(char(0));
      s += "Line " + std::to_string(line) + " of page " + std::to_string(page) + ": f(x) = ";
      s += "\x1c&\x30\x21\x46\x7c\x4b\x5c\x38\x6c\x1c.";
      s += "\x1b" "3";
      s.push_back(char(18));
      s += "\r\n";
    }
    s += "\x0c";
  }
  s += "\x1b@";
  return s;
}

void Render(benchmark::State& state, vm::prn::OutputKind kind) {
  const std::string stream = Stream();
  char dir[] = "/tmp/velmora-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  vm::prn::VirtualPrinterOptions o;
  o.kind = kind;
  o.target = std::string(dir) + (kind == vm::prn::OutputKind::kPdf ? "/out.pdf" : "/page");
  int pages = 0;
  for (auto _ : state) {
    vm::prn::VirtualPrinter vp(o);
    vp.Feed(stream);
    if (!vp.Finish()) {
      state.SkipWithError(vp.Error().c_str());
      break;
    }
    pages += vp.Pages();
  }
  state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
  for (int i = 1; i <= kPages; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/page-%03d.png", dir, i);
    std::remove(name);
  }
  std::remove((std::string(dir) + "/out.pdf").c_str());
  rmdir(dir);
}

void BM_PrnrenderToPdf(benchmark::State& state) { Render(state, vm::prn::OutputKind::kPdf); }
void BM_PrnrenderToPng(benchmark::State& state) { Render(state, vm::prn::OutputKind::kPng); }

BENCHMARK(BM_PrnrenderToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrnrenderToPng)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
