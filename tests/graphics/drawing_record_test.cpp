// The recorder of a line's drawing: which shapes it takes from the device
// (and so keeps off the raster), where it says they are, and that the
// strips of a wide line give each shape once.
#include "graphics/drawing_record.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/drawing.h"
#include "graphics_test_support.h"

namespace vm {
namespace {

using GD = GraphicsDevice;
using Kind = DrawShape::Kind;

class DrawingRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
    draw.Start();
    draw.SetScale(1);
    dev.SetViewport(0, 10, 639, 399, true);
    dev.SetRecorder(&rec);
  }
  bool Blank() const { return testing::PageBlank(*raster); }

  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice dev{*raster};
  Drawing draw{dev};
  LineRecorder rec;
};

TEST_F(DrawingRecordTest, TakesPrintedShapesInAPassAndLeavesTheRestToTheRaster) {
  // The printed plane is colour bit 4: the normal colour 15 (7 on the
  // 8-colour screen) lands there, the printer-font text colour 11 does not.
  const struct {
    int colour, mode;
    bool inPass;
    int page;  // the page drawn on (the pass is on page 0)
    bool taken;
  } cases[] = {
      {15, GD::kOrPut, true, 0, true},    {7, GD::kCopyPut, true, 0, true},  {4, GD::kOrPut, true, 0, true},
      {11, GD::kOrPut, true, 0, false},   {15, GD::kXorPut, true, 0, false}, {15, GD::kOrPut, false, 0, false},
      {15, GD::kOrPut, true, 1, false},   {0, GD::kCopyPut, true, 0, false},
  };
  for (const auto& c : cases) {
    raster->Clear();
    rec.Clear();
    if (c.inPass) rec.BeginPass(0, 0);
    dev.SetActivePage(c.page);
    dev.SetColour(c.colour);
    dev.SetWriteMode(c.mode);
    draw.Line(10, 20, 110, 20);
    rec.EndPass();
    const std::vector<DrawShape> shapes = rec.Take();
    EXPECT_EQ(shapes.size(), c.taken ? 1u : 0u) << c.colour << " " << c.mode << " " << c.inPass << " " << c.page;
    EXPECT_EQ(testing::PageBlank(*raster, c.page), c.taken || c.colour == 0) << c.colour << " " << c.mode;
  }
}

TEST_F(DrawingRecordTest, EveryPrimitiveIsReportedWhereItIsOnTheRaster) {
  rec.BeginPass(0, 0);
  dev.SetLineStyle(GD::kDashedLine, 0, GD::kThickWidth);
  draw.Line(1, 2, 30, 4);
  dev.SetLineStyle(GD::kSolidLine, 0xFFFF, GD::kNormWidth);
  draw.Rectangle(5, 6, 50, 40);
  draw.Ellipse(100, 50, 30, 200, 20, 10);
  dev.SetFillStyle(GD::kHatchFill, 15);
  draw.Sector(200, 50, 0, 90, 15, 15);
  draw.SetFillStyle(13, 15);
  draw.FillPolygon({{0, 0}, {40, 0}, {20, 30}});
  dev.Bar(300, 10, 320, 30);
  dev.DrawPoly({{1, 1}, {9, 9}, {1, 9}});
  draw.MoveTo(400, 5);
  draw.LineTo(420, 25);
  rec.EndPass();
  const std::vector<DrawShape> s = rec.Take();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_TRUE(Blank());
  // Absolute raster dots: the viewport starts at row 10.
  EXPECT_EQ(s[0].kind, Kind::kLine);
  EXPECT_EQ(s[0].points, (std::vector<DevicePoint>{{1, 12}, {30, 14}}));
  EXPECT_EQ(s[0].linePattern, 0xF8F8);
  EXPECT_EQ(s[0].thickness, 3);
  EXPECT_EQ(s[1].kind, Kind::kRectangle);
  EXPECT_EQ(s[1].points, (std::vector<DevicePoint>{{5, 16}, {50, 50}}));
  EXPECT_EQ(s[2].kind, Kind::kArc);
  EXPECT_EQ(s[2].points, (std::vector<DevicePoint>{{100, 60}}));
  EXPECT_EQ(s[2].rx, 20);
  EXPECT_EQ(s[2].ry, 10);
  EXPECT_EQ(s[2].startAngle, 30);
  EXPECT_EQ(s[2].endAngle, 200);
  EXPECT_EQ(s[3].kind, Kind::kSector);
  EXPECT_EQ(s[3].fillPattern, GD::StandardFillPattern(GD::kHatchFill));
  EXPECT_EQ(s[4].kind, Kind::kFillPoly);
  EXPECT_EQ(s[4].points, (std::vector<DevicePoint>{{0, 10}, {40, 10}, {20, 40}}));
  EXPECT_EQ(s[4].fillPattern, Drawing::FillPattern(13));
  EXPECT_EQ(s[5].kind, Kind::kBar);
  EXPECT_EQ(s[5].points, (std::vector<DevicePoint>{{300, 20}, {320, 40}}));
  EXPECT_EQ(s[6].kind, Kind::kPolyline);
  EXPECT_EQ(s[7].kind, Kind::kLine);
  EXPECT_EQ(s[7].points, (std::vector<DevicePoint>{{400, 15}, {420, 35}}));
  // What the device keeps besides the dots stays as it would be.
  EXPECT_EQ(dev.GetX(), 420);
  EXPECT_EQ(dev.GetY(), 25);
}

TEST_F(DrawingRecordTest, TheStripsOfAWideLineGiveEachShapeOnce) {
  // A line drawn at its place on page 0 and 584 dots to the left on page 1,
  // as the strips of a wide line are: both passes report the same shapes.
  auto drawLine = [&](int shift) {
    draw.Line(100 - shift, 20, 1000 - shift, 20);
    draw.Line(700 - shift, 5, 700 - shift, 30);
  };
  rec.BeginPass(0, 0);
  dev.SetActivePage(0);
  drawLine(0);
  rec.BeginPass(1, 584);
  dev.SetActivePage(1);
  drawLine(584);
  rec.EndPass();
  const std::vector<DrawShape> s = rec.Take();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].points, (std::vector<DevicePoint>{{100, 30}, {1000, 30}}));
  EXPECT_EQ(s[1].points, (std::vector<DevicePoint>{{700, 15}, {700, 40}}));
  EXPECT_TRUE(rec.Take().empty());
}

TEST_F(DrawingRecordTest, AnOutlineGlyphIsOfferedOnlyAtFullSize) {
  auto outline = std::make_shared<GlyphOutline>();
  outline->codepoint = 'x';
  rec.BeginPass(0, 0);
  EXPECT_TRUE(draw.OfferGlyph(30, 5, 12, 24, outline));
  EXPECT_TRUE(draw.OfferGlyph(50, 5, 12, 24, outline, 1));  // turned a quarter left
  EXPECT_FALSE(draw.OfferGlyph(30, 5, 12, 24, nullptr));
  draw.SetScale(2);
  EXPECT_FALSE(draw.OfferGlyph(30, 5, 12, 24, outline));
  rec.EndPass();
  const std::vector<DrawShape> s = rec.Take();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::kGlyph);
  EXPECT_EQ(s[0].points, (std::vector<DevicePoint>{{30, 15}}));
  EXPECT_EQ(s[0].glyph, outline);
  EXPECT_EQ(s[0].rotation, 0);
  EXPECT_EQ(s[1].rotation, 1);
  EXPECT_EQ(s[1].width, 12);
}

}  // namespace
}  // namespace vm
