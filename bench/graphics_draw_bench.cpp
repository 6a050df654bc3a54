// Drawing speed on the page raster: lines, circles, polygon fills and image
// puts (the glyph drawing path), in items per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"

namespace vm {
namespace {

// Times one drawing call per loop pass, so passes and items are the same number. Each benchmark
// opens its own device on a fresh raster and sets style, viewport or pattern before the timed
// loop. No loop clears the raster, so later passes draw over earlier ones.
struct Screen {
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  // Built from *raster, so it must stay declared after it: members are initialised in declaration
  // order.
  GraphicsDevice dev{*raster};
  Screen() { dev.Open(GraphicsDevice::kDetect, 16); }
};

void BM_Lines(benchmark::State& state) {
  Screen s;
  s.dev.SetLineStyle(GraphicsDevice::kSolidLine, 0, int(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const int k = i++ & 255;
    s.dev.Line(k, 10 + (k & 63), 639 - k, 390 - (k & 127));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lines)->Arg(1)->Arg(3);

void BM_ClippedLongLines(benchmark::State& state) {
  Screen s;
  s.dev.SetViewport(100, 100, 300, 200, true);
  int i = 0;
  for (auto _ : state) {
    // From k = 501 on both end heights are negative, so these lines pass wholly above the
    // viewport.
    const int k = i++ & 1023;
    s.dev.Line(-20000 + k, -300, 20000, 500 - k);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClippedLongLines);

void BM_Circles(benchmark::State& state) {
  Screen s;
  const int r = int(state.range(0));
  for (auto _ : state) s.dev.Circle(320, 200, r);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Circles)->Arg(10)->Arg(150);

void BM_FillPoly(benchmark::State& state) {
  Screen s;
  s.dev.SetFillStyle(GraphicsDevice::kHatchFill, 4);
  // The corner (300, 200) is a notch: a row such as y = 300 crosses four edges, not two.
  const std::vector<DevicePoint> poly = {{20, 20}, {600, 40}, {500, 380}, {300, 200}, {40, 350}};
  for (auto _ : state) s.dev.FillPoly(poly);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPoly);

// A 16 x 16 glyph (or a 24 x 24 one) put in OR mode at changing columns.
void BM_PutImage(benchmark::State& state) {
  Screen s;
  const int n = int(state.range(0));
  const int c = (n - 1) / 8 + 1;
  std::vector<uint8_t> img(4 + size_t(n) * 4 * c + 2, 0x5A);
  img[0] = uint8_t(n - 1), img[1] = 0, img[2] = uint8_t(n - 1), img[3] = 0;
  int i = 0;
  for (auto _ : state) {
    const int k = i++;
    // A step of 13 visits all eight bit offsets within a byte in eight passes: x = 0, 13, 26, 39
    // gives offsets 0, 5, 2, 7.
    s.dev.PutImage((k * 13) % 600, 10 + (k * 7) % 360, img.data(), img.size(), GraphicsDevice::kOrPut);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutImage)->Arg(16)->Arg(24);

// Through the drawing layer, as the glyph drawing does: scale, clip, put.
void BM_DrawingPutImage(benchmark::State& state) {
  Screen s;
  Drawing draw(s.dev);
  draw.Start();
  draw.SetScale(1);
  std::vector<uint8_t> img(4 + 16 * 4 * 2 + 2, 0x3C);
  img[0] = 15, img[1] = 0, img[2] = 15, img[3] = 0;
  std::vector<uint8_t> work(img.size());
  int i = 0;
  for (auto _ : state) {
    // PutImage gets a writable buffer, so every pass starts from a fresh copy; the copying is part
    // of the measured time.
    work = img;
    const int k = i++;
    draw.PutImage((k * 13) % 640 - 8, (k * 7) % 400 - 8, work.data(), work.size(), GraphicsDevice::kOrPut);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawingPutImage);

}  // namespace
}  // namespace vm
