// Print threads: a job that hands its lines to print threads sends the
// printer the very bytes it sends drawing every line itself, with the real
// glyph files, glyph cache and character patterns of the build tree; errors,
// failing printers and glyphs the threads do not have end or go on as they
// do without threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout_render.h"
#include "format/figure_include.h"
#include "format/formatter_world.h"
#include "format/print_pipeline.h"
#include "layout/layout_metrics.h"
#include "output_test_support.h"
#include "platform/char_patterns.h"
#include "platform/clock.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

using output_test::CaseFiles;
using output_test::GoldenCase;
using output_test::KeptPrinter;
using output_test::KeyScript;
using output_test::ParseCase;
using output_test::SettingsText;
using output_test::TempHome;

// Keys for the questions of a job; each wait notes how many printer bytes
// had arrived by then.
struct NotingKeys : KeyScript {
  std::function<size_t()> printed;
  std::vector<size_t> atWait;
  int answer = 0;  // the key every wait gets (0: the script's keys)
  KeyEvent WaitKey() override {
    if (printed) atWait.push_back(printed());
    if (answer == 0) return KeyScript::WaitKey();
    KeyEvent ev;
    ev.ch = static_cast<uint8_t>(answer);
    return ev;
  }
};

// A formatter as the program builds it: the build tree's glyphs and the
// character patterns, shared with print threads when there are any.
struct GlyphRig {
  GlyphRig(const std::string& settingsText, int threads)
      : home(settingsText + "Font=FONTS\\\r\n"), shared(patterns), screen(shared) {
    screen.Start();
    console = std::make_unique<Console>(keys);
    world = std::make_unique<FormatterWorld>(*console, budget, home.Path(), VELMORA_BUILD_DATA_DIR);
    world->BuildFormatter(screen, shared, threads);
    f = &world->Format();
    // The threads draw even the small documents here (the program draws
    // a job that ends before its first batch on its own thread).
    if (f->Pipeline()) f->Pipeline()->DrawShortJobsHere(false);
    f->printer = &printer;
    f->job.automatic = true;
    f->job.paperPrompt = false;
    world->StartFormatter("");
  }

  PrintJobResult Run(const std::vector<std::string>& utf8Lines, const std::string& options) {
    std::vector<std::string> sjis;
    for (const std::string& l : utf8Lines) sjis.push_back(hostfs::Utf8ToSjis(l));
    return RunRaw(sjis, options);
  }
  // The same over Shift-JIS lines as they are.
  PrintJobResult RunRaw(const std::vector<std::string>& sjis, const std::string& options) {
    doc.lines() = sjis;
    printer.bytes.clear();
    screen.Draw().SetScale(1);
    PrintJobRequest rq;
    rq.document = &doc;
    rq.firstLine = 1;
    rq.lastLine = doc.LineCount();
    rq.options = options;
    return PrintJob(*f, rq);
  }

  size_t LinesByThreads() const { return f->Pipeline() ? f->Pipeline()->Printed() : 0; }

  TempHome home;
  ShinonomePatterns patterns;
  SynchronizedPatterns shared;
  ScreenDevice screen;
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  NotingKeys keys;
  std::unique_ptr<Console> console;
  KeptPrinter printer;
  VectorDocument doc;
  std::unique_ptr<FormatterWorld> world;
  Formatter* f = nullptr;
};

struct Outcome {
  std::string bytes;
  bool ok = false;
  std::string error;
  int pages = 0;
  size_t byThreads = 0;
  size_t redrawn = 0;  // of those, drawn again on the formatter's thread
  size_t drawnHere = 0;  // of those, drawn on the formatter's thread while the threads were behind
};

// threadsOnly: the formatter leaves every line to the threads, even when
// they are behind (so that the lines they draw again are counted).
Outcome Print(const std::string& settings, const std::vector<std::string>& doc, const std::string& options,
              int threads, long failAfter = -1, bool threadsOnly = false) {
  GlyphRig rig(settings, threads);
  if (threadsOnly && rig.f->Pipeline()) rig.f->Pipeline()->DrawHereWhenBehind(false);
  rig.printer.failAfter = failAfter;
  const PrintJobResult r = rig.Run(doc, options);
  const PrintPipeline* p = rig.f->Pipeline();
  return Outcome{rig.printer.bytes, r.ok, r.error, r.pages, rig.LinesByThreads(), p ? p->Redrawn() : 0,
                 p ? p->DrawnHere() : 0};
}

void ExpectSame(const Outcome& serial, const Outcome& threaded) {
  EXPECT_EQ(serial.ok, threaded.ok);
  EXPECT_EQ(hostfs::SjisToUtf8(serial.error), hostfs::SjisToUtf8(threaded.error));
  EXPECT_EQ(serial.pages, threaded.pages);
  ASSERT_EQ(serial.bytes.size(), threaded.bytes.size());
  if (serial.bytes != threaded.bytes) {
    size_t i = 0;
    while (serial.bytes[i] == threaded.bytes[i]) ++i;
    ADD_FAILURE() << "the streams differ from byte " << i;
  }
}

// A few pages of what writers write: Japanese running text with formulas
// in it, displayed formulas of every common kind, English lines, answers.
std::vector<std::string> MixedDocument(int pages) {
  static const char* const kText[] = {
      "この文書は、技術文書を書くための言語を使った長い例文である。",
      "二次方程式 a*x^2+b*x+c=0 の解の公式を使って x の値を求める。",
      "ここで α と β は定数、n は自然数であり、和は k=1 から n までとる。",
      "式 (a+b)^2=a^2+2*a*b+b^2 は展開の基本であり、よく使われる。",
  };
  static const char* const kFormula[] = {
      "center(x=(-b±sqrt(b^2-4*a*c))/(2*a))",
      "center(sum(k=1,n,k^2)=(n*(n+1)*(2*n+1))/6)",
      "center(int(0,∞,e^(-x^2) dx)=sqrt($pi)/2)",
      "center(pmat(a,b,c,d) cvec(x,y,z)=bra(22,mat(2,1,p,q)))",
      "center(lim(n,∞,(1+1/n)^n)=e ,  deriv(f,x)=f^($prime))",
  };
  std::vector<std::string> doc = {"!TL=ページ", "!Math"};
  for (int p = 0; p < pages; ++p) {
    doc.push_back("第" + std::to_string(p + 1) + "節　数式と本文");
    for (int i = 0; i < 12; ++i) {
      doc.push_back(kText[(p + i) % 4]);
      if (i % 3 == 2) doc.push_back(kFormula[(p + i / 3) % 5]);
    }
    doc.push_back("!Answer");
    doc.push_back("答　x=(-b+sqrt(b^2-4*a*c))/(2*a)");
    doc.push_back("!AnsEnd");
    doc.push_back("!English");
    doc.push_back("The quick brown fox jumps over the lazy dog, {@sqrt(x^2+y^2)} again.");
    doc.push_back("!Math");
    doc.push_back("!PageNew");
  }
  return doc;
}

TEST(PrintThreads, GoldenDocumentsPrintTheSameBytes) {
  const std::vector<std::string> files = CaseFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    const GoldenCase c = ParseCase(path);
    for (const std::string& fam : c.families) {
      SCOPED_TRACE(path + " " + fam);
      const std::string settings = SettingsText(fam, c.paper, c.settings);
      const Outcome serial = Print(settings, c.doc, c.options, 0);
      EXPECT_FALSE(serial.bytes.empty());
      ExpectSame(serial, Print(settings, c.doc, c.options, 3));
    }
  }
}

TEST(PrintThreads, MixedPagesPrintTheSameBytesOnEveryPrinterAndPaper) {
  struct Case {
    const char* family;
    const char* paper;  // A3Y is wide enough for three strips
    const char* options;
  };
  const Case cases[] = {
      {"VP", "A4", "NP"}, {"PR", "B5", "NP"}, {"NM", "A4", "AP"}, {"VP", "A3Y", "NP"}, {"PR", "A3Y", "AP"},
  };
  const std::vector<std::string> doc = MixedDocument(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.paper + " " + c.options);
    const std::string settings = SettingsText(c.family, c.paper);
    const Outcome serial = Print(settings, doc, c.options, 0);
    ASSERT_TRUE(serial.ok) << hostfs::SjisToUtf8(serial.error);
    EXPECT_EQ(serial.byThreads, 0u);
    const Outcome threaded = Print(settings, doc, c.options, 4, -1, true);
    // Nearly every line went to the threads; a glyph that only drawing
    // asks for (a piece of a bracket) is not in their table at first.
    EXPECT_GT(threaded.byThreads, doc.size() / 2);
    EXPECT_GT(threaded.redrawn, 0u);
    EXPECT_LT(threaded.redrawn, 10u);
    EXPECT_EQ(threaded.drawnHere, 0u);
    ExpectSame(serial, threaded);
  }
}

TEST(PrintThreads, OneThreadAndTheFormatterDrawingBesideItPrintTheSameBytes) {
  // One thread for a long job: the formatter draws the lines that wait for
  // it, through the glyph cache, between those the thread draws.
  struct Case {
    const char* family;
    const char* paper;
    const char* options;
  };
  const Case cases[] = {{"VP", "A4", "NP"}, {"PR", "A3Y", "AP"}};
  const std::vector<std::string> doc = MixedDocument(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.paper + " " + c.options);
    const std::string settings = SettingsText(c.family, c.paper);
    const Outcome serial = Print(settings, doc, c.options, 0);
    ASSERT_TRUE(serial.ok) << hostfs::SjisToUtf8(serial.error);
    const Outcome threaded = Print(settings, doc, c.options, 1);
    EXPECT_GT(threaded.byThreads, doc.size() / 2);
    ExpectSame(serial, threaded);
  }
  // A line that fails, drawn by whichever: the job ends after it as
  // without threads.
  std::vector<std::string> failing = doc;
  failing.insert(failing.begin() + 200, "x=$nosuchglyph+1");
  const std::string settings = SettingsText("VP", "A4");
  const Outcome serial = Print(settings, failing, "NP", 0);
  ASSERT_FALSE(serial.ok);
  ExpectSame(serial, Print(settings, failing, "NP", 1));
}

TEST(PrintThreads, ALineThatFailsEndsTheJobAfterItAsWithoutThreads) {
  std::vector<std::string> doc = MixedDocument(3);
  // A glyph that exists nowhere, well after lines have gone to the threads.
  doc.insert(doc.begin() + 30, "x=$nosuchglyph+1");
  const std::string settings = SettingsText("VP", "A4");
  const Outcome serial = Print(settings, doc, "NP", 0);
  ASSERT_FALSE(serial.ok);
  EXPECT_NE(hostfs::SjisToUtf8(serial.error).find(" in "), std::string::npos);
  ExpectSame(serial, Print(settings, doc, "NP", 4));
}

TEST(PrintThreads, APrinterThatStopsEndsTheJobWithItsMessage) {
  const std::vector<std::string> doc = MixedDocument(3);
  const std::string settings = SettingsText("PR", "A4");
  const Outcome whole = Print(settings, doc, "NP", 0);
  ASSERT_TRUE(whole.ok);
  for (int threads : {0, 4}) {
    SCOPED_TRACE(threads);
    const Outcome cut = Print(settings, doc, "NP", threads, 20000);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.error, "Printer stopped");
    // What the printer took is the start of the document's stream, up to
    // the write that would have passed 20000 bytes: at most one line of a
    // bit-image band (1170 dots of three bytes on A4) short of it.
    EXPECT_GT(cut.bytes.size(), 20000u - 3u * 1170u);
    EXPECT_EQ(cut.bytes, whole.bytes.substr(0, cut.bytes.size()));
  }
}

TEST(PrintThreads, PageRangesAndCopiesPrintTheSameBytes) {
  const std::vector<std::string> doc = MixedDocument(5);
  const std::string settings = SettingsText("NM", "B5");
  for (const char* options : {"P2~3", "S2P4~5"}) {
    SCOPED_TRACE(options);
    ExpectSame(Print(settings, doc, options, 0), Print(settings, doc, options, 4));
  }
}

// A job as the program prints it, with the figures and pictures of the
// build tree; the lines are Shift-JIS unless utf8.
Outcome PrintWithFigures(const std::string& settings, const std::vector<std::string>& doc, int threads,
                         bool utf8 = true) {
  std::string dir;
  EXPECT_TRUE(hostfs::HostToDos(std::string(VELMORA_BUILD_DATA_DIR) + "/examples/", dir));
  GlyphRig rig(settings, threads);
  FakeClock clock;  // the pictures' random thresholds are seeded from it
  FigureSupport figures(*rig.f, clock);
  figures.SetDocumentDir(dir);
  const PrintJobResult r = utf8 ? rig.Run(doc, "NP") : rig.RunRaw(doc, "NP");
  return Outcome{rig.printer.bytes, r.ok, r.error, r.pages, rig.LinesByThreads(), 0};
}

TEST(PrintThreads, FiguresAmongTheLinesPrintTheSameBytes) {
  // Figure lines are drawn on the formatter's thread (a figure reads files)
  // between lines drawn on the print threads.
  std::vector<std::string> doc = {"!Math"};
  for (int i = 0; i < 40; ++i) {
    doc.push_back("本文の行は a^2+b^2=c^2 を含む。");
    if (i % 7 == 3) doc.push_back("center(figure(EXAMPLE))");
    if (i % 11 == 5) doc.push_back("x=sqrt(y) spc(20) figure(PHOTO,0,0,200,120)");
  }
  const Outcome serial = PrintWithFigures(SettingsText("VP", "A4"), doc, 0);
  ASSERT_TRUE(serial.ok) << hostfs::SjisToUtf8(serial.error);
  const Outcome threaded = PrintWithFigures(SettingsText("VP", "A4"), doc, 3);
  EXPECT_GT(threaded.byThreads, 30u);
  ExpectSame(serial, threaded);
  // The figures are in it: the stream is far longer than the text alone.
  GlyphRig plain(SettingsText("VP", "A4"), 0);
  plain.Run(doc, "NP");
  EXPECT_GT(serial.bytes.size(), plain.printer.bytes.size() + 20000);
}

TEST(PrintThreads, TheFiguresExamplePrintsTheSameBytesOnEveryPrinter) {
  std::string text;
  ASSERT_TRUE(hostfs::ReadHostFile(std::string(VELMORA_SOURCE_DIR) + "/examples/figures.src", text));
  std::vector<std::string> doc;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.push_back(line);
    at = end + 1;
  }
  ASSERT_GT(doc.size(), 20u);
  for (const char* family : {"PR", "NM", "VP"}) {
    SCOPED_TRACE(family);
    const Outcome serial = PrintWithFigures(SettingsText(family, "A4"), doc, 0, false);
    ASSERT_TRUE(serial.ok) << hostfs::SjisToUtf8(serial.error);
    EXPECT_EQ(serial.pages, 3);
    const Outcome threaded = PrintWithFigures(SettingsText(family, "A4"), doc, 4, false);
    EXPECT_GT(threaded.byThreads, 10u);
    ExpectSame(serial, threaded);
  }
}

TEST(PrintThreads, APolygonPrintsEveryPoint) {
  // The points of a polygon are empty boxes in a chain; the last one has
  // no text and no children of its own. Each closed shape is printed once
  // with its last point and once without it: the two must differ.
  struct Case {
    const char* closed;
    const char* open;  // the same less the last point
  };
  const Case cases[] = {
      {"三角 poly(0,0,60,0,30,24,0,0,) spc(70)", "三角 poly(0,0,60,0,30,24,) spc(70)"},
      {"網掛け poly(0,0,80,0,80,24,0,24,13P) spc(90)", "網掛け poly(0,0,80,0,80,24,13P) spc(90)"},
  };
  const std::string settings = SettingsText("VP", "A4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    const std::vector<std::string> closed = {"!Math", "本文の行。", c.closed, "本文の行。"};
    const std::vector<std::string> open = {"!Math", "本文の行。", c.open, "本文の行。"};
    const Outcome serial = Print(settings, closed, "NP", 0);
    const Outcome threaded = Print(settings, closed, "NP", 4);
    EXPECT_GE(threaded.byThreads, 3u);
    ExpectSame(serial, threaded);
    EXPECT_NE(threaded.bytes, Print(settings, open, "NP", 4).bytes);
  }
}

TEST(PrintThreads, AnEmptyRuleRowThatDidNotPrintStaysOffThePageFoot) {
  // After a text row the rule of an empty row is only drawn on the screen:
  // the next text row prints it at its top edge. When the page breaks
  // between them, the foot that follows at the same screen row prints
  // nothing of it. A blank foot shows it: its band holds no dot.
  struct Case {
    const char* name;
    const char* settings;
    std::vector<std::string> doc;
  };
  const std::vector<std::string> head = {"!Foot=spc(30)", "!Math", "!Kei", "+----------+----------+",
                                         "|本文|x^2|"};
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> d = head;
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
  };
  const Case cases[] = {
      {"a page break by command", "", with({"", "!PageNew", "|次の頁|y^2|", "", "!KeiEnd"})},
      {"a full page", "PL=1", with({"", "|次の頁|y^2|", "", "!KeiEnd"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings = SettingsText("VP", "A4", c.settings);
    const Outcome serial = Print(settings, c.doc, "NP", 0);
    ASSERT_TRUE(serial.ok) << hostfs::SjisToUtf8(serial.error);
    EXPECT_EQ(serial.pages, 2);
    ExpectSame(serial, Print(settings, c.doc, "NP", 4));
    // The first page: the head, the table's row with ink, the foot without.
    const std::vector<std::string> shape = output_test::Shape(serial.bytes);
    const auto ff = std::find(shape.begin(), shape.end(), "ff");
    ASSERT_NE(ff, shape.end());
    std::vector<std::string> images;
    for (auto it = shape.begin(); it != ff; ++it)
      if (it->rfind("img:", 0) == 0) images.push_back(*it);
    ASSERT_GE(images.size(), 2u);
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [](const std::string& i) { return i.back() == '*'; }));
    EXPECT_NE(images.back().back(), '*') << images.back();
  }
}

TEST(PrintThreads, APictureThatOverflowsItsLinePrintsNothingInTheNextLine) {
  // A picture 120 rows high in a line held to 20 dots: what it draws below
  // its line is cleared once the line is printed, so the tall line of cells
  // after it prints as it does after a blank line of the same height.
  const std::vector<std::string> next = {"center(mat(3,2,a,b,c,d,e,f))", "本文の行。"};
  auto doc = [&](const char* first) {
    std::vector<std::string> d = {"!Math", first};
    d.insert(d.end(), next.begin(), next.end());
    return d;
  };
  for (const char* family : {"VP", "PR"}) {
    SCOPED_TRACE(family);
    const std::string settings = SettingsText(family, "A4");
    const Outcome picture = PrintWithFigures(settings, doc("hi(20,figure(PHOTO/-1,0,0,200,120))"), 0);
    ASSERT_TRUE(picture.ok) << hostfs::SjisToUtf8(picture.error);
    ExpectSame(picture, PrintWithFigures(settings, doc("hi(20,figure(PHOTO/-1,0,0,200,120))"), 4));
    // The stream of the blank line alone and with the lines after it: from
    // where they part, the rest is those lines (and the job's end).
    const Outcome blank = PrintWithFigures(settings, doc("hi(20,spc(200))"), 0);
    const Outcome blankAlone = PrintWithFigures(settings, {"!Math", "hi(20,spc(200))"}, 0);
    size_t part = 0;
    while (part < blankAlone.bytes.size() && blank.bytes[part] == blankAlone.bytes[part]) ++part;
    const std::string rest = blank.bytes.substr(part);
    ASSERT_GT(rest.size(), 2000u);
    ASSERT_GT(picture.bytes.size(), rest.size());
    EXPECT_TRUE(picture.bytes.compare(picture.bytes.size() - rest.size(), rest.size(), rest) == 0);
    // The picture itself did print.
    EXPECT_NE(picture.bytes, blank.bytes);
  }
}

TEST(PrintThreads, ThePaperPromptComesWhenThePagesBeforeItArePrinted) {
  // Wide paper with different margins for left and right pages asks for
  // the paper before every page; what the printer has by then must not
  // depend on the threads.
  auto run = [](int threads) {
    GlyphRig rig(SettingsText("VP", "A3Y"), threads);
    rig.f->job.paperPrompt = true;
    rig.keys.answer = '\r';
    rig.keys.printed = [&rig] { return rig.printer.bytes.size(); };
    const PrintJobResult r = rig.Run(MixedDocument(4), "NP");
    EXPECT_TRUE(r.ok) << hostfs::SjisToUtf8(r.error);
    return std::make_pair(rig.keys.atWait, rig.printer.bytes);
  };
  const auto serial = run(0);
  const auto threaded = run(4);
  EXPECT_GE(serial.first.size(), 4u);
  EXPECT_EQ(serial.first, threaded.first);
  EXPECT_EQ(serial.second, threaded.second);
}

TEST(PrintThreads, AJobThatTakesScreenshotsDrawsEveryLineItself) {
  GlyphRig rig(SettingsText("VP", "A4"), 4);
  rig.screen.SetScreenshotPrefix(rig.home.Path() + "shot");
  const PrintJobResult r = rig.Run(MixedDocument(2), "NP");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(rig.LinesByThreads(), 0u);
  EXPECT_GT(rig.screen.ScreenshotCount(), 0);
}

TEST(PrintThreads, AJobShownByTheConsoleDrawsEveryLineItself) {
  GlyphRig rig(SettingsText("VP", "A4"), 4);
  rig.screen.SetShown(true);  // a window or the terminal shows the page
  const PrintJobResult r = rig.Run(MixedDocument(2), "NP");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(rig.LinesByThreads(), 0u);
  rig.screen.SetShown(false);
  EXPECT_TRUE(rig.Run(MixedDocument(2), "NP").ok);
  EXPECT_GT(rig.LinesByThreads(), 0u) << "nobody looks: the threads draw";
}

TEST(PrintThreads, AShortJobStartsNoThreadsAndALongOneDoes) {
  // As the program runs: a job that ends before a batch of lines is full
  // draws them on the formatter's thread; the threads start with the first
  // full batch. The bytes are those of a job without threads either way.
  struct Case {
    int pages;
    bool threads;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{4, true}}) {
    SCOPED_TRACE(c.pages);
    std::vector<std::string> doc = MixedDocument(c.pages);
    if (c.pages == 0) doc = {"!Math", "a*x^2+b*x+c=0 の解", "center(x=(-b±sqrt(b^2-4*a*c))/(2*a))"};
    const std::string settings = SettingsText("VP", "A4");
    const Outcome serial = Print(settings, doc, "NP", 0);
    GlyphRig rig(settings, 2);
    rig.f->Pipeline()->DrawShortJobsHere(true);
    const PrintJobResult r = rig.Run(doc, "NP");
    ASSERT_TRUE(r.ok) << hostfs::SjisToUtf8(r.error);
    EXPECT_EQ(rig.printer.bytes, serial.bytes);
    EXPECT_GT(rig.LinesByThreads(), 0u);
    EXPECT_EQ(rig.f->Pipeline()->Started() > 0, c.threads);
  }
}

}  // namespace
}  // namespace vm
