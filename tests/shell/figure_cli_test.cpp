// The figure editor as a user runs it: "velmora DOC/G" on a document whose
// first line calls figure(), driven by a key script with pointer moves. A
// line, a box in a part of its own, a placed copy of that part, a circle, a
// text label and an erased line are drawn and saved; the figure read back
// and saved under another name gives the same files; a document printing
// the figure gives the golden printer stream. Drawn with the keys alone, a
// line and a box are saved where the keys put them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "figure/figure_files.h"
#include "format/figure_include.h"
#include "platform/host_fs.h"
#include "../support/files.h"
#include "../support/golden.h"
#include "../support/png_golden.h"
#include "../support/scratch_dir.h"

namespace vm {
namespace {

using test_support::ReadFile;
using test_support::WriteFile;

std::string Click(int x, int y, int b) {
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  return "<PTR " + at + ",0><PTR " + at + "," + std::to_string(b) + "><PTR " + at + ",0>";
}
// Menu item i chosen with the left button in the menu column.
std::string Menu(int i) { return Click(600, 32 * i - 8, 1); }

// The element list as text, one element a line.
std::string Elements(const std::string& fig) {
  std::ostringstream out;
  for (size_t i = 0; i + FigureElement::kBytes <= fig.size(); i += FigureElement::kBytes) {
    const FigureElement e = DecodeFigureElement(reinterpret_cast<const uint8_t*>(fig.data() + i));
    out << "part " << e.part << " code " << int(e.code) << " (" << e.x1 << "," << e.y1 << ") (" << e.x2 << ","
        << e.y2 << ")\n";
  }
  return out.str();
}

class FigureCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/velmora";
    if (!std::filesystem::exists(bin_)) GTEST_SKIP() << "velmora is not built";
    WriteFile(dir_.path() + "/doc.src", "figure(PLAN.FIG,100,80,400,240)\r\nbelow\r\n");
  }
  int Run(const std::string& args, const std::string& keys) {
    WriteFile(dir_.path() + "/keys.txt", keys);
    const std::string cmd = "cd '" + dir_.path() + "' && '" + bin_ + "' --home='" + std::string(VELMORA_BINARY_DIR) +
                            "/data' --display=headless --dump-screen=screen.txt --keys=keys.txt " + args +
                            " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    err_ = ReadFile(dir_.path() + "/err.txt");
    screen_ = ReadFile(dir_.path() + "/screen.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string In(const std::string& name) const { return ReadFile(dir_.path() + "/" + name); }

  test_support::ScratchDir dir_{"figcli"};
  std::string bin_, err_, screen_;
};

TEST_F(FigureCli, DrawSaveReloadAndPrint) {
  // <IDLE> ends the dropping of keys typed ahead; ESC leaves the read
  // dialogue (there is no PLAN.FIG yet) for drawing with the pointer.
  std::string keys = "<IDLE><ESC>";
  keys += Menu(4) + Click(100, 300, 2) + Click(200, 300, 1);                // a line
  keys += "box<CR>^G^G^G";                                                 // the part "box"
  keys += Menu(3) + Click(250, 250, 2) + Click(350, 200, 1);               // a box in it
  keys += Menu(9) + "<PTR 250,250,0>" + Click(400, 150, 2) + Click(400, 150, 1);  // a copy placed
  keys += Menu(4) + "<CR>";                                                // part 0 again
  keys += Menu(1) + Click(450, 320, 2) + Click(470, 320, 1);               // a circle, radius 20
  keys += Menu(2) + "x<^>2+1" + Click(60, 300, 1);                         // a label
  keys += Menu(7) + Click(150, 300, 1);                                    // the first line erased
  keys += "<PTR 300,60,0><DUMP><SHOT><ESC>S<CR><DUMP>Q";
  ASSERT_EQ(Run("--screenshots=shot --screenshots-graphics=page doc.src/G", keys), 0) << err_ << screen_;
  // The graphics page: frame, grid, the call's frame and the page guides,
  // the menu boxes with Erase highlighted, the elements, the anchor mark on
  // the circle's centre, the pointer glyph.
  const std::string page = In("page-001.png");
  test_support::ExpectPngGolden(test_support::FixturePath("figure_cli_page.png"),
                                std::vector<uint8_t>(page.begin(), page.end()), "the figure editor's page");
  EXPECT_NE(screen_.find("PLAN                         O( 450, 79) P( 300,339)"), std::string::npos) << screen_;
  const std::string fig = In("PLAN.FIG"), vmx = In("PLAN.VMX");
  test_support::ExpectGolden("figure_cli_elements.txt", Elements(fig));
  EXPECT_EQ(vmx, "x^2+1\r\n \r\nbox\r\n2\r\n");

  // Read back ("R" comes first for a named figure) and saved as COPY.
  ASSERT_EQ(Run("doc.src/G", "<IDLE><CR><IDLE><ESC>S<BS><BS><BS><BS><BS><BS><BS><BS>COPY<CR>Q"), 0) << err_ << screen_;
  EXPECT_EQ(In("COPY.FIG"), fig);
  EXPECT_EQ(In("COPY.VMX"), vmx);

  // The figure in a printed document.
  WriteFile(dir_.path() + "/print.src", "figure(PLAN.FIG,100,80,640,400)\r\n");
  ASSERT_EQ(Run("--printer=out.prn print.src/AP", ""), 0) << err_;
  test_support::ExpectGolden("figure_cli_print.prn", In("out.prn"));
}

TEST_F(FigureCli, DrawWithTheKeysAlone) {
  // The read dialogue left with ESC draws with the pointer; ESC gives the
  // prompt, H the keys alone. Typed back to back as the script types them:
  // the anchor, a line 30 right and 20 up, a box chosen in the menu column.
  auto times = [](const std::string& k, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += k;
    return s;
  };
  std::string keys = "<IDLE><ESC><ESC>H<TAB>" + times("^L", 30) + times("^K", 20) + "^U";
  keys += times("^K", 94) + times("^L", 262) + times("^H", 500) + "<TAB>" + times("^L", 40) + times("^J", 30) + "^U";
  keys += "<DUMP><ESC>S<CR>Q";
  ASSERT_EQ(Run("doc.src/G", keys), 0) << err_ << screen_;
  EXPECT_NE(screen_.find("PLAN                         O( 100,310) P( 140,280)"), std::string::npos) << screen_;
  EXPECT_EQ(Elements(In("PLAN.FIG")),
            "part 0 code 3 (308,196) (338,216)\n"
            "part 0 code 3 (100,310) (100,280)\n"
            "part 0 code 3 (100,280) (140,280)\n"
            "part 0 code 3 (140,280) (140,310)\n"
            "part 0 code 3 (140,310) (100,310)\n");
}

TEST_F(FigureCli, ATerminalWithoutGraphicsSaysSo) {
  // A pseudo-terminal that shows no pictures: the figure editor says so in
  // one line (and the program ends after a key; should the key not arrive,
  // the time limit ends it, the line having been shown).
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string cmd = "cd '" + dir_.path() + "' && (sleep 1; printf x; sleep 1) | timeout 10 script -qec \"'" +
                          bin_ + "' --home='" + std::string(VELMORA_BINARY_DIR) +
                          "/data' --display=tty --graphics=none doc.src/G\" /dev/null >tty.txt 2>&1";
  std::system(cmd.c_str());
  const std::string tty = In("tty.txt");
  EXPECT_NE(tty.find("The figure editor needs a graphics screen"), std::string::npos) << tty;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/PLAN.FIG"));
}

}  // namespace
}  // namespace vm
