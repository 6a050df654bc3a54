// Text pictures of a raster region or an image, one character a dot and one
// line a row, each line ended by '\n': the cheapest golden for drawing
// tests and the easiest to read in a diff.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/page_raster.h"

namespace vm {

// '.' for colour 0, else the colour as one hexadecimal digit (1-9, A-F).
// Dots off the raster read as 0.
std::string DumpColours(const RasterView& raster, int page, int x, int y, int width, int height);
// '#' for a set dot of the plane, '.' for a clear one.
std::string DumpPlane(const RasterView& raster, int page, int plane, int x, int y, int width, int height);
// A GlyphImage with `planes` plane rows a dot row (4, or 3 in the 8-colour
// mode), as DumpColours; an image that does not fit in size gives "".
std::string DumpImage(const uint8_t* image, size_t size, int planes = 4);

}  // namespace vm
