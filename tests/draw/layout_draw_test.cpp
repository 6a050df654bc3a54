// Drawing the box tree: which glyphs and texts go where, in which colour,
// and the lines of rules, radicals and built brackets (raster goldens in
// fixtures/layout/draw_*.txt; VELMORA_UPDATE_GOLDENS=1 rewrites them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../layout/layout_test_support.h"
#include "../support/golden.h"
#include "draw/draw_tree.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/raster_dump.h"

namespace vm {
namespace {

using layout_test::Session;

// Records what would be drawn; draws nothing itself.
class RecordingPainter : public GlyphPainter {
 public:
  explicit RecordingPainter(Drawing& d) : d_(d) {}
  std::vector<std::string> log;

  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    return Measure(name, size, w, h, err);
  }
  bool DrawGlyph(std::string_view name, int size, int x, int y, int rot, int& w, int& h, std::string& err) override {
    if (!Measure(name, size, w, h, err)) return false;
    Add("glyph " + std::string(name) + " s" + std::to_string(size) + " " + std::to_string(x) + "," +
        std::to_string(y) + (rot ? " r" + std::to_string(rot) : "") + " c" + std::to_string(d_.CurrentColour()));
    return true;
  }
  void DrawText(int x, int y, std::string_view text, int size, int rot) override {
    Add("text \"" + hostfs::SjisToUtf8(text) + "\" s" + std::to_string(size) + " " + std::to_string(x) + "," +
        std::to_string(y) + (rot ? " r" + std::to_string(rot) : "") + " c" + std::to_string(d_.CurrentColour()));
  }

 private:
  // The glyph names the layout measured, with the same fake sizes.
  bool Measure(std::string_view name, int size, int& w, int& h, std::string& err) {
    return glyphs_.PainterGlyph(name, size, w, h, err);
  }
  void Add(std::string s) { log.push_back(std::move(s)); }
  Drawing& d_;
  layout_test::FakeGlyphs glyphs_;
};

struct Canvas {
  PageRaster raster;
  GraphicsDevice device{raster};
  Drawing drawing{device};
  RecordingPainter painter{drawing};
  std::string error;
  Canvas() {
    device.Open(GraphicsDevice::kDetect, 16);
    drawing.Start();
    drawing.SetScale(1);
  }
  bool textColourLeftOut = false;
  std::vector<std::string> Draw(Session& s, const char* line, bool english = false, double stretch = 1.0) {
    Box* root = s->LayoutLine(hostfs::Utf8ToSjis(line), english);
    EXPECT_NE(root, nullptr) << line;
    if (!root) return {};
    ShiftTree(root, 0, 40);  // room above the line
    painter.log.clear();
    DrawContext dc(drawing, painter, s->settings, error);
    dc.stretch = stretch;
    dc.textColourLeftOut = textColourLeftOut;
    DrawTree(dc, english ? 2 : 0, 4, root);
    s->Free(root);
    return painter.log;
  }
};

using Log = std::vector<std::string>;

TEST(LayoutDraw, GlyphsAtTheirBoxesAndScriptsAtHalfSize) {
  Session s;
  Canvas c;
  EXPECT_EQ(c.Draw(s, "x^2"), (Log{"glyph I78 s4 1,40 c15", "glyph I32 s2 17,36 c15"}));
  EXPECT_EQ(c.Draw(s, "2*3"), (Log{"glyph I32 s4 1,40 c15", "glyph times s4 17,40 c15", "glyph I33 s4 35,40 c15"}));
  // "@" selects the upright glyphs and is not drawn; "@@" draws one "@".
  EXPECT_EQ(c.Draw(s, "@ab @@"), (Log{"glyph T61 s4 1,40 c15", "glyph T62 s4 18,40 c15", "glyph I40 s4 35,40 c15"}));
}

// A leaf of several characters is measured at the glyph's width plus the
// size for each character; it is drawn at the same steps, so its last glyph
// ends `size` dots before the box's end, as a one-letter leaf's does, and
// its characters stand as far apart as single-letter leaves side by side.
TEST(LayoutDraw, CharactersOfALeafAdvanceAsTheyWereMeasured) {
  Session s;
  Canvas c;
  struct Case {
    const char* word;     // one leaf
    const char* letters;  // the same characters as leaves of their own
  };
  const Case cases[] = {{"2n", "2 n"}, {"abc", "a b c"}, {"@xy", "@x @y"}, {"x2n^2", "x 2 n^2"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    const Log word = c.Draw(s, k.word), letters = c.Draw(s, k.letters);
    EXPECT_EQ(word, letters);
  }
  // The leaf "2n" at sizes 4 and 2 (as a superscript): 12 + 4, 8 + 2 dots a step.
  EXPECT_EQ(c.Draw(s, "2n"), (Log{"glyph I32 s4 1,40 c15", "glyph I6E s4 17,40 c15"}));
  EXPECT_EQ(c.Draw(s, "x^(2n)"), (Log{"glyph I78 s4 1,40 c15", "glyph I32 s2 17,36 c15", "glyph I6E s2 27,36 c15"}));
  // The last glyph of the leaf ends the size before the box's end.
  Box* root = s->LayoutLine("abc", false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(WidthOf(root), 3 * (12 + 4));
  s->Free(root);
  EXPECT_EQ(c.Draw(s, "abc").back(), "glyph I63 s4 33,40 c15");  // 1 + 2 * 16; ends at 45 + 4 = 49
}

TEST(LayoutDraw, PrinterFontCharactersInTheTextColour) {
  Session s;
  Canvas c;
  // Kanji one dot right of their place; at size 4 in the text colour.
  EXPECT_EQ(c.Draw(s, "漢x"), (Log{"text \"漢\" s4 2,40 c11", "glyph I78 s4 31,40 c15"}));
  // English characters: the text colour at sizes 4, 5 and 8 only.
  EXPECT_EQ(c.Draw(s, "a {@B16(b)}", true),
            (Log{"text \"a\" s4 1,40 c11", "text \" \" s4 19,40 c11", "glyph I62 s2 37,40 c15"}));
  EXPECT_EQ(c.Draw(s, "B16(漢)"), (Log{"text \"漢\" s2 2,40 c15"}));
}

// A job that prints leaves out what is drawn in the text colour: the text
// drawing skips those characters, and draws everything else where it drew
// it before, in the same order.
TEST(LayoutDraw, TextColourLeftOutSkipsOnlyThoseCharacters) {
  struct LineCase {
    const char* line;
    bool english;
  };
  const LineCase cases[] = {{"漢x漢字y", false}, {"a {@B16(b)} 漢字 c", true}, {"B16(漢) 漢字^2 x_{漢}", false},
                            {"(漢/字) sqrt(漢x)", false}, {"bai(漢字)B32(漢)z", false}};
  for (const LineCase& lc : cases) {
    SCOPED_TRACE(lc.line);
    Session s;
    Canvas c;
    const Log all = c.Draw(s, lc.line, lc.english);
    c.textColourLeftOut = true;
    const Log drawn = c.Draw(s, lc.line, lc.english);
    Log kept;
    for (const std::string& e : all)
      if (e.compare(0, 5, "text ") != 0 || e.substr(e.size() - 4) != " c11") kept.push_back(e);
    EXPECT_LT(kept.size(), all.size());
    EXPECT_EQ(drawn, kept);
  }
}

TEST(LayoutDraw, StretchIsSpreadAroundSingleByteCharacters) {
  Session s;
  Canvas c;
  // "ab" is 32 wide; a factor of 1.5 adds 16, 8 per character, half before
  // and half after each; "a" itself advances 12 + 4.
  EXPECT_EQ(c.Draw(s, "ab", false, 1.5), (Log{"glyph I61 s4 5,40 c15", "glyph I62 s4 29,40 c15"}));
}

TEST(LayoutDraw, RotatedTextRunsUpwardsFromTheBottom) {
  Session s;
  Canvas c;
  // Code 1: the leaf is 32 high (its width); each glyph's top lies its width
  // above the pen, which starts at the bottom of the box, and the pen goes
  // on by the glyph's width and the size (12 + 4) as along a line.
  EXPECT_EQ(c.Draw(s, "rotft(ab,1)"), (Log{"glyph I61 s4 1,60 r1 c15", "glyph I62 s4 1,44 r1 c15"}));
  EXPECT_EQ(c.Draw(s, "rotft(ab,3)"), (Log{"glyph I61 s4 1,40 r3 c15", "glyph I62 s4 1,56 r3 c15"}));
}

TEST(LayoutDraw, AnswersShowOnlyWhereThePrintShowsThem) {
  Session s;
  Canvas c;
  // Not an answer print, on the screen: B, then A in the answer colour.
  EXPECT_EQ(c.Draw(s, "ans(a,b)"), (Log{"glyph I62 s4 1,40 c15", "glyph I61 s4 1,40 c12"}));
}

TEST(LayoutDraw, SmallBracketsAreCharacterGlyphsTallOnesAreBuilt) {
  Session s;
  Canvas c;
  // Each bracket stands in its 2s + 4 = 12 dots so that the blank before it
  // (with the size that ends the text before) equals the blank after it;
  // these glyphs are 12 wide and fill their places.
  EXPECT_EQ(c.Draw(s, "(x)"), (Log{"glyph I28 s4 1,40 c15", "glyph I29 s4 29,40 c15", "glyph I78 s4 13,40 c15"}));
  const Log tall = c.Draw(s, "{a/b}");
  ASSERT_GE(tall.size(), 6u);
  EXPECT_EQ(tall[0].substr(0, 11), "glyph BRAUL");
  EXPECT_EQ(tall[1].substr(0, 11), "glyph BRAML");
  EXPECT_EQ(tall[2].substr(0, 11), "glyph BRALL");
}

struct RasterCase {
  const char* line;
  const char* golden;
};

TEST(LayoutDraw, RulesRadicalsAndBuiltBracketsOnTheRaster) {
  const RasterCase cases[] = {
      {"a/b", "draw_fraction.txt"},     {"sqrt(x)", "draw_sqrt.txt"},    {"(a/b)", "draw_paren_built.txt"},
      {"[a/b]", "draw_square_built.txt"}, {"bra(44,a/b)", "draw_bars_built.txt"}, {"box(x)", "draw_box.txt"},
      {"int(0,1,x)", "draw_integral.txt"},       {"rbox2(x)", "draw_rbox2.txt"},
  };
  for (const RasterCase& rc : cases) {
    Session s;
    Canvas c;
    c.Draw(s, rc.line);
    const std::string got = DumpPlane(c.raster.View(), 0, 3, 0, 0, 64, 110);
    test_support::ExpectGolden(std::string("layout/") + rc.golden, got, rc.line);
  }
}

}  // namespace
}  // namespace vm
