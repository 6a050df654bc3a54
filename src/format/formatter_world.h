// The formatter's world, assembled in one place for everyone who needs it:
// the program's start-up, the formula tools, the benchmarks and the test
// rigs. The world is the settings with their width table, the glyph files
// of the font path the settings name, the glyph cache and the measures from
// it, the dictionary and the user functions; around a layout session for
// the formula tools, or around a formatter on a screen (with its glyph
// painter and print threads) for printing.
//
// What is missing at start-up is told on the console as the formatter
// tells it: "\"VQOPT.VM8\" not exists.", and "No file : " with the width
// table's path and a wait for a key.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "config/settings.h"
#include "draw/layout_render.h"
#include "fonts/glyph_cache.h"
#include "fonts/glyph_files.h"
#include "fonts/glyph_image.h"
#include "format/print_job.h"
#include "format/screen_device.h"
#include "layout/layout_metrics.h"
#include "layout/layout_session.h"
#include "platform/char_patterns.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm {

class FormatterWorld {
 public:
  // home: the settings, dictionary and user functions (and the glyph files
  // unless glyphHome names another directory). The glyph cache and the
  // formatter charge `budget`.
  FormatterWorld(Console& console, MemoryBudget& budget, std::string home, std::string glyphHome = {});
  FormatterWorld(const FormatterWorld&) = delete;
  FormatterWorld& operator=(const FormatterWorld&) = delete;
  ~FormatterWorld();

  // The formula tools' world: the home directory's "VQOPT.VM8" (without
  // one "\"VQOPT.VM8\" not exists." and the defaults), the width table, the
  // glyph files of the settings' font path with their index, and a layout
  // session with the dictionary and the user functions.
  void BuildLayoutSession();

  // Printing, first step: glyph files on the screen's load buffer (their
  // font path comes with the settings, in StartFormatter), their cache and
  // measures, the painter on the screen, and the formatter with
  // printThreads print threads that ask threadPatterns for character
  // patterns (it has to allow that from any thread).
  void BuildFormatter(ScreenDevice& screen, CharPatternSource& threadPatterns, int printThreads);
  // Printing, second step: the formatter's start-up (the settings of
  // settingsName's format file, the dictionary, the user functions), then
  // the glyph index of the settings' font path, and the width table once
  // more, as the settings editor's start leaves it.
  void StartFormatter(const std::string& settingsName);
  // The settings again (after the settings editor): those of settingsName's
  // format file, a bare "!FMT" standing for documentFirstLine, and the glyph
  // files' font path from them.
  void ReloadSettings(const std::string& settingsName, std::string_view documentFirstLine);

  Console& console;
  MemoryBudget& budget;
  const std::string home;       // ends in "/"
  const std::string glyphHome;  // ends in "/"

  // The settings of the session or of the formatter.
  PageSettings& Settings();
  GlyphFiles& Files() { return *files_; }
  GlyphCache& Cache() { return *cache_; }
  GlyphCacheMetrics& Metrics() { return *metrics_; }
  CachePainter& Painter() { return *painter_; }
  Formatter& Format() { return *formatter_; }
  LayoutSession& Session() { return *session_; }

 private:
  void BuildGlyphs(uint8_t* loadBuffer, const std::string& fontPath);

  std::array<uint8_t, kLoadBufferBytes> buffer_{};  // the session's load buffer
  std::unique_ptr<GlyphFiles> files_;
  std::unique_ptr<GlyphCache> cache_;
  std::unique_ptr<GlyphCacheMetrics> metrics_;
  std::unique_ptr<CachePainter> painter_;
  std::unique_ptr<Formatter> formatter_;
  std::unique_ptr<LayoutSession> session_;
};

}  // namespace vm
