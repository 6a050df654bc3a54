// Shared pieces of the graphics tests: golden text files and a pattern
// source with known shapes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "../support/golden.h"
#include "graphics/graphics_device.h"

namespace vm::testing {

// Compares text with tests/graphics/fixtures/<name>
// (VELMORA_UPDATE_GOLDENS=1 rewrites it).
using test_support::ExpectGolden;

// True when no plane of the page has a dot.
inline bool PageBlank(const PageRaster& raster, int page = 0) {
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < PageRaster::kPlaneBytes; ++i)
      if (raster.Plane(page, p)[i]) return false;
  return true;
}

// One-byte characters: a frame of the 8 x 16 cell; "X" only a diagonal in
// its upper half. Two-byte codes:
// a 16 x 16 frame with a cross. Code 0x7F and JIS 0x7F7F have no pattern.
class FakePatterns : public PatternSource {
 public:
  int calls = 0;
  uint16_t lastCode = 0;
  bool GetPattern(uint16_t code, uint8_t out[kPatternBytes]) override {
    ++calls;
    lastCode = code;
    std::memset(out, 0, kPatternBytes);
    if (code == 0x7F || code == 0x7F7F) return false;
    out[0] = 2;
    if (code < 0x100) {
      out[1] = 1;
      for (int r = 0; r < 16; ++r) out[2 + r] = (r == 0 || r == 15) ? 0xFF : 0x81;
      if (code == 'X')
        for (int r = 0; r < 16; ++r) out[2 + r] = r < 8 ? uint8_t(0x80 >> r) : 0;
      return true;
    }
    out[1] = 2;
    for (int r = 0; r < 16; ++r) {
      uint16_t row = (r == 0 || r == 15) ? 0xFFFF : 0x8001;
      if (r == 7 || r == 8) row = 0xFFFF;
      out[2 + 2 * r] = uint8_t(row >> 8);
      out[3 + 2 * r] = uint8_t(row);
    }
    return true;
  }
};

}  // namespace vm::testing
