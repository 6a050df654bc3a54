// Print threads against one thread: the input is turned into a valid
// document (running text, Japanese text, formulas, macros, figures and
// pictures, drawings with polygons, rule blocks, page breaks, answers,
// heads and feet) for one printer family and paper, which is printed by a
// formatter as the program builds it (the build tree's glyph files,
// character patterns and figures) once without print threads and once with
// them; any difference in the printer bytes, the pages or the error ends
// the run.
//
// Input: byte 0 the family (mod 3), byte 1 the paper (mod 5), byte 2 the
// print options (mod 4; bit 2 proportional text from the start, bit 3
// English mode from the start, bit 4 a line that fails somewhere, bit 5 one
// print thread that takes even a short job's lines, the formatter drawing
// those it is behind with, instead of three as the program starts them) and byte
// 3 the page values; every later byte chooses the next part of the
// document and its pieces (a small grammar, so that every input is a
// document that prints). VELMORA_PRINT_THREADS_FUZZ_DUMP=FILE
// writes the document of the last input to FILE (UTF-8), for a look.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "format/figure_include.h"
#include "format/formatter_world.h"
#include "format/print_job.h"
#include "format/print_pipeline.h"
#include "format/screen_device.h"
#include "layout/document_lines.h"
#include "platform/char_patterns.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host_fs.h"
#include "platform/memory_budget.h"
#include "platform/printer_port.h"

namespace {

// ---- the document grammar ----

class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  // The next choice of n (0 when the input is used up).
  int Pick(int n) { return n <= 1 || pos_ >= size_ ? 0 : data_[pos_++] % n; }
  template <size_t N>
  const char* Of(const char* const (&list)[N]) {
    return list[Pick(int(N))];
  }
  std::string Num(int lo, int hi) { return std::to_string(lo + Pick(hi - lo + 1)); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

const char* const kJapanese[] = {
    "この文書は、技術文書を書くための言語を使った例文である。",
    "ここで α と β は定数、n は自然数であり、和は k=1 から n までとる。",
    "　図形と画像と本文が同じ頁に並ぶ。",
    "式を展開すると次のようになる。",
    "全角の空白　と半角の空白 が混じる行。",
};
const char* const kEnglish[] = {
    "The quick brown fox jumps over the lazy dog.",
    "In English mode a formula sits in the text: {@sqrt(x^2+y^2)} again.",
    "Short line.",
};
const char* const kAtoms[] = {"x", "a", "b", "n", "2", "k", "$alpha", "$pi", "$times", "e", "1", "y"};

std::string Formula(Choices& c, int depth) {
  if (depth <= 0) return c.Of(kAtoms);
  auto sub = [&] { return Formula(c, depth - 1); };
  switch (c.Pick(18)) {
    case 0: return sub() + "^" + c.Of(kAtoms);
    case 1: return "(" + sub() + ")/(" + sub() + ")";
    case 2: return "sqrt(" + sub() + ")";
    case 3: return "sum(k=1,n," + sub() + ")";
    case 4: return "int(0,1," + sub() + " dx)";
    case 5: return "mat(2,2," + sub() + "," + sub() + "," + sub() + "," + sub() + ")";
    case 6: return "bra(22," + sub() + ")";
    case 7: return "box(" + sub() + ")";
    case 8: return sub() + "+" + sub();
    case 9: return sub() + "[" + c.Of(kAtoms) + "]";
    case 10: return "pmat(" + sub() + "," + sub() + ")";
    case 11: return "lim(n,∞," + sub() + ")";
    case 12: return "bai(" + sub() + ")";
    // From the dictionary and the function file.
    case 13: return "vec(" + sub() + ")";
    case 14: return "cases(" + sub() + ",x>=0," + sub() + ",x<0)";
    case 15: return "abs(" + sub() + ")<=" + sub();
    case 16: return "sin(" + sub() + ")->±∞";
    default: return c.Of(kAtoms);
  }
}

std::string Poly(Choices& c) {
  std::string t = "poly(";
  const int points = 2 + c.Pick(5);
  for (int i = 0; i < points; ++i) t += c.Num(0, 90) + "," + c.Num(0, 40) + ",";
  static const char* const kStyle[] = {"", "13P", "04P", "1P", "0"};
  return t + c.Of(kStyle) + ")";
}

std::string Drawing(Choices& c) {
  switch (c.Pick(6)) {
    case 0: return Poly(c);
    case 1: {
      static const char* const kStyle[] = {"", "3A", "11", "AA", "32", "3"};
      return "line(0," + c.Num(0, 30) + "," + c.Num(10, 150) + "," + c.Num(0, 30) + "," + c.Of(kStyle) + ")";
    }
    case 2: {
      static const char* const kStyle[] = {"", "A>", "S", "<A", "3"};
      return "arc(" + c.Num(0, 40) + "," + c.Num(0, 30) + "," + c.Num(0, 359) + "," + c.Num(0, 400) + "," +
             c.Num(5, 40) + "," + c.Num(5, 30) + "," + c.Of(kStyle) + ")";
    }
    case 3: return "diag(" + c.Num(1, 8) + "," + c.Num(0, 6) + ",)";
    case 4: return "linec(" + c.Num(10, 40) + "," + c.Num(0, 14) + ",目次の一行," + c.Num(1, 99) + ")";
    default: return "spc(" + c.Num(10, 200) + ")";
  }
}

std::string Figure(Choices& c) {
  static const char* const kPicture[] = {"PHOTO", "PHOTO/2", "PHOTO/-1", "PHOTO/11", "PHOTO/3", "NOSUCH"};
  const std::string pic = std::string("figure(") + c.Of(kPicture) + "," + c.Num(0, 40) + "," + c.Num(0, 40) + "," +
                          c.Num(20, 260) + "," + c.Num(10, 160) + ")";
  switch (c.Pick(6)) {
    case 0: return "center(figure(EXAMPLE))";
    case 1: return "hi(" + c.Num(10, 60) + "," + pic + ")";
    case 2: return "figure(/B" + c.Num(0, 60) + "C" + c.Num(0, 90) + ",0,0,0,0)" + pic;
    case 3: return "x=sqrt(y) spc(20) " + pic;
    case 4: return "figure(EXAMPLE,100,80," + c.Num(100, 400) + "," + c.Num(40, 240) + ")";
    default: return pic;
  }
}

std::string TextLine(Choices& c) {
  switch (c.Pick(8)) {
    case 0:
    case 1: return c.Of(kJapanese);
    case 2: return std::string(c.Of(kJapanese)) + " " + Formula(c, 2) + " を使う。";
    case 3: return "center(" + Formula(c, 3) + ")";
    case 4: return Formula(c, 2) + " " + Drawing(c) + " " + Drawing(c);
    case 5: return "　" + Drawing(c) + " spc(" + c.Num(0, 99) + ") " + Drawing(c);
    case 6: return "hi(" + c.Num(5, 50) + "," + Formula(c, 1) + ") " + c.Of(kJapanese);
    default: return "emp(" + Formula(c, 1) + ") と ans(" + Formula(c, 1) + ")";
  }
}

void RuleBlock(Choices& c, std::vector<std::string>& doc) {
  static const char* const kPattern[] = {
      "+----------+----------+",
      "#==========#==========#",
      ":..........+----------:",
      "+----+----+----+----+----+----+----+----+----+----+----+----+----+----+",
      "^----------^",
  };
  doc.push_back("!Kei");
  doc.push_back(c.Of(kPattern));
  const int rows = c.Pick(7);
  for (int i = 0; i < rows; ++i) {
    switch (c.Pick(4)) {
      case 0: doc.push_back(""); break;
      case 1: doc.push_back("|表の行|" + Formula(c, 1) + "|"); break;
      case 2: doc.push_back("|" + std::string(c.Of(kAtoms)) + "|diag(6,3,)|"); break;
      default: doc.push_back("|ア|イ|"); break;
    }
  }
  if (c.Pick(2)) doc.push_back("");
  doc.push_back("!KeiEnd");
}

struct DocumentStart {
  bool proportional = false;
  bool english = false;
  bool failing = false;  // one line names a glyph that exists nowhere
};

std::vector<std::string> Document(Choices& c, const DocumentStart& start) {
  std::vector<std::string> doc = {start.english ? "!English" : "!Math"};
  if (start.proportional) doc.push_back("!FMT Prop+" + c.Num(0, 3));
  bool failed = false;
  while (!c.Done() && doc.size() < 200) {
    switch (c.Pick(16)) {
      case 0:
      case 1:
      case 2: doc.push_back(TextLine(c)); break;
      case 3: doc.push_back(Figure(c)); break;
      case 4: RuleBlock(c, doc); break;
      case 5: doc.push_back("!PageNew"); break;
      case 6:
        doc.push_back("!Answer");
        doc.push_back("答　" + Formula(c, 2));
        if (c.Pick(2)) doc.push_back(TextLine(c));
        doc.push_back("!AnsEnd");
        break;
      case 7:
        doc.push_back("!English");
        doc.push_back(c.Of(kEnglish));
        doc.push_back("!Math");
        break;
      case 8: doc.push_back(c.Pick(2) ? "'" : ""); break;
      case 9: {
        static const char* const kMode[] = {"!Alt2P", "!NoAlt", "!FullWidth", "!FullEnd", "!NoAdj", "!Adjust"};
        doc.push_back(c.Of(kMode));
        break;
      }
      case 10: doc.push_back("!Feed to " + c.Num(0, 1500)); break;
      case 11: {
        static const char* const kNamed[] = {"!Foot=", "!Head=", "!TL=", "!TR="};
        static const char* const kText[] = {"?", "ページ x^2", "center(- roundp(PG) -)", "右の表題"};
        doc.push_back(std::string(c.Of(kNamed)) + c.Of(kText));
        break;
      }
      case 12:
        // A tall line of cells after whatever came before it.
        doc.push_back("center(mat(3,2,a,b,c,d," + Formula(c, 1) + ",f))");
        break;
      case 13: doc.push_back("!FMT LI=" + c.Num(0, 40) + " LH=" + c.Num(0, 40)); break;
      case 14:
        if (start.failing && !failed) {
          doc.push_back("本文 x=$nosuchglyph+1");
          failed = true;
          break;
        }
        doc.push_back(c.Of(kJapanese));
        break;
      default: doc.push_back(c.Of(kJapanese)); break;
    }
  }
  return doc;
}

// ---- the formatter ----

class NoKeys : public vm::ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(vm::KeyEvent&) override { return false; }
  vm::KeyEvent WaitKey() override {
    vm::KeyEvent ev;
    ev.ch = '\r';
    return ev;
  }
};

class KeptPort : public vm::PrinterPort {
 public:
  explicit KeptPort(std::string& sink) : sink_(sink) {}

 protected:
  void Accept(const char* data, size_t n) override { sink_.append(data, n); }

 private:
  std::string& sink_;
};

class KeptPrinter : public vm::PrinterOutput {
 public:
  std::unique_ptr<vm::PrinterPort> OpenJob(const vm::PageSettings&) override {
    return std::make_unique<KeptPort>(bytes);
  }
  std::string bytes;
};

// A home directory for the run: the settings, and the width table,
// dictionary and user functions of the build tree.
class Home {
 public:
  Home() {
    char tmpl[] = "/tmp/vm_threads_fuzz_XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~Home() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  void Settings(const std::string& text) {
    // The glyphs are the build tree's, in its "FONTS" directory.
    std::ofstream(dir_ + "/VQOPT.VM8", std::ios::binary) << "Font=FONTS\\\r\n" << text;
    std::error_code ec;
    for (const char* name : {"EWIDTH.DAT", "VQDIC.VM8", "VQFUN.VM8"})
      std::filesystem::copy_file(std::string(VELMORA_BUILD_DATA_DIR) + "/" + name, dir_ + "/" + name, ec);
  }
  std::string Path() const { return dir_ + "/"; }

 private:
  std::string dir_;
};

struct Outcome {
  std::string bytes;
  bool ok = false;
  std::string error;
  int pages = 0;
};

// The character patterns are read once; every formatter asks them through
// the lock the print threads need.
vm::SynchronizedPatterns& SharedPatterns() {
  static vm::ShinonomePatterns patterns;
  static vm::SynchronizedPatterns shared(patterns);
  return shared;
}

Outcome Print(const std::string& home, const std::vector<std::string>& doc, const std::string& options, int threads,
              bool shortJobsHere = true) {
  vm::SynchronizedPatterns& patterns = SharedPatterns();
  vm::ScreenDevice screen(patterns);
  screen.Start();
  NoKeys keys;
  vm::Console console(keys);
  vm::MemoryBudget budget(vm::MemoryBudget::kDefaultBytes);
  vm::FormatterWorld world(console, budget, home, VELMORA_BUILD_DATA_DIR);
  world.BuildFormatter(screen, patterns, threads);
  vm::Formatter& f = world.Format();
  if (f.Pipeline()) f.Pipeline()->DrawShortJobsHere(shortJobsHere);
  KeptPrinter printer;
  f.printer = &printer;
  f.job.automatic = true;
  f.job.paperPrompt = false;
  world.StartFormatter("");
  vm::FakeClock clock;  // the pictures' random thresholds are seeded from it
  vm::FigureSupport figures(f, clock);
  std::string dir;
  if (vm::hostfs::HostToDos(std::string(VELMORA_BUILD_DATA_DIR) + "/examples/", dir)) figures.SetDocumentDir(dir);

  vm::VectorDocument lines;
  for (const std::string& l : doc) lines.lines().push_back(vm::hostfs::Utf8ToSjis(l));
  screen.Draw().SetScale(1);
  vm::PrintJobRequest rq;
  rq.document = &lines;
  rq.firstLine = 1;
  rq.lastLine = lines.LineCount();
  rq.options = options;
  const vm::PrintJobResult r = vm::PrintJob(f, rq);
  return Outcome{printer.bytes, r.ok, r.error, r.pages};
}

void Differ(const char* what, const Outcome& serial, const Outcome& threaded) {
  size_t i = 0;
  while (i < serial.bytes.size() && i < threaded.bytes.size() && serial.bytes[i] == threaded.bytes[i]) ++i;
  std::fprintf(stderr,
               "print threads differ (%s): %zu bytes, %d pages, ok %d, \"%s\" without threads; %zu bytes, %d pages, "
               "ok %d, \"%s\" with them; first difference at byte %zu\n",
               what, serial.bytes.size(), serial.pages, int(serial.ok), vm::hostfs::SjisToUtf8(serial.error).c_str(),
               threaded.bytes.size(), threaded.pages, int(threaded.ok),
               vm::hostfs::SjisToUtf8(threaded.error).c_str(), i);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const char* const kFamily[] = {"PR", "NM", "VP"};
  static const char* const kPaper[] = {"A4", "B5", "A3Y", "B4Y", "B4T"};
  static const char* const kOptions[] = {"NP", "AP", "P2~3", "S2NP"};
  std::string settings = std::string("Prn=") + kFamily[data[0] % 3] + "\r\nPaper=" + kPaper[data[1] % 5] +
                         "\r\nSyntax=8\r\n";
  // Page values: short pages break often; a head with the page number.
  const uint8_t v = data[3];
  if (v & 1) settings += "PL=" + std::to_string(4 + (v >> 4)) + "\r\n";
  if (v & 2) settings += "LH=30\r\n";
  if (v & 4) settings += "Page head\r\n";
  if (v & 8) settings += "US=90\r\nLM1=9\r\nLM2=40\r\n";
  const std::string options = kOptions[data[2] % 4];
  Choices choices(data + 4, size - 4);
  DocumentStart start;
  start.proportional = (data[2] & 4) != 0;
  start.english = (data[2] & 8) != 0;
  start.failing = (data[2] & 16) != 0;
  const std::vector<std::string> doc = Document(choices, start);
  Home home;
  home.Settings(settings);
  const Outcome serial = Print(home.Path(), doc, options, 0);
  if (const char* dump = std::getenv("VELMORA_PRINT_THREADS_FUZZ_DUMP")) {
    std::ofstream out(dump, std::ios::binary);
    std::string values = settings;
    for (char& ch : values)
      if (ch == '\r' || ch == '\n') ch = ' ';
    out << "# " << values << "options " << options << ": " << serial.bytes.size() << " bytes, " << serial.pages
        << " pages, " << (serial.ok ? "ok" : "failed: " + vm::hostfs::SjisToUtf8(serial.error)) << "\n";
    for (const std::string& l : doc) out << l << "\n";
  }
  const bool oneThread = (data[2] & 32) != 0;
  const Outcome threaded = Print(home.Path(), doc, options, oneThread ? 1 : 3, !oneThread);
  if (serial.bytes != threaded.bytes) Differ("bytes", serial, threaded);
  if (serial.ok != threaded.ok || serial.error != threaded.error) Differ("error", serial, threaded);
  if (serial.pages != threaded.pages) Differ("pages", serial, threaded);
  return 0;
}
