// The vector PDF port: the shapes of a line drawn where the line's band puts
// its raster rows, in the dots the raster would have had. The same shapes
// are drawn once on a raster that prints as dots (the exact PDF) and once
// recorded (the raster left blank), and the two PDFs rendered by poppler.
#include "printer/vector_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "graphics/drawing.h"
#include "printer/bands.h"
#include "printer/command_set.h"
#include "printer/printer_destination.h"
#include "../support/gray_page.h"

namespace vm {
namespace {

using GD = GraphicsDevice;

using test_support::Gray;
using test_support::ReadPgm;

// Shapes of every kind, in styles and fills, on rows 40..100 of the raster.
void DrawShapes(Drawing& d) {
  GraphicsDevice& dev = d.Device();
  dev.SetLineStyle(GD::kSolidLine, 0xFFFF, GD::kNormWidth);
  d.Line(20, 40, 300, 40);  // horizontal
  dev.SetLineStyle(GD::kDottedLine, 0xFFFF, GD::kNormWidth);
  d.Line(30, 45, 30, 95);  // vertical, dotted
  dev.SetLineStyle(GD::kSolidLine, 0xFFFF, GD::kThickWidth);
  d.Line(40, 50, 200, 90);  // thick and slanted
  dev.SetLineStyle(GD::kSolidLine, 0xFFFF, GD::kNormWidth);
  d.Rectangle(220, 50, 300, 95);
  d.Ellipse(360, 70, 20, 250, 30, 20);
  dev.SetFillStyle(GD::kSolidFill, 15);
  d.Sector(450, 70, 0, 120, 25, 25);
  d.SetFillStyle(13, 15);
  d.FillPolygon({{500, 50}, {620, 55}, {560, 98}});
}

class VectorPdfPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "poppler-utils missing";
  }

  // Prints raster rows 30..109 as one line (an ESC/P stream on A4): the
  // raster's own dots, and the drawing when there is one.
  bool Print(const std::string& pdf, const PageRaster& raster, LineDrawing* drawing) {
    prn::VirtualPrinterOptions o;
    o.target = pdf;
    std::unique_ptr<PrinterPort> port;
    if (drawing) {
      port = MakeVectorPdfPort(o);
      DrawingSink* sink = dynamic_cast<DrawingSink*>(port.get());
      if (!sink) return false;
      PrnPassStart(*port, kPrnVP);
      PrnFeed(*port, 100, kPrnVP);
      sink->TakeDrawing(std::move(*drawing));
    } else {
      PrinterDestination exact;
      ParsePrinterDestination("pdf-exact:" + pdf, exact, error_);
      PrinterJobInfo job;
      job.paper = kPaperA4;
      port = OpenPrinterJob(exact, job);
      PrnPassStart(*port, kPrnVP);
      PrnFeed(*port, 100, kPrnVP);
    }
    PrnReturn(*port);
    PrnImage(*port, raster, 30, 109, 0, kPrnVP);
    PrnFormFeed(*port);
    return port->EndJob();
  }

  Gray Render(const std::string& pdf) {
    const std::string cmd = "pdftoppm -r 180 -gray -aa no -aaVector no -singlefile '" + pdf + "' '" + pdf + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    Gray g;
    EXPECT_TRUE(ReadPgm(pdf + ".pgm", g));
    return g;
  }

  test_support::ScratchDir dir_{"vector_pdf"};
  std::string error_;
};

TEST_F(VectorPdfPortTest, ShapesLandOnTheDotsOfTheirRaster) {
  auto dotsRaster = std::make_unique<PageRaster>();
  GraphicsDevice dotsDev(*dotsRaster);
  Drawing dots(dotsDev);
  ASSERT_EQ(dotsDev.Open(GD::kDetect, 16), GD::kGrOk);
  dots.Start();
  dots.SetScale(1);
  DrawShapes(dots);

  auto blankRaster = std::make_unique<PageRaster>();
  GraphicsDevice recDev(*blankRaster);
  Drawing rec(recDev);
  ASSERT_EQ(recDev.Open(GD::kDetect, 16), GD::kGrOk);
  rec.Start();
  rec.SetScale(1);
  LineRecorder recorder;
  recDev.SetRecorder(&recorder);
  recorder.BeginPass(0, 0);
  DrawShapes(rec);
  recorder.EndPass();
  LineDrawing drawing;
  drawing.firstRow = 30;
  drawing.lastRow = 109;
  drawing.columns = 640;
  drawing.shapes = recorder.Take();
  ASSERT_EQ(drawing.shapes.size(), 7u);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < PageRaster::kPlaneBytes; ++i) ASSERT_EQ(blankRaster->Plane(0, p)[i], 0);

  const std::string exactPdf = dir_.path() + "/exact.pdf", vectorPdf = dir_.path() + "/vector.pdf";
  ASSERT_TRUE(Print(exactPdf, *dotsRaster, nullptr)) << error_;
  ASSERT_TRUE(Print(vectorPdf, *blankRaster, &drawing));
  const std::string pdf = [&] {
    std::ifstream in(vectorPdf, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }();
  EXPECT_EQ(pdf.find("/ImageMask"), std::string::npos) << "the vector PDF holds no dots";

  const Gray exact = Render(exactPdf), vec = Render(vectorPdf);
  ASSERT_EQ(exact.w, vec.w);
  ASSERT_EQ(exact.h, vec.h);
  long exactInk = 0, vecInk = 0, exactNear = 0, vecNear = 0, sameInRows = 0, rowsInk = 0;
  auto near = [](const Gray& g, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (g.Ink(x + dx, y + dy)) return true;
    return false;
  };
  int top = exact.h;
  for (int y = 0; y < exact.h; ++y)
    for (int x = 0; x < exact.w; ++x) {
      if (exact.Ink(x, y)) ++exactInk, exactNear += near(vec, x, y), top = std::min(top, y);
      if (vec.Ink(x, y)) ++vecInk, vecNear += near(exact, x, y);
    }
  ASSERT_GT(exactInk, 1000);
  EXPECT_GE(double(exactNear) / exactInk, 0.97) << exactNear << " of " << exactInk;
  EXPECT_GE(double(vecNear) / vecInk, 0.97) << vecNear << " of " << vecInk;
  // The horizontal line (the top row of ink) and the dotted vertical one
  // (left of the slanted line) are the same dots.
  for (int y = top; y < top + 56; ++y)
    for (int x = 0; x < 36; ++x) {
      rowsInk += exact.Ink(x, y) || vec.Ink(x, y);
      sameInRows += exact.Ink(x, y) == vec.Ink(x, y);
    }
  EXPECT_GT(rowsInk, 30);
  EXPECT_EQ(sameInRows, 56 * 36);
  for (int x = 0; x < exact.w; ++x) EXPECT_EQ(exact.Ink(x, top), vec.Ink(x, top)) << x;
}

TEST(VectorPdfDestination, ThePdfFormsAndWhoTakesShapes) {
  const test_support::ScratchDir dir("vector_dest");
  PrinterJobInfo job;
  job.documentHostPath = dir.path() + "/DOC.SRC";
  const struct {
    const char* dest;
    bool takesShapes;
    const char* shown;
  } cases[] = {
      {"", true, "PDF /"},
      {"pdf:v.pdf", true, "PDF /"},
      {"v.pdf", true, "PDF /"},
      {"pdf-exact:e.pdf", false, "exact PDF /"},
      {"png:p", false, "PNG /"},
  };
  for (const auto& c : cases) {
    PrinterDestination d;
    std::string err;
    ASSERT_TRUE(ParsePrinterDestination(c.dest, d, err)) << c.dest;
    if (!d.target.empty() && d.target[0] != '/') d.target = dir.path() + "/" + d.target;
    auto port = OpenPrinterJob(d, job);
    ASSERT_FALSE(port->Failed()) << c.dest << port->ErrorDetail();
    EXPECT_EQ(dynamic_cast<DrawingSink*>(port.get()) != nullptr, c.takesShapes) << c.dest;
    EXPECT_EQ(DescribeDestination(d, job).rfind(c.shown, 0), 0u) << DescribeDestination(d, job);
    EXPECT_TRUE(port->EndJob());
  }
}

}  // namespace
}  // namespace vm
