// Drawing a glyph image on the page raster: reduced for the preview scale,
// coloured, taken to three planes in the 8-colour mode, and put with
// clipping at a point given in printer dots.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/drawing.h"

namespace vm {

// Draw glyph: image (changed in place; capacity is the size of its memory,
// normally the load buffer) at (x, y) in printer dots with write mode `mode`.
// Nothing for a null image.
void DrawGlyph(Drawing& drawing, int x, int y, uint8_t* image, size_t capacity, int mode);

}  // namespace vm
