/*
 * Draws small made-up glyphs through DrawGlyph and checks the dots that arrive on page 0 of a page
 * raster. In the tests with an image, the scale, and the colour where it matters, is set on the
 * drawing layer first, then the image is copied into that layer's load buffer and drawn from
 * there. Results are read back as an ink box, as single dots or as a text dump.
 */
#include "fonts/glyph_draw.h"

#include <gtest/gtest.h>

#include "draw_test_util.h"
#include "font_test_util.h"
#include "fonts/glyph_image.h"
#include "graphics/raster_dump.h"

namespace vm {
namespace {

using fonttest::Screen;

// The copy has no bound of its own, so the image must fit the load buffer.
void Load(Screen& s, const fonttest::Bytes& img) { std::copy(img.begin(), img.end(), s.drawing.LoadBuffer()); }

struct ScaleCase {
  int scale;
  int x, y, w, h;  // ink of a solid 16 x 16 glyph drawn at (40, 80)
};

TEST(DrawGlyphTest, ReducedForThePreviewScale) {
  const ScaleCase cases[] = {{1, 40, 80, 16, 16}, {2, 20, 40, 8, 8}, {4, 10, 20, 4, 4}};
  for (const ScaleCase& c : cases) {
    // Glyphs are ORed onto the page, so ink of an earlier scale would widen the box if the screen
    // were shared.
    Screen s;
    s.drawing.SetScale(c.scale);
    Load(s, fonttest::SolidImage(16, 16));
    DrawGlyph(s.drawing, 40, 80, s.drawing.LoadBuffer(), kLoadBufferBytes, GraphicsDevice::kOrPut);
    const auto ink = s.InkBox();
    EXPECT_EQ(ink.x0, c.x) << c.scale;
    EXPECT_EQ(ink.y0, c.y) << c.scale;
    EXPECT_EQ(ink.w(), c.w) << c.scale;
    EXPECT_EQ(ink.h(), c.h) << c.scale;
    EXPECT_EQ(ink.dots, c.w * c.h) << c.scale;
  }
}

// Only the picture escapes the reduction: the position is still halved, so x = 40 becomes 20.
TEST(DrawGlyphTest, SixtyFiveWideIsDrawnFullSizeInTheHalfSizePreview) {
  Screen s;
  s.drawing.SetScale(2);
  Load(s, fonttest::SolidImage(65, 3));
  DrawGlyph(s.drawing, 40, 80, s.drawing.LoadBuffer(), kLoadBufferBytes, GraphicsDevice::kOrPut);
  const auto ink = s.InkBox();
  EXPECT_EQ(ink.x0, 20);
  EXPECT_EQ(ink.w(), 65);
  EXPECT_EQ(ink.h(), 3);
}

// The image has all four planes alike, so the colour seen comes from SetColour alone, in the
// 8-colour mode too.
TEST(DrawGlyphTest, ColoursAndColourModes) {
  struct Case {
    int colours, colour, want;
  } cases[] = {{16, 15, 15}, {16, 4, 4}, {16, 9, 9}, {8, 7, 7}, {8, 4, 4}, {8, 3, 3}};
  for (const Case& c : cases) {
    Screen s(c.colours);
    s.drawing.SetScale(1);
    s.drawing.SetColour(c.colour);
    Load(s, fonttest::ImageFromArt({"#.", ".#"}));
    DrawGlyph(s.drawing, 10, 10, s.drawing.LoadBuffer(), kLoadBufferBytes, GraphicsDevice::kOrPut);
    EXPECT_EQ(s.raster->GetDot(0, 10, 10), c.want) << c.colours << "/" << c.colour;
    EXPECT_EQ(s.raster->GetDot(0, 11, 10), 0);
    EXPECT_EQ(s.raster->GetDot(0, 11, 11), c.want);
  }
}

TEST(DrawGlyphTest, GoldenAtHalfSizeClippedAtTheTop) {
  Screen s;
  s.drawing.SetScale(2);
  Load(s, fonttest::ImageFromArt({
              "..####..",
              ".##..##.",
              "##....##",
              "##....##",
              "########",
              "##....##",
              "##....##",
              "##....##",
          }));
  // Halved: ####. / #..#. / ####. / #..#. / ..... At y = -2 (one screen
  // row above the viewport) the first of them is lost.
  DrawGlyph(s.drawing, 4, -2, s.drawing.LoadBuffer(), kLoadBufferBytes, GraphicsDevice::kOrPut);
  // One dot in a 2 x 2 block is enough to set the halved dot, as at the top left corner. x = 4
  // becomes column 2.
  EXPECT_EQ(DumpColours(s.raster->View(), 0, 0, 0, 8, 5),
            "..F..F..\n"
            "..FFFF..\n"
            "..F..F..\n"
            "........\n"
            "........\n");
}

// The length passed is not zero, so the null pointer alone must stop the drawing.
TEST(DrawGlyphTest, NoImageDrawsNothing) {
  Screen s;
  DrawGlyph(s.drawing, 0, 0, nullptr, kLoadBufferBytes, GraphicsDevice::kOrPut);
  EXPECT_EQ(s.InkBox().dots, 0);
}

}  // namespace
}  // namespace vm
