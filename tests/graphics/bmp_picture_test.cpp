// Bitmap pictures: the header fields, row lengths and grey levels, the
// dithering, and whole pictures drawn on the page raster (text goldens in
// fixtures/bmp_*.txt, a PNG golden in fixtures/bmp_gradient.png;
// VELMORA_UPDATE_GOLDENS=1 rewrites them). Lying and broken files come as
// a table that must all end cleanly.
#include "graphics/bmp_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/bmp_file.h"
#include "../support/png_golden.h"
#include "graphics/dither.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/png_writer.h"
#include "graphics/raster_dump.h"
#include "graphics_test_support.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::MakeBmp;
using test_support::Put16;
using test_support::Put32;

// Gives each test a cleared page of its own with an open device, a drawing on it, a memory budget
// and the dither settings. The device refers to the raster and the drawing to the device, so the
// members must stay in this order.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test draws on a device that
    // did not open.
    ASSERT_EQ(device.Open(GraphicsDevice::kDetect, 16), GraphicsDevice::kGrOk);
    drawing.Start();
    drawing.SetScale(1);
  }
  // The budget, the settings and the random source are the fixture's own and are changed by the
  // call: a second picture in the same test starts from what the first one left.
  PictureResult Draw(const std::string& bmp, const PictureRequest& rq) {
    MemoryByteSource src(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
    return DrawPicture(src, rq, drawing, budget, settings, random);
  }
  // One character stands for each dot, "F" for colour 15 and "." for none, with a line break after
  // each row, counted from the page's top left corner.
  std::string Dump(int w, int h) { return DumpColours(raster->View(), 0, 0, 0, w, h); }
  bool Blank() const { return testing::PageBlank(*raster); }

  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice device{*raster};
  Drawing drawing{device};
  MemoryBudget budget;
  PictureSettings settings;
  // The seed is fixed so that pictures with random dithering come out the same in each run and can
  // be held against a golden.
  PictureRandom random{12345};
};

// The window runs from column a and row b to column c and row d, both ends included and counted
// from 1, so the width and height are also the last column and row.
PictureRequest Whole(int width, int height) {
  PictureRequest rq;
  rq.a = 1;
  rq.b = 1;
  rq.c = width;
  rq.d = height;
  return rq;
}

TEST(BmpHeaderTest, ReadsTheFieldsLittleEndian) {
  std::string f = MakeBmp(5, 3, 24, [](int, int) { return 0; });
  const BmpHeader h = ParseBmpHeader(reinterpret_cast<const uint8_t*>(f.data()));
  EXPECT_TRUE(h.signature);
  EXPECT_EQ(h.width, 5);
  EXPECT_EQ(h.height, 3);
  EXPECT_EQ(h.bits, 24);
  EXPECT_EQ(h.dataOffset, 54u);
  // A row of 5 pixels takes 15 bytes and is filled up to 16, so three rows make 48. With the 54
  // bytes of headers the file comes to 102.
  EXPECT_EQ(h.imageSize, 48u);
  EXPECT_EQ(h.fileSize, 102u);
}

// At 24 bits the length is worked out from the width. For the other depths it is the image size
// shared among the rows, or, when that is 0, what the file size leaves after the offset; -1 means
// that no usable length comes out.
TEST(BmpHeaderTest, RowLengths) {
  struct Case {
    int width, height, bits;
    uint32_t imageSize, fileSize, offset;
    long long rowLength;
  } cases[] = {
      {5, 3, 24, 0, 0, 0, 16},          // 15 rounded up to 16, whatever the sizes say
      {1999, 1, 24, 0, 0, 0, 6000},
      {10, 4, 8, 48, 0, 0, 12},         // image size / height
      {10, 4, 8, 0, 54 + 40, 54, 10},   // (file size - offset) / height
      {10, 0, 8, 48, 0, 0, -1},         // no rows
      {10, -4, 8, 48, 0, 0, -1},
      {10, 4, 8, 0, 20, 54, -1},        // offset beyond the file size
      {3, 7, 1, 7, 0, 0, 1},
  };
  // The fields are set directly, without a file, so that a case can hold sizes that contradict
  // each other.
  for (const Case& c : cases) {
    BmpHeader h;
    h.width = c.width;
    h.height = c.height;
    h.bits = uint16_t(c.bits);
    h.imageSize = c.imageSize;
    h.fileSize = c.fileSize;
    h.dataOffset = c.offset;
    EXPECT_EQ(BmpRowLength(h), c.rowLength) << c.width << "x" << c.height << "/" << c.bits;
  }
}

// Columns count from 1 and the leftmost pixel sits in a byte's highest bits. A column whose bytes
// do not all lie in the row gives -1, which no grey level can be.
TEST(BmpGreyTest, PixelsOfEachDepth) {
  const uint8_t one[] = {0xA0};  // 1 0 1 0 0 0 0 0
  EXPECT_EQ(BmpGrey(one, 1, 1, 1), 255);
  EXPECT_EQ(BmpGrey(one, 1, 1, 2), 0);
  EXPECT_EQ(BmpGrey(one, 1, 1, 3), 255);
  EXPECT_EQ(BmpGrey(one, 1, 1, 9), -1);  // beyond the row
  const uint8_t four[] = {0x3C};
  // Four bits are scaled by 16 and not stretched to the full range, so 3 gives 48, 12 gives 192,
  // and the brightest value, 15, only gets to 240.
  EXPECT_EQ(BmpGrey(four, 1, 4, 1), 3 * 16);
  EXPECT_EQ(BmpGrey(four, 1, 4, 2), 12 * 16);
  const uint8_t eight[] = {7, 200};
  EXPECT_EQ(BmpGrey(eight, 2, 8, 2), 200);
  const uint8_t rgb[] = {10, 20, 30};  // blue, green, red
  // Blue and green weigh 3 each and red 2, out of 8: 90 + 60 = 150, and 150 div 8 is 18.
  EXPECT_EQ(BmpGrey(rgb, 3, 24, 1), (3 * (10 + 20) + 2 * 30) / 8);
  // The second pixel would need bytes 4 to 6 of a row that has 3.
  EXPECT_EQ(BmpGrey(rgb, 3, 24, 2), -1);
}

// Pure white and pure black must not depend on the position, the curve or the kind of dithering,
// or flat areas would show stray dots. The 4 by 4 positions cover the whole ordered matrix.
TEST(DitherTest, WhiteNeverAndBlackAlwaysGiveADot) {
  PictureRandom random(7);
  for (bool curve : {true, false}) {
    for (bool ordered : {true, false}) {
      PictureSettings s;
      s.curve = curve;
      s.ordered = ordered;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          EXPECT_FALSE(DitherDot(255, x, y, s, true, random)) << curve << ordered;
          EXPECT_TRUE(DitherDot(0, x, y, s, true, random)) << curve << ordered;
          EXPECT_FALSE(DitherDot(0, x, y, s, false, random)) << curve << ordered;  // negative
        }
    }
  }
}

TEST(DitherTest, OrderedMatrixAndGreyCounts) {
  EXPECT_EQ(OrderedThreshold(0, 0), 9);
  EXPECT_EQ(OrderedThreshold(1, 0), 7);
  EXPECT_EQ(OrderedThreshold(0, 1), 5);
  EXPECT_EQ(OrderedThreshold(3, 3), 16);
  // Positions wrap every 4 dots, for negative ones too: -1 falls on column 3 and 4 on row 0.
  EXPECT_EQ(OrderedThreshold(-1, 4), 4);  // wraps like the screen position
  // Without the curve, grey v sets the dots whose threshold is at least v div 15.
  PictureSettings s;
  s.curve = false;
  PictureRandom random;
  int dots = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dots += DitherDot(120, x, y, s, true, random);  // 120 div 15 = 8
  EXPECT_EQ(dots, 9);  // thresholds 8..16
}

// A contrast of 0 multiplies by 16 and divides by 16, which changes nothing. The result is cut to
// 0 to 255: 250 gives 375 + 20 and ends at 255, while 100 with a brightness of -300 gives 150 -
// 300 and ends at 0.
TEST(DitherTest, BrightnessAndContrast) {
  PictureSettings s;
  EXPECT_EQ(AdjustGrey(100, s), 100);
  s.brightness = 20;
  s.contrast = 8;
  EXPECT_EQ(AdjustGrey(100, s), 170);  // 100 x 24 div 16 + 20
  EXPECT_EQ(AdjustGrey(250, s), 255);
  s.brightness = -300;
  EXPECT_EQ(AdjustGrey(100, s), 0);
}

// Two sources with one seed must agree draw by draw. The highest threshold is 254 and not 255,
// which leaves white above all of them.
TEST(DitherTest, RandomThresholdsRepeatForASeed) {
  PictureRandom a(99), b(99);
  int lo = 255, hi = -1;
  for (int i = 0; i < 2000; ++i) {
    const int v = a.NextThreshold();
    EXPECT_EQ(v, b.NextThreshold());
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 254);
}

TEST_F(PictureTest, An8BitGradientGolden) {
  // Steps of 17 over 16 columns run from 0 to exactly 255. The dump is two dots wider and higher
  // than the picture, so anything drawn past its edge would show in the golden.
  const std::string bmp = MakeBmp(16, 6, 8, [](int c, int) { return c * 17; });
  EXPECT_EQ(Draw(bmp, Whole(16, 6)), PictureResult::kDrawn);
  testing::ExpectGolden("bmp_gradient8.txt", Dump(18, 8));
}

TEST_F(PictureTest, TheOriginAndWindowPlaceThePixels) {
  // Pixel (col, row) lands on ((col - a + X0) div e, (row - b + Y0) div e).
  const std::string bmp = MakeBmp(8, 8, 1, [](int c, int r) { return c == 2 && r == 3 ? 0 : 255; });
  PictureRequest rq = Whole(8, 8);
  rq.X0 = 10;
  rq.Y0 = 20;
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  // The pixel is column 3, row 4 when counted from 1: 3 - 1 + 10 = 12 and 4 - 1 + 20 = 23.
  EXPECT_EQ(raster->GetDot(0, 2 + 10, 3 + 20), 15);  // col 3, row 4 from 1
  // Counting the dots over a wider area makes sure that the white pixels left nothing elsewhere.
  int dots = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) dots += raster->GetDot(0, x, y) != 0;
  EXPECT_EQ(dots, 1);
}

// With a divisor of 2, columns 1 and 2 give 0 div 2 and 1 div 2, both dot 0, so the eight columns
// fall on four dots.
TEST_F(PictureTest, DivisorTwoDrawsEvenRowsAndMergesColumns) {
  const std::string bmp = MakeBmp(8, 8, 8, [](int, int) { return 0; });
  PictureRequest rq = Whole(8, 8);
  rq.e = 2;
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  testing::ExpectGolden("bmp_divisor2.txt", Dump(6, 6));
}

TEST_F(PictureTest, A24BitPictureFiveWideReadsRowsOf16Bytes) {
  // With rows of 15 bytes the second row would start one byte early and
  // its dots would move.
  const std::string bmp = MakeBmp(5, 2, 24, [](int c, int r) { return (c + r) % 2 ? 255 : 0; });
  // Two rows of 16 bytes follow the headers. This makes sure the test file really has the filling
  // byte that the test depends on.
  ASSERT_EQ(bmp.size(), 54u + 32u);
  ASSERT_EQ(Draw(bmp, Whole(5, 2)), PictureResult::kDrawn);
  EXPECT_EQ(Dump(6, 3), "F.F.F.\n.F.F..\n......\n");
}

TEST_F(PictureTest, NegativePicturesAndSettingsAreReset) {
  const std::string bmp = MakeBmp(4, 1, 4, [](int c, int) { return c < 2 ? 255 : 0; });
  PictureRequest rq = Whole(4, 1);
  rq.positive = false;
  // Both values differ from the defaults, so the checks at the end can tell that drawing put them
  // back: they hold for one picture only.
  settings.brightness = 5;
  settings.ordered = false;
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  // 4-bit white is 15 x 16 = 240: nearly white, so a negative picture sets
  // most of its dots; black sets none.
  EXPECT_EQ(raster->GetDot(0, 2, 0), 0);
  EXPECT_EQ(raster->GetDot(0, 3, 0), 0);
  EXPECT_EQ(settings.brightness, 0);
  EXPECT_TRUE(settings.ordered);
}

// The far corner is cut from 100 to 4, which leaves columns 3 and 4 and rows 2 to 4. The window's
// own corner lands on the origin, so the block of 2 by 3 dots starts at 0, 0.
TEST_F(PictureTest, TheWindowIsCutToThePicture) {
  const std::string bmp = MakeBmp(4, 4, 8, [](int, int) { return 0; });
  PictureRequest rq;
  rq.a = 3;
  rq.b = 2;
  rq.c = 100;
  rq.d = 100;
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  EXPECT_EQ(Dump(4, 4), "FF..\nFF..\nFF..\n....\n");
}

// Drawing the same dots twice in this mode takes them away again. Any dot written twice within one
// picture, or written in another mode, would leave a mark.
TEST_F(PictureTest, AWriteModeOfExclusiveOrIsHonoured) {
  const std::string bmp = MakeBmp(2, 1, 8, [](int, int) { return 0; });
  drawing.SetWriteMode(GraphicsDevice::kXorPut);
  ASSERT_EQ(Draw(bmp, Whole(2, 1)), PictureResult::kDrawn);
  ASSERT_EQ(Draw(bmp, Whole(2, 1)), PictureResult::kDrawn);
  EXPECT_TRUE(Blank());
}

// The golden depends on the fixture's seed and on how many random numbers are drawn and in which
// order; a change to either moves the dots.
TEST_F(PictureTest, RandomDitherWithAFixedSeedGolden) {
  const std::string bmp = MakeBmp(32, 4, 8, [](int c, int) { return c * 8; });
  settings.ordered = false;
  ASSERT_EQ(Draw(bmp, Whole(32, 4)), PictureResult::kDrawn);
  testing::ExpectGolden("bmp_random.txt", Dump(33, 4));
}

// The printed plane of a larger picture as a PNG golden.
TEST_F(PictureTest, AGradientDiscPngGolden) {
  // Inside a radius of 30 around (48, 32) the grey rises from left to right; outside it falls from
  // 255 at the top to 3 in the last row, so both directions are seen in one picture.
  const std::string bmp = MakeBmp(96, 64, 24, [](int c, int r) {
    const int dx = c - 48, dy = r - 32;
    const int d2 = dx * dx + dy * dy;
    return d2 < 900 ? std::min(255, c * 255 / 95) : 255 - std::min(255, r * 4);
  });
  PictureRequest rq = Whole(96, 64);
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  uint8_t* plane = raster->Plane(0, 2);
  // The view takes the 96 by 64 corner without copying it: it points into the page's plane and
  // steps by the page's full row length, not by that of the crop.
  RasterView crop{plane, 96, 64, PageRaster::kRowBytes, 1, 1};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePlanePng(crop, 0, 0, png));
  test_support::ExpectPngGolden(test_support::FixturePath("bmp_gradient.png"), png, "picture");
}

struct Broken {
  const char* what;
  std::function<std::string()> bytes;
  PictureResult result;
};

// Takes the file by value, so each case edits its own copy and the good picture stays whole for
// the others.
std::string Edited(std::string f, const std::function<void(std::string&)>& edit) {
  edit(f);
  return f;
}

TEST_F(PictureTest, BrokenAndLyingFilesEndCleanly) {
  // The edits below go by byte offset in the header: 10 is the data offset, 18 the width, 22 the
  // height, 28 the bits and 34 the image size. With 4 rows, an image size of 6001 x 4 states rows
  // of 6001 bytes, and a size of 3 gives rows of 0.
  const std::string good = MakeBmp(8, 4, 8, [](int, int) { return 0; });
  const std::vector<Broken> cases = {
      {"empty", [] { return std::string(); }, PictureResult::kNotBitmap},
      {"short header", [&] { return good.substr(0, 53); }, PictureResult::kNotBitmap},
      {"no signature", [&] { return Edited(good, [](std::string& f) { f[0] = 'X'; }); }, PictureResult::kNotBitmap},
      {"16 bits", [&] { return Edited(good, [](std::string& f) { Put16(f, 28, 16); }); }, PictureResult::kBadBits},
      {"0 bits", [&] { return Edited(good, [](std::string& f) { Put16(f, 28, 0); }); }, PictureResult::kBadBits},
      {"7000 wide, 8 bits", [] { return MakeBmp(7000, 1, 8, [](int, int) { return 0; }); }, PictureResult::kTooWide},
      {"6000 wide, 1 bit", [] { return MakeBmp(6000, 1, 1, [](int, int) { return 0; }); }, PictureResult::kTooWide},
      {"2000 wide, 24 bits", [] { return MakeBmp(2000, 1, 24, [](int, int) { return 0; }); }, PictureResult::kTooWide},
      {"negative width", [&] { return Edited(good, [](std::string& f) { Put32(f, 18, 0xFFFFFFF0u); }); },
       PictureResult::kTooWide},
      {"no height", [&] { return Edited(good, [](std::string& f) { Put32(f, 22, 0); }); }, PictureResult::kBadRows},
      {"negative height", [&] { return Edited(good, [](std::string& f) { Put32(f, 22, 0xFFFFFFFCu); }); },
       PictureResult::kBadRows},
      {"rows longer than the buffer",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 34, 6001u * 4u); }); }, PictureResult::kBadRows},
      {"image size smaller than the height",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 34, 3); }); }, PictureResult::kBadRows},
      {"offset beyond the file size",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 34, 0), Put32(f, 10, 0xFFFFFFF0u); }); },
       PictureResult::kBadRows},
      {"offset beyond the file",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 10, 0x7FFFFFF0u); }); }, PictureResult::kTruncated},
      {"truncated rows", [&] { return good.substr(0, 54 + 8 * 2 + 3); }, PictureResult::kTruncated},
      {"a huge height with rows past the end",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 22, 0x7FFFFFFFu), Put32(f, 34, 0); }); },
       PictureResult::kBadRows},
      {"a huge height and a stated row length",
       [&] {
         // 4294967295 div 2147483647 is 2, a row length that passes the checks, so only the end of
         // the file stops the reading.
         return Edited(good, [](std::string& f) { Put32(f, 22, 0x7FFFFFFFu), Put32(f, 34, 0xFFFFFFFFu); });
       },
       PictureResult::kTruncated},  // rows of 2 bytes, read until the file ends
      {"a huge height and rows of 8",
       [&] { return Edited(good, [](std::string& f) { Put32(f, 22, 100000), Put32(f, 34, 800000); }); },
       PictureResult::kTruncated},
  };
  for (const Broken& c : cases) {
    // A truncated picture may leave dots behind, so each case starts on an empty page.
    raster->Clear();
    // Set anew for each case because drawing resets it; the check below shows that failures reset
    // it as well.
    settings.brightness = 9;
    const size_t used = budget.Used();
    const std::string bytes = c.bytes();
    EXPECT_EQ(Draw(bytes, Whole(100000, 100000)), c.result) << c.what;
    EXPECT_EQ(settings.brightness, 0) << c.what;
    // Whatever way the drawing ends, the memory it took for the rows must be given back.
    EXPECT_EQ(budget.Used(), used) << c.what;
  }
}

TEST_F(PictureTest, TruncatedRowsDrawTheRowsRead) {
  // The file holds the bottom row first: a file cut after two of four rows
  // draws rows 4 and 3.
  const std::string bmp = MakeBmp(4, 4, 8, [](int, int) { return 0; });
  // The result tells of the missing rows, but the dots already drawn stay on the page; a caller
  // that wants none has to clear them.
  EXPECT_EQ(Draw(bmp.substr(0, 54 + 4 * 2), Whole(4, 4)), PictureResult::kTruncated);
  EXPECT_EQ(Dump(5, 5), ".....\n.....\nFFFF.\nFFFF.\n.....\n");
}

TEST_F(PictureTest, LittleMemoryDrawsNothing) {
  const std::string bmp = MakeBmp(4, 4, 8, [](int, int) { return 0; });
  // The need does not follow the picture's size: rows of 4 bytes still fail with 6000 bytes and
  // succeed with 6001.
  MemoryBudget tight(6000);
  MemoryByteSource src(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  EXPECT_EQ(DrawPicture(src, Whole(4, 4), drawing, tight, settings, random), PictureResult::kNoMemory);
  EXPECT_TRUE(Blank());
  MemoryBudget enough(6001);
  MemoryByteSource again(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  EXPECT_EQ(DrawPicture(again, Whole(4, 4), drawing, enough, settings, random), PictureResult::kDrawn);
  // The memory is given back after a success too.
  EXPECT_EQ(enough.Used(), 0u);
}

TEST_F(PictureTest, DotsOffTheViewportAreLeftOut) {
  device.SetViewport(0, 10, 639, 399, true);
  const std::string bmp = MakeBmp(700, 3, 8, [](int, int) { return 0; });
  PictureRequest rq = Whole(700, 3);
  rq.X0 = -5;
  rq.Y0 = -1;
  ASSERT_EQ(Draw(bmp, rq), PictureResult::kDrawn);
  EXPECT_EQ(raster->GetDot(0, 0, 10), 15);   // row 2 at y 0 of the viewport
  EXPECT_EQ(raster->GetDot(0, 639, 11), 15);
  EXPECT_EQ(raster->GetDot(0, 0, 9), 0);     // row 1 lies above it
  EXPECT_EQ(raster->GetDot(0, 0, 12), 0);
}

}  // namespace
}  // namespace vm
