#include "platform/char_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

using Pic = std::vector<std::string>;

Pic Dump(const CharPattern& p) {
  Pic rows;
  const int w = p[1];
  for (int r = 0; r < 8 * p[0]; ++r) {
    std::string s;
    for (int x = 0; x < 8 * w; ++x) s += (p[size_t(2 + r * w + x / 8)] >> (7 - x % 8)) & 1 ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}

bool Blank(const CharPattern& p) {
  for (size_t i = 2; i < p.size(); ++i)
    if (p[i]) return false;
  return true;
}

// The default Shinonome fonts (xfonts-shinonome).
class ShinonomeTest : public ::testing::Test {
 protected:
  ShinonomeTest() : patterns_(ShinonomePatterns::Paths{ShinonomePatterns::kDefaultKanjiFont,
                                                       ShinonomePatterns::kDefaultOneByteFont},
                              [this](const std::string& m) { warnings_.push_back(m); }) {}
  std::vector<std::string> warnings_;
  ShinonomePatterns patterns_;
};

TEST_F(ShinonomeTest, KanjiByJisCode) {
  CharPattern p;
  ASSERT_TRUE(patterns_.GetPattern(0x3021, p));  // the first level-1 kanji
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 2);
  const Pic want = {
      "................", "..##############", "......#...#.....", "......#...#.....",
      "......#...#.....", "...###########..", "...#..#...#..#..", "...#..#...#..#..",
      "...#..#...#..#..", "...#..#...#..#..", "...###########..", "......#...#.....",
      "......#...#.....", "......#...#.....", ".###############", "................",
  };
  EXPECT_EQ(Dump(p), want);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(ShinonomeTest, OneByteSetIsJisX0201) {
  CharPattern yen;
  ASSERT_TRUE(patterns_.GetPattern(0x005C, yen));
  EXPECT_EQ(yen[1], 1);
  const Pic want = {"#.....#.", "#.....#.", ".#...#..", ".#...#..", ".#...#..", "..#.#...", "..#.#...", "#######.",
                    "...#....", "#######.", "...#....", "...#....", "...#....", "...#....", "........", "........"};
  EXPECT_EQ(Dump(yen), want);
}

TEST_F(ShinonomeTest, RowsTwentyNineAndTwentyAGiveTheOneBytePatterns) {
  struct Case {
    uint16_t a, b;
  } cases[] = {{0x0041, 0x2941}, {0x00B1, 0x2AB1}, {0x007E, 0x297E}, {0x00DF, 0x2ADF}};
  for (const Case& c : cases) {
    CharPattern pa, pb;
    EXPECT_TRUE(patterns_.GetPattern(c.a, pa)) << std::hex << c.a;
    EXPECT_TRUE(patterns_.GetPattern(c.b, pb)) << std::hex << c.b;
    EXPECT_EQ(pa, pb) << std::hex << c.b;
    EXPECT_EQ(pb[1], 1);
    EXPECT_FALSE(Blank(pb));
  }
}

TEST_F(ShinonomeTest, CodesWithoutACharacterAreBlankOfTheirSize) {
  struct Case {
    uint16_t code;
    int width;
  } cases[] = {{0x0000, 1}, {0x0080, 1}, {0x2F21, 2}, {0x2121 - 1, 2}, {0x7F7F, 2}, {0xFFFF, 2}};
  for (const Case& c : cases) {
    CharPattern p;
    p.fill(0xAA);
    EXPECT_FALSE(patterns_.GetPattern(c.code, p)) << std::hex << c.code;
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], c.width) << std::hex << c.code;
    EXPECT_TRUE(Blank(p)) << std::hex << c.code;
  }
}

TEST_F(ShinonomeTest, EachPatternIsRenderedOnce) {
  CharPattern p;
  patterns_.GetPattern(0x2422, p);
  patterns_.GetPattern(0x2422, p);
  patterns_.GetPattern(0x0041, p);
  patterns_.GetPattern(0x2941, p);
  EXPECT_EQ(patterns_.Rendered(), 2);
}

TEST(ShinonomeMissingTest, OneWarningPerFontAndBlankPatterns) {
  std::vector<std::string> warnings;
  ShinonomePatterns patterns({"/nonexistent/k.pcf.gz", "/nonexistent/a.pcf.gz"},
                             [&](const std::string& m) { warnings.push_back(m); });
  CharPattern p;
  for (uint16_t code : {0x3021, 0x3022, 0x0041, 0x0042, 0x3021}) {
    EXPECT_FALSE(patterns.GetPattern(code, p));
    EXPECT_TRUE(Blank(p));
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("/nonexistent/k.pcf.gz"), std::string::npos);
  EXPECT_NE(warnings[0].find("VELMORA_KANJI_FONT"), std::string::npos);
  EXPECT_NE(warnings[1].find("VELMORA_ANK_FONT"), std::string::npos);
}

TEST(ShinonomePathsTest, EnvironmentOverridesTheDefaults) {
  ::setenv("VELMORA_KANJI_FONT", "/x/k.pcf", 1);
  ::setenv("VELMORA_ANK_FONT", "", 1);
  const ShinonomePatterns::Paths p = ShinonomePatterns::PathsFromEnvironment();
  ::unsetenv("VELMORA_KANJI_FONT");
  ::unsetenv("VELMORA_ANK_FONT");
  EXPECT_EQ(p.kanji, "/x/k.pcf");
  EXPECT_EQ(p.oneByte, ShinonomePatterns::kDefaultOneByteFont);
}

}  // namespace
}  // namespace vm
