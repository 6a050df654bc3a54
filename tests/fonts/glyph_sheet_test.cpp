/*
 * Writes a few glyphs of known shape to a temporary directory, has WriteGlyphSheet draw them into
 * a PNG, and decodes that file to count and locate its black dots. The pattern source draws
 * nothing, so a dot can be traced to a glyph. A second test covers a directory without glyphs,
 * which must give an error and no PNG.
 */
#include "fonts/glyph_sheet.h"

#include <gtest/gtest.h>

#include "font_test_util.h"
#include "graphics/png_writer.h"

namespace vm {
namespace {

// Every pattern blank, so the only black dots on the sheet are glyph dots.
class NoText : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    BlankPattern(code, out);
    return false;
  }
};

TEST(GlyphSheetTest, DrawsTheGlyphsOfEverySizeAndNotesWhatIsMissing) {
  fonttest::TempDir dir;
  std::string font;
  fonttest::AppendRecord(font, "Q", fonttest::ImageFromArt({"##.", ".#.", "..#"}));
  dir.Write("F/Font24/FONT", font);
  dir.Write("F/Font16/Z.chr", fonttest::AsString(fonttest::ImageFromArt({"#"})));
  dir.Write("F/Font16/BAD.chr", "\x07");  // not a glyph: left out
  NoText patterns;
  std::string error;
  GlyphSheetOptions opt;
  opt.samples = false;
  opt.magnify = 2;
  const std::string png = dir.Root() + "sheet.png";
  ASSERT_TRUE(WriteGlyphSheet(dir.Root(), "F\\", patterns, png, error, opt)) << error;
  const std::string bytes = test_support::ReadFile(png);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, rgb));
  EXPECT_EQ(w, 1280);
  // The black dots: the single glyph file's dot (Font16 comes first) and
  // the FONT glyph, each dot 2 x 2.
  int x0 = w, y0 = h, x1 = -1, y1 = -1, black = 0;
  int firstRow = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[size_t(y * w + x) * 3];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        ++black;
        if (firstRow < 0) firstRow = y;
        // Skips the two scan lines of the magnified single dot, so that the box below encloses the
        // FONT glyph alone. This relies on that glyph lying further down the sheet.
        if (y < firstRow + 2) continue;  // the single glyph
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  // One dot from Z and four from Q, each 2 x 2, make 20; a drawn BAD.chr would add to them.
  EXPECT_EQ(black, 4 + 4 * 4);
  EXPECT_EQ(x1 - x0 + 1, 6);
  EXPECT_EQ(y1 - y0 + 1, 6);
  auto at = [&](int x, int y) { return rgb[size_t(y * w + x) * 3] == 0; };
  EXPECT_TRUE(at(x0, y0));
  EXPECT_TRUE(at(x0 + 2, y0));
  EXPECT_FALSE(at(x0 + 4, y0));
  // The dot in the third column of the third row: 2 x 2 = 4 in both directions.
  EXPECT_TRUE(at(x0 + 4, y0 + 4));
}

TEST(GlyphSheetTest, NoGlyphFilesAtAll) {
  fonttest::TempDir dir;
  NoText patterns;
  std::string error;
  EXPECT_FALSE(WriteGlyphSheet(dir.Root(), "NONE\\", patterns, dir.Root() + "s.png", error));
  EXPECT_EQ(error, "no glyph files under \"NONE\\\"");
  EXPECT_FALSE(dir.Exists("s.png"));
}

}  // namespace
}  // namespace vm
