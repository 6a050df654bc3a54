/*
 * Checks the image of the current line beside the text: its sideways shift, its scale, the number
 * of text rows left for the editor, and which line is drawn. The rig joins the real image code and
 * editor core to an imager that only records calls, so a test acts on the image and then reads the
 * recorded drawings, the shared settings or the buffer's cursor and marks.
 */
#include "editor/editor_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fakes.h"

namespace vm {
namespace {

using editor_test::BufferRig;

// Stands in for the drawing code. It keeps what was asked for and draws nothing; the scale starts
// at 2, which the cycle test counts from.
struct FakeImager : LineImager {
  struct Drawn {
    std::string text;
    int line, row, shift;
  };
  void Draw(std::string_view text, int lineNo, int row, int shift) override {
    // The text is copied, since the view may point into a line that changes before the test looks
    // at it.
    drawn.push_back({std::string(text), lineNo, row, shift});
  }
  void ForgetLine() override { ++forgets; }
  void ClearGraphics() override { ++clears; }
  int Scale() override { return scale; }
  void SetScale(int s) override { scale = s; }
  std::vector<Drawn> drawn;
  int forgets = 0, clears = 0, scale = 2;
};

// The image works on the rig's own three settings, so a test sees its changes by reading them. The
// core is declared last because it is built from the members before it.
struct ImageRig : BufferRig {
  ImageRig() : image(imager, ImageValues{on, position, rows}), ed(EditorParts{console, clock, buffer, info, help, hooks}) {}
  FakeImager imager;
  bool on = true;
  // Rows times 16 plus 10, here 266; the image keeps this relation when the rows change.
  int position = 16 * 16 + 10;
  int16_t rows = 16;
  EditorImage image;
  DocumentInfo info;
  HelpViewer help{console, "/nonexistent"};
  UnbuiltEditHooks hooks;
  EditorCore ed;
};

// A step is 40 dots. 25 steps left would be 1000 but stop at 800, and one step back from there
// gives 760 at once, so the surplus steps are not remembered.
TEST(EditorImageTest, ShiftStaysWithinItsLimits) {
  ImageRig rig;
  for (int i = 0; i < 25; ++i) rig.image.Shift(-1);
  EXPECT_EQ(rig.image.ShiftDots(), -800);
  rig.image.Shift(+1);
  EXPECT_EQ(rig.image.ShiftDots(), -760);
  for (int i = 0; i < 30; ++i) rig.image.Shift(+1);
  EXPECT_EQ(rig.image.ShiftDots(), 0);
}

TEST(EditorImageTest, ScaleCycles) {
  ImageRig rig;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    rig.image.NextScale();
    seen.push_back(rig.imager.scale);
  }
  EXPECT_EQ(seen, (std::vector<int>{4, 1, 2, 4}));
  EXPECT_EQ(rig.imager.clears, 4);
}

// The answer plus one is the number of rows, held between 4 and 23: "10" gives 11 and position
// 186, "0" gives 4, "99" gives 23. Answering with the number already set switches the image off,
// and the text gets 24 rows.
TEST(EditorImageTest, RowSetting) {
  const struct {
    const char* typed;  // after the default (rows - 1 = 15) is cleared
    int16_t rows;
    bool on;
  } cases[] = {
      {"0", 4, true}, {"2", 4, true}, {"3", 4, true}, {"22", 23, true}, {"99", 23, true}, {"10", 11, true}, {"15", 16, false},
  };
  for (const auto& c : cases) {
    ImageRig rig;
    // Low enough that a smaller text area has to pull the cursor up: with 11 rows it goes to row
    // 10, with 23 it stays.
    rig.buffer.cursor.screenRow = 20;
    rig.backend.Type(std::string("\x08\x08") + c.typed + "\r");
    rig.image.AskRows(rig.ed);
    EXPECT_EQ(rig.rows, c.rows) << c.typed;
    EXPECT_EQ(rig.on, c.on) << c.typed;
    EXPECT_EQ(rig.position, c.rows * 16 + 10) << c.typed;
    EXPECT_EQ(rig.buffer.cursor.textRows, c.on ? c.rows : 24) << c.typed;
    if (c.on) {
      EXPECT_EQ(rig.buffer.cursor.screenRow, std::min(20, c.rows - 1)) << c.typed;
    }
    EXPECT_TRUE(rig.Wrote("Editor Screen : ")) << c.typed;
  }
  // The same answer twice: off, then on again.
  ImageRig rig;
  // Each return accepts the default and serves one call.
  rig.backend.Type("\r\r");
  rig.image.AskRows(rig.ed);
  EXPECT_FALSE(rig.on);
  rig.image.AskRows(rig.ed);
  EXPECT_TRUE(rig.on);
}

TEST(EditorImageTest, SingleLinesAndFixedStart) {
  ImageRig rig;
  rig.Fill({"!Kei", "a+b  ", "c", "!x", "d"});
  rig.buffer.cursor.line = 3;
  rig.image.Show(rig.ed, "c^2   ");
  ASSERT_EQ(rig.imager.drawn.size(), 1u);
  EXPECT_EQ(rig.imager.drawn[0].text, "c^2");
  EXPECT_EQ(rig.imager.drawn[0].line, 3);
  EXPECT_EQ(rig.imager.drawn[0].row, 16 * 16 + 10);
  EXPECT_EQ(rig.buffer.marks.imageStartLine, 3);
  // Fixed start: line 3 stays shown; a line after "!Kei" before it is
  // stored and line 3 drawn again, with its number; other lines draw nothing.
  rig.image.ToggleMode();
  rig.buffer.cursor.line = 5;
  rig.image.Show(rig.ed, "e");
  EXPECT_EQ(rig.imager.drawn.size(), 1u);
  rig.buffer.cursor.line = 2;
  rig.image.Show(rig.ed, "a+b+c");
  ASSERT_EQ(rig.imager.drawn.size(), 2u);
  EXPECT_EQ(rig.buffer.Line(2), "a+b+c");
  EXPECT_EQ(rig.imager.drawn[1].text, "c");
  EXPECT_EQ(rig.imager.drawn[1].line, 3);
  EXPECT_TRUE(rig.Wrote("\x1b[33m(I.Line 3)"));
  // At quarter size the image starts 500 dots right, for that call only.
  rig.image.ToggleMode();
  rig.imager.scale = 4;
  rig.image.Show(rig.ed, "x");
  EXPECT_EQ(rig.imager.drawn.back().shift, 500);
  EXPECT_EQ(rig.image.ShiftDots(), 0);
}

}  // namespace
}  // namespace vm
