// The editor's image display: the line being typed drawn below the text
// rows after each keystroke, through the formatter's LineImage as the editor
// calls it (editor mode, at the image row, half size). Each iteration draws
// a typical formula line that differs from the one drawn before (a
// keystroke changed it), so the line cache never saves the work. The goal
// is under 2 ms a redraw.
//
// The glyphs and settings are the build tree's data (or $VELMORA_HOME).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_cache.h"
#include "fonts/glyph_files.h"
#include "format/layout_metrics.h"
#include "format/layout_render.h"
#include "format/print_job.h"
#include "format/screen_device.h"
#include "platform/char_patterns.h"
#include "platform/home_dir.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

class NullBackend : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent&) override { return false; }
  KeyEvent WaitKey() override { return KeyEvent{0x0D, 0}; }
};

// A formatter over the real glyphs and character patterns with the data
// directory's settings.
struct Bench {
  Bench() : home(ProgramHomeDir()), screen(shared), console(backend) {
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
        if (line.rfind("Prn=", 0) == 0) line = line;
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
    PageSettings s;
    ApplySettingsDefaults(s);
    std::string bytes;
    if (hostfs::ReadHostFile(dir + "/VQOPT.VM8", bytes)) ReadSettingsText(s, bytes);
    // The glyphs stay in the program's home directory.
    files = std::make_unique<GlyphFiles>(console, screen.Draw().LoadBuffer(), home, s.fontPath);
    files->BuildGlyphIndex();
    cache = std::make_unique<GlyphCache>(*files, budget);
    metrics = std::make_unique<GlyphCacheMetrics>(*cache);
    painter = std::make_unique<CachePainter>(*cache, screen.Draw(), screen.Patterns());
    f = std::make_unique<Formatter>(console, screen, *metrics, *painter, budget, dir + "/");
    f->UsePrintThreads(*cache, shared, DefaultPrintThreads());
    f->job.automatic = true;
    f->job.paperPrompt = false;
    f->StartUp();
  }
  ~Bench() {
    std::remove((dir + "/VQOPT.VM8").c_str());
    std::remove((dir + "/EWIDTH.DAT").c_str());
    std::remove(dir.c_str());
  }

  std::string home, dir;
  ShinonomePatterns patterns;
  SynchronizedPatterns shared{patterns};
  ScreenDevice screen;
  NullBackend backend;
  Console console;
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  std::unique_ptr<GlyphFiles> files;
  std::unique_ptr<GlyphCache> cache;
  std::unique_ptr<GlyphCacheMetrics> metrics;
  std::unique_ptr<CachePainter> painter;
  std::unique_ptr<Formatter> f;
};

void RedrawAfterKeystroke(benchmark::State& state) {
  Bench b;
  b.screen.Draw().SetScale(2);
  const std::string lines[2] = {hostfs::Utf8ToSjis("x=(-b+sqrt(b^2-4*a*c))/(2*a)+sum(k=1,n,k^2)"),
                                hostfs::Utf8ToSjis("x=(-b+sqrt(b^2-4*a*c))/(2*a)+sum(k=1,n,k^3)")};
  const VectorDocument doc(std::vector<std::string>{hostfs::Utf8ToSjis("!Math"), lines[0]});
  LineImageRequest rq;
  rq.viewportRow = 16 * 16 + 10;
  rq.y = 16;
  rq.lineNo = 2;
  rq.editorMode = true;
  rq.interruptible = true;
  rq.cached = true;
  rq.statusColumn = 1;
  int i = 0;
  int64_t drawn = 0;
  for (auto _ : state) {
    rq.text = lines[i++ & 1];
    drawn += b.f->LineImage(doc, rq) ? 1 : 0;
  }
  if (drawn != state.iterations()) state.SkipWithError("a line was not drawn");
}
BENCHMARK(RedrawAfterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vm
