// The graphics screen the formatter draws on: two pages of 640 x 400 dots
// that double as the printer's raster, the drawing layer over them, the
// character patterns for running text, and pictures of the shown page.
//
// The screen lives in memory only; what it shows can be saved as PNG files
// ("--screenshots=PREFIX": PREFIX-001.png, PREFIX-002.png, ... at every
// screen pause of a job and at its end).
#pragma once
#include <memory>
#include <string>

#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "platform/char_patterns.h"
#include "platform/console.h"
#include "printer/bands.h"

namespace vm {

class ScreenDevice : public RasterPageSelector {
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

  // Screenshots of the shown page; an empty prefix switches them off.
  void SetScreenshotPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  const std::string& ScreenshotPrefix() const { return prefix_; }
  // Writes the next PREFIX-NNN.png when screenshots are on. False when the
  // file cannot be written (the name is in *path either way).
  bool Screenshot(std::string* path = nullptr);
  int ScreenshotCount() const { return shots_; }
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
  std::string prefix_;
  int shots_ = 0;
};

}  // namespace vm
