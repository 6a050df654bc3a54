// The editor's screen: its layout figures, the text lines and the picture of
// a glyph (grid, cells, real-size image) as goldens.
#include "fontedit/editor_screen.h"

#include <gtest/gtest.h>

#include "../support/golden.h"
#include "../support/png_golden.h"
#include "fontedit_rig.h"
#include "graphics/png_writer.h"
#include "graphics/raster_dump.h"

namespace vm {
namespace {

using fontedit_test::Rig;

TEST(EditorScreen, LayoutOnBothScreens) {
  const struct {
    bool hiRes;
    int w, h;
    // z is the size of a grid cell in dots, and realX lies 20 dots right of the grid: 200 + 24 *
    // 15 + 20 = 580. The 10 x 20 glyph gets 18, since 32 + 20 * 18 = 392 fits in 400 lines and 19
    // would reach 412.
    int x0, y0, z, realX;
  } cases[] = {
      {false, 24, 24, 200, 32, 15, 200 + 24 * 15 + 20},
      {false, 10, 20, 200, 32, 18, 200 + 10 * 18 + 20},
      {true, 24, 24, 350, 60, 28, 350 + 24 * 28 + 20},
      {true, 85, 85, 350, 60, 7, 350 + 85 * 7 + 20},
  };
  for (const auto& c : cases) {
    Rig rig(c.hiRes);
    GlyphGrid g;
    g.SetSize(c.w, c.h);
    const GridLayout l = LayoutOf(*rig.dev, g);
    EXPECT_EQ(l.x0, c.x0);
    EXPECT_EQ(l.y0, c.y0);
    EXPECT_EQ(l.z, c.z) << c.w << " x " << c.h;
    EXPECT_EQ(l.realX, c.realX);
    EXPECT_EQ(l.realY, c.y0);
  }
}

TEST(EditorScreen, TextAndPictureOfASmallGlyph) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, {"F..F..F.F", ".F.F.F...", "..FFF..C.", "FFFFFFF..", "..FFF....", ".F.F.F..1",
                    "F..F..F.."});
  // SetGlyph changes the grid behind the editor's back and only invalidates it, so the editor must
  // settle before the screen is read.
  ed.Settle();
  test_support::ExpectGolden("editor_text.txt", rig.console.Screen().DumpText() + rig.console.Screen().DumpAttributes());
  // The real-size image, dot for dot.
  const GridLayout l = ed.Layout();
  // Nine dots a row need a second raster byte, and the digits F, C and 1 show that each dot keeps
  // its own colour.
  EXPECT_EQ(DumpColours(rig.dev->Raster(), 0, l.realX, l.realY, 9, 7),
            "F..F..F.F\n.F.F.F...\n..FFF..C.\nFFFFFFF..\n..FFF....\n.F.F.F..1\nF..F..F..\n");
  // The console's text is compared above; this golden covers the graphics page.
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePagePng(rig.dev->Raster(), 0, Pc98Palette16(), png));
  test_support::ExpectPngGolden(test_support::FixturePath("editor_screen.png"), png, "the editor's screen");
}

}  // namespace
}  // namespace vm
