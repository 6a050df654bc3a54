// The drawing commands as logic on the in-memory raster: each mode with its
// button states, previews that vanish when the pointer moves on, the
// geometry (circles, nearest line, stretching, merging) and the copies of a
// part with their transform and commit.
#include <gtest/gtest.h>

#include <cstring>

#include "figure/figure_commands.h"
#include "graphics/page_raster.h"
#include "../support/fake_console.h"

namespace vm {
namespace {

// Labels as a small box of dots at their place, in their colour.
class BoxLabels : public LabelImager {
 public:
  explicit BoxLabels(Drawing& d) : d_(d) {}
  void DrawLabel(int x, int y, std::string_view text, int colour, bool xorMode) override {
    GraphicsDevice& dev = d_.Device();
    dev.SetWriteMode(xorMode ? GraphicsDevice::kXorPut : GraphicsDevice::kCopyPut);
    dev.SetColour(colour);
    const int sx = x / d_.Scale(), sy = y / d_.Scale();
    dev.Rectangle(sx, sy, sx + int(text.size()), sy + 3);
    dev.SetWriteMode(GraphicsDevice::kCopyPut);
  }

 private:
  Drawing& d_;
};

// One editor's worth of screen and state around the commands.
struct Bench {
  PageRaster raster;
  GraphicsDevice dev{raster};
  Drawing drawing{dev};
  test_support::FakeConsole backend;
  Console con{backend};
  BoxLabels labels{drawing};
  Figure fig;
  FigureScreen screen{con, drawing, labels};
  DrawingState state;
  FigureCommands cmd{fig, screen, state};
  int redraws = 0;

  Bench() {
    dev.Open(GraphicsDevice::kPc98, 16);
    drawing.Start();
    drawing.SetScale(1);
    fig.capacity = 1000;
    state.mouse = true;
    cmd.redraw = [this] { ++redraws; };
  }
  // A press and release at a point, as the pointer reports them.
  void Click(int x, int y, int buttons) {
    cmd.HandleEvent(x, y, 0);
    cmd.HandleEvent(x, y, buttons);
    cmd.HandleEvent(x, y, 0);
  }
  void Line(int x1, int y1, int x2, int y2, int part = 0) {
    FigureElement e;
    e.part = int16_t(part);
    e.x1 = int16_t(x1), e.y1 = int16_t(y1), e.x2 = int16_t(x2), e.y2 = int16_t(y2);
    e.code = 3;
    fig.elements.push_back(e);
  }
  bool SameDots(const Bench& o) const {
    return std::memcmp(raster.Plane(0, 0), o.raster.Plane(0, 0), size_t(PageRaster::kPlaneBytes) * 4) == 0;
  }
  bool Blank() const {
    for (int p = 0; p < 4; ++p)
      for (int i = 0; i < PageRaster::kPlaneBytes; ++i)
        if (raster.Plane(0, p)[i]) return false;
    return true;
  }
};

TEST(FigureCommands, PreviewsVanishWhenThePointerMovesOn) {
  // In every mode, a preview at one place followed by the pointer's move
  // leaves exactly the dots of a preview shown at the second place alone.
  for (int mode : {DrawingState::kCirc, DrawingState::kVmx, DrawingState::kBox, DrawingState::kLine,
                   DrawingState::kLsty, DrawingState::kErase, DrawingState::kParts, DrawingState::kMove}) {
    Bench base, moved, direct;
    for (Bench* b : {&base, &moved, &direct}) {
      b->Line(200, 200, 260, 200, 1);
      b->Line(200, 220, 260, 220, 1);
      b->fig.partNames[1] = "p";
      b->state.input = "x";
      b->state.prevInput = "x";
      b->state.mode = mode;
      b->state.prevMode = b->state.shownMode = mode == DrawingState::kMove ? DrawingState::kCoord : mode;
      b->state.anchorX = 230, b->state.anchorY = 205;
      b->cmd.HandleEvent(230, 201, 0);  // the same first event (Move: it selects the part)
    }
    moved.cmd.HandleEvent(240, 230, 0);
    moved.cmd.HandleEvent(235, 219, 0);
    direct.cmd.HandleEvent(235, 219, 0);
    EXPECT_TRUE(moved.SameDots(direct)) << "mode " << mode;
    if (mode == DrawingState::kMove) {
      EXPECT_EQ(direct.state.copies.size(), 2u);  // shown wherever the point is
    } else {
      EXPECT_FALSE(direct.SameDots(base)) << "mode " << mode << " shows its preview at the new place";
    }
  }
}

TEST(FigureCommands, EventsNeedAChangeAndTheDrawingAreaColumns) {
  Bench b;
  b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kLine;
  b.cmd.HandleEvent(100, 100, 0);
  b.cmd.HandleEvent(100, 100, 1);
  b.cmd.HandleEvent(100, 100, 1);  // nothing changed: no second line
  EXPECT_EQ(b.fig.elements.size(), 1u);
  b.cmd.HandleEvent(595, 100, 1);  // right of the drawing area: not an event
  EXPECT_EQ(b.fig.elements.size(), 1u);
  b.cmd.HandleEvent(594, 100, 1);
  EXPECT_EQ(b.fig.elements.size(), 2u);
}

TEST(FigureCommands, CircleSidesAndFirstVertex) {
  for (const auto& c : {std::pair<int, size_t>{20, 30}, {30, 30}, {31, 60}}) {
    Bench b;
    b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kCirc;
    b.state.anchorX = 300, b.state.anchorY = 200;
    b.Click(300 + c.first, 200, 1);
    ASSERT_EQ(b.fig.elements.size(), c.second) << "radius " << c.first;
    EXPECT_EQ(b.fig.elements.front().x1, 300 + c.first);
    EXPECT_EQ(b.fig.elements.front().y1, 200);
    EXPECT_EQ(b.fig.elements.back().x2, 300 + c.first);
    EXPECT_EQ(b.fig.elements.back().y2, 200);
    EXPECT_FALSE(b.fig.saved);
  }
}

TEST(FigureCommands, LineDragAddsALinePerPositionAndFreeMergesAStraightStroke) {
  for (int mode : {DrawingState::kLine, DrawingState::kFree}) {
    Bench b;
    b.state.mode = b.state.prevMode = b.state.shownMode = mode;
    b.state.anchorX = 100, b.state.anchorY = 100;
    b.cmd.HandleEvent(100, 100, 0);
    for (int x = 110; x <= 150; x += 10) b.cmd.HandleEvent(x, 100, 1);
    b.cmd.HandleEvent(150, 100, 0);
    if (mode == DrawingState::kLine) {
      EXPECT_EQ(b.fig.elements.size(), 5u);
    } else {
      ASSERT_EQ(b.fig.elements.size(), 1u);
      EXPECT_EQ(b.fig.elements[0].x1, 100);
      EXPECT_EQ(b.fig.elements[0].x2, 140);  // the command acts on the previous point
    }
    EXPECT_EQ(b.state.anchorX, 140);
  }
}

TEST(FigureCommands, NearestLine) {
  Bench b;
  b.Line(0, 0, 100, 0);
  b.Line(0, 40, 100, 40);
  EXPECT_EQ(b.cmd.NearestLine(60, 20), 1);  // value 60; the tie goes to the first
  EXPECT_EQ(b.cmd.NearestLine(50, 60), 2);
  EXPECT_EQ(b.cmd.NearestLine(50, 100), 0);  // value 120 from the second
  b.fig.elements[0].part = 1;
  b.fig.partNames[1] = "a";
  EXPECT_EQ(b.cmd.NearestLine(60, 20, true, "a"), 2);
}

TEST(FigureCommands, StyleCyclesThroughEightAndDragAppliesIt) {
  Bench b;
  b.Line(100, 100, 200, 100);
  b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kLsty;
  b.Click(150, 100, 1);
  EXPECT_EQ(b.fig.elements[0].code, 4);  // solid thick
  EXPECT_EQ(b.fig.currentThickness, 3);
  for (int i = 0; i < 7; ++i) b.Click(150, 100 + (i % 2), 1);
  EXPECT_EQ(b.fig.elements[0].code, 3);
  // Held down over another line, the style chosen by the press is given.
  b.Line(100, 140, 200, 140);
  b.cmd.HandleEvent(150, 100, 1);  // the press cycles the first line: solid thick
  b.cmd.HandleEvent(150, 140, 1);  // acts on the previous point, the first line again
  b.cmd.HandleEvent(150, 141, 1);  // over the second line
  EXPECT_EQ(b.fig.elements[0].code, 4);
  EXPECT_EQ(b.fig.elements[1].code, 4);
}

TEST(FigureCommands, EraseALineOrAPart) {
  Bench b;
  b.Line(0, 0, 100, 0);
  b.Line(0, 50, 100, 50, 2);
  b.Line(0, 90, 100, 90, 2);
  b.fig.partNames[2] = "wall";
  b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kErase;
  b.Click(50, 0, 1);
  ASSERT_EQ(b.fig.elements.size(), 2u);
  b.Click(50, 52, 2);  // the name of the nearest line's part
  EXPECT_EQ(b.state.input, "wall");
  b.Click(50, 53, 3);
  EXPECT_TRUE(b.fig.elements.empty());
}

TEST(FigureCommands, TextsArePlacedPickedAndDeletedInOrder) {
  Bench b;
  b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kVmx;
  for (const char* t : {"a", "b", "c"}) {
    b.state.input = t;
    b.Click(100 * int(b.fig.texts.size() + 1), 100, 1);
  }
  ASSERT_EQ(b.fig.texts.size(), 3u);
  b.state.input.clear();
  b.Click(201, 100, 2);
  EXPECT_EQ(b.state.input, "b");
  b.Click(202, 100, 3);
  EXPECT_EQ(b.fig.texts, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(b.fig.TextsConsistent());
  EXPECT_EQ(b.fig.elements[1].x1, 300);
  EXPECT_EQ(b.fig.elements[1].x2, 2);
}

TEST(FigureCommands, PartFromTheInputLine) {
  Bench b;
  b.state.input = "wall";
  b.cmd.SetPartFromInput();
  const int wall = b.fig.currentPart;
  EXPECT_EQ(wall, 1);
  EXPECT_EQ(b.fig.partNames[1], "wall");
  b.Line(0, 0, 10, 0, wall);
  b.fig.currentPart = 0;
  b.cmd.SetPartFromInput();
  EXPECT_EQ(b.fig.currentPart, wall);
  b.state.input.clear();
  b.cmd.SetPartFromInput();
  EXPECT_EQ(b.fig.currentPart, 0);
}

TEST(FigureCommands, StretchOpensAndClosesAFlatBand) {
  Bench b;
  b.Line(100, 120, 100, 50);   // inside the band to below it
  b.Line(400, 120, 150, 200);  // right of the band, above it
  b.state.anchorX = 0, b.state.anchorY = 100;
  b.state.x = 300, b.state.y = 140;
  b.cmd.Stretch(1);
  const FigureElement& e = b.fig.elements[0];
  EXPECT_EQ(e.y1, 80);
  EXPECT_EQ(e.y2, 10);
  EXPECT_EQ(b.fig.elements[1].x1, 400);
  EXPECT_EQ(b.fig.elements[1].y1, 120);
  EXPECT_EQ(b.fig.elements[1].y2, 200);
  EXPECT_EQ(b.redraws, 1);
  b.cmd.Stretch(-1);
  EXPECT_EQ(b.fig.elements[0].y1, 120);
  EXPECT_EQ(b.fig.elements[0].y2, 50);
  // A 100 x 60 band is neither flat nor narrow enough.
  b.state.x = 100, b.state.y = 160;
  b.cmd.Stretch(1);
  EXPECT_EQ(b.fig.elements[0].y1, 120);
}

TEST(FigureCommands, CopiesOfAPartMoveTurnAndCommit) {
  Bench b;
  b.Line(100, 100, 140, 100, 1);  // part 1: an L
  b.Line(100, 100, 100, 120, 1);
  b.Line(300, 300, 310, 300);     // another line, part 0
  b.fig.partNames[1] = "L";
  b.state.anchorX = 120, b.state.anchorY = 100;
  b.state.mode = DrawingState::kMove;
  b.state.prevMode = b.state.shownMode = DrawingState::kLine;
  b.cmd.HandleEvent(120, 101, 0);  // the first event selects
  ASSERT_EQ(b.state.selectedPart, 1);
  ASSERT_EQ(b.state.copies.size(), 2u);
  EXPECT_EQ(b.state.d, 40 / 2 + 2);
  // Right: the anchor's place lands on the point.
  b.Click(220, 200, 2);
  EXPECT_EQ(b.state.copies[0].x1, 200);
  EXPECT_EQ(b.state.copies[0].y1, 200);
  EXPECT_EQ(b.state.copies[0].x2, 240);
  // Trans, left 4 d straight above the target centre: a quarter turn.
  b.state.mode = DrawingState::kTrans;
  b.Click(220, 200 + 4 * b.state.d, 1);
  EXPECT_EQ(b.state.copies[0].x1, 220);
  EXPECT_EQ(b.state.copies[0].y1, 180);
  EXPECT_EQ(b.state.copies[0].x2, 220);
  EXPECT_EQ(b.state.copies[0].y2, 220);
  // Both buttons commit; a new set follows with a part of its own.
  const int placedPart = b.state.copies[0].part;
  b.Click(221, 200 + 4 * b.state.d, 3);
  ASSERT_EQ(b.fig.elements.size(), 5u);
  EXPECT_EQ(b.fig.elements[3].part, placedPart);
  EXPECT_EQ(b.fig.elements[3].x1, 220);
  ASSERT_EQ(b.state.copies.size(), 2u);
  EXPECT_NE(b.state.copies[0].part, placedPart);
  EXPECT_EQ(b.fig.elements[0].x1, 100);  // the selected part itself stays
  EXPECT_FALSE(b.fig.saved);
}

TEST(FigureCommands, FullListDrawsButAddsNothing) {
  Bench b;
  b.fig.capacity = 2;
  b.state.mode = b.state.prevMode = b.state.shownMode = DrawingState::kBox;
  b.state.anchorX = 100, b.state.anchorY = 100;
  b.Click(200, 200, 1);
  EXPECT_EQ(b.fig.elements.size(), 2u);
  b.state.mode = DrawingState::kVmx;
  b.state.input = "t";
  b.Click(50, 50, 1);
  EXPECT_TRUE(b.fig.texts.empty());
}

TEST(FigureCommands, StatusText) {
  EXPECT_EQ(FigureStatusText(100, 100, 100, 50), "O( 100,100) P( 100, 50) R=  50.0 \x83\xC6=270.0\x81\x4B");
  EXPECT_EQ(FigureStatusText(0, 0, -10, 10).substr(24), "R=  14.1 \x83\xC6=135.0\x81\x4B");
  EXPECT_EQ(FigureStatusText(5, 5, 5, 5).substr(24), "R=   0.0 \x83\xC6=  0.0\x81\x4B");
}

}  // namespace
}  // namespace vm
