#include "format/screen_device.h"

#include <cstdio>

#include "graphics/png_writer.h"

namespace vm {

ScreenDevice::ScreenDevice(CharPatternSource& patterns)
    : device_(raster_), drawing_(device_), patternCache_(patterns), devicePatterns_(patterns) {}

int ScreenDevice::Start(Console* console) {
  int r = 0;
  if (console != nullptr) {
    r = drawing_.StartGraphicsDevice(*console, 16);
  } else if (device_.Open(GraphicsDevice::kDetect, 16) != GraphicsDevice::kGrOk) {
    r = 1;
  }
  if (r != 0) return r;
  device_.SetPatternSource(&devicePatterns_);
  drawing_.Start();
  return 0;
}

void ScreenDevice::SetJobViewport() {
  device_.SetViewport(0, kViewportTop, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
}

// Everything on the raster comes through the device, which knows the rows
// it drew on: only those need clearing.
void ScreenDevice::ClearPages() {
  ClearRows(0, PageRaster::kHeight - 1);
  dirty_ = false;
}

void ScreenDevice::ClearRows(int first, int last) {
  for (int page = 0; page < PageRaster::kPages; ++page) device_.ClearRows(page, first, last);
}

std::string ScreenDevice::ScreenshotName(const std::string& prefix, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "-%03d.png", n);
  return prefix + number;
}

bool ScreenDevice::Screenshot(std::string* path) {
  if (prefix_.empty()) return true;
  const std::string name = ScreenshotName(prefix_, ++shots_);
  if (path != nullptr) *path = name;
  return WritePagePng(name, raster_.View(), device_.VisualPage(), dig8_ ? Pc98Palette8() : Pc98Palette16());
}

}  // namespace vm
