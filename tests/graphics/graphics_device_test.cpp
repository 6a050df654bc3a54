/*
 * Drives GraphicsDevice over in-memory rasters and checks the dots it leaves, from opening and
 * lines through clipping, curves, fills, images and pages to text. A test draws through the device
 * and then reads the raster directly, so drawing is judged by stored dots and not only by
 * GetPixel. Expected results come in three forms: literal dumps, golden files for larger pictures,
 * and small models inside the tests that recompute each dot. The fixtures give every test a fresh
 * raster with an opened 16-colour device, while tests of opening, of 8 colours and of the
 * high-resolution screen build their own. Device settings such as write mode, viewport and plane
 * mask persist between calls, so loops set them back before preparing the next background.
 */
#include "graphics/graphics_device.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster_dump.h"
#include "graphics_test_support.h"

namespace vm {
namespace {

using testing::ExpectGolden;
using testing::FakePatterns;
using GD = GraphicsDevice;

// Draws go through dev, whose coordinates are relative to the viewport. Dump, Dots and
// raster->GetDot take screen coordinates, so a test with a viewport at (10, 20) finds its dot (0,
// 0) at (10, 20) here.
class DeviceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a device that did not
  // open.
  void SetUp() override { ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk); }
  std::string Dump(int x, int y, int w, int h, int page = 0) const {
    // One text line per dot row, one character per dot: the colour as a hex digit, or '.' for
    // colour 0.
    return DumpColours(raster->View(), page, x, y, w, h);
  }
  // Dots of colour != 0 on page 0 as a set.
  std::set<std::pair<int, int>> Dots() const {
    // A set makes comparison independent of drawing order and drops colours, so it answers only
    // which dots are lit.
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < PageRaster::kHeight; ++y)
      for (int x = 0; x < PageRaster::kWidth; ++x)
        if (raster->GetDot(0, x, y)) s.insert({x, y});
    return s;
  }
  // Must stay declared before dev: members are initialised in this order, and dev's initialiser
  // dereferences raster. Destruction runs the other way round, so the raster outlives the device.
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice dev{*raster};
};

// ---------------------------------------------------------------- start

TEST(DeviceStart, DetectsTheScreenItRunsOn) {
  auto page = std::make_unique<PageRaster>();
  auto hires = std::make_unique<HiResRaster>();
  // The first device has no raster at all, which is what makes detection report that nothing was
  // found.
  GraphicsDevice none, normal(*page), high(*hires);
  EXPECT_EQ(none.DetectGraph(), GD::kGrNotDetected);
  EXPECT_EQ(normal.DetectGraph(), GD::kPc98);
  EXPECT_EQ(high.DetectGraph(), GD::kPc98HiRes);

  EXPECT_EQ(none.Open(GD::kDetect, 16), GD::kGrNotDetected);
  EXPECT_EQ(GraphicsDevice::ErrorText(GD::kGrNotDetected), "Graphics hardware not detected");
  // A driver number that is known but does not fit the raster is a mode error, as is a colour
  // count of 12. Only an unknown number such as 7 is a driver error.
  EXPECT_EQ(normal.Open(GD::kPc98HiRes, 16), GD::kGrInvalidMode);
  EXPECT_EQ(normal.Open(GD::kPc98, 12), GD::kGrInvalidMode);
  EXPECT_EQ(normal.Open(7, 16), GD::kGrInvalidDriver);
  // Three opens have failed without the result being read, and the latest failure is the one
  // reported.
  EXPECT_EQ(normal.GraphResult(), GD::kGrInvalidDriver);
  EXPECT_EQ(normal.GraphResult(), GD::kGrOk);  // read once, then clear
  EXPECT_FALSE(normal.IsOpen());

  ASSERT_EQ(normal.Open(GD::kDetect, 16), GD::kGrOk);
  EXPECT_EQ(normal.MaxX(), 639);
  EXPECT_EQ(normal.MaxY(), 399);
  EXPECT_EQ(normal.MaxColour(), 15);
  // Opens again without Close, which must succeed and replace the old colour count.
  ASSERT_EQ(normal.Open(GD::kPc98, 8), GD::kGrOk);
  EXPECT_EQ(normal.MaxColour(), 7);
  // The drawing colour starts at the highest colour of the mode, so it is 7 here and 15 with 16
  // colours. Many tests below rely on this and draw in F without calling SetColour.
  EXPECT_EQ(normal.GetColour(), 7);
  ASSERT_EQ(high.Open(GD::kDetect, 16), GD::kGrOk);
  EXPECT_EQ(high.MaxX(), 1119);
  EXPECT_EQ(high.MaxY(), 749);
}

TEST(DeviceStart, OpenClearsTheRasterAndNothingIsDrawnWhileClosed) {
  auto page = std::make_unique<PageRaster>();
  // Written on page 1, which is not the page drawn on after opening, so the check below shows that
  // Open clears both pages.
  page->SetDot(1, 5, 5, 9);
  GraphicsDevice dev(*page);
  dev.Line(0, 0, 10, 0);  // not open yet
  EXPECT_EQ(page->GetDot(0, 3, 0), 0);
  ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
  EXPECT_EQ(page->GetDot(1, 5, 5), 0);
  dev.Close();
  dev.PutPixel(1, 1, 15);
  EXPECT_EQ(page->GetDot(0, 1, 1), 0);
}

// A new raster is colour 0 without being cleared; one written in any way
// after the device took it, or drawn on and opened again, is cleared.
TEST(DeviceStart, OpenClearsWhateverWasWrittenSinceTheRasterWasMade) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the raster
    // and the device it may write through.
    void (*write)(PageRaster&, GraphicsDevice&);
  };
  const Case cases[] = {
      {"nothing", [](PageRaster&, GraphicsDevice&) {}},
      {"SetDot", [](PageRaster& r, GraphicsDevice&) { r.SetDot(1, 639, 399, 6); }},
      {"Row", [](PageRaster& r, GraphicsDevice&) { r.Row(0, 3, 200)[40] = 0x81; }},
      {"View", [](PageRaster& r, GraphicsDevice&) { r.View().SetDot(0, 320, 10, 15); }},
      {"drawn, then opened again",
       [](PageRaster&, GraphicsDevice& d) {
         // ASSERT_EQ returns from the enclosing function, here only the lambda, so the loop would
         // still go on to its own Open and checks.
         ASSERT_EQ(d.Open(GD::kDetect, 16), GD::kGrOk);
         d.SetColour(15);
         d.Line(0, 0, 639, 399);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = std::make_unique<PageRaster>();
    GraphicsDevice dev(*page);
    c.write(*page, dev);
    ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
    // The const reference limits the check to const access, so reading the bytes cannot itself go
    // through the writable accessors that the cases use.
    const PageRaster& read = *page;
    const uint8_t* bits = read.Plane(0, 0);
    EXPECT_TRUE(std::all_of(bits, bits + PageRaster::kBytes, [](uint8_t b) { return b == 0; }));
  }
}

TEST(DeviceStart, ClearDeviceClearsDotsFromTheDeviceAndFromAround) {
  struct Case {
    const char* name;
    void (*write)(PageRaster&, GraphicsDevice&);
  };
  const Case cases[] = {
      {"drawn", [](PageRaster&, GraphicsDevice& d) { d.Bar(100, 50, 300, 60); }},
      {"written around the device", [](PageRaster& r, GraphicsDevice&) { r.SetDot(0, 7, 390, 12); }},
      {"both", [](PageRaster& r, GraphicsDevice& d) {
         d.Line(0, 0, 639, 0);
         r.Row(0, 2, 399)[79] = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = std::make_unique<PageRaster>();
    GraphicsDevice dev(*page);
    ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
    dev.SetColour(15);
    // Bar paints with the fill style and Line with the drawing colour, so both are set to 15
    // before the case draws.
    dev.SetFillStyle(1, 15);
    c.write(*page, dev);
    dev.ClearDevice();
    const PageRaster& read = *page;
    const uint8_t* bits = read.Plane(0, 0);
    // Only the first half of the raster is compared, which is page 0, the active page after
    // opening. ClearDevice works on the active page alone, unlike Open.
    EXPECT_TRUE(std::all_of(bits, bits + PageRaster::kBytes / 2, [](uint8_t b) { return b == 0; }));
  }
}

// ---------------------------------------------------------------- lines

TEST_F(DeviceTest, LineDotsAreRoundedHalvesAwayFromTheLeftOrUpperEnd) {
  // The exact heights for x = 0 to 5 are 0, 0.4, 0.8, 1.2, 1.6 and 2, which round to rows 0, 0, 1,
  // 1, 2, 2.
  dev.Line(0, 0, 5, 2);
  EXPECT_EQ(Dump(0, 0, 6, 3), "FF....\n..FF..\n....FF\n");
  dev.ClearDevice();
  // At x = 1 the exact height is 0.5. It rounds to row 1, away from the left end (0, 0), although
  // the line is drawn starting from the right.
  dev.Line(2, 1, 0, 0);  // a tie: same dots in both directions
  EXPECT_EQ(Dump(0, 0, 3, 2), "F..\n.FF\n");
}

TEST_F(DeviceTest, LinesInAllOctants) {
  std::string all;
  // Offsets from the centre: one slope in each of the eight octants, then the two axis directions,
  // the four diagonals and a single point.
  const int ends[][2] = {{7, 3}, {3, 7}, {-3, 7}, {-7, 3}, {-7, -3}, {-3, -7}, {3, -7}, {7, -3},
                         {7, 0}, {0, 7}, {7, 7}, {-7, 7}, {-7, -7}, {7, -7}, {0, 0}};
  for (const auto& e : ends) {
    dev.ClearDevice();
    // No offset is larger than 7, so every line from (7, 7) stays within columns and rows 0 to 14,
    // and the 15 by 15 dump holds all of it.
    dev.Line(7, 7, 7 + e[0], 7 + e[1]);
    all += "line (7,7)-(" + std::to_string(7 + e[0]) + "," + std::to_string(7 + e[1]) + ")\n" + Dump(0, 0, 15, 15);
  }
  ExpectGolden("line_octants.txt", all);
}

TEST_F(DeviceTest, LinesDoNotDependOnDirectionAndHaveOneDotPerStep) {
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so a failing line comes back on every run.
  // The low 8 bits are dropped because they repeat with short periods. The unsigned arithmetic
  // wraps without undefined behaviour; n must be positive.
  auto rnd = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  for (int i = 0; i < 200; ++i) {
    const int x1 = rnd(120), y1 = rnd(120), x2 = rnd(120), y2 = rnd(120);
    dev.ClearDevice();
    dev.Line(x1, y1, x2, y2);
    const auto forward = Dots();
    dev.ClearDevice();
    dev.Line(x2, y2, x1, y1);
    ASSERT_EQ(Dots(), forward) << x1 << "," << y1 << " " << x2 << "," << y2;
    // One dot per step along the longer axis, both ends included: (0,0)-(5,2) needs 6. With equal
    // counts and both ends present, a doubled or missing step would show up.
    const size_t steps = size_t(std::max(std::abs(x2 - x1), std::abs(y2 - y1))) + 1;
    ASSERT_EQ(forward.size(), steps);
    ASSERT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
  }
}

TEST_F(DeviceTest, CurrentPositionMovesWithLineToAndLineRelOnly) {
  dev.MoveTo(10, 10);
  dev.LineTo(20, 10);
  EXPECT_EQ(dev.GetX(), 20);
  dev.LineRel(0, 5);
  EXPECT_EQ(dev.GetY(), 15);
  dev.Line(0, 0, 5, 5);
  dev.Rectangle(30, 30, 40, 40);
  EXPECT_EQ(dev.GetX(), 20);
  EXPECT_EQ(dev.GetY(), 15);
  // Leads from (20, 15) back to the origin. Line and Rectangle above must not have moved the
  // position, or this relative move would end elsewhere.
  dev.MoveRel(-20, -15);
  EXPECT_EQ(dev.GetX(), 0);
  EXPECT_EQ(raster->GetDot(0, 20, 15), 15);
}

// The line runs from x1 to x2 along row 0. Giving x1 > x2 starts the pattern at the right end.
struct StyleCase {
  int style;
  uint16_t pattern;
  int x1, x2;
  const char* dots;
};

// The pattern is used from its highest bit down and repeats after 16 dots: 0x8001 lights dots 0
// and 15, then dot 16 as the first of the next round. The pattern argument is 0 for the built-in
// styles, which bring their own.
TEST_F(DeviceTest, LineStylesFollowTheirPatternFromTheFirstPoint) {
  const StyleCase cases[] = {
      {GD::kSolidLine, 0, 0, 23, "FFFFFFFFFFFFFFFFFFFFFFFF\n"},
      {GD::kDottedLine, 0, 0, 23, "FF..FF..FF..FF..FF..FF..\n"},
      {GD::kCenterLine, 0, 0, 23, "FFFF...FFFFFF...FFFF...F\n"},
      {GD::kDashedLine, 0, 0, 23, "FFFFF...FFFFF...FFFFF...\n"},
      {GD::kUserBitLine, 0x8001, 0, 23, "F..............FF.......\n"},
      {GD::kUserBitLine, 0xE0E0, 0, 23, "FFF.....FFF.....FFF.....\n"},
      {GD::kDottedLine, 0, 23, 0, "..FF..FF..FF..FF..FF..FF\n"},  // from the right end
  };
  for (const StyleCase& c : cases) {
    dev.ClearDevice();
    dev.SetLineStyle(c.style, c.pattern, 1);
    dev.Line(c.x1, 0, c.x2, 0);
    EXPECT_EQ(Dump(0, 0, 24, 1), c.dots) << "style " << c.style;
  }
}

// The two extra lines lie one dot to either side across the line's main direction and carry the
// same pattern in step. The diagonal therefore covers three rows per column: column 15 has rows 0
// to 2 and column 18 has rows 3 to 5.
TEST_F(DeviceTest, ThickLinesAreThreeParallelLines) {
  dev.SetLineStyle(GD::kDottedLine, 0, GD::kThickWidth);
  dev.Line(1, 1, 8, 1);
  dev.SetLineStyle(GD::kSolidLine, 0, GD::kThickWidth);
  dev.Line(12, 0, 12, 3);   // steep: one dot left and right
  dev.Line(15, 1, 18, 4);   // 45 degrees counts as flat: above and below
  EXPECT_EQ(Dump(0, 0, 20, 6),
            ".FF..FF....FFF.F....\n"
            ".FF..FF....FFF.FF...\n"
            ".FF..FF....FFF.FFF..\n"
            "...........FFF..FFF.\n"
            ".................FF.\n"
            "..................F.\n");
}

// A refused call must change nothing at all. Style 5 comes with a valid thickness and thickness 2
// with a valid style, so taking over just the valid half would show in the settings afterwards.
TEST_F(DeviceTest, BadLineStyleIsRefusedAndTheOldOneStays) {
  dev.SetLineStyle(GD::kDashedLine, 0, 3);
  dev.SetLineStyle(5, 0, 1);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
  dev.SetLineStyle(GD::kSolidLine, 0, 2);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
  EXPECT_EQ(dev.GetLineSettings().style, GD::kDashedLine);
  EXPECT_EQ(dev.GetLineSettings().thickness, 3);
}

// Shared by the outline and the image tests, which use the same colours and so expect the same
// results in each mode.
struct ModeCase {
  int mode;
  int expected;
};

TEST_F(DeviceTest, OutlineWriteModesCombineTheDrawingColourWithTheDot) {
  // Background 10 (1010b), drawing colour 6 (0110b).
  const ModeCase cases[] = {{GD::kCopyPut, 6}, {GD::kXorPut, 12}, {GD::kOrPut, 14}, {GD::kAndPut, 2}, {GD::kNotPut, 9}};
  for (const ModeCase& c : cases) {
    // PutPixel must ignore the write mode, since the mode of the previous round is still set here.
    // If it combined under XorPut, the background would become 12 ^ 10 = 6 instead of 10.
    dev.PutPixel(3, 3, 10);
    dev.SetColour(6);
    dev.SetWriteMode(c.mode);
    dev.Line(3, 3, 3, 3);
    EXPECT_EQ(dev.GetPixel(3, 3), c.expected) << "mode " << c.mode;
  }
}

// Exclusive-or cancels any dot written twice within one shape. Corners shared by two sides, the
// closing point of a polygon and the overlapping strands of a thick curve must therefore each be
// written once, or the dots differ from the copied shape.
TEST_F(DeviceTest, ExclusiveOrShapesDrawnTwiceVanishAndWriteEachDotOnce) {
  // The shapes lie apart even when three dots thick. If two of them touched, their common dots
  // would cancel in exclusive-or mode though each shape was drawn correctly.
  auto shapes = [this]() {
    dev.Rectangle(5, 5, 30, 20);
    dev.Circle(60, 30, 12);
    dev.Ellipse(100, 30, 20, 300, 15, 7);
    dev.DrawPoly({{0, 50}, {40, 50}, {20, 70}, {0, 50}});
  };
  for (int thickness : {1, 3}) {
    dev.ClearDevice();
    dev.SetLineStyle(GD::kSolidLine, 0, thickness);
    dev.SetWriteMode(GD::kCopyPut);
    shapes();
    const auto copied = Dots();
    dev.ClearDevice();
    dev.SetWriteMode(GD::kXorPut);
    shapes();
    EXPECT_EQ(Dots(), copied) << "thickness " << thickness;
    // The second drawing over the first must restore colour 0 everywhere, since c ^ c = 0.
    shapes();
    EXPECT_TRUE(Dots().empty()) << "thickness " << thickness;
  }
}

TEST_F(DeviceTest, RowLinesCombineEveryDotUnderTheClipInEveryMode) {
  // The model for one dot: bg is the old colour and c the drawing colour. Inverting sets the bits
  // above the fourth as well, so the result is cut back to 0 to 15.
  auto combine = [](int mode, int bg, int c) {
    switch (mode) {
      case GD::kCopyPut: return c;
      case GD::kXorPut: return bg ^ c;
      case GD::kOrPut: return bg | c;
      case GD::kAndPut: return bg & c;
      default: return ~c & 15;
    }
  };
  struct RowCase {
    int x1, x2, y, thickness;
  } cases[] = {
      {3, 5, 4, 1},     // inside one byte
      {2, 61, 9, 1},    // across bytes, from the right end
      {47, 9, 9, 3},    // thick, drawn right to left
      {-20, 30, 1, 3},  // thick, off the left edge and the top row
      {40, 700, 0, 3},  // off the right edge of the clip
      {16, 23, 30, 1},  // whole byte
  };
  const int modes[] = {GD::kCopyPut, GD::kXorPut, GD::kOrPut, GD::kAndPut, GD::kNotPut};
  for (const RowCase& c : cases) {
    for (int mode : modes) {
      // The background is painted and read back with the viewport over the whole screen. Under the
      // narrow viewport set for the line, columns 71 to 79 could be neither prepared nor checked.
      dev.SetViewport(0, 0, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
      dev.ClearDevice();
      // Since 7 is odd, any 16 neighbouring dots of a row have 16 different colours, so each mode
      // meets every background value.
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 80; ++x) dev.PutPixel(x, y, (x * 7 + y * 3) % 16);
      dev.SetViewport(0, 0, 70, 11, true);
      dev.SetLineStyle(GD::kSolidLine, 0, c.thickness);
      dev.SetWriteMode(mode);
      dev.SetColour(6);
      dev.Line(c.x1, c.y, c.x2, c.y);
      // Only the line under test may combine with the dots; the mode goes back to copying before
      // the next round.
      dev.SetWriteMode(GD::kCopyPut);
      dev.SetViewport(0, 0, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
      const int reach = c.thickness == GD::kThickWidth ? 1 : 0;
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 80; ++x) {
          const int bg = (x * 7 + y * 3) % 16;
          // Ends may come in either order, hence min and max. Column 70 is the right edge of the
          // clip. The left, top and bottom edges need no term because the loops cover only columns
          // from 0 and rows 0 to 11.
          const bool on = x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2) && x <= 70 &&
                          std::abs(y - c.y) <= reach;
          ASSERT_EQ(dev.GetPixel(x, y), on ? combine(mode, bg, 6) : bg)
              << "line " << c.x1 << "-" << c.x2 << " at " << c.y << ", mode " << mode << ", dot " << x << "," << y;
        }
      }
    }
  }
}

// Each shape is drawn twice over the same background, first on all planes and then on planes 1 and
// 2. The masked result must equal the full one on those two planes and the untouched background on
// planes 0 and 3.
TEST_F(DeviceTest, APlaneMaskLeavesTheOtherPlanesAsTheyWere) {
  FakePatterns patterns;
  dev.SetPatternSource(&patterns);
  // An image with every dot set: 20 x 5 dots, 3 bytes a row and plane.
  std::vector<uint8_t> img(4 + 5 * 4 * 3, 0xFF);
  // The header holds width less one and height less one, low byte first. The buffer ends after the
  // dot rows, without the two closing bytes GetImage writes, and PutImage must accept it.
  img[0] = 19, img[1] = 0, img[2] = 4, img[3] = 0;
  struct Shape {
    const char* what;
    std::function<void()> draw;
  } shapes[] = {
      {"row line", [&] { dev.SetLineStyle(GD::kSolidLine, 0, 3); dev.Line(3, 10, 70, 10); }},
      {"slanted line", [&] { dev.SetLineStyle(GD::kSolidLine, 0, 1); dev.Line(3, 2, 60, 40); }},
      {"circle", [&] { dev.Circle(40, 25, 15); }},
      {"bar", [&] { dev.SetFillStyle(GD::kSolidFill, 6); dev.Bar(10, 12, 50, 30); }},
      {"image", [&] { EXPECT_TRUE(dev.PutImage(7, 20, img.data(), img.size(), GD::kOrPut)); }},
      {"text", [&] { dev.OutTextXY(5, 30, "AB"); }},
      {"dot", [&] { dev.PutPixel(34, 33, 0); }},
  };
  // The first 10 bytes of rows 0 to 47 of one plane, that is the 80 by 48 dots that hold every
  // shape and the whole background.
  auto planes = [this](int p) {
    std::string bytes;
    for (int y = 0; y < 48; ++y) bytes.append(reinterpret_cast<const char*>(raster->Row(0, p, y)), 10);
    return bytes;
  };
  for (const Shape& s : shapes) {
    // The shape over a background of every colour, on all planes and then
    // on planes 1 and 2 only.
    std::string full[4], masked[4], before[4];
    for (unsigned mask : {~0u, 6u}) {
      // Clearing and painting the background need all planes. With the mask of the previous round,
      // planes 0 and 3 would keep older dots.
      dev.SetPlaneMask(~0u);
      dev.ClearDevice();
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x) dev.PutPixel(x, y, (x / 5 + y) % 16);
      for (int p = 0; p < 4; ++p) before[p] = planes(p);
      // Colour 13 is 1101b, so a shape in the drawing colour sets plane 2 and clears plane 1. The
      // masked planes are thus checked for writing both ones and zeros.
      dev.SetColour(13);
      dev.SetPlaneMask(mask);
      s.draw();
      dev.SetPlaneMask(~0u);
      for (int p = 0; p < 4; ++p) (mask == 6u ? masked : full)[p] = planes(p);
    }
    for (int p = 0; p < 4; ++p) {
      const bool written = p == 1 || p == 2;
      EXPECT_EQ(masked[p], written ? full[p] : before[p]) << s.what << ", plane " << p;
    }
    // Guards against a case that passes because its shape drew nothing. The single dot qualifies
    // too: its background is (34 / 5 + 33) % 16 = 7, and writing 0 clears the bit of plane 2.
    EXPECT_NE(full[2], before[2]) << s.what;  // the shape drew on the printed plane
  }
  // patterns is local to this test while dev belongs to the fixture and lives longer, so the
  // device must let go of the pointer here.
  dev.SetPatternSource(nullptr);
}

// ---------------------------------------------------------------- viewport and clipping

TEST_F(DeviceTest, ViewportMakesCoordinatesRelativeAndClips) {
  // Both corners belong to the viewport: columns 10 to 19 give a width of 10. Relative column 10
  // is therefore screen column 20 and already outside.
  dev.SetViewport(10, 20, 19, 29, true);
  const ViewportSettings vp = dev.GetViewport();
  EXPECT_EQ(vp.left, 10);
  EXPECT_EQ(vp.bottom, 29);
  EXPECT_EQ(vp.Width(), 10);
  dev.PutPixel(0, 0, 15);
  dev.PutPixel(-1, 0, 15);
  dev.PutPixel(10, 0, 15);
  EXPECT_EQ(raster->GetDot(0, 10, 20), 15);
  EXPECT_EQ(raster->GetDot(0, 9, 20), 0);
  EXPECT_EQ(raster->GetDot(0, 20, 20), 0);
  EXPECT_EQ(dev.GetPixel(0, 0), 15);
  // Without clipping only the origin moves. Relative column -1 is then screen column 9 and is
  // drawn, while -11 would be screen column -1.
  dev.SetViewport(10, 20, 19, 29, false);
  dev.PutPixel(-1, 0, 15);
  EXPECT_EQ(raster->GetDot(0, 9, 20), 15);
  dev.PutPixel(-11, 0, 15);  // off the screen: never drawn
  EXPECT_EQ(dev.GetPixel(-11, 0), 0);
}

TEST_F(DeviceTest, BadViewportIsRefused) {
  // A top of 10 and a position of (5, 5) differ from the starting values, so the checks below can
  // tell a kept state from a reset one.
  dev.SetViewport(0, 10, 639, 399, true);
  dev.MoveTo(5, 5);
  // The refused viewports are one beginning left of the screen, one ending at column 640, one past
  // the last, and one whose left edge lies right of its right edge.
  dev.SetViewport(-1, 0, 10, 10, true);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
  dev.SetViewport(0, 0, 640, 10, true);
  dev.SetViewport(20, 0, 10, 10, true);
  EXPECT_EQ(dev.GetViewport().top, 10);
  EXPECT_EQ(dev.GetX(), 5);
  dev.SetViewport(0, 0, 100, 100, true);
  EXPECT_EQ(dev.GetX(), 0);  // a new viewport homes the position
}

TEST_F(DeviceTest, ClearViewportClearsOnlyTheViewport) {
  dev.SetFillStyle(GD::kSolidFill, 3);
  dev.Bar(0, 0, 30, 30);
  // Clipping is off, yet clearing must still stop at the edges: columns 9 and 20 keep colour 3.
  // Clearing also homes the position, which is why it is moved first.
  dev.SetViewport(10, 10, 19, 19, false);
  dev.MoveTo(4, 4);
  dev.ClearViewport();
  EXPECT_EQ(raster->GetDot(0, 9, 10), 3);
  EXPECT_EQ(raster->GetDot(0, 10, 10), 0);
  EXPECT_EQ(raster->GetDot(0, 19, 19), 0);
  EXPECT_EQ(raster->GetDot(0, 20, 19), 3);
  EXPECT_EQ(dev.GetX(), 0);
}

// A clipped shape is the unclipped shape with the outside dots left out.
TEST_F(DeviceTest, ClippingKeepsTheDotsOfTheUnclippedShape) {
  auto other = std::make_unique<PageRaster>();
  // The reference device draws the same scene on its own raster with the whole screen as viewport.
  GraphicsDevice ref(*other);
  ASSERT_EQ(ref.Open(GD::kDetect, 16), GD::kGrOk);
  const int L = 100, T = 50, R = 200, B = 150;
  dev.SetViewport(L, T, R, B, true);
  // The offset ox, oy replaces the viewport origin: (0, 0) on the clipped device and (L, T) on the
  // reference, so both aim at the same screen dots.
  auto draw = [](GraphicsDevice& d, int ox, int oy) {
    for (int t : {1, 3}) {
      d.SetLineStyle(t == 1 ? GD::kSolidLine : GD::kDashedLine, 0, t);
      // Starts outside and leaves again. Cutting it at the edge must not change its rounding, nor,
      // when dashed, the place in the pattern, which still counts from the first point far
      // outside.
      d.Line(ox - 60, oy + 10, ox + 170, oy + 90);
      d.Line(ox + 50, oy - 5000, ox + 60, oy + 5000);
      d.Line(ox - 100000, oy + 100, ox + 100000, oy + 100);
      d.Circle(ox + 5, oy + 5, 40);
      d.Ellipse(ox + 90, oy + 100, 30, 250, 70, 25);
      d.Rectangle(ox - 3, oy + 20, ox + 101, oy + 60);
    }
    d.SetFillStyle(GD::kHatchFill, 5);
    d.FillPoly({{ox - 20, oy + 30}, {ox + 60, oy - 40}, {ox + 130, oy + 70}, {ox + 30, oy + 120}});
    d.Sector(ox + 100, oy + 100, 100, 200, 50, 30);
    // Arcs one dot outside each edge: only their thickened dots reach in.
    for (int t : {1, 3}) {
      d.SetLineStyle(GD::kSolidLine, 0, t);
      // The rightmost dot of this arc is at -11 + 10 = -1, just left of the viewport. At thickness
      // 3 the extra dots reach column 0, so a shape must not be dropped by its unthickened bounds.
      // The other three do the same at the right, top and bottom edges.
      d.Arc(ox - 11, oy + 50 + 30 * t, 300, 60, 10);
      d.Arc(ox + 111, oy + 50 + 30 * t, 120, 240, 10);
      d.Ellipse(ox + 20 * t, oy - 8, 200, 340, 20, 7);
      d.Ellipse(ox + 20 * t, oy + 108, 20, 160, 20, 7);
    }
  };
  draw(dev, 0, 0);
  draw(ref, L, T);
  for (int y = 0; y < PageRaster::kHeight; ++y)
    for (int x = 0; x < PageRaster::kWidth; ++x) {
      // Outside the viewport the clipped raster must still hold 0; inside it must agree with the
      // reference in colour, not just in being lit.
      const bool inside = x >= L && x <= R && y >= T && y <= B;
      ASSERT_EQ(raster->GetDot(0, x, y), inside ? other->GetDot(0, x, y) : 0) << x << "," << y;
    }
}

TEST_F(DeviceTest, ExtremeCoordinatesDrawWhatLiesOnTheScreen) {
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // The distance from lo to hi is 2^32 - 1 and does not fit an int, so differences of coordinates
  // need wider arithmetic.
  dev.Line(lo, 5, hi, 5);
  EXPECT_EQ(Dots().size(), 640u);
  dev.ClearDevice();
  // Both ends have equal coordinates, so the line is y = x and crosses the 640 by 400 screen in
  // exactly 400 dots.
  dev.Line(lo, lo, hi, hi);  // through (0, 0) at 45 degrees
  EXPECT_EQ(Dots().size(), 400u);
  EXPECT_EQ(raster->GetDot(0, 399, 399), 15);
  dev.ClearDevice();
  dev.Circle(hi, 0, 100);
  // The right and lower extremes are lo + hi = -1, one dot off the screen, so nothing may appear.
  // For the circle above, hi + 100 would overflow an int.
  dev.Ellipse(lo, lo, 0, 360, hi, hi);
  dev.PutPixel(hi, lo, 15);
  dev.Rectangle(lo, lo, hi, hi);
  EXPECT_EQ(dev.GetPixel(hi, 0), 0);
  EXPECT_TRUE(Dots().empty());
  dev.SetFillStyle(GD::kSolidFill, 2);
  // The sides pass far to the left and right of the screen at rows 0 to 399, so the fill covers
  // every dot of it.
  dev.FillPoly({{lo, lo}, {hi, lo}, {0, hi}});
  EXPECT_EQ(raster->GetDot(0, 0, 399), 2);
  EXPECT_EQ(raster->GetDot(0, 639, 0), 2);
}

TEST_F(DeviceTest, ImagesAnnouncingMoreThanTheyHoldAreRefused) {
  // Every header byte is 0xFF, so width and height less one read 65535 each. The size has to be
  // worked out without wrapping, or a small product could seem to fit the 2064 bytes.
  std::vector<uint8_t> img(2064, 0xFF);  // announces 65536 x 65536 dots
  EXPECT_FALSE(dev.PutImage(0, 0, img.data(), img.size(), GD::kCopyPut));
  img[2] = 0, img[3] = 0;  // 65536 x 1: 4 x 8192 bytes
  EXPECT_FALSE(dev.PutImage(0, 0, img.data(), img.size(), GD::kCopyPut));
  EXPECT_FALSE(dev.PutImage(0, 0, nullptr, 100, GD::kCopyPut));
  // Three bytes cannot even hold the four-byte header, so the length must be tested before the
  // header is read.
  EXPECT_FALSE(dev.PutImage(0, 0, img.data(), 3, GD::kCopyPut));
  EXPECT_TRUE(Dots().empty());
  std::vector<uint8_t> out(10);
  // Columns 0 to 70000 exceed what the two-byte width field can express, and ten bytes would not
  // hold the rows either.
  EXPECT_FALSE(dev.GetImage(0, 0, 70000, 0, out.data(), out.size()));
}

// ---------------------------------------------------------------- curves

TEST_F(DeviceTest, CirclesLieWithinHalfADotOfTheirRadiusAndAreSymmetric) {
  for (int r = 1; r <= 40; ++r) {
    dev.ClearDevice();
    dev.Circle(100, 100, r);
    const auto dots = Dots();
    for (const auto& d : dots) {
      const int x = d.first - 100, y = d.second - 100;
      // Rounding to whole dots moves a point by up to half a dot along one axis; the limit of 0.6
      // leaves a little room above that.
      ASSERT_LT(std::fabs(std::sqrt(double(x * x + y * y)) - r), 0.6) << "r " << r;
      // Mirroring at both axes and at the diagonal together gives all eight octants.
      ASSERT_TRUE(dots.count({100 - x, 100 + y}) && dots.count({100 + x, 100 - y}) && dots.count({100 + y, 100 + x}));
      int neighbours = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          if ((i || j) && dots.count({d.first + i, d.second + j})) ++neighbours;
      // A dot of a closed curve has one neighbour on each side, diagonals included. Fewer than two
      // means that the outline is broken there.
      ASSERT_GE(neighbours, 2) << "r " << r << " gap at " << x << "," << y;
    }
  }
}

TEST_F(DeviceTest, SmallCurves) {
  int x = 4;
  for (int r : {0, 1, 2, 3, 6}) {
    dev.Circle(x, 8, r);
    x += 2 * r + 3;
  }
  dev.Ellipse(45, 8, 0, 360, 10, 4);
  dev.Ellipse(70, 8, 0, 360, 12, 1);
  dev.Ellipse(86, 8, 0, 360, 1, 5);
  dev.Ellipse(95, 8, 0, 360, 3, 7);
  // A radius of 0 in one direction is a degenerate case next to the circle of radius 0 above; both
  // must be accepted.
  dev.Ellipse(110, 8, 0, 360, 9, 0);
  dev.SetLineStyle(GD::kSolidLine, 0, 3);
  dev.Circle(10, 26, 7);
  dev.Ellipse(35, 26, 0, 360, 12, 6);
  ExpectGolden("small_curves.txt", Dump(0, 0, 122, 36));
}

// The coordinates are the centre, then the start point, then the end point. Rows grow downwards,
// so 90 degrees lies above the centre: (50, 40) for radius 10.
struct ArcCase {
  int start, end;
  ArcCoords coords;  // centre (50, 50), radius 10
};

TEST_F(DeviceTest, ArcsRunCounterClockwiseFromTheStartAngle) {
  const ArcCase cases[] = {
      {0, 90, {50, 50, 60, 50, 50, 40}},
      {90, 180, {50, 50, 50, 40, 40, 50}},
      {180, 270, {50, 50, 40, 50, 50, 60}},
      {270, 360, {50, 50, 50, 60, 60, 50}},
      {350, 10, {50, 50, 60, 52, 60, 48}},
      {-10, 10, {50, 50, 60, 52, 60, 48}},
      {45, 45, {50, 50, 57, 43, 57, 43}},
  };
  for (const ArcCase& c : cases) {
    dev.ClearDevice();
    dev.Arc(50, 50, c.start, c.end, 10);
    // The end points are rounded: at 350 degrees the offset is (9.8, 1.7) downwards, giving (60,
    // 52), and at 45 degrees it is (7.07, -7.07), giving (57, 43).
    const ArcCoords a = dev.GetArcCoords();
    EXPECT_EQ(a.xStart, c.coords.xStart) << c.start << "-" << c.end;
    EXPECT_EQ(a.yStart, c.coords.yStart) << c.start << "-" << c.end;
    EXPECT_EQ(a.xEnd, c.coords.xEnd) << c.start << "-" << c.end;
    EXPECT_EQ(a.yEnd, c.coords.yEnd) << c.start << "-" << c.end;
  }
  // 0 to 90 stays in the upper right quarter; 350 to 10 crosses 0.
  dev.ClearDevice();
  dev.Arc(50, 50, 0, 90, 10);
  for (const auto& d : Dots()) EXPECT_TRUE(d.first >= 50 && d.second <= 50);
  dev.ClearDevice();
  dev.Arc(50, 50, 350, 10, 10);
  for (const auto& d : Dots()) EXPECT_GE(d.first, 59);
  // From 350 to 10 degrees the arc passes rows 52 to 48 with one dot each. Had it run the long way
  // round, there would be far more dots, some of them left of column 59.
  EXPECT_EQ(Dots().size(), 5u);
  // A whole turn is the circle.
  dev.ClearDevice();
  // The span is 390 - 30 = 360 degrees. The end must not be reduced to 30 first, as that would
  // leave an arc of no length.
  dev.Arc(50, 50, 30, 390, 10);
  const auto turn = Dots();
  dev.ClearDevice();
  dev.Circle(50, 50, 10);
  EXPECT_EQ(Dots(), turn);
}

// The angle is the parameter t in (rx cos t, ry sin t), not the direction seen from the centre. A
// ray at a true 45 degrees would meet this ellipse near (110, 90), well away from the expected
// (128, 93).
TEST_F(DeviceTest, EllipseAnglesAreParametric) {
  dev.Ellipse(100, 100, 0, 45, 40, 10);
  ArcCoords a = dev.GetArcCoords();
  // 45 degrees is (40 cos 45, -10 sin 45) = (28.3, -7.1) from the centre.
  EXPECT_NEAR(a.xEnd, 128, 1);
  EXPECT_NEAR(a.yEnd, 93, 1);
  dev.Ellipse(100, 100, 0, 90, 40, 10);
  a = dev.GetArcCoords();
  EXPECT_EQ(a.xEnd, 100);
  EXPECT_EQ(a.yEnd, 90);
}

TEST_F(DeviceTest, SectorIsFilledInsideItsWedgeAndOutlined) {
  dev.SetFillStyle(GD::kSolidFill, 4);
  dev.Sector(50, 50, 0, 90, 20, 20);
  EXPECT_EQ(raster->GetDot(0, 50, 50), 15);  // the centre is on both radii
  // Offset (8, -8) is about 11.3 from the centre, inside the radius of 20 and in the upper right
  // quarter. The dots with the same distance at the upper left and lower right must stay empty.
  EXPECT_EQ(raster->GetDot(0, 58, 42), 4);
  EXPECT_EQ(raster->GetDot(0, 70, 50), 15);
  EXPECT_EQ(raster->GetDot(0, 50, 30), 15);
  EXPECT_EQ(raster->GetDot(0, 42, 42), 0);
  EXPECT_EQ(raster->GetDot(0, 58, 58), 0);
  dev.ClearDevice();
  dev.SetFillStyle(GD::kLtSlashFill, 2);
  dev.Sector(30, 20, 30, 150, 16, 12);
  dev.PieSlice(70, 20, 200, 340, 12);
  ExpectGolden("sectors.txt", Dump(10, 2, 80, 36));
}

// ---------------------------------------------------------------- fills

TEST_F(DeviceTest, FillPolyFillsThenOutlines) {
  // The outline comes last in the drawing colour and covers the edge dots, so of the area 1 to 9
  // by 1 to 5 only columns 2 to 8 and rows 2 to 4 keep the fill.
  dev.SetFillStyle(GD::kSolidFill, 4);
  dev.FillPoly({{1, 1}, {9, 1}, {9, 5}, {1, 5}});
  EXPECT_EQ(Dump(0, 0, 11, 7),
            "...........\n"
            ".FFFFFFFFF.\n"
            ".F4444444F.\n"
            ".F4444444F.\n"
            ".F4444444F.\n"
            ".FFFFFFFFF.\n"
            "...........\n");
}

TEST_F(DeviceTest, ConcavePolygonsUseTheEvenOddRule) {
  dev.SetFillStyle(GD::kSolidFill, 4);
  // An outline colour different from the fill keeps the two apart in the dot checks.
  dev.SetColour(1);
  // A U shape: the notch stays empty.
  dev.FillPoly({{0, 0}, {12, 0}, {12, 10}, {8, 10}, {8, 4}, {4, 4}, {4, 10}, {0, 10}});
  EXPECT_EQ(raster->GetDot(0, 2, 8), 4);
  EXPECT_EQ(raster->GetDot(0, 6, 8), 0);
  EXPECT_EQ(raster->GetDot(0, 10, 8), 4);
  // A pentagram: the middle is crossed twice and stays empty.
  std::vector<DevicePoint> star;
  // Taking every second of five points at 72 degrees joins 90, 234, 18, 162 and 306 degrees, which
  // makes the sides cross. The centre is enclosed twice, an even count, so it is outside the fill.
  const int order[] = {0, 2, 4, 1, 3};
  for (int k : order) {
    const double a = (90 + 72 * k) * M_PI / 180;
    // The sine is subtracted because rows grow downwards; this puts the first point at the top,
    // (100, 60).
    star.push_back({int(std::lround(100 + 40 * std::cos(a))), int(std::lround(100 - 40 * std::sin(a)))});
  }
  dev.FillPoly(star);
  EXPECT_EQ(raster->GetDot(0, 100, 100), 0);
  EXPECT_EQ(raster->GetDot(0, 100, 70), 4);  // inside the top point
  ExpectGolden("pentagram.txt", Dump(58, 58, 85, 80));
}

TEST_F(DeviceTest, FillPatternsAreOpaqueAndFixedToTheScreen) {
  dev.SetFillStyle(GD::kSolidFill, 15);
  dev.Bar(0, 0, 19, 3);
  const uint8_t pattern[8] = {0xAA, 0x55, 0xF0, 0x0F, 0, 0, 0, 0};
  // Row y of the screen uses pattern byte y % 8, and column x its bit 0x80 >> (x % 8). The bar
  // starts at screen (3, 1), so its first row uses 0x55, which lights the odd columns 3, 5 and so
  // on. Zero bits overwrite the old dots with colour 0.
  dev.SetFillPattern(pattern, 2);
  EXPECT_EQ(dev.GetFillSettings().style, GD::kUserFill);
  dev.SetViewport(3, 1, 100, 100, true);
  dev.Bar(0, 0, 12, 2);  // screen columns 3-15, rows 1-3
  EXPECT_EQ(Dump(0, 0, 20, 4),
            "FFFFFFFFFFFFFFFFFFFF\n"
            "FFF2.2.2.2.2.2.2FFFF\n"
            "FFF2....2222....FFFF\n"
            "FFF.2222....2222FFFF\n");
  // The empty style paints colour 0 whatever colour is given. The bar covers screen columns 3 to 5
  // and rows 1 to 3, so the 2 at column 6 of row 3 survives.
  dev.SetFillStyle(GD::kEmptyFill, 7);
  dev.Bar(2, 2, 0, 0);  // corners in any order
  EXPECT_EQ(Dump(3, 1, 4, 4), "....\n....\n...2\n....\n");
}

TEST_F(DeviceTest, StandardFillStyles) {
  // Relies on the style numbers being consecutive. Each bar is 8 by 8 dots and shows one full
  // period of its pattern, with two empty columns before the next.
  for (int s = GD::kEmptyFill; s <= GD::kCloseDotFill; ++s) {
    dev.SetFillStyle(s, 15);
    dev.Bar(s * 10, 0, s * 10 + 7, 7);
  }
  ExpectGolden("fill_styles.txt", Dump(0, 0, 120, 8));
  dev.SetFillStyle(13, 1);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
  EXPECT_EQ(dev.GetFillSettings().style, GD::kCloseDotFill);
}

TEST_F(DeviceTest, PolygonsWithTooFewPointsFillNothing) {
  dev.SetFillStyle(GD::kSolidFill, 4);
  // A single point gives neither area nor outline, not even one dot.
  dev.FillPoly({{5, 5}});
  EXPECT_TRUE(Dots().empty());
  dev.FillPoly({{5, 5}, {9, 9}});  // no area: only its outline
  EXPECT_EQ(Dots().size(), 5u);
}

// ---------------------------------------------------------------- images

TEST_F(DeviceTest, GetImageGivesTheGlyphImageFormat) {
  dev.PutPixel(0, 0, 15);
  dev.PutPixel(1, 0, 4);
  dev.PutPixel(9, 1, 1);
  // Ten dots need 2 bytes per plane row: 2 rows x 4 planes x 2 bytes = 16, plus 4 header bytes and
  // 2 closing bytes.
  ASSERT_EQ(dev.ImageSize(0, 0, 9, 1), 22u);
  // Filled with a value that does not occur in the expected image, so a byte GetImage leaves
  // unwritten is noticed, padding and closing bytes included.
  std::vector<uint8_t> img(22, 0xEE);
  // The corners are given in reverse order, and the image must still start at the upper left dot.
  ASSERT_TRUE(dev.GetImage(9, 1, 0, 0, img.data(), img.size()));
  // Plane rows go from colour bit 8 down to 1. In row 0 the dot of colour 15 sets 0x80 in all
  // four, and the dot of colour 4 adds 0x40 to the second. The dot at column 9 is bit 0x40 of the
  // second byte.
  const std::vector<uint8_t> expected = {9,    0, 1, 0,                                        // header
                                         0x80, 0, 0xC0, 0, 0x80, 0, 0x80, 0,                   // row 0: 8, 4, 2, 1
                                         0,    0, 0,    0, 0,    0, 0,    0x40, 0, 0};         // row 1, closing zeros
  EXPECT_EQ(img, expected);
  EXPECT_FALSE(dev.GetImage(0, 0, 9, 1, img.data(), 21));
}

TEST_F(DeviceTest, PutImageWriteModes) {
  // A 1 x 1 image of colour 6 over a dot of colour 10.
  const uint8_t img[10] = {0, 0, 0, 0, 0x00, 0x80, 0x80, 0x00, 0, 0};
  const ModeCase cases[] = {{GD::kCopyPut, 6}, {GD::kXorPut, 12}, {GD::kOrPut, 14}, {GD::kAndPut, 2}, {GD::kNotPut, 9}};
  for (const ModeCase& c : cases) {
    dev.PutPixel(3, 3, 10);
    EXPECT_TRUE(dev.PutImage(3, 3, img, sizeof img, c.mode));
    EXPECT_EQ(dev.GetPixel(3, 3), c.expected) << "mode " << c.mode;
  }
  EXPECT_FALSE(dev.PutImage(3, 3, img, sizeof img, 5));
  // A 1 x 1 image needs 4 header bytes and 4 plane bytes, so 7 bytes lack the last plane.
  EXPECT_FALSE(dev.PutImage(3, 3, img, 7, GD::kCopyPut));  // shorter than the header says
}

TEST_F(DeviceTest, PutImageChangesOnlyTheImageDotsAtAnyColumn) {
  // 10 x 1, every bit set, padding too.
  std::vector<uint8_t> img = {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  dev.PutPixel(2, 0, 3);
  dev.PutPixel(13, 0, 3);
  // Columns 3 to 12 take the ten dots. The six padding bits of each plane row are set as well and
  // would reach column 13 onwards if they were not masked off.
  EXPECT_TRUE(dev.PutImage(3, 0, img.data(), img.size(), GD::kCopyPut));
  EXPECT_EQ(Dump(0, 0, 16, 1), "..3FFFFFFFFFF3..\n");
  // Columns 5 to 14 are inverted: 5 to 12 go from F to 0, column 13 becomes 3 ^ 15 = C, and column
  // 14, empty before, becomes F.
  EXPECT_TRUE(dev.PutImage(5, 0, img.data(), img.size(), GD::kXorPut));
  EXPECT_EQ(Dump(0, 0, 16, 1), "..3FF........CF.\n");
}

// Every width of glyph and wider, at every dot offset of a byte, at both
// page edges and in every write mode, against a dot-by-dot model: each image
// dot combines with the dot under it, nothing else changes.
TEST_F(DeviceTest, PutImageMatchesTheDotModelAtEveryOffsetAndEdge) {
  // Widths at and around whole bytes, where the count of bytes per plane row and the masking of
  // the last one change.
  const int widths[] = {1, 7, 8, 9, 17, 24, 41, 56, 57, 63, 64, 70};
  // Negative columns cut off the left side, and for widths up to 9 column -9 hides the whole
  // image, which must still return true. The columns near 640 cut off the right side.
  const int xs[] = {-9, -3, 0, 1, 5, 7, 8, 13, 100, 587, 590, 599, 600, 603, 615, 630, 637};
  const int modes[] = {GD::kCopyPut, GD::kXorPut, GD::kOrPut, GD::kAndPut, GD::kNotPut};
  unsigned seed = 12345;
  // The comma expression advances the shared seed and returns bits 16 to 23 of it, so image bytes
  // and background colours come from one repeatable sequence.
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  for (const int w : widths) {
    const int h = 5, c = (w - 1) / 8 + 1;
    std::vector<uint8_t> img(4 + size_t(h) * 4 * c + 2, 0);
    img[0] = uint8_t(w - 1), img[2] = uint8_t(h - 1);
    for (size_t k = 4; k + 2 < img.size(); ++k) img[k] = next();  // the padding bits too
    // The model's own reading of the image format. For width 9 each plane row has c = 2 bytes, so
    // dot 8 of row 0 in plane row p is bit 0x80 of byte 4 + 2p + 1.
    auto imageColour = [&](int i, int r) {
      int colour = 0;
      for (int p = 0; p < 4; ++p)
        if (img[4 + (size_t(r) * 4 + p) * c + i / 8] & (0x80 >> (i % 8))) colour |= 8 >> p;
      return colour;
    };
    for (const int x : xs) {
      // At row 397 only three of the five image rows fit on the screen; the other two must be
      // dropped.
      for (const int y : {0, 397}) {
        for (const int mode : modes) {
          // The checked area goes 9 dots beyond the image at the sides and one row above and
          // below, as far as the screen allows. More than a byte at each side catches a stray
          // write to a neighbouring byte.
          const int x0 = std::max(0, x - 9), x1 = std::min(PageRaster::kWidth - 1, x + w + 9);
          const int y0 = std::max(0, y - 1), y1 = std::min(PageRaster::kHeight - 1, y + h);
          for (int yy = y0; yy <= y1; ++yy)
            for (int xx = x0; xx <= x1; ++xx) raster->SetDot(0, xx, yy, next() & 15);
          std::vector<int> before;
          for (int yy = y0; yy <= y1; ++yy)
            for (int xx = x0; xx <= x1; ++xx) before.push_back(raster->GetDot(0, xx, yy));
          ASSERT_TRUE(dev.PutImage(x, y, img.data(), img.size(), mode));
          // Walks through before in the same row and column order in which it was filled, so the
          // loops here must keep the bounds and nesting of those above.
          size_t k = 0;
          for (int yy = y0; yy <= y1; ++yy) {
            for (int xx = x0; xx <= x1; ++xx, ++k) {
              const int d = before[k];
              int expected = d;
              if (xx >= x && xx < x + w && yy >= y && yy < y + h) {
                const int s = imageColour(xx - x, yy - y);
                switch (mode) {
                  case GD::kCopyPut: expected = s; break;
                  case GD::kXorPut: expected = d ^ s; break;
                  case GD::kOrPut: expected = d | s; break;
                  case GD::kAndPut: expected = d & s; break;
                  default: expected = ~s & 15; break;
                }
              }
              ASSERT_EQ(raster->GetDot(0, xx, yy), expected)
                  << "width " << w << " at " << x << "," << y << " mode " << mode << " dot " << xx << "," << yy;
            }
          }
        }
      }
    }
  }
}

TEST_F(DeviceTest, PutImageIsClippedToTheViewport) {
  std::vector<uint8_t> img(4 + 4 * 4 + 2, 0);
  img[0] = 3, img[2] = 3;
  // The second plane row of each image row is colour bit 4. One byte per plane row holds the 4
  // dots in its upper half.
  for (int r = 0; r < 4; ++r) img[4 + r * 4 + 1] = 0xF0;  // colour 4
  dev.SetViewport(10, 10, 19, 19, true);
  // Covers screen dots 8 to 11 both ways, of which 10 and 11 lie in the viewport. The next image
  // covers 18 to 21, leaving 18 and 19. In the dump, which starts at 8, these are positions 2, 3
  // and 10, 11.
  EXPECT_TRUE(dev.PutImage(-2, -2, img.data(), img.size(), GD::kCopyPut));
  EXPECT_TRUE(dev.PutImage(8, 8, img.data(), img.size(), GD::kCopyPut));
  EXPECT_EQ(Dump(8, 8, 14, 14, 0),
            "..............\n"
            "..............\n"
            "..44..........\n"
            "..44..........\n"
            "..............\n"
            "..............\n"
            "..............\n"
            "..............\n"
            "..............\n"
            "..............\n"
            "..........44..\n"
            "..........44..\n"
            "..............\n"
            "..............\n");
}

TEST_F(DeviceTest, ImagesRoundTrip) {
  dev.SetColour(9);
  dev.Circle(20, 20, 9);
  dev.SetFillStyle(GD::kXHatchFill, 6);
  dev.Bar(15, 15, 33, 24);
  std::vector<uint8_t> img(dev.ImageSize(10, 10, 34, 30));
  ASSERT_TRUE(dev.GetImage(10, 10, 34, 30, img.data(), img.size()));
  // The source starts 2 dots into a byte and the copy 7 dots into one, so the dots have to be
  // shifted and not just copied bytewise.
  ASSERT_TRUE(dev.PutImage(103, 50, img.data(), img.size(), GD::kCopyPut));
  EXPECT_EQ(Dump(103, 50, 25, 21), Dump(10, 10, 25, 21));
  EXPECT_EQ(DumpImage(img.data(), img.size()), Dump(10, 10, 25, 21));
}

TEST(DeviceEightColours, ImagesHaveThreePlaneRowsAndTheIntensityPlaneIsNeverWritten) {
  auto raster = std::make_unique<PageRaster>();
  GraphicsDevice dev(*raster);
  ASSERT_EQ(dev.Open(GD::kDetect, 8), GD::kGrOk);
  // Sets the intensity bit around the device. With 8 colours the device must neither report it nor
  // change it.
  raster->SetDot(0, 0, 0, 8);
  dev.PutPixel(1, 0, 15);
  EXPECT_EQ(raster->GetDot(0, 1, 0), 7);
  EXPECT_EQ(dev.GetPixel(0, 0), 0);  // the device sees three planes only
  EXPECT_EQ(dev.ImageSize(0, 0, 9, 1), 2u * 3 * 2 + 6);
  // With three planes the rows stand for bits 4, 2 and 1. Both dots have 4 (0xC0), the second has
  // 2 (0x40) and the first has 1 (0x80), giving 5 and 6.
  const uint8_t img[9] = {1, 0, 0, 0, 0xC0, 0x40, 0x80, 0, 0};  // dots of colour 5 and 6
  ASSERT_TRUE(dev.PutImage(0, 0, img, sizeof img, GD::kCopyPut));
  // Copying replaces just the three lower planes, so the 8 set beforehand remains beside the new
  // 5.
  EXPECT_EQ(raster->GetDot(0, 0, 0), 8 + 5);
  EXPECT_EQ(raster->GetDot(0, 1, 0), 6);
  std::vector<uint8_t> back(9);
  ASSERT_TRUE(dev.GetImage(0, 0, 1, 0, back.data(), back.size()));
  EXPECT_EQ(back, std::vector<uint8_t>(img, img + 9));
}

// ---------------------------------------------------------------- pages

TEST_F(DeviceTest, DrawingGoesToTheActivePage) {
  dev.SetActivePage(1);
  dev.SetVisualPage(0);
  dev.Line(0, 0, 9, 0);
  EXPECT_EQ(raster->GetDot(1, 5, 0), 15);
  EXPECT_EQ(raster->GetDot(0, 5, 0), 0);
  // GetPixel reads the active page, not the visible one, where this dot is empty.
  EXPECT_EQ(dev.GetPixel(5, 0), 15);
  // The pages are 0 and 1. A refused page number leaves the active page at 1, so the ClearDevice
  // below clears page 1.
  dev.SetActivePage(2);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
  EXPECT_EQ(dev.ActivePage(), 1);
  EXPECT_EQ(dev.VisualPage(), 0);
  dev.ClearDevice();
  EXPECT_EQ(raster->GetDot(1, 5, 0), 0);
}

TEST(DeviceHiRes, DrawsOnTheWholeHighResolutionScreen) {
  auto raster = std::make_unique<HiResRaster>();
  GraphicsDevice dev(*raster);
  ASSERT_EQ(dev.Open(GD::kDetect, 16), GD::kGrOk);
  dev.Line(0, 749, 1119, 749);
  dev.PutPixel(1119, 0, 4);
  // 1120 dots are 140 bytes, and a full line in colour 15 sets every bit of them, here in the
  // intensity plane of the last row.
  for (int b = 0; b < HiResRaster::kRowBytes; ++b) ASSERT_EQ(raster->Row(0, 3, 749)[b], 0xFF);
  // Column 1119 is the lowest bit of byte 139, and colour 4 is plane 2.
  EXPECT_EQ(raster->Row(0, 2, 0)[139], 0x01);
  // This raster has a single page, so page 1, valid on the normal screen, is refused here.
  dev.SetActivePage(1);
  EXPECT_EQ(dev.GraphResult(), GD::kGrError);
}

// ---------------------------------------------------------------- text

class TextTest : public DeviceTest {
 protected:
  // Runs the base SetUp first to open the device, then connects the patterns that OutText and
  // OutTextXY draw from.
  void SetUp() override {
    DeviceTest::SetUp();
    dev.SetPatternSource(&patterns);
  }
  FakePatterns patterns;
};

TEST_F(TextTest, DrawsPatternsAtTheTopLeftByDefault) {
  dev.SetColour(2);
  dev.OutTextXY(1, 1, "X\x82\xA0");
  EXPECT_EQ(patterns.lastCode, 0x2422);  // the JIS code of the Shift-JIS pair
  ExpectGolden("text_plain.txt", Dump(0, 0, 26, 18));
  // A single-byte character is 8 dots wide and a double-byte one 16.
  EXPECT_EQ(dev.TextWidth("X\x82\xA0"), 24);
  EXPECT_EQ(dev.TextHeight("X"), 16);
  EXPECT_EQ(dev.TextWidth("X\x82"), 8);  // a lead byte without its trail byte is dropped
}

TEST_F(TextTest, MagnificationAndJustification) {
  dev.SetUserCharSize(3, 2, 1, 2);  // 1.5 across, 0.5 down
  EXPECT_EQ(dev.TextWidth("AA"), 24);
  EXPECT_EQ(dev.TextHeight("AA"), 8);
  dev.SetTextJustify(GD::kCenterText, GD::kCenterText);
  // The 12 x 8 cell is centred on (20, 10) and covers columns 14 to 25 and rows 6 to 13. Cell
  // column u shows pattern column u * 2 / 3, so column 0 appears twice and column 7 once. Row v
  // shows pattern row 2v, so row 15, the lower edge of the box, is left out.
  dev.OutTextXY(20, 10, "A");
  EXPECT_EQ(Dump(12, 4, 16, 10),
            "................\n"
            "................\n"
            "..FFFFFFFFFFFF..\n"
            "..FF.........F..\n"
            "..FF.........F..\n"
            "..FF.........F..\n"
            "..FF.........F..\n"
            "..FF.........F..\n"
            "..FF.........F..\n"
            "..FF.........F..\n");
  dev.ClearDevice();
  // The user factors stay in force until changed, so they go back to 1 before size 2 is tried
  // alone.
  dev.SetUserCharSize(1, 1, 1, 1);
  dev.SetTextStyle(0, 0, 2);
  dev.SetTextJustify(GD::kRightText, GD::kBottomText);
  // At size 2 the cell is 16 x 32 dots. The reference point is just past its right and lower edge,
  // so it covers columns 84 to 99 and rows 68 to 99.
  dev.OutTextXY(100, 100, "A");
  EXPECT_EQ(raster->GetDot(0, 84, 68), 15);
  EXPECT_EQ(raster->GetDot(0, 99, 99), 15);
  EXPECT_EQ(raster->GetDot(0, 100, 100), 0);
  EXPECT_EQ(raster->GetDot(0, 83, 68), 0);
}

// Every dot of an unturned text is its pattern's dot at row v * dy / sy and
// column u * dx / sx of its cell (sx, sy: size times mx, my), in the drawing
// colour over what was there, whatever the magnification, the cell's place
// against the bytes and the clip.
TEST_F(DeviceTest, UnturnedTextMatchesTheDotModel) {
  struct Irregular : PatternSource {
    // Static, so the model can compute a pattern byte without asking the device. The bytes vary
    // irregularly with code and position, so a wrong row, column or character is unlikely to match
    // by chance.
    static uint8_t Byte(uint16_t code, int i) { return uint8_t((code * 37 + i * 91) ^ (i * i) ^ (code >> 8)); }
    bool GetPattern(uint16_t code, uint8_t out[kPatternBytes]) override {
      out[0] = 2;
      // Byte 1 is the number of bytes across, 1 for half-width codes and 2 for the others; the
      // pattern rows start at byte 2.
      out[1] = code < 0x100 ? 1 : 2;
      for (int i = 2; i < kPatternBytes; ++i) out[i] = Byte(code, i);
      return true;
    }
  } source;
  dev.SetPatternSource(&source);
  struct Mag {
    int size, mx, dx, my, dy;
  };
  const Mag mags[] = {{1, 1, 1, 1, 1}, {1, 2, 1, 1, 1}, {1, 2, 1, 2, 1}, {2, 1, 1, 1, 1}, {1, 1, 1, 1, 2},
                      {1, 3, 1, 1, 1}, {1, 3, 2, 1, 2}, {1, 2, 1, 3, 2}};
  // The literal is split because a hex escape takes all hex digits that follow, and b would be
  // read as part of \xA0.
  const std::string text = "A\x82\xA0" "b";  // codes 41h, 2422h, 62h
  const uint16_t codes[] = {0x41, 0x2422, 0x62};
  const int widths[] = {8, 16, 8};
  const int L = 9, T = 3, R = 70, B = 40;  // the viewport, clipping
  for (const Mag& m : mags) {
    // The offsets place the text over the left edge, at it, inside, and over the right edge of the
    // viewport. The rows below do the same for top and bottom.
    for (const int xr : {-5, 0, 3, 54}) {
      for (const int yr : {-4, 2, 30}) {
        dev.SetViewport(0, 0, 639, 399, true);
        dev.SetFillStyle(GD::kSolidFill, 10);
        dev.Bar(0, 0, 100, 60);
        dev.SetViewport(L, T, R, B, true);
        dev.SetTextStyle(0, 0, m.size);
        dev.SetUserCharSize(m.mx, m.dx, m.my, m.dy);
        // Colours 5 (0101b) and 10 (1010b) differ in every bit, so a drawn dot changes all four
        // planes, and a plane left out is noticed.
        dev.SetColour(5);
        dev.OutTextXY(xr, yr, text);
        const int sx = m.size * m.mx, sy = m.size * m.my;
        std::vector<std::vector<int>> want(61, std::vector<int>(101, 10));
        int cellX = L + xr;
        for (int k = 0; k < 3; ++k) {
          // The cell size is rounded down: at 3/2 across and 1/2 down an 8 x 16 pattern becomes 12
          // x 8.
          const int sw = widths[k] * sx / m.dx, sh = 16 * sy / m.dy, bytes = widths[k] / 8;
          for (int v = 0; v < sh; ++v)
            for (int u = 0; u < sw; ++u) {
              const int r = v * m.dy / sy, c = u * m.dx / sx, x = cellX + u, y = T + yr + v;
              if (r >= 16 || c >= widths[k] || x < L || x > R || y < T || y > B) continue;
              if (Irregular::Byte(codes[k], 2 + r * bytes + c / 8) & (0x80 >> (c % 8))) want[size_t(y)][size_t(x)] = 5;
            }
          // Moves on by the scaled width even when the cell was clipped away, so the characters
          // after it keep their places.
          cellX += sw;
        }
        for (int y = 0; y <= 60; ++y)
          for (int x = 0; x <= 100; ++x)
            ASSERT_EQ(raster->GetDot(0, x, y), want[size_t(y)][size_t(x)])
                << "size " << m.size << " mag " << m.mx << "/" << m.dx << " x " << m.my << "/" << m.dy << " at " << xr
                << "," << yr << ": dot " << x << "," << y;
      }
    }
  }
}

TEST_F(TextTest, DirectionTurnsEachCharacterAndTheRunningDirection) {
  dev.SetTextStyle(0, 1, 1);  // a quarter turn left: the text runs upwards
  // The width is measured along the running direction: two characters of 8 dots are 16, although
  // on the screen that length runs vertically.
  EXPECT_EQ(dev.TextWidth("AX"), 16);
  dev.OutTextXY(0, 0, "AX");
  // The first character is at the bottom and the second above it. Each cell is 16 dots across and
  // 8 high, and the pair still has its upper left corner at the given point.
  EXPECT_EQ(Dump(0, 0, 16, 16),
            ".......F........\n"
            "......F.........\n"
            ".....F..........\n"
            "....F...........\n"
            "...F............\n"
            "..F.............\n"
            ".F..............\n"
            "F...............\n"
            "FFFFFFFFFFFFFFFF\n"
            "F..............F\n"
            "F..............F\n"
            "F..............F\n"
            "F..............F\n"
            "F..............F\n"
            "F..............F\n"
            "FFFFFFFFFFFFFFFF\n");
  dev.ClearDevice();
  dev.SetTextStyle(0, 4, 1);  // mirrored left to right, running right
  dev.OutTextXY(0, 0, "X");
  EXPECT_EQ(Dump(0, 0, 8, 3), ".......F\n......F.\n.....F..\n");
}

TEST_F(TextTest, MissingPatternsLeaveABlankCell) {
  // There is no pattern for 7Fh, but its cell still takes up 8 dots, so the X begins at column 8.
  dev.OutTextXY(0, 0, "\x7F" "X");
  EXPECT_EQ(raster->GetDot(0, 0, 0), 0);
  EXPECT_EQ(raster->GetDot(0, 8, 0), 15);
  dev.SetPatternSource(nullptr);
  dev.ClearDevice();
  dev.OutTextXY(0, 0, "X");
  EXPECT_TRUE(Dots().empty());
}

TEST_F(TextTest, OutTextMovesThePositionAndTextIsClipped) {
  dev.SetViewport(10, 10, 20, 20, true);
  dev.MoveTo(5, 5);
  dev.OutText("XX");
  // The position moves by the full text width, 5 + 16 = 21, past the last viewport column 10.
  // Clipping affects the dots, not the position.
  EXPECT_EQ(dev.GetX(), 21);
  for (const auto& d : Dots()) EXPECT_TRUE(d.first >= 10 && d.first <= 20 && d.second >= 10 && d.second <= 20);
  EXPECT_EQ(raster->GetDot(0, 15, 15), 15);
}

}  // namespace
}  // namespace vm
