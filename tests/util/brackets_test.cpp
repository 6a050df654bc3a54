#include "util/brackets.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

const std::string kBar = "\x81\x5B";   // "ー": trail byte "["
const std::string kBo = "\x83\x7B";    // "ボ": trail byte "{"
const std::string kMu = "\x83\x80";    // "ム"
const std::string kSo = "\x83\x5C";    // "ソ": trail byte "\"

TEST(MatchBracket, Table) {
  struct Case {
    std::string s;
    int pos, want;
  } cases[] = {
      {"(a]", 1, 3},            // one depth counter for all kinds
      {"(a]", 3, 1},
      {"(a(b)c)", 1, 7},
      {"(a(b)c)", 3, 5},
      {"(a(b)c)", 7, 1},
      {"(a(b)c)", 5, 3},
      {"{[()]}", 1, 6},
      {"{[()]}", 4, 3},
      {"(abc", 1, 0},           // no match: the string ends first
      {"abc)", 4, 0},
      {"abc", 2, 0},            // not a bracket
      {"()", 0, 0},             // outside the string
      {"()", 3, 0},
      {"(" + kBar + ")", 1, 4},  // the trail byte "[" is not a bracket
      {"(" + kBar + ")", 3, 0},  // pos on a trail byte
      {"(" + kBo + ")", 4, 1},
      {"((x)" + kBar + ")", 7, 1},
      {")(", 2, 0},
      {"x)", 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchBracket(c.s, c.pos), c.want) << c.s << " @" << c.pos;
}

TEST(MatchBracket, DeepNesting) {
  const std::string s = std::string(10000, '(') + std::string(10000, ')');
  EXPECT_EQ(MatchBracket(s, 1), 20000);
  EXPECT_EQ(MatchBracket(s, 20000), 1);
  EXPECT_EQ(MatchBracket(s, 10000), 10001);
  EXPECT_EQ(MatchBracket(s.substr(0, 19999), 1), 0);
}

TEST(GetArg, Table) {
  struct Case {
    std::string s;
    int pos, n;
    std::string want;
  } cases[] = {
      {"(a,(b,c),d)", 1, 1, "a"},
      {"(a,(b,c),d)", 1, 2, "b,c"},    // one "(" group loses its brackets
      {"(a,(b,c),d)", 1, 3, "d"},
      {"(a,(b,c),d)", 1, 4, ""},       // missing argument
      {"(a|b,c)", 1, 2, "b"},          // "|" separates too
      {"(a,[b,c])", 1, 2, "[b,c]"},    // only "(" groups are unwrapped
      {"(a,(b)(c))", 1, 2, "(b)(c)"},  // two groups: kept
      {"(a,(b)x)", 1, 2, "(b)x"},
      {"(a,b", 1, 2, "b"},             // no match: the list runs to the end
      {"(a,(b,c", 1, 2, "(b,c"},
      {"a,b,c", 1, 1, ""},             // p = 1: the first character is taken as the bracket
      {"a,b,c", 1, 2, "b"},
      {"a)b,c", 1, 1, ")b"},           // ... and the list runs to the end of the line
      {"a)b,c", 1, 2, "c"},
      {"(a)b,c", 1, 2, ""},            // a real list ends at its match
      {"xf(1,2)y", 3, 2, "2"},         // the list ends at its match
      {"xf(1,2)y", 3, 3, ""},
      {"()", 1, 1, ""},
      {"(,)", 1, 2, ""},
      {"(" + kSo + "," + kMu + ")", 1, 1, kSo},
      {"(" + kSo + "," + kMu + ")", 1, 2, kMu},
      {"(a" + kBar + "b,c)", 1, 1, "a" + kBar + "b"},  // the trail "[" opens nothing
      {"(a,b)", 1, 0, ""},
      {"(a,b)", 9, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetArg(c.s, c.pos, c.n), c.want) << c.s << " #" << c.n;
}

TEST(GetArg, ResultIsCutTo255) {
  const std::string s = "(" + std::string(300, 'x') + ",y)";
  EXPECT_EQ(GetArg(s, 1, 1), std::string(255, 'x'));
  EXPECT_EQ(GetArg(s, 1, 2), "y");
}

TEST(GetArgSep, CommaOnly) {
  EXPECT_EQ(GetArgSep("(a|b,c)", 1, 1, ","), "a|b");
  EXPECT_EQ(GetArgSep("(a|b,c)", 1, 2, ","), "c");
  EXPECT_EQ(GetArgSep("(t,(x,y),3)", 1, 2, ","), "x,y");
}

TEST(ReplaceAll, Table) {
  struct Case {
    std::string s, pat, rep, want;
    bool ok;
  } cases[] = {
      {"a+b+c", "+", "-", "a-b-c", true},
      {"aaa", "a", "aa", "aaaaaa", true},     // continues after the replacement
      {"abc", "x", "y", "abc", true},
      {"abc", "b", "b", "abc", true},         // pattern == replacement: nothing
      {"", "a", "b", "", true},
      {kMu + "A", "A", "B", kMu + "B", true},
      {"\x83\x41", "A", "B", "\x83\x41", true},  // never inside a two-byte character
  };
  for (const auto& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(ReplaceAll(s, c.pat, c.rep), c.ok) << c.s;
    EXPECT_EQ(s, c.want) << c.s;
  }
}

TEST(ReplaceAll, EmptyPatternEndsAtTheSearchLimit) {
  // The empty pattern is found at once in every rest: 50 insertions, then the limit.
  std::string s = "xyz";
  EXPECT_FALSE(ReplaceAll(s, "", "-"));
  EXPECT_EQ(s, std::string(50, '-') + "xyz");
}

TEST(ReplaceAll, StopsAfterFiftySearches) {
  std::string s(49, 'a');
  EXPECT_TRUE(ReplaceAll(s, "a", "b"));  // 49 replaced, the 50th search finds nothing
  EXPECT_EQ(s, std::string(49, 'b'));
  s = std::string(60, 'a');
  EXPECT_FALSE(ReplaceAll(s, "a", "b"));
  EXPECT_EQ(s, std::string(50, 'b') + std::string(10, 'a'));
}

TEST(ReplaceAll, StopsWhenLongerThan240) {
  std::string s(241, 'a');
  EXPECT_FALSE(ReplaceAll(s, "x", "y"));  // checked at the start of the first step
  EXPECT_EQ(s, std::string(241, 'a'));
  s = "ab";
  EXPECT_FALSE(ReplaceAll(s, "a", std::string(240, 'a') + "x"));  // grows past 240, then stops
  EXPECT_EQ(s.size(), 242u);
  s = std::string(240, 'a');
  EXPECT_TRUE(ReplaceAll(s, "b", "c"));
}

TEST(ReplaceAll, NeverGrowsPast255) {
  std::string s = "ab";
  EXPECT_FALSE(ReplaceAll(s, "a", std::string(300, 'z')));
  EXPECT_EQ(s.size(), 255u);
}

TEST(IsCommand, Table) {
  struct Case {
    std::string word, line;
    bool want;
  } cases[] = {
      {"!FMT", "!FMT", true},    {"!FMT", "!FMT KW=30", true}, {"!FMT", "!FMTX", false},
      {"!FMT", "!FM", false},    {"!FMT", " !FMT", false},     {"!Feed", "!Feed to 30", true},
      {"", "", true},            {"", " x", true},             {"!FMT", "!fmt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCommand(c.word, c.line), c.want) << c.word << "|" << c.line;
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

TEST(BracketFault, Table) {
  struct Case {
    std::string line;
    std::string fault;
  } cases[] = {
      {"x=(a+b)*[c]{d}", ""},
      {"x=((a+b]", "'(' at column 4 is closed by ']' at column 8"},
      {"sqrt(x", "'(' at column 5 is not closed"},
      {"a+b)", "')' at column 4 has no '('"},
      {"{x]", "'{' at column 1 is closed by ']' at column 3"},
      // A trail byte that reads as a bracket is part of its character.
      {kBar + "(x)" + kBo, ""},
      {kBar + "a)", "')' at column 4 has no '('"},
  };
  for (const Case& c : cases) EXPECT_EQ(BracketFault(c.line), c.fault) << c.line;
  EXPECT_EQ(BracketFault("(x", 10), "'(' at column 11 is not closed");
}

TEST(FormulaBracketFault, OnlyTheFormulasOfAnEnglishLine) {
  struct Case {
    std::string line;
    std::string fault;
  } cases[] = {
      {"(see above) {@sqrt(x^2)} and @{x[1]}", ""},
      {"a ( lone bracket in the text", ""},
      {"text {@sqrt(x} more", "'(' at column 12 is not closed"},
      {"text @{a]} more", "']' at column 9 has no '['"},
      {"text {@x^2 never closed", "'{' at column 6 is not closed"},
      {"{@{a}+b} then {@(c}", "'(' at column 17 is not closed"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormulaBracketFault(c.line), c.fault) << c.line;
}

}  // namespace
}  // namespace vm
