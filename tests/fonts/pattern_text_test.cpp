/*
 * Tests the cache of character patterns and the text drawn from them. PatternText asks
 * PatternCache for a pattern, and the cache asks its source when it does not hold the code. The
 * sources here record or count those requests, so a test sees which codes were wanted and whether
 * the cache answered. The device gets a second source of its own, which tells text drawn by the
 * device from text drawn out of patterns. The ink left on the raster then shows position and size.
 */
#include "fonts/pattern_text.h"

#include <gtest/gtest.h>

#include "draw_test_util.h"

namespace vm {
namespace {

using fonttest::Screen;
using fonttest::SolidPatterns;

// Pattern n of the counting source: the code in its first two rows.
class CodePatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    // Only requests that reach the source are counted, so an unchanged count means the cache
    // answered.
    ++calls;
    BlankPattern(code, out);
    out[2] = uint8_t(code >> 8);
    out[3] = uint8_t(code);
    return true;
  }
  int calls = 0;
};

TEST(PatternCacheTest, OffGoesToTheSourceEveryTime) {
  CodePatterns src;
  PatternCache cache(src);
  CharPattern p;
  cache.GetPattern(0x3021, p);
  cache.GetPattern(0x3021, p);
  EXPECT_EQ(src.calls, 2);
  // Slots count from 1, and 0 means that the code is not in the cache.
  EXPECT_EQ(cache.SlotOf(0x3021), 0);
}

TEST(PatternCacheTest, AfterTwoHundredFortyNewPatternsCycleThroughSlots191To240) {
  CodePatterns src;
  PatternCache cache(src);
  MemoryBudget budget(100000);
  ASSERT_TRUE(cache.SwitchOn(budget));
  // For 240 slots this is 240 x 34 and 240 x 2 bytes.
  EXPECT_EQ(budget.Used(), 8160u + 480u);
  CharPattern p;
  auto code = [](int i) { return uint16_t(0x3021 + i); };
  for (int i = 0; i < 240; ++i) cache.GetPattern(code(i), p);
  EXPECT_EQ(cache.SlotOf(code(239)), 240);
  // The first 240 codes run from 0x3021 to 0x3110, so this one is new and finds the cache full.
  // From here on only the 50 slots 191 to 240 are reused, and the first 190 patterns stay.
  cache.GetPattern(0x5021, p);  // the 241st
  EXPECT_EQ(cache.SlotOf(0x5021), 191);
  cache.GetPattern(0x5022, p);
  EXPECT_EQ(cache.SlotOf(0x5022), 192);
  for (int i = 0; i < 190; ++i) ASSERT_EQ(cache.SlotOf(code(i)), i + 1) << i;
  const int calls = src.calls;
  for (int i = 0; i < 190; ++i) cache.GetPattern(code(i), p);
  EXPECT_EQ(src.calls, calls);  // all from the cache
  // The last request was code(189) = 0x30DE, so a hit must have filled p with 0x30 and 0xDE.
  EXPECT_EQ(p[2], uint8_t(code(189) >> 8));
  EXPECT_EQ(p[3], uint8_t(code(189)));
  // 48 more fill slots 193 .. 240; the next one is slot 191 again.
  for (int i = 0; i < 48; ++i) cache.GetPattern(uint16_t(0x6021 + i), p);
  EXPECT_EQ(cache.SlotOf(0x6021 + 47), 240);
  cache.GetPattern(0x7021, p);
  EXPECT_EQ(cache.SlotOf(0x7021), 191);
  // Its pattern was in slot 191, which 0x7021 has just taken over.
  EXPECT_EQ(cache.SlotOf(0x5021), 0);
}

TEST(PatternCacheTest, StaysOffWhenItsBlocksDoNotFit) {
  CodePatterns src;
  PatternCache cache(src);
  // Less than the 8160 bytes counted above, so switching on must fail and leave nothing charged to
  // the budget.
  MemoryBudget budget(8000);
  EXPECT_FALSE(cache.SwitchOn(budget));
  EXPECT_FALSE(cache.On());
  EXPECT_EQ(budget.Used(), 0u);
}

class PatternTextTest : public ::testing::Test {
 protected:
  // The order of the members matters: screen_, patterns_ and devicePatterns_ are declared before
  // the objects constructed from them, and cache_ before text_.
  PatternTextTest() : cache_(patterns_), text_(screen_.drawing, cache_), device_(devicePatterns_) {
    screen_.device.SetPatternSource(&device_);
  }
  Screen screen_;
  SolidPatterns patterns_;
  PatternCache cache_;
  PatternText text_;
  SolidPatterns devicePatterns_;
  DevicePatterns device_;
};

TEST_F(PatternTextTest, PrinterScaleKanjiOfSizeZeroIsHalvedAndAdvancesTen) {
  screen_.drawing.SetScale(1);
  text_.DrawText(100, 50, "\x88\x9f\x88\x9f", 0);  // two kanji
  ASSERT_EQ(patterns_.codes.size(), 2u);
  // The Shift-JIS bytes 88 9F are requested as the JIS code 3021h.
  EXPECT_EQ(patterns_.codes[0], 0x3021);
  const auto ink = screen_.InkBox();
  // Each 16 x 16 kanji becomes 9 x 9 with a blank last row and column.
  EXPECT_EQ(ink.x0, 100);
  EXPECT_EQ(ink.y0, 50);
  EXPECT_EQ(ink.w(), 18);  // 8 dots, 2 apart, 8 dots
  EXPECT_EQ(ink.h(), 8);
  EXPECT_EQ(screen_.raster->GetDot(0, 108, 52), 0);
  EXPECT_EQ(screen_.raster->GetDot(0, 110, 52), 15);
}

TEST_F(PatternTextTest, OneByteRequestCodes) {
  // On the printer raster the character's byte is put behind a row byte: 'A' = 41h becomes 2941h
  // and B1h becomes 2AB1h. Size 8 at scale 4 does the same, while the small sizes at scale 2 pass
  // the byte on unchanged.
  struct Case {
    int scale, size;
    uint8_t ch;
    uint16_t want;
  } cases[] = {
      {1, 0, 'A', 0x2941}, {1, 2, 0xB1, 0x2AB1},  // the printer raster: rows 29h, 2Ah
      {2, 0, 'A', 0x0041}, {2, 3, 0xB1, 0x00B1},  // small sizes on the screen: the plain code
      {4, 8, 'A', 0x2941},
  };
  for (const Case& c : cases) {
    patterns_.codes.clear();
    screen_.drawing.SetScale(c.scale);
    text_.DrawPatternText(10, 10, std::string(1, char(c.ch)), c.size, 24, 8);
    ASSERT_EQ(patterns_.codes.size(), 1u);
    EXPECT_EQ(patterns_.codes[0], c.want) << c.scale << " " << c.size;
  }
}

TEST_F(PatternTextTest, StartOffTheScreenDrawsNothingAtAll) {
  // The two directions differ. x must be at least 0 and x + 48 at most 639, so 591 is the last
  // start that draws. y may begin up to 48 dots above the screen and go down to the last row, 399.
  struct Case {
    int x, y;
    bool drawn;
  } cases[] = {
      {600, 100, false},  // 40 dots from the right edge
      {591, 100, true},   // x + 48 is the last column
      {-1, 100, false},   {0, 399, true},  {0, 400, false},
      {0, -48, true},     {0, -49, false},
  };
  screen_.drawing.SetScale(1);
  for (const Case& c : cases) {
    patterns_.codes.clear();
    text_.DrawPatternText(c.x, c.y, "AB", 4, 24, 8);
    EXPECT_EQ(!patterns_.codes.empty(), c.drawn) << c.x << "," << c.y;
  }
}

struct DrawTextCase {
  int scale, size;
  bool xorMode, cacheOn;
  bool device;   // drawn by the device's own text
  int x, y, w, h;  // ink of one solid one-byte character drawn at (200, 100)
};

TEST_F(PatternTextTest, DrawTextChoosesByScaleAndSize) {
  // Rows with equal scale and size show what takes the text away from the device: the cache being
  // on at scale 2 size 4 and scale 1 size 4, and xor at scale 1 size 2. The ink must be the same
  // either way. Positions are (200, 100) divided by the scale plus a shift that depends on the
  // size: size 5 at scale 2 starts at y = 50 - 2 = 48.
  const DrawTextCase cases[] = {
      // scale 2: (100, 50)
      {2, 0, false, false, false, 100, 50, 2, 8},   // half, then half width
      {2, 2, false, false, false, 100, 50, 4, 16},  // half width
      {2, 3, false, false, false, 100, 50, 8, 16},
      {2, 4, false, false, true, 100, 50, 8, 16},
      {2, 4, false, true, false, 100, 50, 8, 16},
      {2, 7, true, false, false, 100, 50, 8, 16},
      {2, 5, false, false, true, 100, 48, 16, 16},
      {2, 8, false, false, true, 100, 46, 16, 32},
      // scale 4: (50, 25), always patterns
      {4, 0, false, false, false, 50, 25, 1, 4},
      {4, 4, false, false, false, 50, 24, 4, 8},
      {4, 8, false, false, false, 50, 23, 8, 16},
      // the printer raster
      {1, 0, false, false, false, 200, 100, 4, 8},
      {1, 2, false, false, true, 200, 100, 8, 16},
      {1, 2, true, false, false, 200, 100, 8, 16},
      {1, 3, false, false, true, 200, 100, 16, 16},
      {1, 4, false, false, true, 204, 104, 8, 16},
      {1, 4, false, true, false, 204, 104, 8, 16},
      {1, 5, false, false, true, 208, 104, 16, 16},
      {1, 6, false, false, true, 200, 100, 16, 32},
      {1, 8, false, false, true, 208, 104, 16, 32},
  };
  for (const DrawTextCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " size " << c.size << " xor " << c.xorMode
                                      << " cache " << c.cacheOn);
    // A new screen for each case, since scale, write mode and ink would carry over into the next;
    // the fixture's own objects are not used here.
    Screen screen;
    SolidPatterns patterns, onDevice;
    DevicePatterns dp(onDevice);
    screen.device.SetPatternSource(&dp);
    PatternCache cache(patterns);
    MemoryBudget budget;
    if (c.cacheOn) cache.SwitchOn(budget);
    PatternText text(screen.drawing, cache);
    screen.drawing.SetScale(c.scale);
    if (c.xorMode) screen.drawing.SetWriteMode(GraphicsDevice::kXorPut);
    text.DrawText(200, 100, "A", c.size);
    EXPECT_EQ(!onDevice.codes.empty(), c.device);
    // Exactly one of the two sources may have been asked.
    EXPECT_EQ(!patterns.codes.empty(), !c.device);
    const auto ink = screen.InkBox();
    EXPECT_EQ(ink.x0, c.x);
    EXPECT_EQ(ink.y0, c.y);
    EXPECT_EQ(ink.w(), c.w);
    EXPECT_EQ(ink.h(), c.h);
  }
}

TEST_F(PatternTextTest, SizesAboveEightDrawNothingAtScalesOneAndTwo) {
  for (int scale : {1, 2}) {
    screen_.drawing.SetScale(scale);
    text_.DrawText(100, 100, "A", 9);
  }
  // Neither source was asked, so the size is refused before a pattern is fetched.
  EXPECT_TRUE(patterns_.codes.empty());
  EXPECT_TRUE(devicePatterns_.codes.empty());
}

TEST_F(PatternTextTest, ColourRotationAndEightColours) {
  Screen screen(8);
  SolidPatterns patterns;
  PatternCache cache(patterns);
  PatternText text(screen.drawing, cache);
  screen.drawing.SetScale(1);
  screen.drawing.SetColour(3);
  screen.device.SetTextStyle(0, 1, 1);  // a quarter turn left
  text.DrawPatternText(10, 10, "A", 4, 24, 8);
  const auto ink = screen.InkBox();
  EXPECT_EQ(ink.w(), 16);  // 8 x 16 turned
  EXPECT_EQ(ink.h(), 8);
  // The turned character still covers its start point, in the colour set above.
  EXPECT_EQ(screen.raster->GetDot(0, 10, 10), 3);
}

}  // namespace
}  // namespace vm
