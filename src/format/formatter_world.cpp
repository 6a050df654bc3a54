/*
 * Builds the chain that layout and printing rest on: glyph files, a cache over them, and measures
 * over the cache. BuildLayoutSession completes its side in one call. The printing side takes
 * BuildFormatter and then StartFormatter, because the font path is known only once the formatter
 * has its settings; ReloadSettings also needs that formatter.
 */
#include "format/formatter_world.h"

#include "format/settings_prompts.h"
#include "layout/dictionary.h"
#include "layout/user_functions.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

// An empty directory stays empty, since adding a slash would turn it into the root: "a" gives
// "a/", "a/" is unchanged.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

FormatterWorld::FormatterWorld(Console& console, MemoryBudget& budget, std::string home, std::string glyphHome)
    : console(console),
      budget(budget),
      home(WithSlash(home)),
      glyphHome(glyphHome.empty() ? WithSlash(home) : WithSlash(std::move(glyphHome))) {}

FormatterWorld::~FormatterWorld() = default;

// The formatter's settings win if both exist; one of the two must have been built before the call.
PageSettings& FormatterWorld::Settings() { return formatter_ ? formatter_->settings : session_->settings; }

// Each object is built on the one before, and the members are declared in the same order, so
// destruction runs from the measures back to the files.
void FormatterWorld::BuildGlyphs(uint8_t* loadBuffer, const std::string& fontPath) {
  files_ = std::make_unique<GlyphFiles>(console, loadBuffer, glyphHome, fontPath);
  cache_ = std::make_unique<GlyphCache>(*files_, budget);
  metrics_ = std::make_unique<GlyphCacheMetrics>(*cache_);
}

void FormatterWorld::BuildLayoutSession() {
  PageSettings settings;
  // The defaults go in first, so they stand when the file cannot be read.
  ApplySettingsDefaults(settings);
  std::string bytes;
  if (hostfs::ReadHostFile(hostfs::ResolveIn(home, "VQOPT.VM8"), bytes)) {
    ReadSettingsText(settings, bytes);
  } else {
    console.Write("\"VQOPT.VM8\" not exists.\r\n");
  }
  LoadWidthTableTelling(settings, home, console);
  SaveSettings(settings);
  BuildGlyphs(buffer_.data(), settings.fontPath);
  files_->BuildGlyphIndex();
  session_ = std::make_unique<LayoutSession>(settings, *metrics_);
  LoadDictionary(session_->dictionary, home);
  LoadFunctions(session_->functions, home);
}

void FormatterWorld::BuildFormatter(ScreenDevice& screen, CharPatternSource& threadPatterns, int printThreads) {
  BuildGlyphs(screen.Draw().LoadBuffer(), std::string());
  painter_ = std::make_unique<CachePainter>(*cache_, screen.Draw(), screen.Patterns());
  formatter_ = std::make_unique<Formatter>(console, screen, *metrics_, *painter_, budget, home);
  formatter_->UsePrintThreads(*cache_, threadPatterns, printThreads);
}

void FormatterWorld::StartFormatter(const std::string& settingsName) {
  Formatter& f = *formatter_;
  f.settingsName = settingsName;
  f.StartUp();
  // This has to follow StartUp, which fills in the settings, and precede the index, as
  // BuildFormatter left the path empty.
  files_->SetFontPath(f.settings.fontPath);
  files_->BuildGlyphIndex();
  LoadWidthTableTelling(f.settings, home, console);
  SaveSettings(f.settings);
}

void FormatterWorld::ReloadSettings(const std::string& settingsName, std::string_view documentFirstLine) {
  Formatter& f = *formatter_;
  f.settingsName = settingsName;
  SettingsSource src;
  src.homeDir = home;
  src.documentName = settingsName;
  src.documentFirstLine = std::string(documentFirstLine);
  bool stop = false;
  LoadSettingsTelling(f.settings, src, console, stop);
  files_->SetFontPath(f.settings.fontPath);
}

}  // namespace vm
