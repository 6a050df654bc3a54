// The editor's image of a line and its width measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../format/output_test_support.h"
#include "editor/line_image.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;

TEST(EditorLine, MeasureLineWritesWidthInColumns) {
  Rig rig(SettingsText("VP", "B5"));  // KW 30
  VectorDocument doc({"!Math", "abc"});
  // Three glyph letters of the fake set, 4 + 12 dots each: 48 dots.
  const std::string m = LineImage(*rig.f).Measure(doc, "abc", 2);
  EXPECT_EQ(m.substr(0, 4), "mx01");
  EXPECT_NE(m.find("  Col : 1+18/30\x81\x81" "2"), std::string::npos) << m;
  EXPECT_NE(rig.keys.out.find(m), std::string::npos);
}

TEST(EditorLine, LineImageDrawsAndShowsTheWidth) {
  Rig rig(SettingsText("VP", "B5"));
  LineImage image(*rig.f);
  VectorDocument doc({"x^2+1"});
  LineImageRequest rq;
  rq.viewportRow = 266;
  rq.text = "x^2+1";
  rq.lineNo = 1;
  rq.cached = true;
  EXPECT_TRUE(image.Draw(doc, rq));
  // The status text: the width in columns ("→" n "+" rest "/" KW).
  EXPECT_NE(rig.keys.out.find("\x1b[32;7m\x81\xa8"), std::string::npos);
  // Something was drawn in the viewport.
  bool ink = false;
  for (int y = 266; y < 400 && !ink; ++y)
    for (int x = 0; x < 640 && !ink; ++x) ink = rig.screen.Raster().GetDot(0, x, y) != 0;
  EXPECT_TRUE(ink);
  // The same text again is not drawn again.
  rig.keys.out.clear();
  EXPECT_TRUE(image.Draw(doc, rq));
  EXPECT_TRUE(rig.keys.out.empty());
  // A failing line shows its error.
  rq.text = "((((((((((((x))))))))))))";
  EXPECT_FALSE(image.Draw(doc, rq));
  EXPECT_NE(rig.keys.out.find("\x1b[31;7mToo Many Nest"), std::string::npos);
}

TEST(EditorLine, LineImageInARuleBlockDrawsItsVerticalRules) {
  // The longest run of colour-15 dots in screen column x below the viewport.
  auto ruleRun = [](const Rig& rig, int x) {
    int best = 0, run = 0;
    for (int y = 266; y < 400; ++y) {
      run = rig.screen.Raster().GetDot(0, x, y) == 15 ? run + 1 : 0;
      best = std::max(best, run);
    }
    return best;
  };
  for (const bool inBlock : {true, false}) {
    SCOPED_TRACE(inBlock ? "in a rule block" : "outside");
    Rig rig(SettingsText("VP", "B5"));  // KW 30
    LineImage image(*rig.f);
    std::vector<std::string> lines = {"+------+------+", "|a|b", "!KeiEnd"};
    if (inBlock) lines.insert(lines.begin(), "!Kei");
    const VectorDocument doc(lines);
    LineImageRequest rq;
    rq.viewportRow = 266;
    rq.text = "|a|b";
    rq.lineNo = inBlock ? 3 : 2;
    ASSERT_TRUE(image.Draw(doc, rq));
    // The rule after the second cell, column 15 of the pattern: dot 218,
    // screen column 109 at the editor's scale 2, over the line's height.
    const int scale = rig.screen.Draw().Scale();
    const int x = 218 / scale;
    if (inBlock) {
      EXPECT_GE(ruleRun(rig, x), 20 / scale);
    } else {
      EXPECT_EQ(ruleRun(rig, x), 0);
    }
  }
}

}  // namespace
}  // namespace vm
