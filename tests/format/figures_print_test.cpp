// Figures, pictures and marks through whole print jobs: a line drawing and
// a picture printed on the virtual printer (a PNG golden of the printed
// region, fixtures/figures/printed_figure.png; VELMORA_UPDATE_GOLDENS=1
// rewrites it), printer codes in the stream, and the contents and index
// marks of collecting jobs with their pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/bmp_file.h"
#include "../support/figure_records.h"
#include "../support/files.h"
#include "../support/png_golden.h"
#include "../support/scratch_dir.h"
#include "format/figure_include.h"
#include "graphics/png_writer.h"
#include "layout/drawing_macros.h"
#include "output_test_support.h"
#include "prnrender/virtual_printer.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;

using test_support::FigureRecord;

// An 8-bit picture: a gradient from black at the left to white.
std::string GradientBmp(int w, int h) {
  // Dividing by w - 1 lets the last column reach exactly 255: at w = 160, column 80 gives 128 and
  // column 159 gives 255. The width must be at least 2, or this divides by zero.
  return test_support::MakeBmp(w, h, 8, [w](int c, int) { return c * 255 / (w - 1); });
}

// The figures of a formatter, as the program installs them.
struct FigureRig {
  explicit FigureRig(const std::string& settings = SettingsText("VP", "A4"))
      : rig(settings),
        includer(rig.screen.Draw(), rig.budget, picture, random),
        hook(includer, rig.f->state, &rig.f->layout) {
    // The formatter is handed the address of hook, so this struct has to stay where it was built
    // for as long as jobs run.
    rig.f->SetDrawExtension(&hook);
    // Figure names such as AXES are then found among the files a test writes to rig.home.
    includer.places.documentDir = rig.home.Path();
  }
  // The order of these members matters: includer and hook are built from parts of rig, and
  // includer is also handed picture and random, so all three are declared before it.
  Rig rig;
  PictureSettings picture;
  PictureRandom random{11};
  FigureIncluder includer;
  FigureDrawExtension hook;
};

// Logs a mark only while the job collects that kind and the current line counts. The flags and the
// page are read from the job at the moment of each call, hence the reference instead of a copy.
class RecordingMarks : public MarkCollector {
 public:
  explicit RecordingMarks(const JobState& job) : job_(job) {}
  std::vector<std::string> log;
  void Contents(std::string_view text) override {
    if (job_.collectContents && job_.collectThisLine)
      log.push_back("C " + std::string(text) + " p" + std::to_string(job_.collectPage));
  }
  void Index(std::string_view term, std::string_view) override {
    if (job_.collectIndex && job_.collectThisLine)
      log.push_back("I " + std::string(term) + " p" + std::to_string(job_.collectPage));
  }

 private:
  const JobState& job_;
};

TEST(FiguresPrint, ALineDrawingAndAPictureOnTheVirtualPrinterPngGolden) {
  FigureRig fr;
  // Record rows count upward from the bottom of a 400-row area, so 399 is the top edge and 280
  // lies 119 rows below it, inside the box height of 130. The last record takes a label, at row
  // 399 - 330 = 69.
  fr.rig.home.Write("AXES.FIG", FigureRecord(4, 0, 399, 300, 399) + FigureRecord(4, 0, 399, 0, 280) +
                                    FigureRecord(5, 0, 280, 300, 399) + FigureRecord(1, 20, 330, 1, 0));
  fr.rig.home.Write("AXES.VMX", "x^2\r\n");
  fr.rig.home.Write("RAMP.BMP", GradientBmp(160, 40));
  const PrintJobResult r =
      fr.rig.Run({"figure(AXES,0,0,320,130) spc(20) figure(RAMP,0,0,160,40)", "a+b"}, "NP");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(fr.rig.printer.bytes.empty());

  // Declared outside the block so that decoding works from memory and needs nothing from the
  // scratch directory.
  std::string page;
  {
    test_support::ScratchDir scratch("figprint");
    const std::string dir = scratch.path();
    prn::VirtualPrinterOptions o;
    o.family = prn::Family::kVP;
    o.paper = prn::Paper::kA4;
    o.kind = prn::OutputKind::kPng;
    o.target = dir + "/page";
    {
      prn::VirtualPrinter vp(o);
      ASSERT_TRUE(vp.Ok()) << vp.Error();
      vp.Feed(fr.rig.printer.bytes);
      ASSERT_TRUE(vp.Finish());
      EXPECT_EQ(vp.Pages(), 1);
    }
    page = test_support::ReadFile(dir + "/page-001.png");
  }
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(page.data()), page.size(), w, h, rgb));
  // The region of the line, as black and white dots.
  const int cw = 560, ch = 180, x0 = 0;
  // Finds the first row with a dark dot and starts the crop four rows above it, but not above the
  // page: row 100 gives 96, row 2 gives 0. The break leaves only the inner loop; the y0 < 0
  // condition ends the outer one.
  int y0 = -1;
  for (int y = 0; y < h && y0 < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb[(size_t(y) * w + x) * 3] < 128) {
        y0 = std::max(0, y - 4);
        break;
      }
  ASSERT_GE(y0, 0) << "nothing printed";
  // One bit a dot, highest bit leftmost: x = 10 sets 0x20 in byte 1 of its row. cw must stay a
  // multiple of 8 for cw / 8 to be the row length. Dots beyond the page edge stay 0.
  std::vector<uint8_t> bits(size_t(cw / 8) * ch, 0);
  for (int y = 0; y < ch && y0 + y < h; ++y)
    for (int x = 0; x < cw && x0 + x < w; ++x)
      if (rgb[(size_t(y0 + y) * w + x0 + x) * 3] < 128) bits[size_t(y) * (cw / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
  RasterView crop{bits.data(), cw, ch, cw / 8, 1, 1};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePlanePng(crop, 0, 0, png));
  test_support::ExpectPngGolden(test_support::FixturePath("figures/printed_figure.png"), png, "the printed figure");
}

TEST(FiguresPrint, PrinterCodesGoIntoTheStreamWhereTheLineHasThem) {
  Rig rig(SettingsText("VP", "A4"));
  // The job without the macro shows that ordinary output lacks this byte sequence, so finding it
  // in the second job can only be due to PrnCtrl.
  ASSERT_TRUE(rig.Run({"a b"}, "NP").ok);
  const std::string without = rig.printer.bytes;
  ASSERT_TRUE(rig.Run({"a PrnCtrl(1B'A07) b"}, "NP").ok);
  const std::string with = rig.printer.bytes;
  EXPECT_EQ(without.find("\x1B\x41\x07"), std::string::npos);
  EXPECT_NE(with.find("\x1B\x41\x07"), std::string::npos);
}

TEST(FiguresPrint, CollectingJobsHandTheirMarksWithTheirPages) {
  Rig rig(SettingsText("VP", "A4", "PH=200"));
  RecordingMarks marks(rig.f->job);
  rig.f->layout.marks = &marks;
  const std::vector<std::string> doc = {"contents(First)", "index(alpha)", "text", "text", "text",
                                        "text",            "text",         "text", "contents(Second) index(beta)"};
  // Both jobs append to one log, so the contents marks come first and the index marks after them.
  // Exactly four entries also means that neither job logged the other's kind or a mark twice.
  ASSERT_TRUE(rig.Run(doc, "C").ok);
  ASSERT_TRUE(rig.Run(doc, "I").ok);
  ASSERT_EQ(marks.log.size(), 4u);
  EXPECT_EQ(marks.log[0], "C First p1");
  EXPECT_EQ(marks.log[2], "I alpha p1");
  EXPECT_EQ(marks.log[1].substr(0, 9), "C Second ");
  EXPECT_NE(marks.log[1], "C Second p1");  // a later page
  EXPECT_EQ(marks.log[3].substr(0, 7), "I beta ");
  EXPECT_TRUE(rig.printer.bytes.empty());  // collecting prints nothing
}

}  // namespace
}  // namespace vm
