// Fuzz target: a bitmap file of any bytes drawn as a picture. The first
// byte after a valid header does not steer anything; the request comes
// from the input's length so that windows, divisors and negative pictures
// all get their turn. Nothing may crash, read out of bounds, allocate from
// the header's sizes or leave the row buffer charged to the budget.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/bmp_picture.h"
#include "graphics/dither.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "platform/memory_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto raster = std::make_unique<vm::PageRaster>();
  static vm::GraphicsDevice device(*raster);
  static vm::Drawing drawing(device);
  static bool started = false;
  if (!started) {
    device.Open(vm::GraphicsDevice::kDetect, 16);
    drawing.Start();
    drawing.SetScale(1);
    device.SetViewport(0, 10, 639, 399, true);
    started = true;
  }
  vm::MemoryBudget budget;
  vm::PictureSettings settings;
  vm::PictureRandom thresholds{uint32_t(size)};
  vm::PictureRequest rq;
  const size_t v = size % 7;
  rq.a = int(v * 3);
  rq.b = int(v * 2);
  rq.c = v == 3 ? 100000 : 640;
  rq.d = v == 4 ? -5 : 400;
  rq.e = int(v % 3) + 1;
  rq.X0 = v == 5 ? -300 : int(v * 10);
  rq.Y0 = v == 6 ? -50 : 0;
  rq.positive = v % 2 == 0;
  settings.ordered = v != 1;
  settings.curve = v != 2;
  settings.brightness = int(v) * 10 - 20;
  settings.contrast = int(v) * 3;
  vm::MemoryByteSource src(data, size);
  vm::DrawPicture(src, rq, drawing, budget, settings, thresholds);
  if (budget.Used() != 0) std::abort();
  if (settings.brightness != 0 || !settings.ordered || !settings.curve) std::abort();
  return 0;
}
