/*
 * Lays text over a graphics page with ScreenComposer and checks the RGB picture that comes out. A
 * fake page gives dots and palette, a TextScreen fed with escape sequences gives cells and cursor,
 * and fake patterns give the glyphs. One test checks the code a cell asks its pattern by; the
 * others call Compose, or ComposeRows for a band of rows, and compare single dots or whole
 * pictures.
 */
#include "platform/screen_compose.h"

#include <gtest/gtest.h>

#include "presenter_fakes.h"

namespace vm {
namespace {

using testing_fakes::FakeGraphics;
using testing_fakes::FakePatterns;

TEST(ScreenComposer, RequestCodesOfCells) {
  // Single-byte cells put 29h or 2Ah before their byte, and Shift-JIS pairs become JIS. For 88h
  // 9Fh, (88h - 81h) * 2 + 21h is 2Fh, a trail byte of 9Fh or more raises it to 30h, and 9Fh - 7Eh
  // gives 21h: 3021h.
  const struct {
    ScreenCell cell;
    uint16_t code;
  } cases[] = {
      {ScreenCell{' ', 0, 7, false, 0}, 0},             // a blank lets the graphics through
      {ScreenCell{'A', 0, 7, false, 0}, 0x2941},        // roman
      {ScreenCell{0xB1, 0, 7, false, 0}, 0x2AB1},       // half-width katakana
      {ScreenCell{0x88, 0x9F, 7, false, 1}, 0x3021},    // a kanji by its JIS code
      {ScreenCell{0x82, 0xA0, 7, false, 1}, 0x2422},    // hiragana
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenComposer::RequestCode(c.cell), c.code) << int(c.cell.ch);
}

TEST(ScreenComposer, TextOverTheGraphicsPage) {
  FakeGraphics g;
  g.Fill(0, 0, 639, 399, 9);  // the whole page in colour 9
  FakePatterns patterns;
  TextScreen text;
  // Row 1: "A" in green; row 2 col 3: "A" reversed red; row 3: a kanji in
  // white; the cursor after it, on row 3 column 3.
  text.Feed("\x1b[32mA\x1b[2;3H\x1b[31;7mA\x1b[0m\x1b[3;1H\x1b[37m\x88\x9f");
  ScreenComposer composer(patterns);
  RgbImage out;
  composer.Compose(g.ShownPage(), g.ShownPalette(), text, out);
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 400);
  const Rgb page = g.ShownPalette()[9];
  const Rgb green{0, 255, 0}, red{255, 0, 0}, white{255, 255, 255};
  // Cells are 8 x 16 dots, so the reversed A at row 2, column 3 starts at dot (16, 16) and the
  // kanji of row 3 at (0, 32).
  const struct {
    int x, y;
    Rgb want;
    const char* what;
  } probes[] = {
      {0, 0, green, "a set dot of A"},
      {3, 15, green, "the last set dot of A"},
      {4, 5, page, "a clear dot of A shows the page"},
      {300, 200, page, "a blank cell"},
      {16, 16, page, "a set dot of a reversed cell shows the page"},
      {20, 20, red, "a clear dot of a reversed cell has the colour"},
      {7, 40, white, "the kanji's left half"},
      {8, 40, page, "the kanji's right half is clear"},
      {15, 47, page, "the kanji's last column"},
  };
  for (const auto& p : probes) EXPECT_EQ(out.At(p.x, p.y), p.want) << p.what;
  // The cursor: the two bottom rows of its cell, inverted.
  ASSERT_EQ(text.CursorColumn(), 3);
  const Rgb inv{uint8_t(255 - page.r), uint8_t(255 - page.g), uint8_t(255 - page.b)};
  EXPECT_EQ(out.At(16, 32 + 14), inv);
  EXPECT_EQ(out.At(23, 32 + 15), inv);
  EXPECT_EQ(out.At(16, 32 + 13), page);
}

TEST(ScreenComposer, RowsComposeAsTheWhole) {
  FakeGraphics g;
  // One dot on each line, in changing colours, makes a missing or shifted line show up.
  for (int i = 0; i < 400; ++i) g.Set((i * 7) % 640, i, i % 16);
  FakePatterns patterns;
  TextScreen text;
  text.Feed("\x1b[5;5HAAA\x1b[20;70H\x88\x9f");
  ScreenComposer composer(patterns);
  RgbImage whole, pieces;
  composer.Compose(g.ShownPage(), g.ShownPalette(), text, whole);
  pieces.Resize(640, 400);
  // The last row is included, hence steps of 37 with y + 36. Bands of 37 cut through the 16-dot
  // text rows, and the last one, 370 to 406, runs past the picture's end.
  for (int y = 0; y < 400; y += 37) composer.ComposeRows(g.ShownPage(), g.ShownPalette(), text, y, y + 36, pieces);
  EXPECT_EQ(pieces.pixels, whole.pixels);
}

TEST(ScreenComposer, WithoutAPageTheTextIsOnBlack) {
  FakePatterns patterns;
  TextScreen text;
  text.Feed("\x1b[>5hA");
  ScreenComposer composer(patterns);
  RgbImage out;
  // An empty page still gives a picture of the text screen's width.
  composer.Compose(PlanarPage{}, Palette16{}, text, out);
  EXPECT_EQ(out.width, 640);
  EXPECT_EQ(out.At(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(out.At(5, 0), (Rgb{0, 0, 0}));
}

TEST(ScreenComposer, TheHighResolutionPageKeepsItsSize) {
  FakeGraphics g(1120, 750);
  g.Set(1119, 749, 4);
  FakePatterns patterns;
  ScreenComposer composer(patterns);
  RgbImage out;
  composer.Compose(g.ShownPage(), g.ShownPalette(), TextScreen{}, out);
  ASSERT_EQ(out.width, 1120);
  ASSERT_EQ(out.height, 750);
  EXPECT_EQ(out.At(1119, 749), g.ShownPalette()[4]);
}

}  // namespace
}  // namespace vm
