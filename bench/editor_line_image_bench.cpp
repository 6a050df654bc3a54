// The editor's image display: the line being typed drawn below the text
// rows after each keystroke, through the editor's LineImage as the image
// display calls it (editor mode, at the image row, half size). Each
// iteration draws a typical formula line (a fraction with a root and a sum)
// that differs from the one drawn before (a keystroke changed it), so the
// line cache never saves the work. The goal is under 2 ms a redraw.
//
// The glyphs and settings are the build tree's data (or $VELMORA_HOME).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/line_image.h"
#include "format/formatter_world.h"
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
    screen.Start();
    world = std::make_unique<FormatterWorld>(console, budget, home, home);
    world->BuildFormatter(screen, shared, 0);
    world->StartFormatter("");
  }

  std::string home;
  ShinonomePatterns patterns;
  SynchronizedPatterns shared{patterns};
  ScreenDevice screen;
  NullBackend backend;
  Console console;
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  std::unique_ptr<FormatterWorld> world;
};

void RedrawAfterKeystroke(benchmark::State& state) {
  Bench b;
  b.screen.Draw().SetScale(2);
  LineImage image(b.world->Format());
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
    drawn += image.Draw(doc, rq) ? 1 : 0;
  }
  if (drawn != state.iterations()) state.SkipWithError("a line was not drawn");
}
BENCHMARK(RedrawAfterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vm
