// CatchUp: the modes at a line in the middle of a document, and the
// line-end scale factors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "format/document_reader.h"
#include "format/line_scale.h"

namespace vm {
namespace {

// The member order matters: doc, settings and st must exist before reader, which is constructed
// from them. The constructor body fills in the settings after that, and the tests then read the
// reader's changes straight from settings and st.
struct Fixture {
  explicit Fixture(std::vector<std::string> lines) : doc(std::move(lines)), reader(doc, settings, st) {
    ApplySettingsDefaults(settings);
    // With this off, englishMode can only come out true through an !English line in the test's own
    // document.
    settings.englishDefault = false;
    SaveSettings(settings);
  }
  VectorDocument doc;
  PageSettings settings;
  FormatterState st;
  DocumentReader reader;
};

TEST(CatchUp, ModesBeforeTheLine) {
  Fixture f({"!FMT KW=20 Prop+2", "!English", "!NoAdj", "!FullWidth", "!Alt2P", "x", "!Math", "y"});
  f.reader.CatchUp(7);
  EXPECT_EQ(f.settings.KW, 20);
  EXPECT_TRUE(f.st.propMode);
  EXPECT_EQ(f.st.propOffset, 2);
  EXPECT_TRUE(f.st.englishMode);  // line 7 itself is not applied
  EXPECT_FALSE(f.st.adjust);
  EXPECT_TRUE(f.st.fullWidth);
  EXPECT_TRUE(f.st.twoPass);
  f.reader.CatchUp(8);
  EXPECT_FALSE(f.st.englishMode);
}

TEST(CatchUp, CommandWordsCountAsPrefixes) {
  Fixture f({"!Englishxyz", "{!NoAdj}", "!FullWidthy", "!Alt2Pz", "x"});
  f.reader.CatchUp(5);
  EXPECT_TRUE(f.st.englishMode);
  EXPECT_FALSE(f.st.adjust);
  EXPECT_TRUE(f.st.fullWidth);
  EXPECT_TRUE(f.st.twoPass);
}

TEST(CatchUp, PageNumberOfFmtIsNotApplied) {
  Fixture f({"!FMT P.5", "x"});
  f.reader.CatchUp(2);
  EXPECT_EQ(f.settings.PB, 0);
}

TEST(CatchUp, OnlyTheFirst80CharactersAreLookedAt) {
  // KW=20 starts at character 85 (4 + 80 characters come before it), so KW keeps its default of
  // 30. LI=20 takes up characters 65 to 69 and is applied.
  Fixture f({"!FMT" + std::string(80, ' ') + "KW=20", "!FMT" + std::string(60, ' ') + "LI=20", "x"});
  f.reader.CatchUp(3);
  EXPECT_EQ(f.settings.KW, 30);
  EXPECT_EQ(f.settings.LI, 20);
}

TEST(CatchUp, GoingBackRestoresTheSavedSettings) {
  Fixture f({"!FMT KW=20", "!English", "!FMT Prop+4", "x", "y"});
  f.reader.CatchUp(5);
  EXPECT_EQ(f.settings.KW, 20);
  EXPECT_TRUE(f.st.propMode);
  f.reader.CatchUp(2);
  EXPECT_EQ(f.settings.KW, 20);
  EXPECT_FALSE(f.st.englishMode);
  EXPECT_FALSE(f.st.propMode);
  EXPECT_EQ(f.st.propOffset, 0);
}

TEST(CatchUp, GoingOnScansOnlyTheNewLines) {
  Fixture f({"!English", "x", "y", "z"});
  f.reader.CatchUp(3);
  EXPECT_TRUE(f.st.englishMode);
  // A mode switched in between (as the reading loop does) is kept when the
  // catch-up goes on from where it was.
  f.st.englishMode = false;
  f.reader.CatchUp(4);
  EXPECT_FALSE(f.st.englishMode);
  f.reader.ResetCatchUp();
  f.reader.CatchUp(4);
  EXPECT_TRUE(f.st.englishMode);
}

TEST(CatchUp, RuleBlockAroundTheLine) {
  struct Case {
    std::vector<std::string> lines;
    int n;
    bool ruleMode;
  } cases[] = {
      {{"!Kei", "+--+", "a", "b"}, 4, true},
      {{"!Kei", "+--+", "a", "!KeiEnd", "b"}, 5, false},
      {{"!Kei", "+--+", "a", "!KeiEnd", "!Kei", "+-+", "b"}, 7, true},
      {{"{!Kei}", "+--+", "a"}, 3, true},
      {{"a", "b"}, 2, false},
  };
  for (const auto& c : cases) {
    Fixture f(c.lines);
    // Start from the opposite value, so that a case passes only if CatchUp itself sets ruleMode,
    // to false as well as to true.
    f.st.ruleMode = !c.ruleMode;
    f.reader.CatchUp(c.n);
    // The line count differs in every case, so it tells which one failed.
    EXPECT_EQ(f.st.ruleMode, c.ruleMode) << c.lines.size();
  }
  Fixture f({"!Kei", "-#-", "a"});
  f.reader.CatchUp(3);
  // The pattern comes from the line after !Kei. Columns count from 1, so column 2 is the '#'.
  EXPECT_EQ(f.st.rulePattern.Code(2), kRuleDoubleBar);
}

TEST(CatchUp, BeyondTheDocument) {
  Fixture f({"!English"});
  // A line number past the end applies the whole document; 0 applies nothing and puts the modes
  // back.
  f.reader.CatchUp(5000);
  EXPECT_TRUE(f.st.englishMode);
  f.reader.CatchUp(0);
  EXPECT_FALSE(f.st.englishMode);
}

struct ScaleCase {
  const char* name;
  bool fullWidth, adjust, ruleMode, hasCenter, nextEmpty;
  int width;
  double remembered;
  double factor;
  double rememberedAfter;
};

// A full-width line of 780 or more is stretched to PW and its factor remembered; a shorter one
// reuses the remembered factor. Adjusting goes to the nearest whole column instead and leaves the
// remembered factor alone: 800 / 30 = 26.7, so 27 columns, 810. Below 714 it does nothing.
TEST(LineEndFactor, Cases) {
  // VP without paper: PW 1020, KW 30; PW - 8 KW = 780; 0.7 PW = 714.
  const ScaleCase cases[] = {
      {"full width long", true, true, false, false, false, 1000, 1.0, 1020.0 / 1000, 1020.0 / 1000},
      {"full width at the limit", true, true, false, false, false, 780, 1.0, 1020.0 / 780, 1020.0 / 780},
      {"full width short uses remembered", true, true, false, false, false, 500, 1.25, 1.25, 1.25},
      {"full width before empty line adjusts", true, true, false, false, true, 800, 1.25, 810.0 / 800, 1.25},
      {"adjust", false, true, false, false, false, 800, 1.0, 810.0 / 800, 1.0},
      {"adjust rounds half up", false, true, false, false, false, 735, 1.0, 750.0 / 735, 1.0},
      {"adjust narrow", false, true, false, false, false, 700, 1.0, 1.0, 1.0},
      {"adjust off", false, false, false, false, false, 800, 1.0, 1.0, 1.0},
      {"rule block", true, true, true, false, false, 1000, 1.0, 1.0, 1.0},
      {"center", true, true, false, true, false, 1000, 1.0, 1.0, 1.0},
      {"zero width", true, true, false, false, false, 0, 1.0, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    PageSettings s;
    ApplySettingsDefaults(s);
    SaveSettings(s);
    FormatterState st;
    st.fullWidth = c.fullWidth;
    st.adjust = c.adjust;
    st.ruleMode = c.ruleMode;
    st.stretchFactor = c.remembered;
    EXPECT_DOUBLE_EQ(LineEndFactor(st, s, c.width, c.hasCenter, c.nextEmpty), c.factor) << c.name;
    EXPECT_DOUBLE_EQ(st.stretchFactor, c.rememberedAfter) << c.name;
  }
}

TEST(AdjustFactor, FewColumnsAndSavedKW) {
  PageSettings s;
  ApplySettingsDefaults(s);
  s.PW = 500;
  SaveSettings(s);
  // 400 is above 0.7 PW = 350, so it is the column count, 400 / 30 = 13.3, that rules out
  // adjusting here.
  EXPECT_DOUBLE_EQ(AdjustFactor(s, 400), 1.0);  // 13 columns
  EXPECT_DOUBLE_EQ(AdjustFactor(s, 465), 480.0 / 465);  // 15.5 rounds to 16 columns
  s.KW = 10;  // the working KW does not count
  // The saved KW of 30 gives 16.7, so 17 columns or 510, which may exceed PW. A KW of 10 would
  // have divided 500 evenly and given 1.0.
  EXPECT_DOUBLE_EQ(AdjustFactor(s, 500), 510.0 / 500);
  s.saved.KW = 0;
  // A saved KW of zero leaves the line unscaled, since no column count can be worked out from it.
  EXPECT_DOUBLE_EQ(AdjustFactor(s, 500), 1.0);
}

}  // namespace
}  // namespace vm
