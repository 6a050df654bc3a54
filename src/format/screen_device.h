// The graphics screen the formatter draws on: two pages of 640 x 400 dots
// that double as the printer's raster, the drawing layer over them, the
// character patterns for running text, and pictures of the shown page.
//
// The screen lives in memory; the console's presenters show its shown page
// (ShownGraphics), and it can be saved as PNG files at every screen pause of
// a job and at its end: the composed screen (with the text screen over it,
// "--screenshots=PREFIX") and the graphics page alone
// ("--screenshots-graphics=PREFIX"), PREFIX-001.png, PREFIX-002.png, ...
#pragma once
#include <memory>
#include <string>

#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "graphics/drawing_record.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "platform/char_patterns.h"
#include "platform/console.h"
#include "platform/screen_shots.h"
#include "platform/shown_graphics.h"
#include "printer/bands.h"

namespace vm {

class ScreenDevice : public RasterPageSelector, public ShownGraphics {
 public:
  // Rows 0-9 stay free for the progress line; a job draws below them.
  static constexpr int kViewportTop = 10;
  // Printer dots of the screen height a job can fill, at drawing scale 1.
  static constexpr int kJobRows = PageRaster::kHeight - kViewportTop;

  // patterns: the character generator (not owned; must outlive the screen).
  explicit ScreenDevice(CharPatternSource& patterns);
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;

  // Opens the device and starts the drawing layer. With a console, a
  // failure is reported there as the drawing layer reports it; returns 0 or
  // the exit code the program ends with.
  int Start(Console* console = nullptr);

  // Rows written here other than through Device() must be marked with
  // Device().MarkDrawn, or the clears below leave them.
  PageRaster& Raster() { return raster_; }
  const PageRaster& Raster() const { return raster_; }
  GraphicsDevice& Device() { return device_; }
  Drawing& Draw() { return drawing_; }
  PatternCache& Patterns() { return patternCache_; }

  // While recording, the shapes and outline glyphs drawn in the passes of
  // a line go to the recorder instead of the raster (for the vector PDF).
  void SetRecording(bool on) {
    recording_ = on;
    recorder_.Clear();
    device_.SetRecorder(on ? &recorder_ : nullptr);
  }
  bool Recording() const { return recording_; }
  // Draws on the raster again while paused (recording stays on).
  void PauseRecording(bool paused) { device_.SetRecorder(recording_ && !paused ? &recorder_ : nullptr); }
  LineRecorder& Recorder() { return recorder_; }

  // RasterPageSelector: the page that drawing and the band reads go to.
  void SelectPage(int page) override { device_.SetActivePage(page); }

  // The viewport of a job: the whole width, from row 10 to the bottom.
  void SetJobViewport();
  // Both pages to colour 0 (the viewport stays).
  void ClearPages();
  // Raster rows from `row` to the bottom, on both pages.
  void ClearRowsFrom(int row) { ClearRows(row, PageRaster::kHeight - 1); }
  // Raster rows first..last (held to the raster), on both pages.
  void ClearRows(int first, int last);
  // Whether anything was drawn since the pages were last cleared (the job
  // marks it when it draws).
  bool Dirty() const { return dirty_; }
  void MarkDirty() { dirty_ = true; }

  // "CRT=Dig8": the 8-colour palette for pictures.
  void SetDig8(bool on) { dig8_ = on; }

  // ShownGraphics: the page shown now, in the palette of "CRT=".
  PlanarPage ShownPage() const override;
  const Palette16& ShownPalette() const override;

  // Screenshots of the shown page alone; an empty prefix switches them off.
  void SetScreenshotPrefix(std::string prefix);
  // Screenshots of the composed screen, with the text screen given (not
  // owned) over the page; an empty prefix switches them off.
  void SetComposedScreenshots(std::string prefix, const TextScreen* text);
  // The prefix of the pictures taken at pauses (composed first), empty when
  // none are taken.
  const std::string& ScreenshotPrefix() const {
    return shots_.ComposedPrefix().empty() ? shots_.GraphicsPrefix() : shots_.ComposedPrefix();
  }
  // Someone looks at the screen: screenshots are taken at pauses, or the
  // console shows the graphics page (SetShown).
  bool Watched() const { return shown_ || !ScreenshotPrefix().empty(); }
  void SetShown(bool shown) { shown_ = shown; }
  // Writes the next pictures when screenshots are on. False when a file
  // cannot be written (the composed picture's name is in *path either way).
  bool Screenshot(std::string* path = nullptr);
  int ScreenshotCount() const { return shots_.Count(); }
  // The pictures, also taken at a key script's <SHOT>.
  ScreenShots& Shots() { return shots_; }
  // The name of screenshot n (1-based).
  static std::string ScreenshotName(const std::string& prefix, int n);

 private:
  PageRaster raster_;
  GraphicsDevice device_;
  Drawing drawing_;
  PatternCache patternCache_;
  DevicePatterns devicePatterns_;
  bool dirty_ = false;
  bool dig8_ = false;
  bool recording_ = false;
  LineRecorder recorder_;
  CharPatternSource& patternSource_;
  ScreenShots shots_;
  bool shown_ = false;
};

}  // namespace vm
