// The screen as the user sees it: the shown graphics page through its
// palette, with the 80 x 25 text screen over it (each cell 8 x 16 dots from
// the character patterns, a double-byte character 16 x 16; blank dots of a
// cell let the graphics through, a reversed cell is filled with its colour
// and its character's dots let the graphics through), and the cursor as a
// two-dot bar at the foot of its cell, in the inverse of what is under it.
// The window, the screenshots and the tests compose the same way.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/char_patterns.h"
#include "platform/shown_graphics.h"
#include "platform/text_screen.h"

namespace vm {

// 8-bit RGB, three bytes a dot, rows from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h) * 3, 0);
  }
  uint8_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width) * 3; }
  const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(width) * 3; }
  Rgb At(int x, int y) const {
    const uint8_t* p = Row(y) + size_t(x) * 3;
    return Rgb{p[0], p[1], p[2]};
  }
};

class ScreenComposer {
 public:
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;
  static constexpr int kTextWidth = TextScreen::kColumns * kCellWidth;
  static constexpr int kTextHeight = TextScreen::kRows * kCellHeight;

  // patterns: not owned.
  explicit ScreenComposer(CharPatternSource& patterns) : patterns_(patterns) {}

  // The size of the composed screen: the page's (640 x 400, or 1120 x 750),
  // the text screen's without a page.
  static void SizeFor(const PlanarPage& page, int& width, int& height);

  // The whole screen into out (resized).
  void Compose(const PlanarPage& page, const Palette16& palette, const TextScreen& text, RgbImage& out);
  // Dot rows first..last (inclusive) into out, which has the size SizeFor gives.
  void ComposeRows(const PlanarPage& page, const Palette16& palette, const TextScreen& text, int first, int last,
                   RgbImage& out);
  // The graphics page alone (no text, no cursor).
  static void GraphicsOnly(const PlanarPage& page, const Palette16& palette, RgbImage& out);

  // The colours of the text screen, 0 black ... 7 white as in "\e[3Nm".
  static Rgb TextColour(uint8_t colour);
  // The character pattern's request code of a cell (0 for a blank).
  static uint16_t RequestCode(const ScreenCell& cell);

 private:
  static void GraphicsRows(const PlanarPage& page, const Palette16& palette, int first, int last, RgbImage& out);
  void TextRows(const TextScreen& text, int first, int last, RgbImage& out);

  CharPatternSource& patterns_;
};

}  // namespace vm
