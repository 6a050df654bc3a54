// The strips of a drawn line: a line drawn for the printer alone, on a
// screen nobody looks at, is drawn on the one plane its bands are taken
// from, and prints the very bytes it prints when the screen is shown and
// every plane is drawn, on paper of one page, two strips and three.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/line_strips.h"
#include "output_test_support.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;

// Lines wider than one page and wider than two strips, with every kind of
// shape a formula draws, a rule block and a line left narrow.
std::vector<std::string> WideLines() {
  std::string wide = "x^2";
  for (int i = 0; i < 14; ++i) wide += "+(a_{" + std::to_string(i) + "}/b)^2+sqrt(y)";
  return {
      "漢字 x^2+y^2 narrow",
      wide,
      "(a/b) [c/d] bra(44,e/f) box(x) box2(y) rbox(z) rbox2(w) spc(700) int(0,1,x) sum(k=1,n,k) (x/y)",
      "line(0,0,1300,30,3A) arc(600,30,0,180,30,20,A>) poly(560,0,700,0,640,40,560,0,13P) spc(1250)",
      "!Kei",
      "+----+----+----+----+----+----+----+----+----+----+----+----+----+",
      "|a/b |    |    |    |    |    |    |    |    |    |    |    |x^2 |",
      "+----+----+----+----+----+----+----+----+----+----+----+----+----+",
      "",
      "!KeiEnd",
      wide,
  };
}

int DotsOn(const PageRaster& r, int plane) {
  int n = 0;
  for (int page = 0; page < PageRaster::kPages; ++page) {
    const uint8_t* bits = r.Plane(page, plane);
    for (int i = 0; i < PageRaster::kPlaneBytes; ++i) n += __builtin_popcount(bits[i]);
  }
  return n;
}

TEST(LineStrips, ALineDrawnForThePrinterAlonePrintsWhatAShownOnePrints) {
  struct Case {
    const char* family;
    const char* paper;  // A3Y is wide enough for three strips
  };
  const Case cases[] = {{"VP", "A4"}, {"VP", "A3Y"}, {"PR", "A3Y"}, {"NM", "B5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.paper);
    Rig shown(SettingsText(c.family, c.paper)), hidden(SettingsText(c.family, c.paper));
    shown.screen.SetShown(true);
    const PrintJobResult a = shown.Run(WideLines(), "NP");
    const PrintJobResult b = hidden.Run(WideLines(), "NP");
    ASSERT_TRUE(a.ok) << hostfs::SjisToUtf8(a.error);
    ASSERT_TRUE(b.ok) << hostfs::SjisToUtf8(b.error);
    EXPECT_GT(shown.printer.bytes.size(), 2000u);
    EXPECT_TRUE(shown.printer.bytes == hidden.printer.bytes);
    // Lines of formulas alone (no rule, no drawing macro) leave every plane
    // drawn on the shown screen, only the printer's on the other.
    const std::vector<std::string> all = WideLines();
    const std::vector<std::string> formulas(all.begin(), all.begin() + 3);
    ASSERT_TRUE(shown.Run(formulas, "NP").ok);
    ASSERT_TRUE(hidden.Run(formulas, "NP").ok);
    EXPECT_TRUE(shown.printer.bytes == hidden.printer.bytes);
    const int red = PlaneOfCode(kPlaneCodeRed), blue = 0;  // colour bits 4 and 1
    EXPECT_GT(DotsOn(shown.screen.Raster(), blue), 0);
    EXPECT_GT(DotsOn(hidden.screen.Raster(), red), 0);
    EXPECT_EQ(DotsOn(hidden.screen.Raster(), blue), 0);
  }
}

}  // namespace
}  // namespace vm
