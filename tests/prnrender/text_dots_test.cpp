// The printer's characters as dots: a glyph keeps its shape wherever it
// lands (any bit of a byte, any row, cut at the page's edges), enlarged
// characters cover their enlarged cells, and a glyph is made once.
#include "prnrender/text_dots.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace vm::prn {
namespace {

using Dots = std::set<std::pair<int, int>>;

PageImage BlankPage() {
  PageImage p;
  p.widthDots = 1488;
  p.heightDots = 400;
  p.stride = 186;
  p.dpi = 180;
  return p;
}

PrintedChar Char(char32_t code, float x, float y, bool fullWidth = false) {
  PrintedChar c;
  c.code = code;
  c.x = x;
  c.y = y;
  c.fullWidth = fullWidth;
  c.advance = fullWidth ? 30 : 18;
  return c;
}

// The ink of page's characters as a set of (x, y), drawn into the whole
// page at once or, when band > 0, band rows at a time.
Dots Draw(TextDots& text, const PageImage& page, int band = 0) {
  Dots ink;
  int top = 0, bottom = -1;
  if (!text.Lay(page, top, bottom)) return ink;
  EXPECT_GE(top, 0);
  EXPECT_LT(bottom, page.heightDots);
  const int step = band > 0 ? band : page.heightDots;
  std::vector<uint8_t> rows(size_t(page.stride) * size_t(step));
  for (int first = 0; first < page.heightDots; first += step) {
    const int count = std::min(step, page.heightDots - first);
    std::fill(rows.begin(), rows.end(), 0);
    text.Draw(rows.data(), size_t(page.stride), page.widthDots, first, count);
    for (int y = 0; y < count; ++y)
      for (int x = 0; x < page.stride * 8; ++x)
        if ((rows[size_t(y) * size_t(page.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1) {
          EXPECT_LT(x, page.widthDots) << "a dot past the page's width";
          EXPECT_TRUE(first + y >= top && first + y <= bottom) << "a dot outside the rows Lay named";
          ink.insert({x, first + y});
        }
  }
  return ink;
}

Dots Shifted(const Dots& d, int dx, int dy) {
  Dots out;
  for (const auto& [x, y] : d) out.insert({x + dx, y + dy});
  return out;
}

// The part of d inside the page.
Dots Inside(const Dots& d, const PageImage& page) {
  Dots out;
  for (const auto& [x, y] : d)
    if (x >= 0 && y >= 0 && x < page.widthDots && y < page.heightDots) out.insert({x, y});
  return out;
}

int Width(const Dots& d) {
  int lo = 1 << 30, hi = -1;
  for (const auto& [x, y] : d) lo = std::min(lo, x), hi = std::max(hi, x);
  return hi - lo + 1;
}

int Height(const Dots& d) {
  int lo = 1 << 30, hi = -1;
  for (const auto& [x, y] : d) lo = std::min(lo, y), hi = std::max(hi, y);
  return hi - lo + 1;
}

TEST(TextDots, AGlyphKeepsItsShapeWhereverItLands) {
  TextDots text;
  if (!text.HasFonts()) GTEST_SKIP() << "no printer font installed";
  PageImage page = BlankPage();
  const char32_t codes[] = {U'W', U'g', U'\u6f22'};  // 漢
  for (char32_t code : codes) {
    const bool full = code > 0x7F;
    page.chars = {Char(code, 200, 100, full)};
    const Dots at = Draw(text, page);
    ASSERT_GT(at.size(), 20u) << "no dots for U+" << std::hex << uint32_t(code);
    struct Case {
      const char* what;
      float x, y;
      int band;  // rows drawn at a time (0: all)
    };
    const Case cases[] = {
        {"the next dot", 201, 100, 0},
        {"three dots on", 203, 100, 0},
        {"seven dots on, one row down", 207, 101, 0},
        {"a byte on, in bands of 5 rows", 208, 100, 5},
        {"in bands of 1 row", 213, 140, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      page.chars = {Char(code, c.x, c.y, full)};
      EXPECT_EQ(Draw(text, page, c.band), Shifted(at, int(c.x) - 200, int(c.y) - 100));
    }
    // Cut at the edges: what is left is the part of the whole glyph that
    // lies on the page.
    const Case edges[] = {
        {"over the left edge", -9, 100, 0},
        {"over the right edge", float(page.widthDots) - 205, 100, 0},
        {"over the top", 200, -12, 0},
        {"over the bottom", 200, float(page.heightDots) - 200 - 10, 0},
    };
    for (const Case& c : edges) {
      SCOPED_TRACE(c.what);
      page.chars = {Char(code, c.x, c.y, full)};
      const Dots want = Inside(Shifted(at, int(c.x) - 200, int(c.y) - 100), page);
      EXPECT_FALSE(want.empty());
      EXPECT_EQ(Draw(text, page), want);
    }
  }
}

TEST(TextDots, EnlargedCharactersFillTheirEnlargedCells) {
  TextDots text;
  if (!text.HasFonts()) GTEST_SKIP() << "no printer font installed";
  PageImage page = BlankPage();
  PrintedChar normal = Char(U'\u6f22', 100, 200, true);
  page.chars = {normal};
  const Dots one = Draw(text, page);
  ASSERT_FALSE(one.empty());
  struct Case {
    const char* what;
    uint8_t sx, sy;
    bool growsUp;
  };
  const Case cases[] = {{"wide", 2, 1, false}, {"tall", 1, 2, false}, {"both", 2, 2, false},
                        {"tall, rising above its line", 1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintedChar big = normal;
    big.scaleX = c.sx;
    big.scaleY = c.sy;
    big.advance = normal.advance * c.sx;
    big.growsUp = c.growsUp;
    page.chars = {big};
    const Dots d = Draw(text, page);
    EXPECT_NEAR(Width(d), Width(one) * c.sx, 2 * c.sx);
    EXPECT_NEAR(Height(d), Height(one) * c.sy, 2 * c.sy);
    int top = 1 << 30;
    for (const auto& [x, y] : d) top = std::min(top, y);
    // A character that rises starts a line's height higher.
    if (c.growsUp)
      EXPECT_LT(top, 200 - 12);
    else
      EXPECT_GE(top, 200);
  }
}

TEST(TextDots, EachGlyphIsMadeOnce) {
  TextDots text;
  if (!text.HasFonts()) GTEST_SKIP() << "no printer font installed";
  PageImage page = BlankPage();
  for (int i = 0; i < 400; ++i) page.chars.push_back(Char(i % 2 ? U'a' : U'b', float(10 + (i % 70) * 18), float(i / 70 * 30)));
  int top = 0, bottom = 0;
  ASSERT_TRUE(text.Lay(page, top, bottom));
  EXPECT_EQ(text.GlyphsKept(), 2u);
  ASSERT_TRUE(text.Lay(page, top, bottom));
  EXPECT_EQ(text.GlyphsKept(), 2u);
  // A page without characters, and characters the fonts lack, draw nothing.
  page.chars = {Char(U'\U0010FFFD', 10, 10)};
  EXPECT_FALSE(text.Lay(page, top, bottom));
  page.chars.clear();
  EXPECT_FALSE(text.Lay(page, top, bottom));
}

}  // namespace
}  // namespace vm::prn
