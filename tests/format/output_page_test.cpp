// Page composition: when a page is full, margins on two-sided paper, heads
// and feet with their titles and page numbers, page ranges, the paper
// prompt and the screen pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output_test_support.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;
using output_test::Shape;

int Count(const std::vector<std::string>& shape, const std::string& token) {
  return static_cast<int>(std::count(shape.begin(), shape.end(), token));
}

int CountPrefix(const std::vector<std::string>& shape, const std::string& prefix) {
  return static_cast<int>(std::count_if(shape.begin(), shape.end(),
                                        [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

TEST(PageComposer, PageFullByLinesOrHeight) {
  Rig rig(SettingsText("VP", "B5", "PL=3;PH=100"));
  PageComposer& c = rig.f->composer;
  PageState& p = rig.f->state.page;
  p.linesOnPage = 3;
  p.vpos = 50;
  EXPECT_FALSE(c.PageFull(50));
  EXPECT_TRUE(c.PageFull(51));
  p.linesOnPage = 4;
  EXPECT_TRUE(c.PageFull(0));
}

TEST(PageComposer, LeftMarginOnEachPaper) {
  struct Case {
    std::string paper;
    bool mirror;
    int odd, even;  // LM + the paper's margin: LM 2, LM0 1, LM1 10, LM2 20
  };
  const Case cases[] = {
      {"A4", false, 3, 3},   {"B5", false, 3, 3},   {"A3Y", false, 12, 22},
      {"A3Y", true, 22, 12}, {"B4Y", false, 12, 22}, {"B4T", false, 12, 22}, {"B4T", true, 12, 22},
  };
  for (const Case& c : cases) {
    Rig rig(SettingsText("VP", c.paper, std::string("LM=2;LM0=1;LM1=10;LM2=20") + (c.mirror ? ";Page rev" : "")));
    EXPECT_EQ(rig.f->composer.MarginFor(1), c.odd) << c.paper << c.mirror;
    EXPECT_EQ(rig.f->composer.MarginFor(2), c.even) << c.paper << c.mirror;
  }
}

TEST(PageComposer, HeadAndFootTexts) {
  struct Case {
    std::string paper, more;
    std::vector<std::string> doc;
    int page;  // page counter of the page that begins
    std::string head, foot;
  };
  const Case cases[] = {
      {"A4", "", {}, 1, "center(^(  )  )", "center(${- }roundp(PG)${ -})"},
      {"A4", "", {"!TL=Left", "!Foot=?"}, 1, "center(^(Left)  )", "center(${- }roundp(PG)${ -})"},
      // An even page of single-sided paper shows the left title of the page
      // before (none here).
      {"A4", "", {"!TL=Left", "!TR=Right", "!Foot=f(PG)"}, 2, "center(^()  )", "f(PG)"},
      {"A3Y", "", {"!TL=Left", "!TR=Right"}, 2, "center(^(Right)  )", "center(${- }roundp(PG)${ -})"},
      {"A4", "Page head", {"!TL=Left"}, 1, "center(^(Left)) right(^round(PG) )", "center(${- }roundp(PG)${ -})"},
      {"B4Y", "Page head", {"!TR=Right"}, 2, "^round(PG) center(^(Right)  )", "center(${- }roundp(PG)${ -})"},
      {"A4", "", {"!Head=My head"}, 1, "My head", "center(${- }roundp(PG)${ -})"},
  };
  for (const Case& c : cases) {
    Rig rig(SettingsText("VP", c.paper, c.more));
    for (const std::string& l : c.doc) rig.doc.lines().push_back(l);
    rig.doc.lines().push_back("text");
    rig.f->layout.document = &rig.doc;
    rig.f->state.lineNo = rig.doc.LineCount();
    rig.f->state.page.pageCounter = c.page;
    EXPECT_EQ(rig.f->composer.HeadText(), c.head) << c.paper << " " << c.page;
    EXPECT_EQ(rig.f->composer.FootText(), c.foot) << c.paper << " " << c.page;
  }
}

TEST(PageComposer, EnglishModeWrapsHeadAndFoot) {
  Rig rig(SettingsText("VP", "A4"));
  rig.f->state.englishMode = true;
  rig.f->state.page.pageCounter = 1;
  rig.f->layout.document = &rig.doc;
  EXPECT_EQ(rig.f->composer.HeadText(), "{@center(^(  )  )}");
  EXPECT_EQ(rig.f->composer.FootText(), "{@center(${- }roundp(PG)${ -})}");
}

TEST(PageComposer, PageZeroHasNoHeadOrFootAndFeedsInstead) {
  Rig rig(SettingsText("VP", "B5", "PB=-1"));
  rig.Run({"a", "!PageNew", "b"}, "NP");
  const std::vector<std::string> s = Shape(rig.printer.bytes);
  // Page 0 begins with a feed of LI/2 + 24 instead of a head; its end has
  // no foot; page 1 has a head and the line b.
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0], "start");
  auto first = std::find(s.begin(), s.end(), "lf:33");
  ASSERT_NE(first, s.end()) << ::testing::PrintToString(s);
  // Images: a; then page 1's head and b. No foot image on page 0.
  EXPECT_EQ(CountPrefix(s, "img:"), 3);
  EXPECT_EQ(Count(s, "ff"), 2);  // between the pages, and at the end of the job
}

TEST(PageComposer, PageNumberInHeadPrintsNoFoot) {
  Rig withFoot(SettingsText("VP", "B5"));
  Rig inHead(SettingsText("VP", "B5", "Page head"));
  const std::vector<std::string> doc = {"a", "!PageNew", "b"};
  withFoot.Run(doc, "NP");
  inHead.Run(doc, "NP");
  // Heads of two pages, a, b, and one foot (page 1's) without "Page head".
  EXPECT_EQ(CountPrefix(Shape(withFoot.printer.bytes), "img:"), 5);
  EXPECT_EQ(CountPrefix(Shape(inHead.printer.bytes), "img:"), 4);
}

TEST(PageComposer, B4TallPaperHasNoHeads) {
  Rig rig(SettingsText("VP", "B4T"));
  rig.Run({"a"}, "NP");
  EXPECT_EQ(CountPrefix(Shape(rig.printer.bytes), "img:"), 1);
}

TEST(PageComposer, PagesBeforeTheRangeAreFormattedNotPrinted) {
  // One line a page (PH 60): pages 1 to 6.
  Rig rig(SettingsText("VP", "B5", "PH=60"));
  const std::vector<std::string> doc = {"一", "二", "三", "四", "五", "六"};
  const PrintJobResult r = rig.Run(doc, "P3~5");
  EXPECT_TRUE(r.ok);
  const std::vector<std::string> s = Shape(rig.printer.bytes);
  // Kanji 三, 四, 五 print (JIS 3B30, 3B4D, 385E); 一, 二 and 六 do not.
  std::string texts;
  for (const std::string& t : s)
    if (t.size() == 4 && t.rfind("t:", 0) == 0 && t.find(' ') == std::string::npos) texts += t.substr(2) + " ";
  EXPECT_EQ(texts, ";0 ;M 8^ ");
  // Page 3 starts without a form feed: FFs only before pages 4 and 5, and
  // the one at the end of the job.
  EXPECT_EQ(Count(s, "ff"), 3);
  // Every page gets its margin, printed or not.
  EXPECT_GE(CountPrefix(s, "margin:"), 5);
}

TEST(PageComposer, PageNewAtTheStartAndAtTheEnd) {
  Rig rig(SettingsText("VP", "B5"));
  // "!PageNew" first begins page 1 (no empty page before it); two in a row
  // break once; the last one gives the last page its foot and no empty
  // sheet after it.
  const PrintJobResult r = rig.Run({"!PageNew", "a", "!PageNew", "!PageNew", "b", "!PageNew"}, "NP");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.pages, 2);
  const std::vector<std::string> s = Shape(rig.printer.bytes);
  EXPECT_EQ(Count(s, "ff"), 2);  // between the pages and at the end
  // Heads of pages 1 and 2, a, b, and both feet.
  EXPECT_EQ(CountPrefix(s, "img:"), 6);
}

TEST(PageComposer, TheHeadTakesTheTitleInForceAtTheBreak) {
  Rig rig(SettingsText("VP", "A4"));
  // Page 3 begins at its "!PageNew": the "!TL=?" after it is not yet read.
  const PrintJobResult r = rig.Run({"!TL=Left", "a", "!PageNew", "b", "!PageNew", "!TL=?", "c"}, "NP");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.pages, 3);
  EXPECT_EQ(rig.f->composer.LeftTitle(), "Left");
}

TEST(PageComposer, PaperPromptOnTwoSidedPaper) {
  Rig rig(SettingsText("VP", "A3Y", "LM1=0;LM2=10"));
  rig.f->job.paperPrompt = true;
  rig.keys.keys = {-1, '\r'};
  PrintJobResult r = rig.Run({"a"}, "NP");
  EXPECT_TRUE(r.ok);
  EXPECT_NE(rig.keys.out.find("  Set Paper : "), std::string::npos);

  rig.keys.keys = {-1, 0x1b};
  r = rig.Run({"a"}, "NP");
  EXPECT_EQ(r.error, "User Stop");
  EXPECT_FALSE(r.ok);
}

TEST(PageComposer, ScreenPausesWaitOnlyOnAScreenWithSomethingOnIt) {
  // A preview of three pages: a key at the end of each page but the last,
  // and none before the first (the screen is still empty then).
  Rig rig(SettingsText("VP", "B5"));
  rig.f->job.automatic = true;
  rig.keys.keys = {-1, -1, -1, -1, -1, -1, -1, -1, '\r', -1, -1, -1, -1, -1, -1, -1, -1, '\r'};
  const PrintJobResult r = rig.Run({"a", "!PageNew", "b", "!PageNew", "c"}, "AN");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(rig.keys.waitsUnanswered, 0);
  EXPECT_EQ(rig.printer.opened, 0);
  EXPECT_EQ(rig.f->job.scale, 4);
}

TEST(PageComposer, EscAtTheScreenPauseStopsThePreview) {
  Rig rig(SettingsText("VP", "B5"));
  rig.keys.keys = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1b};
  const PrintJobResult r = rig.Run({"a", "!PageNew", "b", "!PageNew", "c"}, "AN");
  EXPECT_EQ(r.error, "User Stop");
  EXPECT_LT(r.pages, 3);
}

TEST(PageComposer, CollectingNeverPauses) {
  Rig rig(SettingsText("VP", "B5"));
  const PrintJobResult r = rig.Run({"a", "!PageNew", "b", "!PageNew", "c"}, "C");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(rig.keys.waitsUnanswered, 0);
  EXPECT_EQ(rig.printer.opened, 0);
  EXPECT_EQ(rig.keys.out.find(">\x1b"), std::string::npos);
  EXPECT_EQ(r.pages, 3);
}

}  // namespace
}  // namespace vm
