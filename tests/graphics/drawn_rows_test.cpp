// The rows a device remembers as drawn decide what clearing a page touches:
// every dot it sets must lie inside them, on its own page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"

namespace vm {
namespace {

using GD = GraphicsDevice;

// Looks at all planes of the row, since a dot of any colour but 0 sets a bit in at least one of
// them.
bool RowBlank(const PageRaster& r, int page, int y) {
  for (int p = 0; p < PageRaster::kPlanes; ++p)
    for (int b = 0; b < PageRaster::kRowBytes; ++b)
      if (r.Row(page, p, y)[b] != 0) return false;
  return true;
}

// First and last row with a dot on the page; first > last when blank.
GD::RowSpan InkRows(const PageRaster& r, int page) {
  // Relies on a default span being empty, with first beyond and last before every row, so that min
  // and max take over the first inked row unchanged.
  GD::RowSpan s;
  for (int y = 0; y < PageRaster::kHeight; ++y)
    if (!RowBlank(r, page, y)) {
      s.first = std::min(s.first, y);
      s.last = std::max(s.last, y);
    }
  return s;
}

class DrawnRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk); }
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice dev{*raster};
};

// The span the device remembers may be wider than the ink but never narrower, as a dot outside it
// would survive ClearRows. Several cases run over an edge: the image at row 398 has a third row
// past 399, the thick line is centred on row 399, and the last line starts above its viewport.
TEST_F(DrawnRowsTest, EveryPrimitiveMarksTheRowsItDrawsOn) {
  // A 10 x 3 image, colour 5 (planes 0 and 2), all dots set.
  std::vector<uint8_t> image = {9, 0, 2, 0};
  // Rows hold the highest plane first, and ten dots need two bytes in each plane. Colour 5 is
  // binary 0101, so planes 2 and 0 get 0xFF and the others 0.
  for (int row = 0; row < 3; ++row)
    for (int plane = 3; plane >= 0; --plane) {
      const uint8_t v = (5 >> plane) & 1 ? 0xFF : 0;
      image.push_back(v);
      image.push_back(v);
    }
  struct Case {
    const char* name;
    std::function<void(GD&)> draw;
  };
  const std::vector<Case> cases = {
      {"pixel", [](GD& d) { d.PutPixel(3, 77, 9); }},
      {"line", [](GD& d) { d.Line(10, 20, 300, 140); }},
      {"thick dotted line",
       [](GD& d) {
         d.SetLineStyle(GD::kDottedLine, 0, GD::kThickWidth);
         d.Line(0, 399, 639, 350);
       }},
      {"circle", [](GD& d) { d.Circle(320, 200, 90); }},
      {"bar", [](GD& d) { d.Bar(50, 60, 70, 61); }},
      {"image", [&image](GD& d) { d.PutImage(100, 398, image.data(), image.size(), GD::kOrPut); }},
      {"clipped viewport",
       [](GD& d) {
         d.SetViewport(0, 10, 639, 399, true);
         d.Line(0, -5, 100, 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reopening drops the remembered rows, viewport and line style of the case before, so each
    // case starts afresh.
    ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
    EXPECT_TRUE(dev.DrawnRows(0).Empty());
    dev.SetActivePage(1);
    c.draw(dev);
    const GD::RowSpan ink = InkRows(*raster, 1), drawn = dev.DrawnRows(1);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(drawn.first, ink.first);
    EXPECT_GE(drawn.last, ink.last);
    EXPECT_TRUE(dev.DrawnRows(0).Empty());  // the other page stays untouched
    EXPECT_TRUE(InkRows(*raster, 0).Empty());
    // Clearing the whole page must remove the ink and also empty the span.
    dev.ClearRows(1, 0, PageRaster::kHeight - 1);
    EXPECT_TRUE(InkRows(*raster, 1).Empty());
    EXPECT_TRUE(dev.DrawnRows(1).Empty());
  }
}

// One first and last row are kept for each page, so a cleared stretch in the middle cannot be
// expressed. The bar's 100 to 199 becomes 100 to 149, stays so after 120 to 130 is cleared, and
// starts at 111 once rows 0 to 110 are gone.
TEST_F(DrawnRowsTest, ClearingAnEndShrinksTheSpanAHoleDoesNot) {
  dev.Bar(0, 100, 20, 199);
  dev.ClearRows(0, 150, 399);  // the lower end
  EXPECT_EQ(dev.DrawnRows(0).first, 100);
  EXPECT_EQ(dev.DrawnRows(0).last, 149);
  EXPECT_TRUE(RowBlank(*raster, 0, 150));
  EXPECT_FALSE(RowBlank(*raster, 0, 149));
  dev.ClearRows(0, 120, 130);  // a hole: the span stays
  EXPECT_EQ(dev.DrawnRows(0).first, 100);
  EXPECT_EQ(dev.DrawnRows(0).last, 149);
  EXPECT_TRUE(RowBlank(*raster, 0, 125));
  EXPECT_FALSE(RowBlank(*raster, 0, 131));
  dev.ClearRows(0, 0, 110);  // the upper end
  EXPECT_EQ(dev.DrawnRows(0).first, 111);
  EXPECT_FALSE(RowBlank(*raster, 0, 111));
}

// The span has to start again after a full clear: the second lines must give 300 or 301 as the
// first row, not the 40 or 41 left from the first ones. The two pages use different rows so that a
// mix-up between them shows.
TEST_F(DrawnRowsTest, DrawingAfterAClearIsClearedAgainOnBothPages) {
  for (int page = 0; page < 2; ++page) {
    dev.SetActivePage(page);
    dev.Line(0, 40 + page, 639, 40 + page);
  }
  for (int page = 0; page < 2; ++page) dev.ClearRows(page, 0, 399);
  for (int page = 0; page < 2; ++page) {
    dev.SetActivePage(page);
    dev.Line(5, 300 + page, 5, 320);
  }
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(dev.DrawnRows(page).first, 300 + page);
    EXPECT_EQ(dev.DrawnRows(page).last, 320);
    dev.ClearRows(page, 0, 399);
    EXPECT_TRUE(InkRows(*raster, page).Empty());
  }
}

TEST_F(DrawnRowsTest, RowsWrittenAroundTheDeviceAreClearedOnceMarked) {
  // SetDot writes to the raster directly, so the device knows nothing of this row until MarkDrawn
  // tells it.
  raster->SetDot(0, 8, 250, 4);
  dev.MarkDrawn(0, 250, 250);
  dev.MarkDrawn(0, -20, -10);   // off the raster: ignored
  dev.MarkDrawn(5, 0, 399);     // no such page: ignored
  EXPECT_EQ(dev.DrawnRows(0).first, 250);
  dev.ClearRows(0, 0, 399);
  EXPECT_TRUE(InkRows(*raster, 0).Empty());
}

TEST_F(DrawnRowsTest, EveryPlaneWrittenSinceTheRowsWereNoneIsCleared) {
  dev.SetColour(15);
  dev.SetFillStyle(GD::kSolidFill, 15);
  dev.Bar(0, 10, 30, 30);       // every plane
  // A partial clear must not make the device forget which planes were written, because rows 10 to
  // 19 still hold ink on all four.
  dev.ClearRows(0, 20, 399);    // rows 10-19 stay drawn, on every plane
  // Mask 6 selects planes 1 and 2. If the next clear went by the current mask alone, the bar's
  // planes 0 and 3 would stay behind.
  dev.SetPlaneMask(6);          // from now on two planes only
  dev.Line(0, 50, 100, 50);
  dev.ClearRows(0, 0, 399);
  EXPECT_TRUE(InkRows(*raster, 0).Empty());
  dev.Line(0, 70, 100, 75);
  // Colour 9 sets planes 0 and 3, exactly those the mask leaves out, so MarkDrawn has to count
  // every plane as written, whatever the mask is.
  raster->SetDot(0, 8, 60, 9);  // the other two planes, around the device
  dev.MarkDrawn(0, 60, 60);
  dev.ClearRows(0, 0, 399);
  EXPECT_TRUE(InkRows(*raster, 0).Empty());
  dev.SetPlaneMask(~0u);
}

// ClearDevice acts on the active page, here page 1, and must leave the span of page 0 alone; Open
// then drops that one too.
TEST_F(DrawnRowsTest, ClearDeviceAndOpenForgetTheRows) {
  dev.Line(0, 5, 10, 5);
  dev.SetActivePage(1);
  dev.Line(0, 6, 10, 6);
  dev.ClearDevice();
  EXPECT_TRUE(dev.DrawnRows(1).Empty());
  EXPECT_FALSE(dev.DrawnRows(0).Empty());
  ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
  EXPECT_TRUE(dev.DrawnRows(0).Empty());
}

}  // namespace
}  // namespace vm
