// Running text on the page raster from the character patterns: the optional
// pattern cache, pattern text (each character's pattern turned into a glyph
// image, reduced by size code and preview scale, and put), and the choice
// per size code and scale between pattern text and the device's own text.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "platform/char_patterns.h"
#include "platform/memory_budget.h"

namespace vm {

// Pattern request code of a one-byte character b: high byte 0 (the 8 x 16
// pattern as such) or the row 29h / 2Ah form, low byte b.
constexpr uint16_t OneByteRequest(uint8_t b, bool plain) {
  return plain ? uint16_t(b) : uint16_t(((b < 0x80 ? 0x29 : 0x2A) << 8) | b);
}

// Get pattern, through a cache of 240 patterns when it is switched on. The
// cache fills its slots in order; once all 240 are used, the next pattern
// goes into slot 191, the one after into 192 and so on, and slots 1-190 stay.
class PatternCache {
 public:
  static constexpr int kSlots = 240;
  static constexpr int kKept = 190;
  static constexpr size_t kPatternBlock = size_t(kSlots) * kCharPatternBytes;  // 8160
  static constexpr size_t kCodeBlock = size_t(kSlots) * 2;                     // 480

  explicit PatternCache(CharPatternSource& source) : source_(source) {}
  ~PatternCache();
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;

  // Switches the cache on for the rest of the run, charging its two blocks
  // to the budget; false (and off) when they do not fit.
  bool SwitchOn(MemoryBudget& budget);
  bool On() const { return on_; }

  // The pattern of a request code.
  void GetPattern(uint16_t code, CharPattern& out);

  // 1-based slot holding code among the slots in use, 0 when not cached.
  int SlotOf(uint16_t code) const;
  int Used() const { return count_; }
  CharPatternSource& Source() { return source_; }

 private:
  CharPatternSource& source_;
  MemoryBudget* budget_ = nullptr;
  bool on_ = false;
  int count_ = 0;
  std::vector<uint16_t> codes_;
  std::vector<CharPattern> patterns_;
};

// The character patterns for the graphics device's own text output.
class DevicePatterns : public PatternSource {
 public:
  explicit DevicePatterns(CharPatternSource& source) : source_(source) {}
  bool GetPattern(uint16_t code, uint8_t out[kPatternBytes]) override;

 private:
  CharPatternSource& source_;
};

class PatternText {
 public:
  PatternText(Drawing& drawing, PatternCache& patterns) : drawing_(drawing), patterns_(patterns) {}

  // Draw pattern text at (x, y) in screen dots: each character of the
  // Shift-JIS text s by its pattern, reduced for size code t and the preview
  // scale; x advances by ak after a kanji and by a1 after a one-byte
  // character. Nothing at all when the start lies off the screen area
  // (y below its bottom, y + 48 above its top, x negative, x + 48 past its
  // right edge).
  void DrawPatternText(int x, int y, std::string_view s, int t, int ak, int a1);

  // Draw text: the formatter's entry, (x, y) in printer dots (divided by the
  // preview scale here); pattern text or device text by scale and size code.
  // Device text leaves the character magnification set.
  void DrawText(int x, int y, std::string_view s, int t);

 private:
  void DeviceText(int x, int y, std::string_view s, int mx, int my);
  void ReduceForSize(uint8_t* image, int t, bool kanji);

  Drawing& drawing_;
  PatternCache& patterns_;
};

}  // namespace vm
