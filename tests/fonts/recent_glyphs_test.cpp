#include "fonts/recent_glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vm {
namespace {

TEST(RecentGlyphs, NamesPackIntoWordsOfTheirOwn) {
  // Names that differ only in case pack alike; every other name, length
  // or directory gives a word of its own, and no word is 0.
  const std::vector<std::string> names = {"A", "B", "AA", std::string("\0A", 2), "I41", "T41", "ABCDEFG", "ABCDEFF",
                                          "BRAUL", "INTU", "G0", "G00", "0", "~"};
  std::set<uint64_t> seen;
  for (const int dir : {0, 1, 255}) {
    for (const std::string& n : names) {
      uint64_t w = 0;
      ASSERT_TRUE(PackGlyphName(dir, n, w)) << n;
      EXPECT_NE(w, 0u);
      EXPECT_TRUE(seen.insert(w).second) << n << " in " << dir;
    }
  }
  uint64_t upper = 0, lower = 0;
  ASSERT_TRUE(PackGlyphName(4, "BRAul", upper));
  ASSERT_TRUE(PackGlyphName(4, "braUL", lower));
  EXPECT_EQ(upper, lower);
  // Left to the lookup by text.
  uint64_t w = 0;
  for (const std::string& n : {std::string(""), std::string("ABCDEFGH"), std::string("A\x82\xA0")})
    EXPECT_FALSE(PackGlyphName(4, n, w)) << n;
  EXPECT_FALSE(PackGlyphName(-1, "A", w));
  EXPECT_FALSE(PackGlyphName(256, "A", w));
}

TEST(RecentGlyphs, FindsWhatItsWordFoundLastUntilCleared) {
  RecentGlyphs<const int> recent;
  const int one = 1, two = 2;
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(PackGlyphName(4, "I41", a));
  ASSERT_TRUE(PackGlyphName(5, "I41", b));
  EXPECT_EQ(recent.Find(a), nullptr);
  recent.Put(a, &one);
  recent.Put(b, &two);
  EXPECT_EQ(recent.Find(b), &two);
  // A slot keeps one word: whatever shares a's slot, a finds itself or nothing.
  const int* found = recent.Find(a);
  EXPECT_TRUE(found == &one || found == nullptr);
  recent.Clear();
  EXPECT_EQ(recent.Find(a), nullptr);
  EXPECT_EQ(recent.Find(b), nullptr);
}

}  // namespace
}  // namespace vm
