// PrepareLine: "*" insertion, rule-block "|" conversion, nesting limits,
// rule-block balance, the dictionary hook and the working-copy capacity.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/prepare_line.h"
#include "layout/rule_pattern.h"

namespace vm {
namespace {

using namespace std::string_literals;

// Expected errors are compared in full, so these two must match NestingError's wording byte for
// byte. kDeep stands for too many openers, kShallow for too many closers.
const std::string kDeep = "Too Many Nest '(,{,['";
const std::string kShallow = "Too Many Nest '),},]'";

// in and out are std::string rather than char pointers because one case carries a NUL byte in
// mid-line. An empty error also means that PrepareLine has to return true.
struct Case {
  const char* name;
  std::string in;
  bool english;
  bool ruleBlock;
  std::string out;
  std::string error;
};

class PrepareLineTest : public ::testing::TestWithParam<Case> {};

// The pattern "+---+---+" has its stops at columns 1, 5 and 9, which is where the gx numbers in
// the rule-block cases come from. The line is compared even when an error is expected:
// "((((((x$a(((((" must come back with its "*" inserted although it fails on nesting.
TEST_P(PrepareLineTest, Result) {
  const Case& c = GetParam();
  RulePattern pattern;
  pattern.Set("+---+---+");
  PrepareContext ctx;
  ctx.englishMode = c.english;
  ctx.ruleBlock = c.ruleBlock;
  ctx.pattern = &pattern;
  std::string line = c.in;
  std::string err;
  const bool ok = PrepareLine(line, ctx, err);
  EXPECT_EQ(line, c.out) << c.name;
  EXPECT_EQ(err, c.error) << c.name;
  EXPECT_EQ(ok, c.error.empty()) << c.name;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A bar takes one blank before it along and brings its own blanks in math mode: "a", two blanks
// and "|b" keep one blank, then " gx(1) " follows. The pattern has three stops, so the fourth bar
// of "|a|b|c|d" disappears and "c" and "d" close up. Ten levels pass and eleven fail; eleven
// openers followed by eleven closers report kDeep, not kShallow.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareLineTest,
    ::testing::Values(
        Case{"letter then $", "x$alpha", false, false, "x*$alpha", ""},
        Case{"digit then $", "2$alpha", false, false, "2$alpha", ""},
        Case{"blank then $", "x $alpha", false, false, "x $alpha", ""},
        Case{"letter then @", "a@FR(1)", false, false, "a*@FR(1)", ""},
        Case{"kanji then $", "\x8a\xbf$a", false, false, "\x8a\xbf*$a", ""},
        Case{"two symbols", "ab$c$d", false, false, "ab*$c*$d", ""},
        Case{"$$", "x$$", false, false, "x*$$", ""},
        // The trail byte 40h of the full-width space is no "@".
        Case{"trail byte @", "a\x81\x40", false, false, "a\x81\x40", ""},
        Case{"half-width kana", "\xb1$a", false, false, "\xb1$a", ""},
        Case{"NUL then $", "a\0$b"s, false, false, "a\0$b"s, ""},
        Case{"lone lead at end", "a$\x81", false, false, "a*$\x81", ""},
        Case{"lone lead then nothing", "\x81", false, false, "\x81", ""},
        Case{"english untouched", "x$alpha((((((((((((", true, false, "x$alpha((((((((((((", ""},
        Case{"ten nested", Repeat("(", 10) + Repeat(")", 10), false, false, Repeat("(", 10) + Repeat(")", 10), ""},
        Case{"eleven nested", Repeat("(", 11) + Repeat(")", 11), false, false, Repeat("(", 11) + Repeat(")", 11),
             kDeep},
        Case{"mixed kinds nested", "{[({[({[({[x]})]})]})]}", false, false, "{[({[({[({[x]})]})]})]}", kDeep},
        // Brackets on both sides of an inserted "*" count once.
        Case{"nested around a star", "((((((x$a(((((", false, false, "((((((x*$a(((((", kDeep},
        Case{"closers around a star", ")))))x$a))))))", false, false, ")))))x*$a))))))", kShallow},
        Case{"eleven closers", Repeat(")", 11), false, false, Repeat(")", 11), kShallow},
        // Summed from the end, eleven closers reach -11 before the opener.
        Case{"opener then eleven closers", "(" + Repeat(")", 11), false, false, "(" + Repeat(")", 11), kShallow},
        Case{"eleven closers then opener", Repeat(")", 11) + "(", false, false, Repeat(")", 11) + "(", ""},
        // "ー" (81h 5Bh) carries a "[" as its trail byte: no bracket.
        Case{"trail byte bracket", Repeat("\x81\x5b", 12), false, false, Repeat("\x81\x5b", 12), ""},
        Case{"unbalanced outside block", "(a", false, false, "(a", ""},
        // Rule blocks.
        Case{"bars", "|a|b|", false, true, " gx(1) a gx(5) b gx(9) ", ""},
        Case{"blank bars", " |a |b", false, true, " gx(1) a gx(5) b", ""},
        Case{"two blanks keep one", "a  |b", false, true, "a  gx(1) b", ""},
        Case{"bars beyond the stops", "|a|b|c|d", false, true, " gx(1) a gx(5) b gx(9) cd", ""},
        Case{"english bars", "|a|", true, true, "{@gx(1)}a{@gx(5)}", ""},
        Case{"english block no star", "|x$a", true, true, "{@gx(1)}x$a", ""},
        Case{"bar in trail byte", "\x83\x7c|", false, true, "\x83\x7c gx(1) ", ""},
        Case{"block missing close", "|(a", false, true, " gx(1) (a", "')' expected."},
        Case{"block missing open", "a)", false, true, "a)", "'(' expected."},
        Case{"block missing brace", "{a", false, true, "{a", "'}' expected."},
        Case{"block missing open bracket", "(]", false, true, "(]", "'[' expected."},
        Case{"block closers first", "(}", false, true, "(}", "'{' expected."},
        Case{"block balanced", "(a)[b]{c}", false, true, "(a)[b]{c}", ""},
        Case{"block nesting first", Repeat("(", 11), false, true, Repeat("(", 11), kDeep}));

// Each "a$" grows to "a*$", so the full result would take 600 bytes. The cut is silent:
// PrepareLine still returns true, and a caller learns of it from the length alone.
TEST(PrepareLine, CutToTheWorkingCapacity) {
  PrepareContext ctx;
  std::string err;
  std::string line = Repeat("a$", 200);  // 400 bytes, 200 insertions
  EXPECT_TRUE(PrepareLine(line, ctx, err));
  ASSERT_EQ(line.size(), kWorkLineMax);
  EXPECT_EQ(line.substr(0, 6), "a*$a*$");

  // The second half needs no insertion to hit the limit, and spells the capacity as the number
  // 255, so a changed kWorkLineMax has to be reconciled with this line too.
  line = std::string(300, 'a');
  EXPECT_TRUE(PrepareLine(line, ctx, err));
  EXPECT_EQ(line, std::string(255, 'a'));
}

// Input far beyond the working capacity must give an ordinary nesting error, and the line handed
// back must fit the capacity even on failure. NestingError is also called directly, on text that
// PrepareLine has not shortened.
TEST(PrepareLine, TenThousandDeep) {
  PrepareContext ctx;
  std::string err;
  std::string line = std::string(10000, '(') + std::string(10000, ')');
  EXPECT_FALSE(PrepareLine(line, ctx, err));
  EXPECT_EQ(err, kDeep);
  EXPECT_LE(line.size(), kWorkLineMax);
  EXPECT_EQ(NestingError(std::string(10000, ')')), kShallow);
  EXPECT_EQ(NestingError(std::string(10000, '[') + std::string(10000, ']')), kDeep);
  // One unclosed bracket is no nesting error, since the count stays within ten. Balance is a
  // separate check that reports in rule blocks.
  EXPECT_EQ(NestingError("(()"), "");
}

// On success the error string is left as it was, so it may still hold an older message. Callers
// have to go by the return value, not by whether the text is empty.
TEST(PrepareLine, ErrorTextUntouchedWhenFine) {
  PrepareContext ctx;
  std::string err = "earlier";
  std::string line = "x+1";
  EXPECT_TRUE(PrepareLine(line, ctx, err));
  EXPECT_EQ(err, "earlier");
}

class FakeDictionary : public DictionaryHook {
 public:
  bool ApplyDictionary(std::string& text, std::string& errorText) override {
    ++calls;
    if (fail) {
      errorText = "Err:#EXC(Params)";
      return false;
    }
    // The replacement contains "al" itself, so a second pass would show: "xal" gives "x$alpha",
    // and another run would turn that into "x$$alphapha".
    const size_t at = text.find("al");
    if (at != std::string::npos) text.replace(at, 2, "$alpha");
    return true;
  }
  int calls = 0;
  bool fail = false;
};

// "xal" has no "$" until the hook has made "x$alpha" of it; with the "*" rule run first, no star
// would appear. In English mode the call count stays at 1, which shows that the hook is skipped
// and not merely ignored.
TEST(PrepareLine, DictionaryComesFirstAndOnlyInMathMode) {
  FakeDictionary dict;
  PrepareContext ctx;
  ctx.dictionary = &dict;
  std::string err;
  std::string line = "xal";
  EXPECT_TRUE(PrepareLine(line, ctx, err));
  EXPECT_EQ(line, "x*$alpha");  // the substitution is followed by the "*" rule
  EXPECT_EQ(dict.calls, 1);

  ctx.englishMode = true;
  line = "xal";
  EXPECT_TRUE(PrepareLine(line, ctx, err));
  EXPECT_EQ(line, "xal");
  EXPECT_EQ(dict.calls, 1);
}

// The hook's own message must reach the caller unchanged, with false as the result.
TEST(PrepareLine, DictionaryFailureIsTheError) {
  FakeDictionary dict;
  dict.fail = true;
  PrepareContext ctx;
  ctx.dictionary = &dict;
  std::string err;
  std::string line = "x";
  EXPECT_FALSE(PrepareLine(line, ctx, err));
  EXPECT_EQ(err, "Err:#EXC(Params)");
}

// A pattern that was not set has no stops. The blank before the second bar goes with it, hence
// "abc" and not "ab c".
TEST(ConvertRuleBars, NoStopsOnlyRemovesBars) {
  RulePattern none;
  std::string line = "a|b |c";
  ConvertRuleBars(line, none, false);
  EXPECT_EQ(line, "abc");
}

// Columns count from 1, so "#", ":", "^" and "+" stand at 1, 4, 7 and 10 and all serve as stops.
// The fifth bar finds none left and is dropped.
TEST(ConvertRuleBars, StopKindsAndLongPatterns) {
  RulePattern p;
  p.Set("#--:--^--+");
  std::string line = "|||||";
  ConvertRuleBars(line, p, false);
  EXPECT_EQ(line, " gx(1)  gx(4)  gx(7)  gx(10) ");

  RulePattern far;
  far.Set(std::string(126, '-') + "+");
  line = "|";
  ConvertRuleBars(line, far, true);
  EXPECT_EQ(line, "{@gx(127)}");

  // Many bars grow the line; it stays within the working capacity.
  RulePattern dense;
  // With a stop in all 127 columns, the bars would expand to 9 * 7 + 90 * 8 + 28 * 9 = 1035 bytes,
  // well past the capacity.
  dense.Set(std::string(127, '+'));
  line = std::string(127, '|');
  ConvertRuleBars(line, dense, false);
  EXPECT_EQ(line.size(), kWorkLineMax);
}

// The raw numbers are tested on purpose, so reordering the codes fails here. The unknown "x" in
// column 8 and the unused column 9 both give 7; columns 0 and 128 lie outside the pattern and can
// still be asked for.
TEST(RulePattern, Codes) {
  RulePattern p;
  p.Set("-=.+#:^x");
  const uint8_t want[] = {0, 1, 2, 3, 4, 5, 6, 7, 7};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(p.Code(k), want[k - 1]) << k;
  EXPECT_EQ(p.Code(0), kRuleNone);
  EXPECT_EQ(p.Code(128), kRuleNone);

  // A two-byte character covers two columns without rules, even when its
  // trail byte is "^" (815Eh).
  p.Set("+\x81\x5e+");
  EXPECT_EQ(p.Code(1), kRuleCross);
  EXPECT_EQ(p.Code(2), kRuleNone);
  EXPECT_EQ(p.Code(3), kRuleNone);
  EXPECT_EQ(p.Code(4), kRuleCross);

  // Longer than 127 bytes: the rest does not count.
  p.Set(std::string(127, '-') + "+");
  // The "+" in position 128 is dropped, leaving 127 plain rules. NextStop returns 0 when no stop
  // follows, which works as an end mark because columns start at 1.
  EXPECT_EQ(p.Code(127), kRuleSingle);
  EXPECT_EQ(p.NextStop(0), 0);

  p.Clear();
  for (int k = 1; k <= RulePattern::kColumns; ++k) EXPECT_EQ(p.Code(k), kRuleNone);
}

TEST(RulePattern, StopsSegmentsAndVerticals) {
  RulePattern p;
  p.Set("+-=+x#.^:");
  // NextStop looks strictly to the right of its argument, so a walk starts with 0 and feeds each
  // result back in until 0 returns.
  EXPECT_EQ(p.NextStop(0), 1);
  EXPECT_EQ(p.NextStop(1), 4);
  EXPECT_EQ(p.NextStop(4), 6);
  EXPECT_EQ(p.NextStop(6), 8);
  EXPECT_EQ(p.NextStop(8), 9);
  EXPECT_EQ(p.NextStop(9), 0);

  // Segment describes the horizontal rule at a column. A junction such as "+" has no horizontal
  // style of its own and takes that of the column after it: column 1 is single because of the "-"
  // in column 2, column 4 has none because "x" follows.
  struct Seg {
    int k;
    bool has;
    RuleStyle style;
  } segs[] = {
      {1, true, RuleStyle::kSingle},   // "+" followed by "-"
      {2, true, RuleStyle::kSingle},   // "-"
      {3, true, RuleStyle::kDouble},   // "="
      {4, false, RuleStyle::kSingle},  // "+" followed by "x"
      {5, false, RuleStyle::kSingle},  // "x"
      {6, true, RuleStyle::kDotted},   // "#" followed by "."
      {7, true, RuleStyle::kDotted},   // "."
      {8, true, RuleStyle::kDotted},   // "^" followed by ":"
      {9, false, RuleStyle::kSingle},  // ":" at the end
  };
  for (const auto& s : segs) {
    RuleStyle st = RuleStyle::kSingle;
    EXPECT_EQ(p.Segment(s.k, st), s.has) << s.k;
    // Without a segment the style output means nothing, so it is not compared.
    if (s.has) {
      EXPECT_EQ(st, s.style) << s.k;
    }
  }
  // st starts without a value; it is read only after a call that returned true and so must have
  // set it.
  RuleStyle st;
  EXPECT_TRUE(p.VerticalRule(1, st));
  EXPECT_EQ(st, RuleStyle::kSingle);
  EXPECT_TRUE(p.VerticalRule(6, st));
  EXPECT_EQ(st, RuleStyle::kDouble);
  EXPECT_TRUE(p.VerticalRule(9, st));
  EXPECT_EQ(st, RuleStyle::kDotted);
  EXPECT_FALSE(p.VerticalRule(8, st));  // "^" is a stop without a rule
  EXPECT_FALSE(p.VerticalRule(2, st));
  // Both values fit (k - 0.5) * 30 / 2: a column is half the given width, so column 3 has its
  // centre at 2.5 * 15 = 37.5.
  EXPECT_DOUBLE_EQ(RuleColumnCentre(1, 30), 7.5);
  EXPECT_DOUBLE_EQ(RuleColumnCentre(3, 30), 37.5);
}

}  // namespace
}  // namespace vm
