// The width and height of a leaf text measured together are those of the two
// separate measures, error text included: in every mode, at several sizes,
// with glyphs missing, and while an expression is calculated.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_metrics.h"
#include "layout_test_support.h"

namespace vm {
namespace {

using layout_test::Session;

TEST(LayoutMetrics, WidthAndHeightTogetherAreTheSeparateMeasures) {
  const char* const texts[] = {
      "", "a", "ab", "a b", "@ab", "@", "Ab1+", "x\x82\xa0y", "\x82\xa0", "$sum", "$SUM", "$nosuch", "$",
      "a$b", "(x)", "\x82",  // a lead byte without its trail byte
  };
  const char* const missing[] = {"", "b", "a", "1b"};
  for (const char* gone : missing) {
    for (const bool calculating : {false, true}) {
      for (const int mode : {int(kModeMath), int(kModeText), int(kModeEnglish)}) {
        for (const int size : {1, 4, 8}) {
          for (const char* text : texts) {
            Session s;
            s.glyphs.missingChars = gone;
            s->ctx.calculating = calculating;
            const int w = TextWidth(s->ctx, text, mode, size);
            const int h = TextHeight(s->ctx, text, size);
            const std::string err = s->state.errorText;
            s->state.errorText.clear();
            int both_w = -1, both_h = -1;
            TextWidthAndHeight(s->ctx, text, mode, size, both_w, both_h);
            const std::string where = std::string(text) + " mode " + std::to_string(mode) + " size " +
                                      std::to_string(size) + " missing '" + gone + "'" +
                                      (calculating ? " calculating" : "");
            EXPECT_EQ(both_w, w) << where;
            EXPECT_EQ(both_h, h) << where;
            EXPECT_EQ(s->state.errorText, err) << where;
          }
        }
      }
    }
  }
}

// The table of the measures per size code, with KW 30 and EW 14; codes
// outside 0..8 measure like the nearest end.
TEST(LayoutMetrics, MeasuresOfEverySizeCode) {
  PageSettings s = layout_test::TestSettings();
  s.KW = 30;
  s.EW = 14;
  const struct {
    int size, advance, blank, height, cell;
  } cases[] = {
      {-3, 9, 5, 12, 12},  {0, 9, 5, 12, 12},   {1, 9, 5, 12, 12},   {2, 18, 9, 16, 16},
      {3, 36, 18, 16, 16}, {4, 30, 14, 24, 24}, {5, 60, 28, 24, 24}, {6, 36, 18, 36, 32},
      {7, 60, 28, 48, 48}, {8, 60, 28, 48, 48}, {12, 60, 28, 48, 48},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleByteAdvance(c.size, s), c.advance) << c.size;
    EXPECT_EQ(BlankAdvance(c.size, s), c.blank) << c.size;
    EXPECT_EQ(GlyphHeightOfSize(c.size), c.height) << c.size;
    EXPECT_EQ(TextCellHeight(c.size), c.cell) << c.size;
  }
}

}  // namespace
}  // namespace vm
