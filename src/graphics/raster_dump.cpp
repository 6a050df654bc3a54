/*
 * Prints a raster region or a packed image as rows of characters. Both raster dumps fetch their
 * dots through one bounds-checked lookup, so a region may hang over an edge; the image dump checks
 * the total size once, before its loops.
 */
#include "graphics/raster_dump.h"
#include "util/little_endian.h"

namespace vm {

namespace {

// Plane p supplies bit p of the colour. Dot x 10 is in byte 1 under mask 0x20.
int DotColour(const RasterView& r, int page, int x, int y) {
  if (!r.Valid() || page < 0 || page >= r.pages || x < 0 || y < 0 || x >= r.width || y >= r.height) return 0;
  int c = 0;
  for (int p = 0; p < r.planes; ++p)
    if (r.Row(page, p, y)[x >> 3] & (0x80 >> (x & 7))) c |= 1 << p;
  return c;
}

char ColourChar(int c) { return c == 0 ? '.' : "0123456789ABCDEF"[c & 15]; }

}  // namespace

std::string DumpColours(const RasterView& raster, int page, int x, int y, int width, int height) {
  std::string out;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) out += ColourChar(DotColour(raster, page, x + i, y + j));
    out += '\n';
  }
  return out;
}

std::string DumpPlane(const RasterView& raster, int page, int plane, int x, int y, int width, int height) {
  std::string out;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) out += (DotColour(raster, page, x + i, y + j) >> plane) & 1 ? '#' : '.';
    out += '\n';
  }
  return out;
}

std::string DumpImage(const uint8_t* image, size_t size, int planes) {
  if (image == nullptr || size < 4 || planes < 1 || planes > 4) return "";
  // The header stores width and height less one. A width of 9 needs 8 / 8 + 1 = 2 bytes a plane
  // row.
  const int w = ReadLe16(image) + 1, h = ReadLe16(image + 2) + 1;
  const int c = (w - 1) / 8 + 1;
  if (size < 4 + size_t(h) * planes * c) return "";
  std::string out;
  for (int r = 0; r < h; ++r) {
    for (int i = 0; i < w; ++i) {
      int colour = 0;
      for (int j = 0; j < planes; ++j) {
        const uint8_t* row = image + 4 + (size_t(r) * planes + j) * c;
        // The first plane row is the highest colour bit, the reverse of DotColour: with 4 planes,
        // j 0 gives 8.
        if (row[i >> 3] & (0x80 >> (i & 7))) colour |= 1 << (planes - 1 - j);
      }
      out += ColourChar(colour);
    }
    out += '\n';
  }
  return out;
}

}  // namespace vm
