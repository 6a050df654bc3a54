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

  // Colour of one dot, 0 outside the raster; there is only page 0.
  int GetDot(int /*page*/, int x, int y) const { return View().GetDot(0, x, y); }
  void SetDot(int /*page*/, int x, int y, int colour) { View().SetDot(0, x, y, colour); }

  RasterView View() { return RasterView{bits_.data(), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }
  RasterView View() const { return RasterView{const_cast<uint8_t*>(bits_.data()), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }

 private:
  std::vector<uint8_t> bits_;
};

}  // namespace vm
