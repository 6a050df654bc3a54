// Fakes the presenter tests share: a planar graphics page that tests draw
// dots on, and character patterns with shapes that are easy to look for.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/char_patterns.h"
#include "platform/shown_graphics.h"

namespace vm {
namespace testing_fakes {

class FakeGraphics : public ShownGraphics {
 public:
  explicit FakeGraphics(int width = 640, int height = 400)
      : width_(width), height_(height), row_bytes_(width / 8), bits_(size_t(row_bytes_) * height * 4, 0) {
    for (int c = 0; c < 16; ++c)
      palette_[size_t(c)] = Rgb{uint8_t(c * 16), uint8_t(255 - c * 8), uint8_t((c * 37) & 0xFF)};
  }
  PlanarPage ShownPage() const override {
    return PlanarPage{bits_.data(), width_, height_, row_bytes_, 4, size_t(row_bytes_) * size_t(height_)};
  }
  const Palette16& ShownPalette() const override { return palette_; }
  void Set(int x, int y, int colour) {
    for (int p = 0; p < 4; ++p) {
      uint8_t& b = bits_[size_t(p) * size_t(row_bytes_) * size_t(height_) + size_t(y) * size_t(row_bytes_) + size_t(x / 8)];
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      b = (colour >> p) & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
  }
  void Fill(int x0, int y0, int x1, int y1, int colour) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, colour);
  }
  Palette16& MutablePalette() { return palette_; }

 private:
  int width_, height_, row_bytes_;
  std::vector<uint8_t> bits_;
  Palette16 palette_{};
};

// "A" (29h 41h): the left four dots of every row. The kanji 3021h: the
// left eight dots of every row. Everything else blank.
class FakePatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    BlankPattern(code, out);
    if (code == 0x2941) {
      for (int r = 0; r < 16; ++r) out[size_t(2 + r)] = 0xF0;
      return true;
    }
    if (code == 0x3021) {
      for (int r = 0; r < 16; ++r) out[size_t(2 + r * 2)] = 0xFF;
      return true;
    }
    return false;
  }
};

}  // namespace testing_fakes
}  // namespace vm
