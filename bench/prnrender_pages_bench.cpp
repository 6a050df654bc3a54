// The virtual printer on a 100-page ESC/P stream like the formatter's: per
// page 40 lines, each a bit-image band of a formula and a line of one-byte
// and kanji text. Reports pages per second to PDF and to PNG files, and,
// for profiling the PNG pages without the disk, of laying their dots
// (bands and characters) and of encoding them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "prnrender/page_writers.h"
#include "prnrender/stream_interpreter.h"
#include "prnrender/virtual_printer.h"
#include "util/png_encoder.h"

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

// The sheets of the stream, as the interpreter hands them on.
std::vector<vm::prn::PageImage> Sheets() {
  struct Keep : vm::prn::PageSink {
    std::vector<vm::prn::PageImage> pages;
    bool TakePage(const vm::prn::PageImage& p) override {
      pages.push_back(p);
      return true;
    }
  } sink;
  vm::prn::InterpreterOptions o;
  vm::prn::DefaultWidths(o.propWidths);
  vm::prn::StreamInterpreter in(o, sink);
  in.Feed(Stream());
  in.Finish();
  return std::move(sink.pages);
}

// The stream read into sheets, and each sheet's dots with its characters
// drawn (and copied out whole, which the PNG pages do not need).
void BM_PngPageDots(benchmark::State& state) {
  const std::string stream = Stream();
  vm::prn::PageRenderer renderer;
  std::vector<uint8_t> rows;
  int pages = 0;
  struct Draw : vm::prn::PageSink {
    vm::prn::PageRenderer* renderer;
    std::vector<uint8_t>* rows;
    int* pages;
    bool TakePage(const vm::prn::PageImage& p) override {
      renderer->Dots(p, *rows);
      ++*pages;
      return true;
    }
  } sink;
  sink.renderer = &renderer;
  sink.rows = &rows;
  sink.pages = &pages;
  vm::prn::InterpreterOptions o;
  vm::prn::DefaultWidths(o.propWidths);
  for (auto _ : state) {
    vm::prn::StreamInterpreter in(o, sink);
    in.Feed(stream);
    in.Finish();
  }
  state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// The PNG of each page's dot rows, in memory.
void BM_PngPageEncode(benchmark::State& state) {
  const std::vector<vm::prn::PageImage> sheets = Sheets();
  vm::prn::PageRenderer renderer;
  std::vector<std::vector<uint8_t>> rows(sheets.size());
  for (size_t i = 0; i < sheets.size(); ++i) renderer.Dots(sheets[i], rows[i]);
  vm::PngEncoder encoder;
  std::vector<uint8_t> file;
  int pages = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < sheets.size(); ++i) {
      const vm::prn::PageImage& p = sheets[i];
      vm::PngFormat f;
      f.width = p.widthDots;
      f.height = p.heightDots;
      f.bitDepth = 1;
      f.setBitsBlack = true;
      f.runsOnly = true;
      f.dotsPerInch = p.dpi;
      file.clear();
      const uint8_t* r = rows[i].data();
      const size_t stride = size_t(p.stride);
      encoder.Encode(
          f, stride, [&](int y, uint8_t*) { return r + size_t(y) * stride; },
          [&](const uint8_t* d, size_t n) {
            file.insert(file.end(), d, d + n);
            return true;
          });
      bytes += file.size();
      ++pages;
    }
  }
  state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
  state.counters["bytes_per_page"] = double(bytes) / std::max(pages, 1);
}

BENCHMARK(BM_PrnrenderToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrnrenderToPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngPageDots)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngPageEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
