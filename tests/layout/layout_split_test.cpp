#include <gtest/gtest.h>

#include "layout/layout_text.h"
#include "layout_test_support.h"

namespace vm {
namespace {

struct SplitCase {
  const char* text;
  int expected;
};

TEST(LayoutSplit, PriorityTable) {
  const PageSettings s = layout_test::TestSettings();
  const SplitCase cases[] = {
      {"abc", 0},          // letters and digits never split
      {"a+b-c", 4},        // the rightmost of equal operators
      {"a^b^c", 2},        // "^" groups from the right: the first stays
      {"a#b#c", 2},
      {"a b+c", 2},        // blank binds looser than "+"
      {"a_b c", 2},        // "_" loosest
      {"a*b/c", 2},        // "/" binds more strongly than "*" from level 4
      {"a/b*c", 4},
      {"f(x)", 2},         // "(" at the outer level
      {"(a)(b)", 4},       // equal brackets: the later one
      {"(a)b", 4},         // a character after a closing bracket
      {"a+b)", 4},         // an unmatched closing bracket
      {"x[i]", 2},
      {"((((((((a))))))))", 1},
      {"\x8a\xbf\x8e\x9a", 1},  // the leftmost double-byte character
      {"a\x8a\xbf", 2},
      {"2*3", 2},
      {"a>=b", 3},
      {"a:b", 0},          // ":" is no split point on its own
      {"ab\\c", 3},        // "\\" ranks as "*"
      {"a\\b*c", 4},
      {"a,b|c<d", 6},      // blank, ",", "|", "<", "=", ">" rank alike
      {"{a}{b}", 4},
      {"(a)\x8a\xbf", 4},  // a double-byte character after a closing bracket
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitPosition(c.text, s), c.expected) << c.text;
}

TEST(LayoutSplit, SlashAtLevelThree) {
  PageSettings s = layout_test::TestSettings();
  s.slashBindsStrongly = false;
  EXPECT_EQ(SplitPosition("a*b/c", s), 4);
}

TEST(LayoutSplit, DeepGroupIsNoSplitPoint) {
  const PageSettings s = layout_test::TestSettings();
  // Inside eight levels a bracket costs 4096, which is no split point.
  EXPECT_EQ(SplitPosition("a", s), 0);
  EXPECT_EQ(SplitPosition(std::string_view("((((((((x))))))))").substr(7, 3), s), 1);
}

// The split points of a text's prefixes, from one search of the whole text,
// are those a search of each prefix finds, and so are those of the left part
// of every split, down the chain.
TEST(LayoutSplit, PrefixSplitsAgreeWithASearchOfThePrefix) {
  PageSettings s = layout_test::TestSettings();
  const char* const texts[] = {
      "The quick brown fox jumps over the lazy dog.",
      "a+b-c+d*e/f^g^h#i_j k",
      "x=(-b+sqrt(b^2-4*a*c))/(2*a)",
      "f(x)(y)[z]{w} a)b)c((d",    // unbalanced brackets both ways
      "a>=b<=c<>d,e|f:g\\h",
      "\x8a\xbf\x8e\x9a a\x8a\xbf(b)\x8e\x9a_\x8a\xbf",
      "((((((((a))))))))+(((((((((b)))))))))c",
      "a__b_c__",
  };
  for (const bool strong : {true, false}) {
    s.slashBindsStrongly = strong;
    for (const char* text : texts) {
      const std::string_view t(text);
      SplitPrefixes::Position at[256];
      SplitPrefixes all{at, 0};
      EXPECT_EQ(SplitPosition(t, s, at, all.count), SplitPosition(t, s)) << t;
      for (size_t n = 0; n <= t.size(); ++n) {
        const std::string_view prefix = t.substr(0, n);
        SplitPrefixes left;
        const int p = all.Split(n, &left);
        EXPECT_EQ(p, SplitPosition(prefix, s)) << prefix;
        // The left part's own prefixes, from the chain handed down.
        for (size_t m = 0; p > 0 && m < size_t(p); ++m)
          EXPECT_EQ(left.Split(m), SplitPosition(t.substr(0, m), s)) << prefix << " / " << m;
      }
    }
  }
}

TEST(LayoutSplit, TheSplitPointIsTheRootOfTheTree) {
  layout_test::Session s;
  // "a+b": split at "+", the operator's glyph between its two sides.
  Box* sum = s->LayoutLine("a+b", false);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->kind, kBoxSequence);
  EXPECT_EQ(sum->Text(), "+");
  ASSERT_TRUE(sum->A && sum->C);
  EXPECT_EQ(sum->A->Text(), "a");
  EXPECT_EQ(sum->C->Text(), "b");
  s->Free(sum);
  // "x^2/3": "/" splits before "^", so the power is the numerator.
  Box* frac = s->LayoutLine("x^2/3", false);
  ASSERT_NE(frac, nullptr);
  EXPECT_EQ(frac->kind, kBoxFraction);
  ASSERT_TRUE(frac->A && frac->C);
  EXPECT_EQ(frac->A->kind, kBoxScript);
  ASSERT_TRUE(frac->A->A && frac->A->B);
  EXPECT_EQ(frac->A->B->Text(), "x");
  EXPECT_EQ(frac->A->A->Text(), "2");
  EXPECT_EQ(frac->C->Text(), "3");
  s->Free(frac);
}

}  // namespace
}  // namespace vm
