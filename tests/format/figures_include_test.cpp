// Figure inclusion: settings texts, picture options, the file search, line
// drawings with their labels, pictures, and the "figure" box drawn through
// DrawTree. Files are written to a scratch directory; the printed plane of
// a line drawing is a PNG golden (fixtures/figures/drawing_codes.png,
// VELMORA_UPDATE_GOLDENS=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../layout/layout_test_support.h"
#include "../support/bmp_file.h"
#include "../support/figure_records.h"
#include "../support/png_golden.h"
#include "../support/scratch_dir.h"
#include "draw/draw_tree.h"
#include "format/figure_include.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/png_writer.h"
#include "graphics/raster_dump.h"
#include "layout/drawing_macros.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

using test_support::FigureRecord;
using test_support::MakeBmp;

// An 8-bit bitmap of one grey level.
std::string FlatBmp(int width, int height, int grey) {
  return MakeBmp(width, height, 8, [grey](int, int) { return grey; });
}

class RecordingLabels : public FigureLabelPainter {
 public:
  std::vector<std::string> log;
  void DrawLabel(int x, int y, std::string_view text, int lineNo) override {
    log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text) + " #" +
                  std::to_string(lineNo));
  }
};

// Glyphs as small solid blocks, so that labels show in pictures.
class BlockPainter : public GlyphPainter {
 public:
  explicit BlockPainter(Drawing& d) : d_(d) {}
  std::vector<std::string> log;
  bool DrawGlyph(std::string_view name, int size, int x, int y, int, int& w, int& h, std::string& err) override {
    if (!GlyphSize(name, size, w, h, err)) return false;
    log.push_back(std::string(name) + "@" + std::to_string(x) + "," + std::to_string(y));
    d_.Device().SetFillStyle(GraphicsDevice::kSolidFill, d_.CurrentColour());
    d_.Bar(x + 2, y + 4, x + w - 3, y + h - 5);
    return true;
  }
  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    return glyphs_.PainterGlyph(name, size, w, h, err);
  }
  void DrawText(int x, int y, std::string_view text, int, int) override {
    log.push_back("text " + std::string(text) + "@" + std::to_string(x) + "," + std::to_string(y) + " c" +
                  std::to_string(d_.CurrentColour()));
  }

 private:
  Drawing& d_;
  layout_test::FakeGlyphs glyphs_;
};

class FigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device.Open(GraphicsDevice::kDetect, 16), GraphicsDevice::kGrOk);
    drawing.Start();
    drawing.SetScale(1);
    includer.labels = &labels;
    includer.places.figDir = dir_;
  }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { scratch_.Write(name, bytes); }
  FigureRequest Request(const std::string& text, int X = 0, int Y = 0) const {
    FigureRequest rq;
    rq.text = text;
    rq.X = X;
    rq.Y = Y;
    rq.lineNo = 7;
    return rq;
  }
  int Dots(int x0 = 0, int y0 = 0, int x1 = 639, int y1 = 399) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += raster->GetDot(0, x, y) != 0;
    return n;
  }

  test_support::ScratchDir scratch_{"figinc"};
  const std::string dir_ = scratch_.path();
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice device{*raster};
  Drawing drawing{device};
  MemoryBudget budget;
  PictureSettings picture;
  PictureRandom random{4};
  RecordingLabels labels;
  FigureIncluder includer{drawing, budget, picture, random};
};

TEST(FigurePathTest, DirectoriesJoinNames) {
  struct Case {
    const char *dir, *name, *path;
  } cases[] = {
      {"", "A.FIG", "A.FIG"},
      {"C:", "A.FIG", "C:A.FIG"},
      {"FIGS\\", "A.FIG", "FIGS\\A.FIG"},
      {"FIGS", "A.FIG", "FIGS\\A.FIG"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinFigurePath(c.dir, c.name), c.path);
  // A long (host) directory stays whole; the name is cut to 64.
  EXPECT_EQ(JoinFigurePath(std::string(60, 'D'), "ABCDEFGH.FIG"), std::string(60, 'D') + "\\ABCDEFGH.FIG");
  EXPECT_EQ(JoinFigurePath("FIGS\\", std::string(70, 'N')), "FIGS\\" + std::string(64, 'N'));
}

TEST(FigureOptionTest, PictureOptions) {
  struct Case {
    const char* text;
    const char* name;
    int reduction;
    bool positive, random;
  } cases[] = {
      {"MAP", "MAP", 1, true, false},     {"MAP/2", "MAP", 2, true, false},
      {"MAP/-1", "MAP", 1, false, false}, {"MAP/13", "MAP", 3, true, true},
      {"MAP/20", "MAP", 0, true, true},   {"MAP/-12", "MAP", 2, false, true},
      {"MAP/", "MAP", 1, true, false},    {"A/12345.X", "A5.X", 4, true, true},  // five characters go
  };
  for (const Case& c : cases) {
    const PictureOption o = ParsePictureOption(c.text);
    EXPECT_EQ(o.name, c.name) << c.text;
    EXPECT_EQ(o.reduction, c.reduction) << c.text;
    EXPECT_EQ(o.positive, c.positive) << c.text;
    EXPECT_EQ(o.randomDither, c.random) << c.text;
  }
}

TEST_F(FigureTest, SettingsTextsSetTheNextPicture) {
  EXPECT_EQ(includer.Include(Request("/B20C50")), FigureOutcome::kSettings);
  EXPECT_EQ(picture.brightness, 20);
  EXPECT_EQ(picture.contrast, 8);
  EXPECT_TRUE(picture.curve);
  EXPECT_EQ(includer.Include(Request("/NB20")), FigureOutcome::kSettings);
  EXPECT_EQ(picture.brightness, 20);
  EXPECT_EQ(picture.contrast, 0);
  EXPECT_FALSE(picture.curve);
  EXPECT_EQ(Dots(), 0);
}

TEST_F(FigureTest, PicturesWithTheirOptions) {
  Write("MAP.BMP", FlatBmp(40, 20, 0));  // black: every pixel a dot
  struct Case {
    const char* text;
    FigureOutcome outcome;
    int fewest, most;
  } cases[] = {
      {"MAP", FigureOutcome::kPicture, 40 * 20, 40 * 20},
      {"MAP/2", FigureOutcome::kPicture, 20 * 10, 20 * 10},  // reduced by two
      {"MAP/-1", FigureOutcome::kPicture, 0, 0},             // negative: black gives no dot
      // Reduced by three, random thresholds: black bends to 1, which only
      // a threshold of 0 does not exceed.
      {"MAP/13", FigureOutcome::kPicture, 14 * 6 - 3, 14 * 6},
      {"MAP/20", FigureOutcome::kNothing, 0, 0},
  };
  for (const Case& c : cases) {
    raster->Clear();
    FigureRequest rq = Request(c.text);
    rq.sx = 0;
    rq.sy = 0;
    EXPECT_EQ(includer.Include(rq), c.outcome) << c.text;
    EXPECT_GE(Dots(), c.fewest) << c.text;
    EXPECT_LE(Dots(), c.most) << c.text;
    EXPECT_TRUE(picture.ordered) << c.text;  // reset after every picture
  }
}

TEST_F(FigureTest, APictureShowsItsWindowAtItsPlaceInTheFigureArea) {
  Write("P.BMP", FlatBmp(300, 200, 0));
  FigureRequest rq = Request("P", 50, 30);
  rq.sx = 100;
  rq.sy = 80;
  rq.w = 20;
  rq.h = 10;
  ASSERT_EQ(includer.Include(rq), FigureOutcome::kPicture);
  // Columns 100..120 and rows 80..90 land at X + col, Y + row.
  EXPECT_EQ(Dots(), 21 * 11);
  EXPECT_EQ(Dots(150, 110, 170, 120), 21 * 11);
}

TEST_F(FigureTest, ALineDrawingWinsOverAPictureOfTheSameName) {
  Write("DOG.FIG", FigureRecord(3, 0, 399, 9, 399));  // a line along the top of the area
  Write("DOG.VMX", "");
  Write("DOG.BMP", FlatBmp(40, 40, 0));
  EXPECT_EQ(includer.Include(Request("DOG")), FigureOutcome::kDrawing);
  EXPECT_EQ(Dots(), 10);
  EXPECT_EQ(includer.Include(Request("DOG.BMP")), FigureOutcome::kDrawing);  // the name's extension does not matter
}

TEST_F(FigureTest, AnElementFileWithoutLabelFileDrawsNothing) {
  Write("BARE.FIG", FigureRecord(3, 0, 0, 100, 100));
  EXPECT_EQ(includer.Include(Request("BARE")), FigureOutcome::kNothing);
  Write("BARE.TXT", "");
  EXPECT_EQ(includer.Include(Request("BARE")), FigureOutcome::kDrawing);  // ".TXT" instead of ".VMX"
  EXPECT_GT(Dots(), 0);
  EXPECT_EQ(includer.Include(Request("NONE")), FigureOutcome::kNothing);
}

TEST_F(FigureTest, LabelsTakeTheLinesInOrderAndStopWhenTheyEnd) {
  Write("L.FIG", FigureRecord(1, 10, 390, 1, 0) + FigureRecord(3, 0, 0, 5, 0) + FigureRecord(1, 20, 0, 2, 0) +
                     FigureRecord(1, 30, 100, 3, 0) + std::string(5, '\x01'));  // and a partial record
  Write("L.VMX", "x^2\r\nsqrt(y)\r\n");
  EXPECT_EQ(includer.Include(Request("L", 100, 40)), FigureOutcome::kDrawing);
  EXPECT_EQ(labels.log, (std::vector<std::string>{"110,49 x^2 #7", "120,439 sqrt(y) #7"}));
}

TEST_F(FigureTest, ALineWithCode6IsDottedAndThreeDotsThick) {
  Write("D6.FIG", FigureRecord(6, 0, 397, 31, 397));
  Write("D6.VMX", "");
  ASSERT_EQ(includer.Include(Request("D6")), FigureOutcome::kDrawing);
  // The dotted pattern on three rows about y = 399 - 397.
  EXPECT_EQ(DumpColours(raster->View(), 0, 0, 0, 12, 5),
            "............\nFF..FF..FF..\nFF..FF..FF..\nFF..FF..FF..\n............\n");
  EXPECT_EQ(device.GetLineSettings().style, GraphicsDevice::kSolidLine);  // solid thin again
  EXPECT_EQ(device.GetLineSettings().thickness, 1);
}

TEST_F(FigureTest, TheFileSearchTriesFigDocumentDirAndTheName) {
  Write("fig/W.FIG", FigureRecord(1, 0, 0, 1, 0));
  Write("fig/W.VMX", "from Fig\r\n");
  Write("doc/W.FIG", FigureRecord(1, 0, 0, 1, 0));
  Write("doc/W.VMX", "from the document directory\r\n");
  Write("W.FIG", FigureRecord(1, 0, 0, 1, 0));
  Write("W.VMX", "from the name\r\n");
  includer.places.figDir = Path("fig");
  includer.places.documentDir = Path("doc") + "\\";
  includer.Include(Request("W"));
  includer.places.figDir = Path("none");
  includer.Include(Request("W"));
  includer.places.documentDir = Path("none");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  includer.Include(Request("W"));
  fs::current_path(cwd);
  ASSERT_EQ(labels.log.size(), 3u);
  EXPECT_NE(labels.log[0].find("from Fig"), std::string::npos);
  EXPECT_NE(labels.log[1].find("from the document directory"), std::string::npos);
  EXPECT_NE(labels.log[2].find("from the name"), std::string::npos);
}

TEST_F(FigureTest, EveryLineCodeAndALabelPngGolden) {
  std::string elements;
  for (int code = 3; code <= 10; ++code) {
    const int y = 380 - (code - 3) * 14;
    elements += FigureRecord(code, 10, y, 180, y);
  }
  elements += FigureRecord(3, 10, 250, 180, 150) + FigureRecord(10, 10, 150, 180, 250) + FigureRecord(1, 60, 140, 1, 0);
  Write("CODES.FIG", elements);
  Write("CODES.VMX", "ab\r\n");
  BlockPainter painter(drawing);
  layout_test::Session session;
  std::string error;
  DrawContext dc(drawing, painter, session->settings, error);
  dc.printing = true;
  LayoutLabelPainter layoutLabels(session->ctx, dc);
  includer.labels = &layoutLabels;
  ASSERT_EQ(includer.Include(Request("CODES", 4, 0)), FigureOutcome::kDrawing);
  EXPECT_EQ(error, "");
  // The label "ab" is one leaf: "b" follows "a" by its width (12) and the size.
  EXPECT_EQ(painter.log, (std::vector<std::string>{"I61@64,259", "I62@80,259"}));
  EXPECT_EQ(session->pool.Live(), 0u);
  // Plane 2 (red) holds what the printer prints.
  RasterView crop{raster->Plane(0, 2), 192, 288, PageRaster::kRowBytes, 1, 1};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePlanePng(crop, 0, 0, png));
  test_support::ExpectPngGolden(test_support::FixturePath("figures/drawing_codes.png"), png, "drawing");
}

// ---- The "figure" box through DrawTree ----

class FigureBoxTest : public FigureTest {
 protected:
  // Lays the line out and draws it as the line output would.
  void DrawLine(const std::string& line, bool printing) {
    Box* root = session->LayoutLine(line, false);
    ASSERT_NE(root, nullptr) << session->state.errorText;
    ShiftTree(root, 0, 20);
    DrawContext dc(drawing, painter, session->settings, error);
    dc.printing = printing;
    dc.extension = &hook;
    DrawTree(dc, kModeMath, 4, root);
    session->Free(root);
  }
  layout_test::Session session;
  BlockPainter painter{drawing};
  std::string error;
  FigureDrawExtension hook{includer, session->state, &session->ctx};
};

TEST_F(FigureBoxTest, OnTheScreenTheBoxIsOutlinedDotted) {
  DrawLine("figure(NOFILE,0,0,40,20)", false);
  for (int y : {20, 39}) {  // dotted top and bottom edges
    EXPECT_GT(Dots(1, y, 40, y), 15) << y;
    EXPECT_LT(Dots(1, y, 40, y), 30) << y;
  }
  EXPECT_EQ(Dots(2, 21, 39, 38), 0);
  raster->Clear();
  DrawLine("figure(NOFILE,0,0,40,20)", true);
  EXPECT_EQ(Dots(), 0);
}

TEST_F(FigureBoxTest, LabelsAreLaidOutAsFormulaLinesInThePrintedColour) {
  Write("LAB.FIG", FigureRecord(1, 0, 399, 1, 0));
  Write("LAB.VMX", "a\x88\x9f\r\n");  // a kanji: printer text in a line, bit image in a figure
  session->settings.figPath = dir_;
  DrawLine("figure(LAB,0,0,40,20)", true);
  EXPECT_EQ(error, "");
  EXPECT_EQ(painter.log, (std::vector<std::string>{"I61@1,20", "text \x88\x9f@18,20 c15"}));
  EXPECT_EQ(session->pool.Live(), 0u);
}

TEST_F(FigureBoxTest, EveryStripOfALineShowsItsPicturesWithTheSameSettings) {
  Write("G.BMP", FlatBmp(16, 4, 128));
  session->settings.figPath = dir_;
  includer.labels = nullptr;
  ApplyPictureSettingsText("/B200", picture);  // from an earlier line: white, no dots
  // Two pictures: the first uses the settings up, the second is drawn
  // with the settings reset (grey: dots).
  Box* root = session->LayoutLine("figure(G,0,0,16,4)figure(G,0,0,16,4)", false);
  ASSERT_NE(root, nullptr);
  DrawContext dc(drawing, painter, session->settings, error);
  dc.printing = true;
  dc.extension = &hook;
  for (int strip = 0; strip < 3; ++strip) {
    raster->Clear();
    DrawTree(dc, kModeMath, 4, root);
    EXPECT_EQ(Dots(0, 0, 16, 399), 0) << strip;
    EXPECT_GT(Dots(17, 0, 639, 399), 0) << strip;
  }
  session->Free(root);
  // The next line: its pictures start from the reset settings.
  session->state.page.vpos += 30;
  raster->Clear();
  root = session->LayoutLine("figure(G,0,0,16,4)", false);
  DrawTree(dc, kModeMath, 4, root);
  session->Free(root);
  EXPECT_GT(Dots(), 0);
}

}  // namespace
}  // namespace vm
