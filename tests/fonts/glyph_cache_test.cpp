#include "fonts/glyph_cache.h"

#include <gtest/gtest.h>

#include "font_test_util.h"

namespace vm {
namespace {

using fonttest::AppendRecord;
using fonttest::ArtOfPlane;
using fonttest::Bytes;
using fonttest::ImageFromArt;
using Pic = std::vector<std::string>;

class GlyphCacheTest : public fonttest::GlyphFilesFixture {
 protected:
  GlyphCacheTest() : cache_(files_, budget_) {}

  // n glyphs G0 .. G<n-1> in the 24-dot FONT, each 8 x 2 dots.
  void MakeFont(int n) {
    std::string font;
    for (int i = 0; i < n; ++i) AppendRecord(font, "G" + std::to_string(i), ImageFromArt({"#.......", ".#......"}));
    dir_.Write("FONTS/Font24/FONT", font);
    files_.IndexDirectory(4);
  }

  MemoryBudget budget_{100000};
  GlyphCache cache_;
  std::string error_;
};

TEST_F(GlyphCacheTest, FirstUseGivesTheStoredPlanesLaterUsesTheFirstPlaneInAll) {
  // A glyph whose plane rows differ: value 8 has the shape, value 1 a bar.
  Bytes img = ImageFromArt({"#.", ".#"});
  img[4 + 3] = 0xC0;  // row 0, plane of value 1
  img[4 + 7] = 0x00;  // row 1, plane of value 1
  dir_.Write("FONTS/Font24/DUO.chr", fonttest::AsString(img));
  ASSERT_TRUE(cache_.GetGlyph("duo", 4, error_));
  EXPECT_EQ(ArtOfPlane(buffer_.data(), 3), (Pic{"##", ".."}));
  ASSERT_TRUE(cache_.GetGlyph("DUO", 5, error_));  // size 5: same directory
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ArtOfPlane(buffer_.data(), p), (Pic{"#.", ".#"})) << p;
  EXPECT_EQ(files_.OpenCounts().single, 1);
  EXPECT_EQ(buffer_[4 + 8], 0);
  EXPECT_EQ(buffer_[4 + 9], 0);
}

TEST_F(GlyphCacheTest, DirectoriesAreCachedApart) {
  dir_.Write("FONTS/Font24/X.chr", fonttest::AsString(ImageFromArt({"#"})));
  dir_.Write("FONTS/Font16/X.chr", fonttest::AsString(ImageFromArt({"##"})));
  EXPECT_EQ(cache_.GlyphWidth("X", 4, error_), 1);
  EXPECT_EQ(cache_.GlyphWidth("X", 2, error_), 2);
  EXPECT_EQ(cache_.GlyphWidth("X", 3, error_), 2);
  EXPECT_EQ(cache_.Count(), 2u);
}

TEST_F(GlyphCacheTest, BlocksAreChargedToTheBudget) {
  dir_.Write("FONTS/Font24/W.chr", fonttest::AsString(fonttest::SolidImage(24, 24)));
  ASSERT_TRUE(cache_.GetGlyph("W", 4, error_));
  EXPECT_EQ(budget_.Used(), 24u * 3 + 13);
  {
    GlyphCache other(files_, budget_);
    ASSERT_TRUE(other.GetGlyph("W", 4, error_));
    EXPECT_EQ(budget_.Used(), 2 * (24u * 3 + 13));
  }
  EXPECT_EQ(budget_.Used(), 24u * 3 + 13);  // given back with the cache
}

TEST_F(GlyphCacheTest, The193rdGlyphEvictsTheTenOldest) {
  MakeFont(200);
  for (int i = 0; i < 192; ++i) ASSERT_TRUE(cache_.GetGlyph("G" + std::to_string(i), 4, error_)) << i;
  EXPECT_EQ(cache_.Count(), 192u);
  const int opens = files_.OpenCounts().combined;
  bool memoryShort = false;
  ASSERT_TRUE(cache_.GetGlyph("G192", 4, error_, &memoryShort));
  EXPECT_TRUE(memoryShort);
  EXPECT_EQ(cache_.Count(), 183u);
  EXPECT_EQ(cache_.Entry(0).name, "G10");
  EXPECT_EQ(cache_.Entry(182).name, "G192");
  EXPECT_EQ(budget_.Used(), 183u * (2 + 13));
  // G10 is still cached, G9 comes from the file again.
  ASSERT_TRUE(cache_.GetGlyph("G10", 4, error_));
  EXPECT_EQ(files_.OpenCounts().combined, opens + 1);
  ASSERT_TRUE(cache_.GetGlyph("G9", 4, error_));
  EXPECT_EQ(files_.OpenCounts().combined, opens + 2);
  EXPECT_EQ(cache_.Count(), 184u);
  EXPECT_TRUE(error_.empty());
}

struct MemoryCase {
  const char* what;
  size_t budget;   // total
  int cached;      // glyphs cached before
  bool ok;
  size_t after;    // cached afterwards
  const char* error;
};

TEST_F(GlyphCacheTest, LowMemory) {
  // Each block is 2 + 13 bytes; the floor is 16384 bytes of free memory.
  const MemoryCase cases[] = {
      {"plenty", 100000, 0, true, 1, ""},
      {"short, empty cache", 16383, 0, false, 0, "Err:Syntax#L"},
      {"short, five cached: oldest one goes", 16384 + 5 * 15 - 1, 5, true, 5, ""},
      {"short, twelve cached: ten go", 16384 + 12 * 15 - 1, 12, true, 3, ""},
  };
  MakeFont(20);
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBudget budget(c.budget);
    GlyphCache cache(files_, budget);
    std::string error;
    for (int i = 0; i < c.cached; ++i) ASSERT_TRUE(cache.GetGlyph("G" + std::to_string(i), 4, error));
    EXPECT_EQ(cache.GetGlyph("G19", 4, error), c.ok);
    EXPECT_EQ(cache.Count(), c.after);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(GlyphCacheTest, MissingGlyphSetsTheErrorTextCutTo32) {
  MakeFont(1);
  EXPECT_FALSE(cache_.GetGlyph("NOPE", 4, error_));
  EXPECT_EQ(error_, "NOPE : Not Exist");
  std::string error;
  EXPECT_FALSE(cache_.GetGlyph("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 4, error));
  EXPECT_EQ(error, "ABCDEFGHIJKLMNOPQRSTUVWXYZ : Not");
  EXPECT_EQ(cache_.GlyphHeight("NOPE", 4, error), 0);
}

TEST_F(GlyphCacheTest, NothingIsLookedUpWhileAnErrorIsPending) {
  MakeFont(1);
  error_ = "User abort.";
  EXPECT_FALSE(cache_.GetGlyph("G0", 4, error_));
  EXPECT_EQ(error_, "User abort.");
  EXPECT_EQ(files_.OpenCounts().combined, 1);  // only the indexing
}

TEST_F(GlyphCacheTest, MeasuresComeFromTheCacheOrTheFile) {
  dir_.Write("FONTS/Font12/T.chr", fonttest::AsString(fonttest::SolidImage(7, 11)));
  EXPECT_EQ(cache_.GlyphWidth("t", 0, error_), 7);
  EXPECT_EQ(cache_.GlyphHeight("T", 1, error_), 11);
  EXPECT_EQ(files_.OpenCounts().single, 1);
}

TEST_F(GlyphCacheTest, EveryNameFindsItsKeptGlyphInAnyCaseAndNoOther) {
  // Short names, names of eight characters and names with a byte above
  // 7Fh, each a glyph of its own width; asked for in both cases, in turns,
  // each is read from the font once and always gives its own width.
  const std::vector<std::string> names = {"A", "AB", "ABCDEFG", "ABCDEFGH", "BCDEFGHI", "A\xB1", "G0", "G00"};
  std::string font;
  for (size_t i = 0; i < names.size(); ++i)
    AppendRecord(font, names[i], ImageFromArt({std::string(i + 1, '#')}));
  dir_.Write("FONTS/Font24/FONT", font);
  files_.IndexDirectory(4);
  auto lower = [](std::string n) {
    for (char& c : n)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return n;
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& n = round == 1 ? lower(names[i]) : names[i];
      ASSERT_TRUE(cache_.GetGlyph(n, 4, error_)) << n;
      EXPECT_EQ(ImageWidth(buffer_.data()), int(i) + 1) << n;
      EXPECT_EQ(cache_.GlyphWidth(n, 5, error_), int(i) + 1) << n;
    }
  }
  EXPECT_EQ(cache_.Count(), names.size());
  EXPECT_TRUE(error_.empty());
}

}  // namespace
}  // namespace vm
