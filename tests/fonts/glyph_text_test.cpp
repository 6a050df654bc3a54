/*
 * Measures text set from glyph files: its width, its height and the advances of blanks and kanji.
 * The fixture writes one FONT file of solid glyphs whose widths all differ, so a total shows which
 * glyphs were looked up. Lookups that fail leave their message in error_, which the tests compare
 * as well.
 */
#include "fonts/glyph_text.h"

#include <gtest/gtest.h>

#include "font_test_util.h"

namespace vm {
namespace {

class GlyphTextTest : public fonttest::GlyphFilesFixture {
 protected:
  GlyphTextTest() : GlyphFilesFixture("F\\"), cache_(files_, budget_) {
    std::string font;
    // Widths: I61 "a" 7, I62 "b" 8, T61 6, I24 "$" 5, I2B "+" 9, SUM 20; heights 24 but SUM 28.
    fonttest::AppendRecord(font, "I61", fonttest::SolidImage(7, 24));
    fonttest::AppendRecord(font, "I62", fonttest::SolidImage(8, 24));
    fonttest::AppendRecord(font, "T61", fonttest::SolidImage(6, 24));
    fonttest::AppendRecord(font, "I24", fonttest::SolidImage(5, 24));
    fonttest::AppendRecord(font, "I2B", fonttest::SolidImage(9, 20));
    fonttest::AppendRecord(font, "SUM", fonttest::SolidImage(20, 28));
    dir_.Write("F/Font24/FONT", font);
    // The index is built after the file is written, or it would not hold these glyphs.
    files_.IndexDirectory(4);
    settings_.KW = 30;
    settings_.EW = 18;
  }
  GlyphTextContext Ctx(int size = 4, bool upright = false) {
    return GlyphTextContext{cache_, settings_, size, upright, error_};
  }

  // Members are built in the order of declaration, and cache_ is constructed with budget_, so
  // budget_ has to come first.
  MemoryBudget budget_;
  GlyphCache cache_;
  PageSettings settings_;
  std::string error_;
};

TEST_F(GlyphTextTest, Widths) {
  struct Case {
    const char* text;
    bool upright;
    int size;
    int want;
    const char* error;
  } cases[] = {
      {"$sum", false, 4, 20, ""},
      {"ab", false, 4, 15, ""},
      {"@a", false, 4, 6, ""},                 // "@" selects the upright letters
      {"ab", true, 4, 6, "T62 : Not Exist"},   // upright: T61 and the missing T62
      {"+", true, 4, 9, ""},                   // signs stay "I" glyphs when upright
      {"a b", false, 4, 7 + 18 + 8, ""},       // blank: EW
      {"a b", false, 5, 7 + 36 + 8, ""},       // 2 x EW
      {"a\x88\x9f", false, 4, 7 + 30, ""},     // a kanji: KW
      {"a\x88\x9f", false, 2, 18, "I61 : Not Exist"},  // the 16-dot glyphs are missing
      {"$", false, 4, 5, ""},                  // a lone "$" is the character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share error_, so a message left from one would fail the next.
    error_.clear();
    GlyphTextContext ctx = Ctx(c.size, c.upright);
    EXPECT_EQ(GlyphTextWidth(ctx, c.text), c.want);
    EXPECT_EQ(error_, c.error);
  }
}

TEST_F(GlyphTextTest, Heights) {
  // The tallest part decides: "a+" has heights 24 and 20 and gives 24. Blanks and kanji take their
  // height from the size alone, so they need no glyph and leave no error.
  struct Case {
    const char* text;
    int size;
    int want;
  } cases[] = {
      {"$sum", 4, 28}, {"+", 4, 20}, {"a+", 4, 24}, {" ", 4, 24}, {" ", 7, 48}, {"\x88\x9f", 6, 32},
      {" ", 0, 12},    {" ", 3, 16}, {"@a", 4, 24},
  };
  for (const Case& c : cases) {
    GlyphTextContext ctx = Ctx(c.size);
    EXPECT_EQ(GlyphTextHeight(ctx, c.text), c.want) << c.text << " size " << c.size;
  }
  EXPECT_EQ(error_, "");
}

TEST_F(GlyphTextTest, AdvancesBySize) {
  // With EW = 18 and KW = 30, sizes 4 and 6 advance by one unit and sizes 5, 7 and 8 by two. The
  // kanji advances of sizes 0 to 3 do not follow KW.
  const int space[] = {5, 5, 9, 18, 18, 36, 18, 36, 36};
  const int kanji[] = {9, 9, 18, 36, 30, 60, 36, 60, 60};
  for (int t = 0; t <= 8; ++t) {
    EXPECT_EQ(SpaceAdvance(t, settings_), space[t]) << t;
    EXPECT_EQ(KanjiAdvance(t, settings_), kanji[t]) << t;
  }
  EXPECT_EQ(CharGlyphName('a', false), "I61");
  EXPECT_EQ(CharGlyphName('a', true), "T61");
  EXPECT_EQ(CharGlyphName('1', true), "I31");
}

}  // namespace
}  // namespace vm
