/*
 * Builds an RGB image in two passes over the same dot rows: GraphicsRows writes the page's dots or
 * black, then TextRows puts ink and the cursor on top. The second pass depends on the first,
 * because it skips transparent dots and inverts whatever it finds under the cursor. Compose sizes
 * the image and does all its rows, while ComposeRows redoes a range in an image already sized.
 * GraphicsOnly stops after the first pass.
 */
#include "platform/screen_compose.h"

#include <algorithm>

#include "util/sjis.h"

namespace vm {

void ScreenComposer::SizeFor(const PlanarPage& page, int& width, int& height) {
  if (page.Valid()) {
    width = page.width;
    height = page.height;
  } else {
    width = kTextWidth;
    height = kTextHeight;
  }
}

// Bit 0 is red, bit 1 green and bit 2 blue, so 3 gives yellow; higher bits are ignored.
Rgb ScreenComposer::TextColour(uint8_t colour) {
  // The text screen's colours are digital: each of red, green, blue on or off.
  switch (colour & 7) {
    case 0: return Rgb{0, 0, 0};
    case 1: return Rgb{255, 0, 0};
    case 2: return Rgb{0, 255, 0};
    case 3: return Rgb{255, 255, 0};
    case 4: return Rgb{0, 0, 255};
    case 5: return Rgb{255, 0, 255};
    case 6: return Rgb{0, 255, 255};
    default: return Rgb{255, 255, 255};
  }
}

// SjisToJis rewrites both bytes in place, the first becoming the high byte of the code. For single
// bytes, 'A' (0x41) gives 0x2941 and 0xB1 gives 0x2AB1.
uint16_t ScreenComposer::RequestCode(const ScreenCell& cell) {
  if (cell.half == 1) {
    unsigned char hi = cell.ch, lo = cell.trail;
    SjisToJis(hi, lo);
    return static_cast<uint16_t>(hi << 8 | lo);
  }
  if (cell.ch == ' ') return 0;
  return static_cast<uint16_t>((cell.ch < 0x80 ? 0x2900 : 0x2A00) | cell.ch);
}

void ScreenComposer::GraphicsRows(const PlanarPage& page, const Palette16& palette, int first, int last,
                                  RgbImage& out) {
  for (int y = first; y <= last; ++y) {
    uint8_t* o = out.Row(y);
    // Without a page row the dots must still be blacked, or earlier text would show through.
    if (!page.Valid() || y >= page.height) {
      std::fill(o, o + size_t(out.width) * 3, uint8_t{0});
      continue;
    }
    const uint8_t* rows[8] = {};
    for (int p = 0; p < page.planes && p < 8; ++p) rows[p] = page.Row(p, y);
    const int w = std::min(page.width, out.width);
    for (int x = 0; x < w; ++x) {
      // Dot 10 lies in byte 1 (10 >> 3) under mask 0x20 (0x80 >> 2).
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      int c = 0;
      for (int p = 0; p < page.planes && p < 8; ++p)
        if (rows[p][x >> 3] & mask) c |= 1 << p;
      const Rgb& rgb = palette[size_t(c & 15)];
      o[0] = rgb.r;
      o[1] = rgb.g;
      o[2] = rgb.b;
      o += 3;
    }
  }
}

void ScreenComposer::TextRows(const TextScreen& text, int first, int last, RgbImage& out) {
  // Text rows count from 1: dot rows 20 to 40 touch text rows 2 and 3.
  const int row_first = std::max(1, first / kCellHeight + 1);
  const int row_last = std::min(TextScreen::kRows, last / kCellHeight + 1);
  for (int r = row_first; r <= row_last; ++r) {
    const int top = (r - 1) * kCellHeight;
    if (top >= out.height) break;
    const int y0 = std::max(first, top), y1 = std::min({last, top + kCellHeight - 1, out.height - 1});
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      const ScreenCell& cell = text.At(c, r);
      if (cell.half == 2) continue;  // drawn with its left half
      // A double-byte character in the last column has no right cell, so only its left 8 dots are
      // drawn.
      const int cells = cell.half == 1 && c < TextScreen::kColumns ? 2 : 1;
      const uint16_t code = RequestCode(cell);
      // A reversed blank goes on, since its whole cell has to be filled.
      if (code == 0 && !cell.reverse) continue;
      CharPattern pat{};
      if (code != 0) patterns_.GetPattern(code, pat);
      // pat[1] is the pattern's width in bytes, held to 1 or 2 because it is also the row stride
      // below.
      const int units = code != 0 ? std::max(1, std::min<int>(pat[1], 2)) : 1;
      const Rgb ink = TextColour(cell.colour);
      const int left = (c - 1) * kCellWidth;
      for (int y = y0; y <= y1; ++y) {
        const int py = y - top;
        uint8_t* o = out.Row(y);
        for (int dx = 0; dx < cells * kCellWidth; ++dx) {
          const int x = left + dx;
          if (x >= out.width) break;
          bool dot = false;
          if (code != 0 && dx < units * 8) {
            const uint8_t b = pat[size_t(2 + py * units + dx / 8)];
            dot = (b & (0x80 >> (dx & 7))) != 0;
          }
          // Ink goes where dot and reverse differ: on the set dots of a normal cell, on the clear
          // dots of a reversed one.
          if (dot != cell.reverse) {
            uint8_t* p = o + size_t(x) * 3;
            p[0] = ink.r;
            p[1] = ink.g;
            p[2] = ink.b;
          }
        }
      }
    }
  }
  if (text.CursorVisible()) {
    const int top = (text.CursorRow() - 1) * kCellHeight;
    const int left = (text.CursorColumn() - 1) * kCellWidth;
    // For a cursor in row 1 these are dot rows 14 and 15, clipped to the range being redrawn.
    for (int y = std::max(first, top + kCellHeight - 2); y <= std::min({last, top + kCellHeight - 1, out.height - 1});
         ++y) {
      uint8_t* o = out.Row(y);
      for (int x = left; x < left + kCellWidth && x < out.width; ++x) {
        uint8_t* p = o + size_t(x) * 3;
        p[0] = uint8_t(255 - p[0]);
        p[1] = uint8_t(255 - p[1]);
        p[2] = uint8_t(255 - p[2]);
      }
    }
  }
}

void ScreenComposer::ComposeRows(const PlanarPage& page, const Palette16& palette, const TextScreen& text, int first,
                                 int last, RgbImage& out) {
  // Clamped here because neither pass checks the range for a negative start, and GraphicsRows does
  // not check the image's height either.
  first = std::max(first, 0);
  last = std::min(last, out.height - 1);
  if (first > last) return;
  GraphicsRows(page, palette, first, last, out);
  TextRows(text, first, last, out);
}

void ScreenComposer::Compose(const PlanarPage& page, const Palette16& palette, const TextScreen& text,
                             RgbImage& out) {
  int w = 0, h = 0;
  SizeFor(page, w, h);
  out.Resize(w, h);
  ComposeRows(page, palette, text, 0, h - 1, out);
}

void ScreenComposer::GraphicsOnly(const PlanarPage& page, const Palette16& palette, RgbImage& out) {
  int w = 0, h = 0;
  SizeFor(page, w, h);
  out.Resize(w, h);
  GraphicsRows(page, palette, 0, h - 1, out);
}

}  // namespace vm
