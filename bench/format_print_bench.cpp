// Printing a 200-page document (Japanese running text, formulas of every
// common kind, English lines) through the whole formatter: layout, the
// screen raster, bit-image bands and printer text, to the byte stream of
// each printer family and through the virtual printer to a PDF. The
// figure is pages per second ("pages/s"); bench/groff_compare.sh sets it
// against groff on an equivalent document.
//
// The glyphs and settings are the build tree's data (or $VELMORA_HOME).
// The formatter has print threads as the program does
// (VELMORA_PRINT_THREADS=0 measures it without them).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "format/formatter_world.h"
#include "format/print_job.h"
#include "format/screen_device.h"
#include "platform/char_patterns.h"
#include "platform/home_dir.h"
#include "platform/host_fs.h"
#include "printer/printer_destination.h"

namespace vm {
namespace {

// The document: 200 pages of 30 lines, each page ending in "!PageNew".
std::vector<std::string> BenchDocument(int pages = 200) {
  static const char* const kText[] = {
      "この文書は、技術文書を書くための言語を使った長い例文である。",
      "本文の行は数式として読まれ、漢字とかなはプリンタの文字で印刷される。",
      "二次方程式 a*x^2+b*x+c=0 の解の公式を使って x の値を求める。",
      "ここで α と β は定数、n は自然数であり、和は k=1 から n までとる。",
      "記号や分数はビットイメージとして、行の帯ごとにプリンタへ送られる。",
      "式 (a+b)^2=a^2+2*a*b+b^2 は展開の基本であり、よく使われる。",
  };
  static const char* const kFormula[] = {
      "center(x=(-b±sqrt(b^2-4*a*c))/(2*a))",
      "center(sum(k=1,n,k^2)=(n*(n+1)*(2*n+1))/6)",
      "center(int(0,∞,e^(-x^2) dx)=sqrt($pi)/2)",
      "center(pmat(a,b,c,d) cvec(x,y,z)=bra(22,mat(2,1,p,q)))",
      "center(a[n+1]=a[n]+d ,  root(x,3) ,  α^2+β^2=γ^2)",
      "center(lim(n,∞,(1+1/n)^n)=e ,  deriv(f,x)=f^($prime))",
  };
  static const char* const kEnglish[] = {
      "Running text in English mode is set in the printer's own font.",
      "A formula can sit in the text: {@sqrt(x^2+y^2)} or {@(a+b)/2}.",
      "The quick brown fox jumps over the lazy dog, again and again.",
      "Numbers such as 3.14159 and 2.71828 print as they are written.",
  };
  std::vector<std::string> doc = {"!TL=ベンチマーク", "!Math"};
  for (int p = 0; p < pages; ++p) {
    doc.push_back("第" + std::to_string(p + 1) + "節　数式と本文");
    for (int i = 0; i < 18; ++i) {
      doc.push_back(kText[(p + i) % 6]);
      if (i % 3 == 2) doc.push_back(kFormula[(p + i / 3) % 6]);
    }
    doc.push_back("!English");
    for (int i = 0; i < 4; ++i) doc.push_back(kEnglish[(p + i) % 4]);
    doc.push_back("!Math");
    doc.push_back("!PageNew");
  }
  for (std::string& l : doc) l = hostfs::Utf8ToSjis(l);
  return doc;
}

class NullBackend : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent&) override { return false; }
  KeyEvent WaitKey() override { return KeyEvent{0x0D, 0}; }
};

// Counts the bytes and drops them.
class CountingPort : public PrinterPort {
 public:
  size_t bytes = 0;

 protected:
  void Accept(const char*, size_t n) override { bytes += n; }
};

class CountingPrinter : public PrinterOutput {
 public:
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings&) override { return std::make_unique<CountingPort>(); }
};

class PdfPrinter : public PrinterOutput {
 public:
  explicit PdfPrinter(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings& s) override {
    PrinterJobInfo info;
    info.family = s.prn;
    info.paper = s.paper;
    return OpenPrinterJob(PrinterDestination{PrinterDestKind::kPdf, path_}, info);
  }

 private:
  std::string path_;
};

// A formatter over the real glyphs and character patterns, printing with
// the family's settings.
struct Bench {
  explicit Bench(const std::string& prn) : home(ProgramHomeDir()), screen(shared), console(backend) {
    char tmpl[] = "/tmp/vm_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    std::string opt;
    if (hostfs::ReadHostFile(hostfs::ResolveIn(home, "VQOPT.VM8"), opt)) {
      // The data directory's settings with this family.
      std::string out;
      size_t start = 0;
      while (start < opt.size()) {
        size_t end = opt.find('\n', start);
        if (end == std::string::npos) end = opt.size();
        std::string line = opt.substr(start, end - start + 1);
        if (line.rfind("Prn=", 0) == 0) line = "Prn=" + prn + "\r\n";
        out += line;
        start = end + 1;
      }
      std::FILE* f = std::fopen((dir + "/VQOPT.VM8").c_str(), "wb");
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
      std::string w;
      if (hostfs::ReadHostFile(hostfs::ResolveIn(home, "EWIDTH.DAT"), w)) {
        f = std::fopen((dir + "/EWIDTH.DAT").c_str(), "wb");
        std::fwrite(w.data(), 1, w.size(), f);
        std::fclose(f);
      }
    }
    screen.Start();
    // The glyphs stay in the program's home directory.
    world = std::make_unique<FormatterWorld>(console, budget, dir, home);
    world->BuildFormatter(screen, shared, DefaultPrintThreads());
    f = &world->Format();
    f->job.automatic = true;
    f->job.paperPrompt = false;
    world->StartFormatter("");
  }
  ~Bench() {
    std::remove((dir + "/VQOPT.VM8").c_str());
    std::remove((dir + "/EWIDTH.DAT").c_str());
    std::remove((dir + "/out.pdf").c_str());
    std::remove(dir.c_str());
  }

  PrintJobResult Run(const VectorDocument& doc, PrinterOutput& out) {
    f->printer = &out;
    screen.Draw().SetScale(1);
    PrintJobRequest rq;
    rq.document = &doc;
    rq.firstLine = 1;
    rq.lastLine = doc.LineCount();
    rq.options = "NP";
    return PrintJob(*f, rq);
  }

  std::string home, dir;
  ShinonomePatterns patterns;
  SynchronizedPatterns shared{patterns};
  ScreenDevice screen;
  NullBackend backend;
  Console console;
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  std::unique_ptr<FormatterWorld> world;
  Formatter* f = nullptr;
};

void PrintToStream(benchmark::State& state, const char* prn) {
  Bench b(prn);
  const VectorDocument doc(BenchDocument());
  CountingPrinter out;
  int pages = 0;
  for (auto _ : state) {
    const PrintJobResult r = b.Run(doc, out);
    if (!r.ok) {
      state.SkipWithError(("the job failed: " + r.error).c_str());
      return;
    }
    pages += r.pages;
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["pages"] = benchmark::Counter(pages / std::max<int64_t>(1, state.iterations()));
  state.counters["print_threads"] = b.f->PrintThreads();
}

void BM_PrintVP(benchmark::State& state) { PrintToStream(state, "VP"); }
void BM_PrintPR(benchmark::State& state) { PrintToStream(state, "PR"); }
void BM_PrintNM(benchmark::State& state) { PrintToStream(state, "NM"); }

void BM_PrintPdf(benchmark::State& state) {
  Bench b("VP");
  const VectorDocument doc(BenchDocument());
  PdfPrinter out(b.dir + "/out.pdf");
  int pages = 0;
  for (auto _ : state) {
    const PrintJobResult r = b.Run(doc, out);
    if (!r.ok) {
      state.SkipWithError(("the job failed: " + r.error).c_str());
      return;
    }
    pages += r.pages;
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

// Print threads work beside the benchmark's thread: the rates are of wall
// time.
BENCHMARK(BM_PrintVP)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PrintPR)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PrintNM)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace vm
