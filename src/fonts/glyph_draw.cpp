/*
 * Fits a glyph image to the drawing's scale, colour and plane count, then puts it on the page.
 */
#include "fonts/glyph_draw.h"

#include "fonts/glyph_image.h"

namespace vm {

void DrawGlyph(Drawing& drawing, int x, int y, uint8_t* image, size_t capacity, int mode) {
  // Header and closing bytes alone take six bytes.
  if (image == nullptr || capacity < 6) return;
  if (drawing.Scale() == 2) Reduce(image, capacity, 1);
  if (drawing.Scale() == 4) Reduce(image, capacity, 0);
  if (drawing.CurrentColour() < drawing.HighestColour()) ColourImage(image, capacity, drawing.CurrentColour());
  if (drawing.ColourMode() == 8) ToThreePlanes(image, capacity);
  drawing.PutImage(x, y, image, capacity, mode);
}

}  // namespace vm
