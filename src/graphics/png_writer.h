// PNG pictures of a raster: a page in its colours, or one bit plane as black
// dots on white (how the printer sees it). Used for previews, screenshots
// and the goldens of the drawing tests. Failures are return values.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page_raster.h"

namespace vm {

struct PaletteEntry {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PaletteEntry& o) const { return r == o.r && g == o.g && b == o.b; }
};
using Palette = std::array<PaletteEntry, 16>;

// The 16-colour mode at power-on: colour bit 1 blue, 2 green, 4 red;
// colours 1-7 at level 7 of 15, colour 8 dark grey (level 4), 9-15 at full
// level.
const Palette& Pc98Palette16();
// The 8-colour (digital) mode: colours 0-7 at full level; 8-15 as 0-7.
const Palette& Pc98Palette8();

// One page, 4 bits a dot, in the palette. False for a page or raster that
// does not exist, or when libpng fails.
bool EncodePagePng(const RasterView& raster, int page, const Palette& palette, std::vector<uint8_t>& png);
// One plane of a page, 1 bit a dot: a set dot black, a clear one white.
bool EncodePlanePng(const RasterView& raster, int page, int plane, std::vector<uint8_t>& png);

// The same, written to a host file (beside it first, renamed into place
// when whole).
bool WritePagePng(const std::string& hostPath, const RasterView& raster, int page,
                  const Palette& palette = Pc98Palette16());
bool WritePlanePng(const std::string& hostPath, const RasterView& raster, int page, int plane);
bool WritePngFile(const std::string& hostPath, const std::vector<uint8_t>& png);

// Any PNG to 8-bit RGB rows (for comparisons and pictures read back).
bool DecodePngRgb(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace vm
