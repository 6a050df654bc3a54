/*
 * Puts running text on the page raster. DrawText converts printer dots to device dots and picks,
 * by scale, size code and write mode, either DrawPatternText or the device's own text.
 * DrawPatternText fetches each character through PatternCache, builds a four-plane image in the
 * drawing's load buffer, then reduces, turns and colours it before putting it. That buffer is
 * overwritten for each character. PatternCache asks its source directly until SwitchOn succeeds,
 * and DevicePatterns hands patterns from a source to the device.
 */
#include "fonts/pattern_text.h"

#include <cstring>

#include "fonts/glyph_image.h"
#include "util/sjis.h"

namespace vm {

// ---------------------------------------------------------------------------
// Pattern cache

PatternCache::~PatternCache() {
  if (on_ && budget_) budget_->Give(kPatternBlock + kCodeBlock);
}

bool PatternCache::SwitchOn(MemoryBudget& budget) {
  if (on_) return true;
  // Charged before the tables are made, so a refusal leaves the cache off with nothing to undo;
  // once on, a repeated call is not charged again.
  if (!budget.Take(kPatternBlock + kCodeBlock)) return false;
  budget_ = &budget;
  codes_.assign(kSlots, 0);
  patterns_.assign(kSlots, CharPattern{});
  count_ = 0;
  on_ = true;
  return true;
}

int PatternCache::SlotOf(uint16_t code) const {
  for (int i = 0; i < count_; ++i)
    if (codes_[size_t(i)] == code) return i + 1;
  return 0;
}

void PatternCache::GetPattern(uint16_t code, CharPattern& out) {
  if (!on_) {
    source_.GetPattern(code, out);
    return;
  }
  if (const int slot = SlotOf(code)) {
    out = patterns_[size_t(slot - 1)];
    return;
  }
  source_.GetPattern(code, out);
  // Only slots up to count_ are searched, so a miss with all 240 in use drops count_ to 190 and
  // fills slot 191, and the codes in slots 192-240 are no longer found until those slots are
  // refilled.
  if (count_ >= kSlots) count_ = kKept;
  codes_[size_t(count_)] = code;
  patterns_[size_t(count_)] = out;
  ++count_;
}

bool DevicePatterns::GetPattern(uint16_t code, uint8_t out[kPatternBytes]) {
  CharPattern p;
  const bool have = source_.GetPattern(code, p);
  std::memcpy(out, p.data(), kCharPatternBytes);
  return have;
}

// ---------------------------------------------------------------------------
// Pattern text

void PatternText::ReduceForSize(uint8_t* image, int t, bool kanji) {
  const size_t cap = kLoadBufferBytes;
  const int scale = drawing_.Scale();
  auto R = [&](int kind) { vm::Reduce(image, cap, kind); };
  enum { kQuarter = 0, kHalf = 1, kHalfWidth = 2, kHalfHeight = 3 };
  if (t <= 1) {
    if (scale == 2) R(kHalf), R(kanji ? kHalf : kHalfWidth);
    else if (scale == 4) R(kQuarter), R(kanji ? kHalf : kHalfWidth);
    else R(kHalf);
  } else if (t == 2) {
    if (scale == 2) R(kanji ? kHalf : kHalfWidth);
    else if (scale == 4) {
      if (kanji) R(kQuarter);
      else R(kHalf), R(kHalfWidth);
    }
  } else if (t == 3) {
    if (scale == 2 && kanji) R(kHalfHeight);
    else if (scale == 4) {
      R(kHalf);
      if (kanji) R(kHalfHeight);
    }
  } else if (t == 4 || t == 6) {
    if (scale == 4) R(kHalf);
  } else if (t == 5 || t == 7) {
    if (scale == 2 || scale == 4) R(kHalfHeight);
  }
}

void PatternText::DrawPatternText(int x, int y, std::string_view s, int t, int ak, int a1) {
  GraphicsDevice& dev = drawing_.Device();
  if (y > dev.MaxY() || y + 48 < 0 || x < 0 || x + 48 > dev.MaxX()) return;
  uint8_t* image = drawing_.LoadBuffer();
  const int rotation = dev.GetTextSettings().direction;
  const int planes = drawing_.ColourMode() == 8 ? 3 : 4;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint16_t code;
    int advance;
    if (IsLead(b)) {
      if (i + 1 >= s.size()) break;  // a lead byte without its trail byte
      unsigned char trail = static_cast<unsigned char>(s[++i]);
      SjisToJis(b, trail);
      code = uint16_t(b << 8 | trail);
      advance = ak;
    } else {
      // For 'A' this is 0041h at size codes below 4 when the scale is 2 or more, and 2941h
      // otherwise.
      code = OneByteRequest(b, t < 4 && drawing_.Scale() >= 2);
      advance = a1;
    }
    CharPattern p;
    patterns_.GetPattern(code, p);
    int hu = p[0], wu = p[1];
    // A 2 by 2 pattern takes 2 + 8 * 2 * 2 = 34 bytes, just the whole CharPattern; a larger one
    // would be read past its end.
    if (hu < 1 || wu < 1 || 2 + 8 * hu * wu > int(kCharPatternBytes)) {
      // Not a pattern of this size: a blank one in its place.
      BlankPattern(code, p);
      hu = p[0], wu = p[1];
    }
    // The pattern as a glyph image, every row in all four plane rows.
    MakeBlankImage(image, kLoadBufferBytes, 8 * wu, 8 * hu);
    for (int r = 0; r < 8 * hu; ++r)
      for (int pl = 0; pl < 4; ++pl)
        std::memcpy(image + 4 + size_t((r * 4 + pl) * wu), &p[size_t(2 + r * wu)], size_t(wu));
    ReduceForSize(image, t, wu == 2);
    // Turned before it is coloured: turning rebuilds the planes from the
    // first one, which colouring may have cleared.
    if (rotation != 0) Orient(image, kLoadBufferBytes, rotation);
    if (drawing_.CurrentColour() < drawing_.HighestColour()) ColourImage(image, kLoadBufferBytes, drawing_.CurrentColour());
    if (planes == 3) ToThreePlanes(image, kLoadBufferBytes);
    // Reducing and turning can change the dimensions, so they are read back from the image header.
    const size_t size = size_t(GlyphImageBytes(ReadLe16(image), ReadLe16(image + 2), planes));
    dev.PutImage(x, y, image, size, drawing_.WriteMode());
    x += advance;
  }
}

void PatternText::DeviceText(int x, int y, std::string_view s, int mx, int my) {
  GraphicsDevice& dev = drawing_.Device();
  dev.SetUserCharSize(mx, 1, my, 1);
  dev.OutTextXY(x, y, s);
}

void PatternText::DrawText(int x, int y, std::string_view s, int t) {
  const int scale = drawing_.Scale();
  x = drawing_.DeviceX(x);
  y = drawing_.DeviceY(y);
  const bool quick = patterns_.On() || drawing_.WriteMode() == GraphicsDevice::kXorPut;
  if (t < 0) t = 0;
  if (scale == 4) {
    const int up = (t == 4 || t == 5) ? 1 : t == 8 ? 2 : 0;
    DrawPatternText(x, y - up, s, t, 8, 4);
    return;
  }
  // Scale 4 has returned by now, so codes above 8 are dropped only at the other scales.
  if (t > 8) return;
  if (scale == 2) {
    switch (t) {
      case 0: case 1: DrawPatternText(x, y, s, t, 6, 4); break;
      case 2: DrawPatternText(x, y, s, t, 10, 6); break;
      case 3: DrawPatternText(x, y, s, t, 16, 8); break;
      // Codes 6 and 7 are passed as 4, which ReduceForSize leaves whole at scale 2, while 7 itself
      // would get kHalfHeight.
      case 4: case 6: case 7:
        if (quick) DrawPatternText(x, y, s, 4, 24, 8);
        else DeviceText(x, y, s, 1, 1);
        break;
      case 5: DeviceText(x, y - 2, s, 2, 1); break;
      case 8: DeviceText(x, y - 4, s, 2, 2); break;
    }
    return;
  }
  // The printer raster.
  const ViewportSettings vp = drawing_.Device().GetViewport();
  switch (t) {
    case 0: case 1: DrawPatternText(x, y, s, 1, 10, 6); break;
    case 2:
      // Only the first 16-dot cell is tested: outside XOR mode and with width to spare, in a
      // viewport 400 high y = 384 still goes to the device and y = 385 to pattern text.
      if (drawing_.WriteMode() == GraphicsDevice::kXorPut || y < 0 || vp.Height() < y + 16 || vp.Width() < x + 16)
        DrawPatternText(x, y, s, t, 16, 8);
      else
        DeviceText(x, y, s, 1, 1);
      break;
    case 3: DeviceText(x, y, s, 2, 1); break;
    case 4:
      if (quick) DrawPatternText(x + 4, y + 4, s, 4, 24, 8);
      else DeviceText(x + 4, y + 4, s, 1, 1);
      break;
    case 5: DeviceText(x + 8, y + 4, s, 2, 1); break;
    case 6: case 7: DeviceText(x, y, s, 2, 2); break;
    case 8: DeviceText(x + 8, y + 4, s, 2, 2); break;
  }
}

}  // namespace vm
