// The 1120 x 750 high-resolution screen that fontedit runs on: one page of
// four bit planes of 750 rows x 140 bytes, leftmost dot in bit 7, colour
// bits as in the page raster (plane 0 blue, 1 green, 2 red, 3 intensity).
// The printer output of fontedit reads it back row by row, like the page
// raster; it has no second page.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/page_raster.h"

namespace vm {

class HiResRaster {
 public:
  static constexpr int kWidth = 1120;
  static constexpr int kHeight = 750;
  static constexpr int kRowBytes = 140;
  static constexpr int kPlanes = 4;
  static constexpr int kPages = 1;
  static constexpr int kPlaneBytes = kRowBytes * kHeight;

  HiResRaster() : bits_(size_t(kPlaneBytes) * kPlanes * kPages, 0) {}

  void Clear() { std::memset(bits_.data(), 0, bits_.size()); }
  void ClearPage(int /*page*/) { Clear(); }

  // The page argument is kept for symmetry with PageRaster; there is only page 0.
  uint8_t* Plane(int /*page*/, int plane) { return bits_.data() + size_t(plane) * kPlaneBytes; }
  const uint8_t* Plane(int /*page*/, int plane) const { return bits_.data() + size_t(plane) * kPlaneBytes; }
  uint8_t* Row(int page, int plane, int y) { return Plane(page, plane) + size_t(y) * kRowBytes; }
  const uint8_t* Row(int page, int plane, int y) const { return Plane(page, plane) + size_t(y) * kRowBytes; }

  int GetDot(int page, int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    int c = 0;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < kPlanes; ++p)
      if (Row(page, p, y)[x >> 3] & mask) c |= 1 << p;
    return c;
  }
  void SetDot(int page, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < kPlanes; ++p) {
      uint8_t& b = Row(page, p, y)[x >> 3];
      b = (colour >> p) & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
  }

  RasterView View() { return RasterView{bits_.data(), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }
  RasterView View() const { return RasterView{const_cast<uint8_t*>(bits_.data()), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }

 private:
  std::vector<uint8_t> bits_;
};

}  // namespace vm
