// The graphics screen as the presenters see it: the page that is shown, as
// bit planes, and the palette it is shown in. The graphics layer above
// offers it; the window, the terminal's pictures and the screenshots read
// it without knowing who draws.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vm {

// One page of a planar raster, read only: plane p of dot row y starts at
// bits + p * plane_bytes + y * row_bytes; leftmost dot in bit 7; colour bit
// p of a dot is set in plane p.
struct PlanarPage {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  int planes = 0;
  size_t plane_bytes = 0;

  bool Valid() const { return bits != nullptr && width > 0 && height > 0 && planes > 0; }
  const uint8_t* Row(int plane, int y) const {
    return bits + size_t(plane) * plane_bytes + size_t(y) * size_t(row_bytes);
  }
  int Dot(int x, int y) const {
    int c = 0;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < planes; ++p)
      if (Row(p, y)[x >> 3] & mask) c |= 1 << p;
    return c;
  }
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
using Palette16 = std::array<Rgb, 16>;

class ShownGraphics {
 public:
  virtual ~ShownGraphics() = default;
  // The page shown now; invalid when there is no graphics screen.
  virtual PlanarPage ShownPage() const = 0;
  virtual const Palette16& ShownPalette() const = 0;
};

}  // namespace vm
