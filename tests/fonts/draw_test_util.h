// A page raster with its device and drawing layer, opened as at start, and
// pattern sources whose shapes and requests tests can see.
#pragma once
#include <memory>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "platform/char_patterns.h"

namespace vm::fonttest {

struct Screen {
  explicit Screen(int colours = 16) : raster(std::make_unique<PageRaster>()), device(*raster), drawing(device) {
    device.Open(GraphicsDevice::kDetect, colours);
    drawing.Start();
  }
  // Bounding box of the dots of page 0 that are not colour 0.
  struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, dots = 0;
    int w() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
    int h() const { return y1 < 0 ? 0 : y1 - y0 + 1; }
  };
  Ink InkBox() const {
    Ink k;
    for (int y = 0; y < PageRaster::kHeight; ++y)
      for (int x = 0; x < PageRaster::kWidth; ++x)
        if (raster->GetDot(0, x, y)) {
          k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y);
          k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
          ++k.dots;
        }
    return k;
  }
  std::unique_ptr<PageRaster> raster;
  GraphicsDevice device;
  Drawing drawing;
};

// Solid patterns of the asked size; remembers every request.
class SolidPatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    codes.push_back(code);
    BlankPattern(code, out);
    for (size_t i = 2; i < 2 + size_t(out[0]) * 8 * out[1]; ++i) out[i] = 0xFF;
    return true;
  }
  std::vector<uint16_t> codes;
};

}  // namespace vm::fonttest
