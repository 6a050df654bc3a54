/*
 * Keeps the shapes drawn in a line's passes, repeats left out, so that they can go out as shapes
 * instead of dots. Record filters a shape, moves it by the pass's shift and appends it to shapes_;
 * the set seen_ finds repeats through DrawShape's Hash and equality. Take hands the list over and
 * leaves both empty for the next line.
 */
#include "graphics/drawing_record.h"

#include <functional>

namespace vm {

namespace {

inline void Mix(size_t& h, uint64_t v) { h = (h ^ size_t(v)) * size_t(0x100000001b3ULL) + (h >> 29); }

bool SameGlyph(const std::shared_ptr<const GlyphOutline>& a, const std::shared_ptr<const GlyphOutline>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->facePath == b->facePath && a->codepoint == b->codepoint && a->pixelSize == b->pixelSize &&
         a->penX == b->penX && a->baselineRow == b->baselineRow;
}

}  // namespace

bool DrawShape::operator==(const DrawShape& o) const {
  return kind == o.kind && points == o.points && rx == o.rx && ry == o.ry && startAngle == o.startAngle &&
         endAngle == o.endAngle && colour == o.colour && writeMode == o.writeMode && linePattern == o.linePattern &&
         thickness == o.thickness && fillColour == o.fillColour && fillPattern == o.fillPattern &&
         width == o.width && height == o.height && rotation == o.rotation && SameGlyph(glyph, o.glyph);
}

// Leaves out the colours, write mode, fill pattern and glyph size: shapes that differ there share
// a bucket and operator== parts them. Whatever is mixed in here must also be compared there, or
// equal shapes could hash apart.
size_t DrawShape::Hash() const {
  size_t h = 0xcbf29ce484222325ULL;
  Mix(h, uint64_t(kind));
  for (const DevicePoint& p : points) Mix(h, uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y));
  Mix(h, uint64_t(uint32_t(rx)) << 32 | uint32_t(ry));
  Mix(h, uint64_t(uint32_t(startAngle)) << 32 | uint32_t(endAngle));
  Mix(h, uint64_t(linePattern) << 8 | uint64_t(thickness));
  Mix(h, uint64_t(rotation));
  if (glyph) Mix(h, uint64_t(glyph->codepoint) << 16 | uint64_t(glyph->pixelSize));
  return h;
}

void LineRecorder::BeginPass(int page, int shift, int planeMask) {
  inPass_ = true;
  page_ = page;
  shift_ = shift;
  mask_ = planeMask;
}

bool LineRecorder::Record(const DrawShape& shape) {
  if (!inPass_ || shape.page != page_) return false;
  if (shape.writeMode != GraphicsDevice::kCopyPut && shape.writeMode != GraphicsDevice::kOrPut) return false;
  // A shape that paints in an unprinted colour (or erases) is left to the
  // raster, where it does what it always did.
  if (shape.kind != DrawShape::Kind::kBar && !(shape.colour & mask_)) return false;
  if (shape.Filled() && !(shape.fillColour & mask_)) return false;
  DrawShape kept = shape;
  for (DevicePoint& p : kept.points) p.x += shift_;
  // Only the pass's plane reaches the paper: the colour is kept as printed.
  kept.colour = kept.fillColour = 15;
  kept.page = 0;
  shapes_.push_back(std::move(kept));
  // The key hashes through shapes_, so the shape must be in the list before the insert. A repeat
  // is taken off again but still reported as taken, so its dots are not drawn.
  if (!seen_.insert(Key{&shapes_, shapes_.size() - 1}).second) shapes_.pop_back();
  return true;
}

std::vector<DrawShape> LineRecorder::Take() {
  seen_.clear();
  std::vector<DrawShape> out;
  out.swap(shapes_);
  return out;
}

void LineRecorder::Clear() {
  seen_.clear();
  shapes_.clear();
}

}  // namespace vm
