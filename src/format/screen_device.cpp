/*
 * Joins an in-memory raster, the device and drawing layer over it, and the screenshot helper that
 * takes this object as its source of graphics. Start has to succeed before drawing, since it opens
 * the device and then gives it its character patterns. Clears reach both pages through the device,
 * while the shown page is whichever one the device calls visual.
 */
#include "format/screen_device.h"

#include <cstdio>

#include "graphics/png_writer.h"

namespace vm {

ScreenDevice::ScreenDevice(CharPatternSource& patterns)
    : device_(raster_),
      drawing_(device_),
      patternCache_(patterns),
      devicePatterns_(patterns),
      patternSource_(patterns) {
  shots_.Attach(this, nullptr, &patternSource_);
}

PlanarPage ScreenDevice::ShownPage() const {
  PlanarPage p;
  // Points at plane 0 of the visual page; plane_bytes is the step to the other planes.
  p.bits = raster_.Plane(device_.VisualPage(), 0);
  p.width = PageRaster::kWidth;
  p.height = PageRaster::kHeight;
  p.row_bytes = PageRaster::kRowBytes;
  p.planes = PageRaster::kPlanes;
  p.plane_bytes = PageRaster::kPlaneBytes;
  return p;
}

const Palette16& ScreenDevice::ShownPalette() const {
  static const auto convert = [](const Palette& from) {
    Palette16 to;
    for (size_t i = 0; i < to.size(); ++i) to[i] = Rgb{from[i].r, from[i].g, from[i].b};
    return to;
  };
  // Both palettes are converted once, on the first call, so a returned reference stays valid when
  // dig8_ changes.
  static const Palette16 p16 = convert(Pc98Palette16()), p8 = convert(Pc98Palette8());
  return dig8_ ? p8 : p16;
}

void ScreenDevice::SetScreenshotPrefix(std::string prefix) { shots_.SetGraphicsPrefix(std::move(prefix)); }

void ScreenDevice::SetComposedScreenshots(std::string prefix, const TextScreen* text) {
  shots_.SetComposedPrefix(std::move(prefix));
  shots_.Attach(this, text, &patternSource_);
}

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
  // Corners are inclusive: (0, 10) to (639, 399).
  device_.SetViewport(0, kViewportTop, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
}

// Everything on the raster comes through the device, which knows the rows
// it drew on: only those need clearing.
void ScreenDevice::ClearPages() {
  ClearRows(0, PageRaster::kHeight - 1);
  // Reset only here, as ClearRows may leave drawing on other rows.
  dirty_ = false;
}

void ScreenDevice::ClearRows(int first, int last) {
  for (int page = 0; page < PageRaster::kPages; ++page) device_.ClearRows(page, first, last);
}

std::string ScreenDevice::ScreenshotName(const std::string& prefix, int n) { return ScreenShots::Name(prefix, n); }

bool ScreenDevice::Screenshot(std::string* path) {
  if (!shots_.OnAtPauses()) return true;
  // Named before Take, which may advance the count: with none taken, n is 1.
  if (path != nullptr) *path = ScreenshotName(ScreenshotPrefix(), shots_.Count() + 1);
  return shots_.Take(false);
}

}  // namespace vm
