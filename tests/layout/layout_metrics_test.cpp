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

}  // namespace
}  // namespace vm
