// fontedit as a user runs it, headless: the command line, the end of a run,
// and the whole way from an edited glyph to a printed formula: edit the
// glyph of "x", build the combined file with "=", print "x+1" with velmora
// from that glyph directory, and find the change on the page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "graphics/png_writer.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

class FontEditCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/";
    if (!fs::exists(bin_ + "fontedit") || !fs::exists(bin_ + "velmora") || !fs::exists(bin_ + "glyphgen"))
      GTEST_SKIP() << "the programs are not built";
  }

  // Runs a program of the build tree in the scratch directory: its exit
  // status; standard output and error in out_ and err_.
  int Run(const std::string& program, const std::string& args) {
    const std::string cmd = "cd '" + dir_.path() + "' && '" + bin_ + program + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    out_ = ReadFile(dir_.path() + "/out.txt");
    err_ = ReadFile(dir_.path() + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const std::string& rel) const { return dir_.path() + "/" + rel; }

  ScratchDir dir_{"fontedit-cli"};
  std::string bin_, out_, err_;
};

TEST_F(FontEditCli, HelpOptionsAndTheEndOfARun) {
  EXPECT_EQ(Run("fontedit", "--help"), 0);
  EXPECT_NE(out_.find("Usage: fontedit"), std::string::npos);
  EXPECT_NE(out_.find("--printer=DEST"), std::string::npos);
  EXPECT_EQ(Run("fontedit", "--colour"), 2);
  EXPECT_NE(err_.find("unknown option '--colour'"), std::string::npos);
  EXPECT_EQ(Run("fontedit", "a b c --display=headless --keys-text=x"), 2);
  // ESC ESC leaves the editor, a third ESC the program: "567" at the end.
  EXPECT_EQ(Run("fontedit", "--display=headless --keys-text='<ESC><IDLE><ESC><IDLE><ESC>' --dump-screen=s.txt"
                            " --zoom=2 --home=."),
            0)
      << err_;
  EXPECT_NE(ReadFile(Path("s.txt")).find("567"), std::string::npos);
  // A script that ends while the editor waits ends the run with status 3.
  EXPECT_EQ(Run("fontedit", "--display=headless --keys-text=d"), 3);
  EXPECT_NE(err_.find("key script exhausted"), std::string::npos);
}

// Keys for fontedit: one key a poll, so none is taken as typed ahead of
// the others.
std::string OneByOne(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += k + "<IDLE>";
  return s;
}

// Rows of a PNG page as RGB bytes.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Page ReadPng(const std::string& path) {
  Page p;
  const std::string bytes = ReadFile(path);
  EXPECT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p.width, p.height, p.rgb))
      << path;
  return p;
}

TEST_F(FontEditCli, AnEditedGlyphReachesThePrintedFormula) {
  // The home's data, and the generator's 24-dot glyphs as glyph files.
  fs::copy(std::string(VELMORA_BINARY_DIR) + "/data", Path("home"), fs::copy_options::recursive);
  ASSERT_EQ(Run("glyphgen", "--out gen --chr"), 0) << err_;
  ASSERT_TRUE(WriteFile(Path("x.src"), "!Math\r\nx+1\r\n"));
  auto print = [&](const std::string& out) {
    for (const std::string& dest : {out + ".prn", "png:" + out})
      ASSERT_EQ(Run("velmora", "--home=home --display=headless --dump-screen=v.txt --printer=" + dest + " x.src/AP"), 0)
          << err_;
  };
  // The unedited print; it also leaves the glyph index of the home's FONT
  // files behind, valid for them.
  print("plain");
  ASSERT_TRUE(fs::exists(Path("home/FONTS/Font24/VMTBL.TMP")));
  for (const auto& e : fs::directory_iterator(Path("gen/Font24")))
    if (e.path().extension() == ".chr") fs::copy(e.path(), Path("home/FONTS/Font24/") + e.path().filename().string());

  // "x" is the glyph I78, as wide as its ink and with an empty top row: set
  // the dots of that row but the last, save it, build the combined file.
  const std::string x = ReadFile(Path("gen/Font24/I78.chr"));
  ASSERT_GE(x.size(), 4u);
  const int width = (static_cast<unsigned char>(x[0]) | static_cast<unsigned char>(x[1]) << 8) + 1;
  std::vector<std::string> keys = {"I", "I78<CR>"};
  for (int i = 0; i < width - 1; ++i) keys.push_back("D");
  for (const char* k : {"O", "<CR>", "=", "<CR>", "<DUMP>z", "<ESC>", "<ESC>", "<ESC>"}) keys.push_back(k);
  ASSERT_EQ(Run("fontedit", "home/FONTS --display=headless --dump-screen=s.txt --keys-text='" + OneByOne(keys) + "'"), 0)
      << err_;
  EXPECT_NE(ReadFile(Path("s.txt")).find("*** OK *** "), std::string::npos);
  // Without the glyph files velmora takes every glyph from FONT, whose
  // index it rebuilds now that FONT is new.
  for (const auto& e : fs::directory_iterator(Path("home/FONTS/Font24")))
    if (e.path().extension() == ".chr") fs::remove(e.path());
  print("edited");

  const std::string edited = ReadFile(Path("edited.prn")), plain = ReadFile(Path("plain.prn"));
  EXPECT_EQ(edited.size(), plain.size()) << "the same bands";
  EXPECT_NE(edited, plain) << "with other dots";

  // On the page the difference is the new row of "x": its dots side by side.
  const Page a = ReadPng(Path("edited-001.png")), b = ReadPng(Path("plain-001.png"));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int rowsChanged = 0, first = -1, last = -1;
  for (int y = 0; y < a.height; ++y) {
    bool changed = false;
    for (int x = 0; x < a.width; ++x) {
      const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
      if (a.rgb[at] == b.rgb[at]) continue;
      changed = true;
      EXPECT_LT(a.rgb[at], b.rgb[at]) << "a dot that was added, at " << x << ", " << y;
      if (first < 0) first = x;
      last = x;
    }
    rowsChanged += changed;
  }
  EXPECT_EQ(rowsChanged, 1);
  EXPECT_EQ(last - first + 1, width - 1);
}

// --screenshots: the screen as the user sees it, text over the graphics,
// at the waits where the graphics changed and at a script's <SHOT>, all in
// one row of numbers under the one prefix.
TEST_F(FontEditCli, ScreenshotsAreTheComposedScreenUnderOnePrefix) {
  ASSERT_EQ(Run("fontedit", "--display=headless --dump-screen=/dev/null --screenshots=fe"
                            " --keys-text='<IDLE>4<IDLE><SHOT><ESC><IDLE><ESC><IDLE><ESC>'"),
            0)
      << err_;
  EXPECT_FALSE(fs::exists(Path("shot-001.png")));
  int shots = 0;
  while (fs::exists(Path("fe-" + std::string(shots < 9 ? "00" : "0") + std::to_string(shots + 1) + ".png"))) ++shots;
  ASSERT_GE(shots, 2);
  // The last picture before the end holds the text screen too: the grid
  // editor's help text is drawn in white over a black screen, left of the
  // grid, where the graphics draw nothing.
  const Page p = ReadPng(Path("fe-002.png"));
  ASSERT_EQ(p.width, 1120);
  ASSERT_EQ(p.height, 750);
  int lit = 0;
  for (int y = 16; y < 160; ++y)
    for (int x = 0; x < 300; ++x)
      if (p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3] > 128) ++lit;
  EXPECT_GT(lit, 200);
}

}  // namespace
}  // namespace vm
