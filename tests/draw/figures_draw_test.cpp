// Drawing the boxes of the drawing macros: lines with thickness, patterns
// and arrowheads, arcs and sectors, polygons, leaders, cell diagonals, and
// printer control (which draws nothing). One PNG golden shows them all
// (fixtures/figures/macros.png; VELMORA_UPDATE_GOLDENS=1 rewrites it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../layout/layout_test_support.h"
#include "../support/png_golden.h"
#include "draw/draw_tree.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/png_writer.h"
#include "graphics/raster_dump.h"
#include "layout/drawing_macros.h"

namespace vm {
namespace {

// Glyphs as outlined cells; text from the patterns as nothing.
class CellPainter : public GlyphPainter {
 public:
  explicit CellPainter(Drawing& d) : d_(d) {}
  bool outline = true;  // off: glyphs are measured, not drawn
  bool DrawGlyph(std::string_view name, int size, int x, int y, int, int& w, int& h, std::string& err) override {
    if (!GlyphSize(name, size, w, h, err)) return false;
    if (outline) d_.Rectangle(x + 2, y + 4, x + w - 3, y + h - 5);
    return true;
  }
  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    return glyphs_.PainterGlyph(name, size, w, h, err);
  }
  void DrawText(int, int, std::string_view, int, int) override {}

 private:
  Drawing& d_;
  layout_test::FakeGlyphs glyphs_;
};

class MacroDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device.Open(GraphicsDevice::kDetect, 16), GraphicsDevice::kGrOk);
    drawing.Start();
    drawing.SetScale(1);
  }
  // Lays the line out with its top at y and draws it.
  void Draw(const std::string& line, int y, bool printing = true) {
    Box* root = session->LayoutLine(line, false);
    ASSERT_NE(root, nullptr) << line << ": " << session->state.errorText;
    ShiftTree(root, 0, y - Top(root));
    DrawContext dc(drawing, painter, session->settings, error);
    dc.printing = printing;
    DrawTree(dc, kModeMath, 4, root);
    session->Free(root);
    EXPECT_EQ(error, "") << line;
  }
  int Dots(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += raster->GetDot(0, x, y) != 0;
    return n;
  }

  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice device{*raster};
  Drawing drawing{device};
  CellPainter painter{drawing};
  layout_test::Session session;
  std::string error;
};

TEST_F(MacroDrawTest, AThickLineWithAnArrowheadAtItsRightEnd) {
  Draw("line(0,0,100,0,3A)", 10);
  // Three rows from x 1 to 101 about y 10; the head's strokes reach back
  // about 16 dots, above and below.
  EXPECT_EQ(Dots(1, 9, 101, 11), 3 * 101);
  EXPECT_EQ(Dots(0, 0, 639, 8) + Dots(0, 12, 639, 30), Dots(80, 0, 102, 30) - Dots(80, 9, 102, 11));
  EXPECT_GT(Dots(85, 3, 100, 8), 0);
  EXPECT_GT(Dots(85, 12, 100, 17), 0);
  EXPECT_EQ(device.GetLineSettings().thickness, 1);  // solid thin afterwards
}

TEST_F(MacroDrawTest, HeadsAloneAndAtBothEnds) {
  Draw("line(0,0,100,0,A)", 10);
  EXPECT_EQ(Dots(20, 10, 80, 10), 0);   // no shaft
  EXPECT_GT(Dots(85, 0, 101, 20), 0);   // a head at the end
  EXPECT_EQ(Dots(0, 0, 17, 20), 0);     // none at the start
  raster->Clear();
  Draw("line(0,0,100,0,AA)", 10);
  EXPECT_EQ(Dots(20, 10, 80, 10), 0);
  EXPECT_GT(Dots(1, 0, 17, 20), 0);
  raster->Clear();
  Draw("line(0,0,100,0,31AA)", 10);    // thick dotted, heads at both ends
  EXPECT_GT(Dots(20, 9, 80, 11), 60);
  EXPECT_LT(Dots(20, 9, 80, 11), 3 * 61);
}

TEST_F(MacroDrawTest, ALineDoesNotAdvanceTheLine) {
  Box* root = session->LayoutLine("a line(0,0,100,0,3A) b", false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->width, 16 + 16);  // a and b, nothing between
  session->Free(root);
}

TEST_F(MacroDrawTest, TheLeaderOfLinecIsDottedBetweenItsTexts) {
  session->settings.KW = 30;
  Box* root = session->LayoutLine("linec(34,11,Title,12)", false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->width, 510);
  session->Free(root);
  Draw("linec(34,11,Title,12)", 20);
  // The leader runs at H/2 from the end of Title (1 + 80) to the start of
  // 12 (511 - 32): dotted, so about half of its dots.
  const int y = 20 + 12;
  const int dots = Dots(81, y, 479, y);
  EXPECT_GT(dots, 150);
  EXPECT_LT(dots, 300);
  EXPECT_EQ(Dots(81, y - 3, 479, y - 1) + Dots(81, y + 1, 479, y + 3), 0);
  EXPECT_EQ(Dots(480, y, 639, y), Dots(480, y, 511, y));  // nothing after the box but 12's glyphs
}

TEST_F(MacroDrawTest, TheLeaderStopsWhereTheRightTextBegins) {
  // The right text is a sum: its box stands at the "+" glyph, not at its
  // left edge, which the leader must not cross.
  painter.outline = false;
  Box* root = session->LayoutLine("linec(34,11,A,(1+2))", false);
  ASSERT_NE(root, nullptr);
  const int right = root->x + root->width;
  const int cStart = right - WidthOf(root->C);
  const int aEnd = root->x + WidthOf(root->A);
  session->Free(root);
  Draw("linec(34,11,A,(1+2))", 20);
  const int y = 20 + 12;
  EXPECT_GT(Dots(aEnd, y, cStart, y), 100);
  EXPECT_EQ(Dots(0, y, aEnd - 1, y) + Dots(cStart + 1, y, 639, y), 0);
}

TEST_F(MacroDrawTest, DiagDrawsBothDiagonalsOverFourHalfColumns) {
  Draw("spc(10)diag(4,3,)", 10);
  // 60 dots wide from x = 11 - 30/4 = 4, over the 24 rows from y 10.
  for (int x : {4, 64})
    for (int y : {10, 33}) EXPECT_EQ(raster->GetDot(0, x, y), 15) << x << "," << y;
  EXPECT_EQ(Dots(0, 10, 639, 33), 2 * 61);
  EXPECT_EQ(Dots(0, 0, 639, 9) + Dots(0, 34, 639, 399), 0);
}

TEST_F(MacroDrawTest, PrinterControlDrawsNothing) {
  Draw("PrnCtrl(1B'A) data(1,2)", 10);
  EXPECT_EQ(Dots(0, 0, 639, 399), 0);
}

TEST_F(MacroDrawTest, AllDrawingMacrosPngGolden) {
  Draw("line(0,0,120,0) line(0,8,120,8,11) line(0,16,120,16,12) line(0,24,120,24,13) line(0,32,120,32,14)", 8);
  Draw("line(0,0,120,0,30) line(0,10,120,10,31) line(0,20,120,20,33A) line(0,30,120,30,AA)", 56);
  Draw("line(0,0,60,40,3A) line(80,40,140,0,1AA)", 100);
  Draw("spc(10)arc(30,30,0,180,30,20,A>) arc(100,30,90,360,25,,3<A) arc(170,30,30,150,30,30,S)", 150);
  Draw("spc(10)poly(0,0,60,0,30,40,0,0,) poly(80,0,140,0,140,40,80,40,13P)", 200);
  Draw("linec(20,11,Title,12) ", 260);
  Draw("linec(20,X,Head,9)", 300);
  Draw("diag(6,3,) spc(20) diag(6,4,) spc(20) diag(6,2,x)", 340);
  RasterView crop{raster->Plane(0, 2), 320, 380, PageRaster::kRowBytes, 1, 1};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePlanePng(crop, 0, 0, png));
  test_support::ExpectPngGolden(test_support::FixturePath("figures/macros.png"), png, "drawing");
}

}  // namespace
}  // namespace vm
