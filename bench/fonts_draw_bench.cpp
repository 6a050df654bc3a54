// A page of mixed kanji and formula glyphs drawn on the page raster: 16
// lines, each a run of kanji from the character patterns
// and a formula of glyphs from the 24-dot glyph file. Counters: glyphs (and
// characters) per second, with the glyph cache on (the program's way) or
// bypassed (every glyph read from its file), and the pattern cache on or off.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_cache.h"
#include "fonts/glyph_draw.h"
#include "fonts/glyph_files.h"
#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "platform/char_patterns.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

class NoKeys : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent& ev) override {
    ev.ch = 0x1B;
    return true;
  }
};

const std::vector<std::string>& Formula() {
  static const std::vector<std::string> f = {"I66", "I28", "I78", "I29", "I3D", "SUM",   "ALPHA", "I5F",
                                             "I6B", "I78", "I5E", "I6B", "I2B", "GOMEGA", "INFTY", "TIMES",
                                             "I32", "I2D", "PARTIAL", "I79", "LEQ", "NABLA", "PI", "I31"};
  return f;
}

void DrawPage(benchmark::State& state) {
  const bool glyphCache = state.range(0) != 0;
  const bool patternCache = state.range(1) != 0;
  const int scale = int(state.range(2));
  NoKeys keys;
  Console console(keys);
  auto raster = std::make_unique<PageRaster>();
  GraphicsDevice device(*raster);
  device.Open(GraphicsDevice::kDetect, 16);
  Drawing drawing(device);
  drawing.Start();
  drawing.SetScale(scale);
  GlyphFiles files(console, drawing.LoadBuffer(), VELMORA_BUILD_DATA_DIR, "FONTS\\");
  files.BuildGlyphIndex();
  MemoryBudget budget;
  GlyphCache cache(files, budget);
  ShinonomePatterns shinonome;
  PatternCache patterns(shinonome);
  if (patternCache) patterns.SwitchOn(budget);
  PatternText text(drawing, patterns);
  const std::string kanji = hostfs::Utf8ToSjis("漢字と数式を含む文書");
  std::string error;
  int64_t drawn = 0;
  for (auto _ : state) {
    raster->ClearPage(0);
    for (int line = 0; line < 16; ++line) {
      const int y = line * 25 * scale;
      text.DrawPatternText(0, y / scale, kanji, 4, 24, 8);
      drawn += int64_t(kanji.size() / 2);
      int x = 250 * scale;
      for (const std::string& name : Formula()) {
        bool ok;
        if (glyphCache) {
          ok = cache.GetGlyph(name, 4, error);
        } else {
          ok = files.FindGlyph(4, name);
        }
        if (!ok) {
          state.SkipWithError(("glyph " + name + " missing: build the glyph files first").c_str());
          return;
        }
        const int w = ImageWidth(drawing.LoadBuffer());
        DrawGlyph(drawing, x, y, drawing.LoadBuffer(), kLoadBufferBytes, GraphicsDevice::kOrPut);
        x += (w + 2) * scale;
        ++drawn;
      }
    }
  }
  state.SetItemsProcessed(drawn);
  state.counters["glyphs/s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
}

// Scale 1 is the printer raster; scale 2 the half-size preview, where every
// glyph is also reduced.
BENCHMARK(DrawPage)
    ->ArgNames({"glyphCache", "patternCache", "scale"})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 1, 2})
    ->Args({0, 0, 2});

}  // namespace
}  // namespace vm
