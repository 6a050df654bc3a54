/*
 * Checks the Drawing layer largely by comparison: a shape drawn through it in printer dots must
 * leave the same bytes as hand-computed screen coordinates sent straight to a second device. Both
 * devices start with the same mode and viewport, and a state change on one side has to be mirrored
 * on the other before comparing, because both pages count in full. The image tests also look at
 * the caller's buffer, which PutImage cuts in place. Under the fixture's viewport, a y given to
 * the layer is read back from the raster at y + 10.
 */
#include "graphics/drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../support/fake_console.h"
#include "graphics/raster_dump.h"
#include "graphics_test_support.h"

namespace vm {
namespace {

using GD = GraphicsDevice;

// Copies into a string because atoi needs a terminating zero, which a string_view does not
// promise. Text without leading digits reads as 0.
int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// Draws through the layer on one raster and straight on the device on
// another; the tests compare the two.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
    ASSERT_EQ(ref.Open(GD::kDetect, 16), GD::kGrOk);
    draw.Start();
    // As the formatter does: rows 0-9 stay free, so negative y is visible.
    dev.SetViewport(0, 10, 639, 399, true);
    ref.SetViewport(0, 10, 639, 399, true);
  }
  // Compares every plane byte of both pages, so a stray dot anywhere fails, not only one near the
  // shape. The ASSERT leaves just this helper; the calling test records the failure and runs on.
  void ExpectSameAsReference(const std::string& what) {
    for (int page = 0; page < 2; ++page)
      for (int p = 0; p < 4; ++p)
        ASSERT_EQ(0, std::memcmp(raster->Plane(page, p), refRaster->Plane(page, p), PageRaster::kPlaneBytes))
            << what << " (page " << page << ", plane " << p << ")";
  }
  bool Blank() const { return testing::PageBlank(*raster); }
  // Declaration order matters: each device binds to the raster above it and draw binds to dev, so
  // the rasters must be constructed first and destroyed last.
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  std::unique_ptr<PageRaster> refRaster = std::make_unique<PageRaster>();
  GraphicsDevice dev{*raster};
  GraphicsDevice ref{*refRaster};
  Drawing draw{dev};
};

TEST_F(DrawingTest, StartSetsTheDrawingState) {
  EXPECT_EQ(draw.Scale(), 2);
  EXPECT_EQ(draw.WriteMode(), GD::kOrPut);
  EXPECT_EQ(draw.HighestColour(), 15);
  EXPECT_EQ(draw.CurrentColour(), 15);
  EXPECT_EQ(draw.DefaultColour(), 15);
  EXPECT_EQ(draw.ColourMode(), 16);
  // Reopening with 8 colours and calling Start again must lower the highest and default colour to
  // 7, on the device as well as in the layer.
  ASSERT_EQ(dev.Open(GD::kDetect, 8), GD::kGrOk);
  draw.Start();
  EXPECT_EQ(draw.HighestColour(), 7);
  EXPECT_EQ(draw.DefaultColour(), 7);
  EXPECT_EQ(draw.ColourMode(), 8);
  EXPECT_EQ(dev.GetColour(), 7);
  // A scale of 3 is refused and the earlier 2 stays in force. The unknown write mode 9 below
  // likewise ends as kOrPut.
  EXPECT_FALSE(draw.SetScale(3));
  EXPECT_EQ(draw.Scale(), 2);
  draw.SetWriteMode(9);
  EXPECT_EQ(draw.WriteMode(), GD::kOrPut);
  draw.SetColour(11);
  EXPECT_EQ(draw.CurrentColour(), 11);
  EXPECT_EQ(dev.GetColour(), 11);
}

TEST(DrawingStartDevice, ReportsAFailureAndAsksToEnd) {
  test_support::FakeConsole backend;
  Console console(backend);
  // A device built without a raster has nothing to open, which forces the failure path: return
  // value 1 and a message on the console.
  GraphicsDevice none;
  Drawing noScreen(none);
  EXPECT_EQ(noScreen.StartGraphicsDevice(console), 1);
  EXPECT_EQ(backend.out, "Graphics init error: Graphics hardware not detected\r\n");

  backend.out.clear();
  auto raster = std::make_unique<PageRaster>();
  GraphicsDevice dev(*raster);
  Drawing draw(dev);
  EXPECT_EQ(draw.StartGraphicsDevice(console, 8), 0);
  EXPECT_EQ(backend.out, "");
  EXPECT_TRUE(dev.IsOpen());
  EXPECT_EQ(dev.Colours(), 8);
}

struct ScaledLine {
  int scale;
  int x1, y1, x2, y2;  // printer dots
  int dx1, dy1, dx2, dy2;  // screen dots
};

// The negative case tells truncation from flooring: at scale 2, -5 becomes -2 and -7 becomes -3,
// where flooring would give -3 and -4.
TEST_F(DrawingTest, CoordinatesAreDividedByTheScaleTowardZero) {
  const ScaledLine cases[] = {
      {2, 0, 0, 101, 51, 0, 0, 50, 25},
      {4, 3, 3, 101, 51, 0, 0, 25, 12},
      {1, 7, 9, 300, 200, 7, 9, 300, 200},
      {2, -5, -7, 9, 7, -2, -3, 4, 3},
  };
  for (const ScaledLine& c : cases) {
    dev.ClearDevice();
    ref.ClearDevice();
    ASSERT_TRUE(draw.SetScale(c.scale));
    draw.Line(c.x1, c.y1, c.x2, c.y2);
    ref.Line(c.dx1, c.dy1, c.dx2, c.dy2);
    ExpectSameAsReference("line at scale " + std::to_string(c.scale));
  }
  draw.SetScale(2);
  dev.ClearDevice();
  ref.ClearDevice();
  draw.Ellipse(201, 101, 30, 200, 41, 21);  // angles are not scaled
  draw.Rectangle(10, 10, 61, 43);
  draw.MoveTo(300, 300);
  draw.LineTo(401, 300);
  // Relative offsets are divided on their own: (-3, 41) becomes (-1, 20), again toward zero.
  draw.LineRel(-3, 41);
  ref.Ellipse(100, 50, 30, 200, 20, 10);
  ref.Rectangle(5, 5, 30, 21);
  ref.MoveTo(150, 150);
  ref.LineTo(200, 150);
  ref.LineRel(-1, 20);
  dev.SetFillStyle(GD::kSolidFill, 3);
  ref.SetFillStyle(GD::kSolidFill, 3);
  draw.Sector(400, 400, 10, 100, 80, 60);
  ref.Sector(200, 200, 10, 100, 40, 30);
  ExpectSameAsReference("shapes at scale 2");
}

// The arc's leftmost point is the first argument pair and it ends at the second. With dx = 10 and
// dy = 40 the radius is (dy² + dx²) / (2·dx) = 85, the centre lies at x = 100 + 85, and the arc
// spans 28 degrees on either side of 180.
TEST_F(DrawingTest, BracketArcOpeningRight) {
  draw.SetScale(1);
  draw.BracketArc(100, 100, 110, 140);
  // r = rnd((1600 + 100) / 20) = 85, u = 28.
  ref.Arc(185, 100, 152, 208, 85);
  ExpectSameAsReference("bracket arc to (110, 140)");
  const ArcCoords a = dev.GetArcCoords();
  EXPECT_EQ(a.xEnd, 110);
  EXPECT_EQ(a.yEnd, 140);
  EXPECT_EQ(a.xStart, 110);
  EXPECT_EQ(a.yStart, 60);  // the mirror image about y = 100
}

// With dx = -10 the centre falls to the left, at x = 100 - 85 = 15, and the arc lies around angle
// 0. It is expected as two pieces, 332 to 360 and 0 to 28, so neither has a start angle above its
// end.
TEST_F(DrawingTest, BracketArcOpeningLeftIsTwoArcs) {
  draw.SetScale(1);
  draw.BracketArc(100, 100, 90, 60);
  ref.Arc(15, 100, 0, 28, 85);
  ref.Arc(15, 100, 332, 360, 85);
  ExpectSameAsReference("bracket arc to (90, 60)");
}

TEST_F(DrawingTest, TallFlatBracketArcsKeepTheirLargeRadius) {
  draw.SetScale(1);
  draw.BracketArc(100, 200, 103, 370);  // dy = 170, dx = 3: r = rnd((28900 + 9) / 6) = 4818, u = 2
  ref.Arc(4918, 200, 178, 182, 4818);
  ExpectSameAsReference("flat bracket arc");
  dev.ClearDevice();
  ref.ClearDevice();
  // The half angle here is about 0.6 degrees (190 / 18051 as a sine) and comes out as 0 whole
  // degrees, so only the point at the centre's left remains: (100, 200), which is raster row 210.
  draw.BracketArc(100, 200, 101, 390);  // r = rnd(36101 / 2) = 18051, u = 0: one dot
  EXPECT_EQ(raster->GetDot(0, 100, 210), 15);
  dev.ClearDevice();
  dev.Arc(20000, 200, 179, 181, 19900);  // a large circle still passes 100 dots from its centre's left
  EXPECT_EQ(raster->GetDot(0, 100, 210), 15);
}

TEST_F(DrawingTest, BracketArcIsScaledFirstAndNeedsExtent) {
  draw.SetScale(2);
  // Halving gives (100, 100) to (110, 140), the same arc as in the unscaled test, radius 85
  // included. Computing the radius before scaling could round differently.
  draw.BracketArc(200, 200, 220, 280);
  ref.Arc(185, 100, 152, 208, 85);
  ExpectSameAsReference("scaled bracket arc");
  dev.ClearDevice();
  // No x extent would mean dividing by 2·dx = 0, and no y extent leaves no arc. The check has to
  // come after scaling: 100 and 101 differ in printer dots but both become 50.
  draw.BracketArc(100, 100, 100, 180);
  draw.BracketArc(100, 100, 180, 100);
  draw.BracketArc(100, 100, 101, 180);  // x equal after scaling
  EXPECT_TRUE(Blank());
}

TEST_F(DrawingTest, RoundedBoxIsFourSidesAndFourQuarterArcs) {
  draw.SetScale(2);
  draw.RoundedBox(20, 20, 120, 80, 16, false);
  // The radius is halved along with the corners. Each side stops r dots short of its corners, and
  // the arc angles run counterclockwise from the right, so 90 to 180 is the top left corner.
  const int x1 = 10, y1 = 10, x2 = 60, y2 = 40, r = 8;
  ref.Line(x1, y1 + r, x1, y2 - r);
  ref.Arc(x1 + r, y1 + r, 90, 180, r);
  ref.Line(x1 + r, y1, x2 - r, y1);
  ref.Arc(x2 - r, y1 + r, 0, 90, r);
  ref.Line(x2, y1 + r, x2, y2 - r);
  ref.Arc(x2 - r, y2 - r, 270, 360, r);
  ref.Line(x1 + r, y2, x2 - r, y2);
  ref.Arc(x1 + r, y2 - r, 180, 270, r);
  ExpectSameAsReference("rounded box");
  EXPECT_EQ(dev.GetLineSettings().thickness, 1);
  // The corners join the sides.
  testing::ExpectGolden("rounded_box.txt", DumpColours(raster->View(), 0, 8, 18, 56, 34));
}

TEST_F(DrawingTest, ThickRoundedBoxLeavesTheThickLineSet) {
  draw.SetScale(1);
  // The dotted style is set first to show that the box replaces it with a solid line. Three dots
  // of thickness put the left side, x = 10, on columns 9 to 11.
  dev.SetLineStyle(GD::kDottedLine, 0, 1);
  draw.RoundedBox(10, 10, 60, 40, 8, true);
  EXPECT_EQ(dev.GetLineSettings().thickness, 3);
  EXPECT_EQ(dev.GetLineSettings().style, GD::kSolidLine);
  EXPECT_EQ(raster->GetDot(0, 9, 10 + 25), 15);
  EXPECT_EQ(raster->GetDot(0, 11, 10 + 25), 15);
}

// Input and expected stroke ends of one arrowhead: the shaft runs from (x1, y1) to the tip (x2,
// y2), and both strokes start at the tip.
struct ArrowCase {
  int x1, y1, x2, y2, length;
  int ax, ay, bx, by;  // the two stroke ends
};

// The length is measured along the stroke, not along the shaft. For length 20 the strokes end 19
// dots back and 6 aside, which is about 19.9 dots; the slanted case with length 10 ends at offsets
// (-8, -6) and (-3, -9) from the tip.
TEST_F(DrawingTest, ArrowheadStrokes) {
  draw.SetScale(1);
  const ArrowCase cases[] = {
      {0, 0, 100, 0, 10, 90, 3, 90, -3},
      {0, 0, 30, 40, 10, 22, 34, 27, 31},
      {100, 50, 40, 50, 20, 59, 44, 59, 56},
  };
  for (const ArrowCase& c : cases) {
    dev.ClearDevice();
    ref.ClearDevice();
    draw.Arrowhead(c.x1, c.y1, c.x2, c.y2, 1, c.length);
    ref.Line(c.x2, c.y2, c.ax, c.ay);
    ref.Line(c.x2, c.y2, c.bx, c.by);
    ExpectSameAsReference("arrowhead to " + std::to_string(c.x2) + "," + std::to_string(c.y2));
  }
  draw.Arrowhead(0, 0, 100, 0, 3, 10);
  EXPECT_EQ(dev.GetLineSettings().thickness, 3);
  dev.ClearDevice();
  draw.Arrowhead(5, 5, 5, 5, 1, 10);  // no shaft
  EXPECT_TRUE(Blank());
}

// Differences such as hi - lo and squares such as 60000² do not fit in an int, so the layer has to
// compute them in a wider type or limit them first.
TEST_F(DrawingTest, HugeValuesStayOffTheScreen) {
  const int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
  draw.SetScale(1);
  draw.BracketArc(0, 0, 1, 60000);  // a radius of 1.8e9 dots about a centre far right
  draw.BracketArc(hi, lo, lo, hi);
  draw.RoundedBox(hi, hi, lo, lo, hi, true);
  draw.Arrowhead(lo, lo, hi, hi, 1, hi);
  draw.Arrowhead(hi, 0, lo, 0, 3, hi);
  dev.ClearDevice();  // the above may touch the screen; only overflow matters there
  // The shaft crosses the screen but the tip lies far below it, and only the two strokes at the
  // tip are drawn, so the page must stay blank.
  draw.Arrowhead(0, -hi, 0, hi, 1, 5);
  EXPECT_TRUE(Blank());
  // Adding 5 to a head position of INT_MAX would overflow; the coordinate is held at 1 << 29. The
  // second pair has too large a y and ends the chain, leaving one point.
  const PointChain chain = PointChainFromList("(5,-2147483647,6,2147483000)", 1, hi, hi, Number);
  ASSERT_EQ(chain.points.size(), 1u);
  EXPECT_EQ(chain.points[0].x, 1 << 29);
}

TEST_F(DrawingTest, FillStyleUsesTheTableAndTakesOtherNumbersAsZero) {
  const std::array<uint8_t, 8> p3 = {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08};
  draw.SetFillStyle(3, 4);
  EXPECT_EQ(dev.GetFillSettings().style, GD::kUserFill);
  EXPECT_EQ(dev.GetFillSettings().colour, 4);
  EXPECT_EQ(dev.GetFillPattern(), p3);
  const std::array<uint8_t, 8> p14 = {0x01, 0x01, 0x02, 0x04, 0x04, 0x04, 0x02, 0x01};
  EXPECT_EQ(Drawing::FillPattern(14), p14);
  for (int n : {15, 99, -1}) {
    draw.SetFillStyle(n, 4);
    EXPECT_EQ(dev.GetFillPattern(), Drawing::FillPattern(0)) << n;
  }
  // Pattern 0 is empty: a filled polygon shows only its outline.
  draw.SetScale(1);
  // The loop above left pattern 0 selected. The dot at (25, 20) is inside the polygon and stays
  // clear, while (10, 20) lies on its left edge.
  draw.FillPolygon({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
  EXPECT_EQ(raster->GetDot(0, 25, 30), 0);
  EXPECT_EQ(raster->GetDot(0, 10, 30), 15);
}

TEST_F(DrawingTest, FillPolygonAndOutline) {
  draw.SetScale(2);
  draw.SetFillStyle(13, 6);
  ref.SetFillPattern(Drawing::FillPattern(13).data(), 6);
  draw.FillPolygon({{20, 20}, {200, 40}, {120, 160}});
  ref.FillPoly({{10, 10}, {100, 20}, {60, 80}});
  draw.FillPolygon({{300, 300}});  // one point: nothing
  draw.Outline({{400, 20}, {500, 20}, {450, 100}});
  ref.MoveTo(200, 10);
  ref.LineTo(250, 10);
  ref.LineTo(225, 50);
  ExpectSameAsReference("polygon and outline");
  EXPECT_EQ(dev.GetX(), 225);
  // A closing side from (225, 50) back to (200, 10) would pass its midpoint near (212, 30), which
  // is raster row 40.
  EXPECT_EQ(raster->GetDot(0, 212, 40), 0);  // the outline is not closed
}

// A list with its base row and head column, and the points, height and leftover text expected from
// it at scale 1.
struct ChainCase {
  const char* list;
  int base, headX;
  std::vector<DevicePoint> points;
  int height;
  const char* text;
};

// The x values are added to headX. The y values are shifted so that the first one, also the
// smallest in each case, falls on base: -5 and 5 with base 20 give rows 20 and 30, height 10.
// Reading stops at a pair with an empty or too large member, and the first member of that pair
// becomes the text, cut to 12 characters. One point is enough for polygon to be true.
TEST(PointChain, ReadsPairsUntilAnEmptyOrLargeOne) {
  const ChainCase cases[] = {
      {"(0,0,20,0,20,10,0,10)", 50, 100, {{100, 50}, {120, 50}, {120, 60}, {100, 60}}, 10, ""},
      {"(0,0,30,0,30,12,0,12,04P11)", 0, 0, {{0, 0}, {30, 0}, {30, 12}, {0, 12}}, 12, "04P11"},
      {"(0,5,3000,0,7,7)", 0, 0, {{0, 0}}, 0, "3000"},
      {"(0,5,7,3000)", 0, 0, {{0, 0}}, 0, "7"},
      {"(1,2,3,,5,6)", 0, 0, {{1, 0}}, 0, "3"},
      {"(0,-5,10,5)", 20, 0, {{0, 20}, {10, 30}}, 10, ""},
      {"(1,1,ABCDEFGHIJKLMNOP)", 0, 0, {{1, 0}}, 0, "ABCDEFGHIJKL"},
  };
  for (const ChainCase& c : cases) {
    const PointChain chain = PointChainFromList(c.list, 1, c.base, c.headX, Number);
    EXPECT_EQ(chain.points, c.points) << c.list;
    EXPECT_EQ(chain.height, c.height) << c.list;
    EXPECT_EQ(chain.text, c.text) << c.list;
    EXPECT_TRUE(chain.polygon) << c.list;
  }
  const PointChain none = PointChainFromList("(,1)", 1, 7, 0, Number);
  EXPECT_TRUE(none.points.empty());
  EXPECT_FALSE(none.polygon);
  EXPECT_EQ(none.height, 0);
}

// An image of 8 x 10 dots in colour 15, row r holding dot r mod 8.
std::vector<uint8_t> RowsImage() {
  // Four header bytes, then ten rows of one byte for each of four planes, then two trailing bytes.
  std::vector<uint8_t> img(4 + 10 * 4 + 2, 0);
  // The header holds the width and height less one, low byte first: 7 and 9 mean 8 x 10 dots.
  img[0] = 7, img[2] = 9;
  for (int r = 0; r < 10; ++r)
    for (int p = 0; p < 4; ++p) img[4 + r * 4 + p] = uint8_t(0x80 >> (r % 8));
  return img;
}

TEST_F(DrawingTest, PutImageDropsTheRowsAboveTheTop) {
  draw.SetScale(1);
  std::vector<uint8_t> img = RowsImage();
  draw.PutImage(3, -5, img.data(), img.size(), GD::kCopyPut);
  EXPECT_EQ(img[2], 4);  // five rows left, changed in place
  EXPECT_EQ(img[4], 0x80 >> 5);
  EXPECT_EQ(DumpColours(raster->View(), 0, 3, 9, 8, 7),
            "........\n"
            ".....F..\n"
            "......F.\n"
            ".......F\n"
            "F.......\n"
            ".F......\n"
            "........\n");
  dev.ClearDevice();
  img = RowsImage();
  // All ten rows lie above the top, so nothing is drawn and the header is left as it was, unlike
  // the partial cut above.
  draw.PutImage(3, -10, img.data(), img.size(), GD::kCopyPut);  // wholly above
  EXPECT_TRUE(Blank());
  EXPECT_EQ(img[2], 9);
}

// The cut narrows each plane row from two bytes to one, so the rows are packed closer: 2 rows x 4
// planes fill bytes 4 to 11. Of each 0xFF only the top five bits survive, 0xF8, and the two bytes
// after the data become zero.
TEST_F(DrawingTest, PutImageCutsRowsAtTheRightEdge) {
  draw.SetScale(1);
  dev.SetViewport(100, 10, 199, 399, true);
  std::vector<uint8_t> img(4 + 2 * 4 * 2 + 2, 0xFF);
  img[0] = 15, img[1] = 0, img[2] = 1, img[3] = 0;  // 16 x 2, all set
  draw.PutImage(95, 0, img.data(), img.size(), GD::kCopyPut);
  EXPECT_EQ(img[0], 4);  // five dots left: 100 - 95
  for (int k = 0; k < 8; ++k) EXPECT_EQ(img[4 + k], 0xF8) << k;
  EXPECT_EQ(img[12], 0);
  EXPECT_EQ(DumpColours(raster->View(), 0, 193, 10, 8, 3), "..FFFFF.\n..FFFFF.\n........\n");
}

TEST_F(DrawingTest, PutImageOutsideOrScaled) {
  std::vector<uint8_t> img = RowsImage();
  draw.SetScale(2);
  draw.PutImage(1280, 0, img.data(), img.size(), GD::kCopyPut);  // x = 640: beyond the width
  draw.PutImage(0, 780, img.data(), img.size(), GD::kCopyPut);   // y = 390: the viewport is 390 high
  EXPECT_TRUE(Blank());
  // Only the position is scaled, (41, 21) to (20, 10); the image keeps its own size, as the
  // identical buffer on the reference shows.
  draw.PutImage(41, 21, img.data(), img.size(), GD::kOrPut);
  ref.PutImage(20, 10, img.data(), img.size(), GD::kOrPut);
  ExpectSameAsReference("scaled image");
  // An 8 x 10 image needs 40 bytes of rows after its header, so a size of 20 must stop it before
  // any row is read.
  draw.PutImage(0, 0, img.data(), 20, GD::kCopyPut);  // smaller than announced: nothing
  EXPECT_EQ(raster->GetDot(0, 0, 10), 0);
}

// The announced rows alone would take 8192 bytes x 4 planes x 32768 rows, or 2^30 bytes. The size
// check must come before the cutting at the top (y = -5) and at the right edge, because both
// rewrite the buffer.
TEST_F(DrawingTest, PutImageLeavesAnImageThatAnnouncesTooMuchAlone) {
  std::vector<uint8_t> img(Drawing::kLoadBufferBytes, 0xFF);
  img[2] = 0xFF, img[3] = 0x7F;  // 65536 x 32768 dots
  const std::vector<uint8_t> before = img;
  for (int y : {-5, 0, 100}) draw.PutImage(600, y, img.data(), img.size(), GD::kCopyPut);
  EXPECT_EQ(img, before);
  EXPECT_TRUE(Blank());
  // A null buffer, and one shorter than the four header bytes, must be turned away before the
  // header is read.
  draw.PutImage(0, 0, nullptr, 100, GD::kCopyPut);
  draw.PutImage(0, 0, img.data(), 3, GD::kCopyPut);
  EXPECT_TRUE(Blank());
}

TEST_F(DrawingTest, PutImageUsesThreePlaneRowsInTheEightColourMode) {
  ASSERT_EQ(dev.Open(GD::kDetect, 8), GD::kGrOk);  // opening resets the viewport
  dev.SetViewport(0, 10, 639, 399, true);
  draw.Start();
  draw.SetScale(1);
  // Each row holds three bytes, highest plane first: 0x80 in the first byte is colour 4, in the
  // second colour 2. At y = -1 the first row is dropped, so colour 2 must appear on the top row;
  // stepping by four bytes would read the wrong planes.
  std::vector<uint8_t> img = {0, 0, 1, 0, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0, 0};  // 1 x 2: colours 4, 2
  draw.PutImage(5, -1, img.data(), img.size(), GD::kCopyPut);
  EXPECT_EQ(img[2], 0);
  EXPECT_EQ(raster->GetDot(0, 5, 10), 2);
  EXPECT_EQ(raster->GetDot(0, 5, 11), 0);
}

// The frame is drawn thin and solid in its own colour, 1 or 2 by the flag, around the viewport.
// The colour and line style set by the caller must be back afterwards.
TEST_F(DrawingTest, PageFrameAndClearScreen) {
  dev.SetColour(9);
  dev.SetLineStyle(GD::kDashedLine, 0, 3);
  draw.PageFrame(true);
  EXPECT_EQ(raster->GetDot(0, 0, 10), 1);
  EXPECT_EQ(raster->GetDot(0, 639, 399), 1);
  EXPECT_EQ(raster->GetDot(0, 1, 11), 0);
  EXPECT_EQ(raster->GetDot(0, 0, 9), 0);
  EXPECT_EQ(dev.GetColour(), 9);
  EXPECT_EQ(dev.GetLineSettings().style, GD::kDashedLine);
  EXPECT_EQ(dev.GetLineSettings().thickness, 3);
  draw.PageFrame(false);
  EXPECT_EQ(raster->GetDot(0, 300, 10), 2);
  // This dot lies above the viewport, so ClearScreen passes only if it clears the full page and
  // not just the viewport.
  raster->SetDot(0, 5, 5, 4);
  draw.ClearScreen();
  EXPECT_TRUE(Blank());
  EXPECT_EQ(dev.GetViewport().top, 0);
}

}  // namespace
}  // namespace vm
