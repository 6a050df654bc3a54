// The layout of the drawing and device macros. Each fixtures/figures/
// *.golden file holds one line ("input: ...", optionally "kw: N") and,
// after "---", its layout dump or "error: <message>";
// VELMORA_UPDATE_GOLDENS=1 rewrites the dumps (read each before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/golden.h"
#include "graphics/graphics_device.h"
#include "layout/drawing_macros.h"
#include "layout_test_support.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Each golden file is laid out in a Session of its own, with settings taken afresh, so a kw from
// one case can't carry over into the next. A file that can't be split ends the whole test, while a
// dump that differs is only recorded and the loop goes on.
TEST(FiguresLayoutGolden, DrawingMacroDumps) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(VELMORA_TEST_DIR) / "fixtures" / "figures"))
    if (e.path().extension() == ".golden") files.push_back(e.path().string());
  // A directory iterator gives files in no fixed order; sorting makes failures appear in the same
  // order on every run.
  std::sort(files.begin(), files.end());
  // Without this an empty fixture directory would pass with nothing compared.
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    const test_support::GoldenParts g = test_support::SplitGolden(test_support::ReadFile(path));
    ASSERT_TRUE(g.split) << path;
    std::string input;
    int kw = 0;
    std::istringstream head(g.head);
    for (std::string line; std::getline(head, line);) {
      // 7 and 4 are the lengths of "input: " and "kw: ", so the text after the blank is kept as it
      // stands. If a key is repeated, the last one wins.
      if (line.rfind("input: ", 0) == 0) input = line.substr(7);
      if (line.rfind("kw: ", 0) == 0) kw = std::atoi(line.c_str() + 4);
    }
    PageSettings s = layout_test::TestSettings();
    // 0 stands for no kw line and leaves the KW of the test settings.
    if (kw) s.KW = uint8_t(kw);
    layout_test::Session session(s);
    const std::string dump = session.Dump(input);
    // Checked before the update branch, so boxes left in the pool are reported while goldens are
    // rewritten too.
    EXPECT_EQ(session->pool.Live(), 0u) << path;
    if (test_support::UpdatingGoldens()) {
      EXPECT_TRUE(test_support::WriteFile(path, g.Header() + dump)) << path;
      continue;
    }
    EXPECT_EQ(g.expected, dump) << path;
  }
}

// In these cases the first digit gives the thickness and the second the pattern, and each A adds a
// head, first at the end and then at the start. Letters without digits leave out the shaft: "31AA"
// is a dotted shaft of 3 with two heads, "AA" two heads alone.
TEST(LineStyleTest, ThicknessPatternAndHeads) {
  using GD = GraphicsDevice;
  struct Case {
    const char* text;
    int thickness, deviceStyle;
    bool shaft, end, start;
  } cases[] = {
      {"", 1, GD::kSolidLine, true, false, false},
      {"30", 3, GD::kSolidLine, true, false, false},
      {"11", 1, GD::kDottedLine, true, false, false},
      {"12", 1, GD::kCenterLine, true, false, false},
      {"33", 3, GD::kDashedLine, true, false, false},
      {"14", 1, GD::kUserBitLine, true, false, false},
      {"19", 1, GD::kSolidLine, true, false, false},  // other digits are solid
      {"3A", 3, GD::kSolidLine, true, true, false},   // a thick line with a head at its end
      {"31AA", 3, GD::kDottedLine, true, true, true},
      {"A", 1, GD::kSolidLine, false, true, false},   // the head alone
      {"AA", 1, GD::kSolidLine, false, true, true},
  };
  for (const Case& c : cases) {
    const LineStyle s = ParseLineStyle(c.text);
    EXPECT_EQ(s.thickness, c.thickness) << c.text;
    EXPECT_EQ(s.deviceStyle, c.deviceStyle) << c.text;
    EXPECT_EQ(s.shaft, c.shaft) << c.text;
    EXPECT_EQ(s.headAtEnd, c.end) << c.text;
    EXPECT_EQ(s.headAtStart, c.start) << c.text;
  }
  EXPECT_EQ(ParseLineStyle("14").pattern, 0xE0E0);
  const LineStyle arc = ParseLineStyle("<A>S");
  EXPECT_TRUE(arc.arcHeadAtEnd && arc.arcHeadAtStart && arc.sector);
  // The text is put in upper case and cut to 8 characters, so the last two of these ten are lost.
  EXPECT_EQ(LineStyleText("31aa>xyzzy"), "31AA>XYZ");
}

TEST(ArcExtentTest, TopAndBottomAboutTheCentre) {
  struct Case {
    int a1, a2, ry;
    bool sector;
    int top, bottom;
  } cases[] = {
      {0, 180, 40, false, -40, 0},    // passes 90
      {0, 90, 20, false, -20, 0},
      {0, 90, 20, true, -20, 0},
      {200, 340, 30, false, 10, 30},  // passes 270; top at -30 sin 200 = 10.26
      {200, 340, 30, true, 0, 30},    // a sector includes its centre
      {30, 60, 10, false, -9, -5},
      {30, 60, 10, true, -9, 0},
      {0, 360, 10, false, -10, 10},
      {350, 10, 10, false, -2, 2},    // crosses 0
  };
  for (const Case& c : cases) {
    int top = 0, bottom = 0;
    ArcExtent(c.a1, c.a2, c.ry, c.sector, top, bottom);
    EXPECT_EQ(top, c.top) << c.a1 << ".." << c.a2;
    EXPECT_EQ(bottom, c.bottom) << c.a1 << ".." << c.a2;
  }
}

// Both kinds of mark go into one log, so their order relative to each other is tested as well. The
// views are copied into strings, which stay valid after the call.
class RecordingMarks : public MarkCollector {
 public:
  std::vector<std::string> log;
  void Contents(std::string_view text) override { log.push_back("C:" + std::string(text)); }
  void Index(std::string_view term, std::string_view reading) override {
    log.push_back("I:" + std::string(term) + "|" + std::string(reading));
  }
};

TEST(MarksTest, ContentsAndIndexPassTheirTextsAsWritten) {
  layout_test::Session session;
  RecordingMarks marks;
  session->ctx.marks = &marks;
  Box* root = session->LayoutLine("contents(1. Introduction) index(x^2,square) index(matrix)", false);
  ASSERT_NE(root, nullptr);
  session->Free(root);
  // An index entry without a reading passes an empty one, hence the bare "|" at the end.
  EXPECT_EQ(marks.log, (std::vector<std::string>{"C:1. Introduction", "I:x^2|square", "I:matrix|"}));
}

// The collector is attached just as in the test above, so the empty log is due to the calculating
// flag and not to a missing collector.
TEST(MarksTest, NothingIsCollectedWhileCalculating) {
  layout_test::Session session;
  RecordingMarks marks;
  session->ctx.marks = &marks;
  session->ctx.calculating = true;
  Box* root = session->LayoutLine("contents(A)", false);
  session->Free(root);
  EXPECT_TRUE(marks.log.empty());
}

}  // namespace
}  // namespace vm
