// The graphics screen as the printer reads it back: two pages of 640 x 400
// dots in four bit planes of 400 rows x 80 bytes, leftmost dot in bit 7.
// A dot of colour c (0-15) is set in the plane of each set bit of c:
// plane 0 blue (1), plane 1 green (2), plane 2 red (4), plane 3 intensity (8).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vm {

// A non-owning look at a planar raster of any size (the page raster, the
// high-resolution raster), so that one drawing device and one PNG writer
// serve both. Row(page, plane, y) is the first byte of a dot row.
struct RasterView {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  int planes = 0;
  int pages = 0;

  size_t PlaneBytes() const { return size_t(rowBytes) * size_t(height); }
  uint8_t* Row(int page, int plane, int y) const {
    return bits + (size_t(page) * size_t(planes) + size_t(plane)) * PlaneBytes() + size_t(y) * size_t(rowBytes);
  }
  bool Valid() const { return bits != nullptr && width > 0 && height > 0 && planes > 0 && pages > 0; }

  // Colour of one dot, 0 outside the raster. The hot paths work on rows;
  // these two check their coordinates.
  int GetDot(int page, int x, int y) const {
    if (page < 0 || page >= pages || x < 0 || y < 0 || x >= width || y >= height) return 0;
    int c = 0;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < planes; ++p)
      if (Row(page, p, y)[x >> 3] & mask) c |= 1 << p;
    return c;
  }
  void SetDot(int page, int x, int y, int colour) const {
    if (page < 0 || page >= pages || x < 0 || y < 0 || x >= width || y >= height) return;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < planes; ++p) {
      uint8_t& b = Row(page, p, y)[x >> 3];
      b = (colour >> p) & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
  }
};

class PageRaster {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;
  static constexpr int kRowBytes = 80;
  static constexpr int kPlanes = 4;
  static constexpr int kPages = 2;
  static constexpr int kPlaneBytes = kRowBytes * kHeight;
  static constexpr size_t kBytes = size_t(kPlaneBytes) * kPlanes * kPages;

  // All dots colour 0. The memory comes zeroed from the allocator, so a
  // page that is never drawn on is never touched.
  PageRaster() : bits_(Allocate(true)) {}
  PageRaster(const PageRaster& other) : bits_(Allocate(false)) { std::memcpy(bits_.get(), other.bits_.get(), kBytes); }
  PageRaster& operator=(const PageRaster& other) {
    if (this != &other) {
      std::memcpy(Bits(), other.bits_.get(), kBytes);
    }
    return *this;
  }

  void Clear() { std::memset(Bits(), 0, kBytes); }
  void ClearPage(int page) { std::memset(Plane(page, 0), 0, size_t(kPlaneBytes) * kPlanes); }

  uint8_t* Plane(int page, int plane) { return Bits() + (size_t(page) * kPlanes + plane) * kPlaneBytes; }
  const uint8_t* Plane(int page, int plane) const { return bits_.get() + (size_t(page) * kPlanes + plane) * kPlaneBytes; }
  uint8_t* Row(int page, int plane, int y) { return Plane(page, plane) + size_t(y) * kRowBytes; }
  const uint8_t* Row(int page, int plane, int y) const { return Plane(page, plane) + size_t(y) * kRowBytes; }

  // Colour of one dot, 0 outside the raster.
  int GetDot(int page, int x, int y) const { return View().GetDot(page, x, y); }
  void SetDot(int page, int x, int y, int colour) { View().SetDot(page, x, y, colour); }

  // The raster as the drawing device and the PNG writer see it. The view of
  // a const raster is for reading only.
  RasterView View() { return RasterView{Bits(), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }
  RasterView View() const { return RasterView{bits_.get(), kWidth, kHeight, kRowBytes, kPlanes, kPages}; }

  // Ways to write a dot handed out so far (pointers, views, SetDot): while
  // none has been, every dot is still colour 0 as made, and the drawing
  // device need not clear a new screen.
  uint64_t WriteAccesses() const { return writeAccesses_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  static std::unique_ptr<uint8_t[], Free> Allocate(bool zero) {
    void* p = zero ? std::calloc(kBytes, 1) : std::malloc(kBytes);
    if (!p) throw std::bad_alloc();
    return std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(p));
  }
  uint8_t* Bits() {
    ++writeAccesses_;
    return bits_.get();
  }

  std::unique_ptr<uint8_t[], Free> bits_;
  uint64_t writeAccesses_ = 0;
};

}  // namespace vm
