// Figures, pictures and marks through whole print jobs: a line drawing and
// a picture printed on the virtual printer (a PNG golden of the printed
// region, fixtures/figures/printed_figure.png; VELMORA_UPDATE_GOLDENS=1
// rewrites it), printer codes in the stream, and the contents and index
// marks of collecting jobs with their pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/figure_include.h"
#include "format/macros_draw.h"
#include "graphics/png_writer.h"
#include "output_test_support.h"
#include "prnrender/virtual_printer.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using output_test::Rig;
using output_test::SettingsText;

std::string Record(int code, int x1, int y1, int x2, int y2) {
  FigureElement e;
  e.x1 = int16_t(x1);
  e.y1 = int16_t(y1);
  e.code = uint8_t(code);
  e.x2 = int16_t(x2);
  e.y2 = int16_t(y2);
  std::string b(FigureElement::kBytes, '\0');
  EncodeFigureElement(e, reinterpret_cast<uint8_t*>(&b[0]));
  return b;
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// An 8-bit picture: a gradient from black at the left to white.
std::string GradientBmp(int w, int h) {
  const size_t rowLen = (size_t(w) + 3) / 4 * 4;
  std::string f(54, '\0');
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(54 + rowLen * size_t(h)));
  Put32(f, 10, 54);
  Put32(f, 18, uint32_t(w));
  Put32(f, 22, uint32_t(h));
  f[28] = 8;
  Put32(f, 34, uint32_t(rowLen * size_t(h)));
  for (int r = 0; r < h; ++r) {
    std::string row(rowLen, '\0');
    for (int c = 0; c < w; ++c) row[size_t(c)] = char(c * 255 / (w - 1));
    f += row;
  }
  return f;
}

// The figures of a formatter, as the program installs them.
struct FigureRig {
  explicit FigureRig(const std::string& settings = SettingsText("VP", "A4"))
      : rig(settings),
        includer(rig.screen.Draw(), rig.budget, picture, random),
        hook(includer, rig.f->state, &rig.f->layout) {
    rig.f->SetDrawExtension(&hook);
    includer.places.documentDir = rig.home.Path();
  }
  Rig rig;
  PictureSettings picture;
  PictureRandom random{11};
  FigureIncluder includer;
  FigureDrawExtension hook;
};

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
  fr.rig.home.Write("AXES.FIG", Record(4, 0, 399, 300, 399) + Record(4, 0, 399, 0, 280) +
                                    Record(5, 0, 280, 300, 399) + Record(1, 20, 330, 1, 0));
  fr.rig.home.Write("AXES.VMX", "x^2\r\n");
  fr.rig.home.Write("RAMP.BMP", GradientBmp(160, 40));
  const PrintJobResult r =
      fr.rig.Run({"figure(AXES,0,0,320,130) spc(20) figure(RAMP,0,0,160,40)", "a+b"}, "NP");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(fr.rig.printer.bytes.empty());

  char tmpl[] = "/tmp/vm-figprint-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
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
  std::string page;
  {
    std::ifstream in(dir + "/page-001.png", std::ios::binary);
    page.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(page.data()), page.size(), w, h, rgb));
  // The region of the line, as black and white dots.
  const int cw = 560, ch = 180, x0 = 0;
  int y0 = -1;
  for (int y = 0; y < h && y0 < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb[(size_t(y) * w + x) * 3] < 128) {
        y0 = std::max(0, y - 4);
        break;
      }
  ASSERT_GE(y0, 0) << "nothing printed";
  std::vector<uint8_t> bits(size_t(cw / 8) * ch, 0);
  for (int y = 0; y < ch && y0 + y < h; ++y)
    for (int x = 0; x < cw && x0 + x < w; ++x)
      if (rgb[(size_t(y0 + y) * w + x0 + x) * 3] < 128) bits[size_t(y) * (cw / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
  RasterView crop{bits.data(), cw, ch, cw / 8, 1, 1};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePlanePng(crop, 0, 0, png));
  const std::string golden = std::string(VELMORA_TEST_DIR) + "/fixtures/figures/printed_figure.png";
  const char* update = std::getenv("VELMORA_UPDATE_GOLDENS");
  if (update && std::strcmp(update, "1") == 0) {
    ASSERT_TRUE(WritePngFile(golden, png));
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in.good()) << golden;
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int gw = 0, gh = 0, aw = 0, ah = 0;
  std::vector<uint8_t> g, a;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(want.data()), want.size(), gw, gh, g));
  ASSERT_TRUE(DecodePngRgb(png.data(), png.size(), aw, ah, a));
  EXPECT_EQ(gw, aw);
  EXPECT_EQ(gh, ah);
  EXPECT_TRUE(g == a) << "the printed figure differs from " << golden;
}

TEST(FiguresPrint, PrinterCodesGoIntoTheStreamWhereTheLineHasThem) {
  Rig rig(SettingsText("VP", "A4"));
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
