// The editing screen as a user reaches it from the command line: a new
// document typed and saved, a find that follows the load, and the line
// being typed when the keys run out. Runs the program of the build tree,
// headless, in a directory of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/sjis_text.h"
#include "graphics/png_writer.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::Sj;

class EditCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/velmora";
    if (!fs::exists(bin_)) GTEST_SKIP() << "velmora is not built";
  }

  int Run(const std::string& args, const std::string& keys) {
    const std::string cmd = "cd '" + dir_.path() + "' && '" + bin_ + "' --home='" +
                            std::string(VELMORA_BINARY_DIR) + "/data' --display=headless --dump-screen=screen.txt " +
                            args + " --keys-text='" + keys + "' >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The rows of the last screen dump.
  std::vector<std::string> LastScreen() {
    std::string all = dir_.Read("screen.txt");
    const size_t sep = all.rfind(std::string(80, '=') + "\n");
    if (sep != std::string::npos) all = all.substr(sep + 81);
    std::vector<std::string> rows;
    for (size_t p = 0, n; p < all.size(); p = n + 1) {
      n = all.find('\n', p);
      if (n == std::string::npos) n = all.size();
      rows.push_back(all.substr(p, n - p));
    }
    return rows;
  }

  std::string bin_;
  ScratchDir dir_{"edit-cli"};
};

TEST_F(EditCli, NewDocumentTypedAndSaved) {
  // The first key answers "NEW.SRC is not found."; ESC leads to the menu,
  // S saves, Q quits.
  ASSERT_EQ(Run("NEW.SRC", "<CR>Hello, 日本語<CR>  indented^X^X^QSlast<DUMP><ESC><DUMP>S<DUMP>Q"), 0)
      << dir_.Read("err.txt");
  EXPECT_EQ(dir_.Read("NEW.SRC"), Sj("Hello, 日本語\r\n  indented\r\nlast\r\n"));
}

TEST_F(EditCli, FindFollowsTheLoad) {
  std::string doc;
  for (int i = 1; i <= 30; ++i) {
    std::string line = "line " + std::to_string(i);
    if (i == 3 || i == 25) line += " abc";
    if (i == 20) line = "abc 漢字 abc";
    doc += Sj(line) + "\r\n";
  }
  dir_.Write("doc.src", doc);
  // From line 20, column 5: the "abc" at column 1 lies before the start.
  ASSERT_EQ(Run("doc.src abc/L20C5", "<DUMP><ESC><DUMP>Q"), 0) << dir_.Read("err.txt");
  const std::string all = dir_.Read("screen.txt");
  // (The image display's width of the line covers the start of the status row.)
  EXPECT_NE(all.find(" 20  Col 10  Insert"), std::string::npos) << all.substr(0, 400);
  // Ctrl-L goes on to the next one.
  ASSERT_EQ(Run("doc.src abc/L20C5", "<DUMP>^L<DUMP><ESC><DUMP>Q"), 0);
  EXPECT_NE(dir_.Read("screen.txt").find(" 25  Col  9  Insert"), std::string::npos);
}

TEST_F(EditCli, BlocksWrittenMovedAndSavedFromTheBlockMenu) {
  dir_.Write("DOC.SRC", Sj("a\r\n漢字\r\nc\r\n"));
  // The loaded document is the block: written to PART.SRC; then the last
  // line is made the block and moved to the top; ^K D goes to the menu, S
  // saves and Q quits.
  ASSERT_EQ(Run("DOC.SRC", "^KWpart<CR><DUMP>^QC^E^QD^KB^KK^QR^KV<DUMP>^KD<DUMP>S<DUMP>Q"), 0) << dir_.Read("err.txt");
  EXPECT_EQ(dir_.Read("PART.SRC"), Sj("a\r\n漢字\r\nc\r\n"));
  EXPECT_EQ(dir_.Read("DOC.SRC"), Sj("c\r\na\r\n漢字\r\n"));
}

// "LST" and "PRN" are the printer: the block goes to the printer
// destination as printer text (kanji as JIS codes between the family's
// kanji-in and kanji-out), a page of its own, and no file is written.
TEST_F(EditCli, ABlockWrittenToPrnGoesToThePrinter) {
  dir_.Write("DOC.SRC", Sj("a\r\n漢字\r\nc\r\n"));
  ASSERT_EQ(Run("DOC.SRC --printer=raw:out.prn", "^KWprn<CR><DUMP>^KD<DUMP>Q"), 0) << dir_.Read("err.txt");
  EXPECT_EQ(dir_.Read("out.prn"), std::string("\x1cS\0\0\x1bl\0a\r\n\x1c&4A;z\x1c.\r\nc\r\n\f\x1b@", 26));
  EXPECT_FALSE(fs::exists(dir_.path() + "/PRN.SRC"));
  EXPECT_FALSE(fs::exists(dir_.path() + "/PRN"));
}

TEST_F(EditCli, AFileReadInThroughTheFileChooser) {
  dir_.Write("DOC.SRC", "one\r\ntwo\r\n");
  dir_.Write("INS.SRC", Sj("挿入 1\r\nINS 2\r\n"));
  // ^K R asks below its message for the file (the name typed over the
  // pattern); the lines come in before the cursor line, ^K S saves.
  ASSERT_EQ(Run("DOC.SRC", "^X^KR<DUMP>ins<CR><DUMP>^KS<DUMP><ESC><DUMP>Q"), 0) << dir_.Read("err.txt");
  const std::string all = dir_.Read("screen.txt");
  EXPECT_EQ(all.rfind("Read block from file : ", 0), 0u) << all.substr(0, 200);
  EXPECT_NE(all.find("\n>dir "), std::string::npos) << all.substr(0, 200);
  EXPECT_EQ(dir_.Read("DOC.SRC"), Sj("one\r\n挿入 1\r\nINS 2\r\ntwo\r\n"));
}

TEST_F(EditCli, WidthOfTheTextBeforeTheCursor) {
  // Ctrl-J at the end of a fraction, and within its numerator: the measure
  // on row 1 until the next key, then the status row again.
  dir_.Write("DOC.SRC", "!Math\r\n(a+b)/(c+d)\r\n");
  ASSERT_EQ(Run("DOC.SRC", "^X^QD^J<DUMP>^QS^D^D^D^D^J<DUMP>^D<DUMP><ESC><DUMP>Q"), 0) << dir_.Read("err.txt");
  const std::string all = dir_.Read("screen.txt");
  std::vector<std::string> firstRows;
  for (size_t p = 0; p < all.size();) {
    firstRows.push_back(all.substr(p, all.find('\n', p) - p));
    const size_t sep = all.find(std::string(80, '=') + "\n", p);
    if (sep == std::string::npos) break;
    p = sep + 81;
  }
  ASSERT_GE(firstRows.size(), 3u);
  EXPECT_EQ(firstRows[0].rfind("mx03  Col : 2+18/24＝3", 0), 0u) << firstRows[0];
  EXPECT_EQ(firstRows[1].rfind("mx", 0), 0u) << firstRows[1];
  EXPECT_NE(firstRows[1], firstRows[0]);
  EXPECT_NE(firstRows[2].find(" 2  Col  6  Insert"), std::string::npos) << firstRows[2];
}

TEST_F(EditCli, TheImageDisplayShowsTheLineBelowTheTextAtEachScale) {
  // The fraction typeset under the text rows (row setting 16: from dot row
  // 266 down), at the scales 2, 4 and 1 that ^Q Q steps through. The
  // formula is drawn white, the ruler green: the white ink's extent
  // follows the scale, and at full size it is the extent of --render's
  // image of the line.
  dir_.Write("DOC.SRC", "!Math\r\n(a+b)/(c+d)\r\n");
  ASSERT_EQ(Run("DOC.SRC --screenshots=shot", "^X^QD<IDLE><SHOT>^QQ<IDLE><SHOT>^QQ<IDLE><SHOT><ESC><DUMP>Q"), 0)
      << dir_.Read("err.txt");
  int widths[3] = {0, 0, 0}, heights[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const std::string png = dir_.Read("shot-00" + std::to_string(k + 1) + ".png");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(png.data()), png.size(), w, h, rgb)) << k;
    int left = w, right = -1, top = h, bottom = -1, above = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
        if (y < 16 * 16 + 10) {
          if (y >= 32 && y < 16 * 16) ++above;  // text rows: the text is not white
          continue;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    widths[k] = right - left + 1;
    heights[k] = bottom - top + 1;
    EXPECT_EQ(above, 0) << k;
  }
  EXPECT_GT(widths[0], 0);
  EXPECT_LT(widths[1], widths[0]);  // quarter size
  EXPECT_GT(widths[2], widths[0]);  // full size
  // At full size the formula's ink is the size --render gives the line.
  const std::string cmd = "cd '" + dir_.path() + "' && '" + bin_ + "' --home='" + std::string(VELMORA_BINARY_DIR) +
                          "/data' --render='(a+b)/(c+d)' --out=r.png --scale=1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string png = dir_.Read("r.png");
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(png.data()), png.size(), w, h, rgb));
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2]) continue;  // the background
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(widths[2], right - left + 1);
  EXPECT_EQ(heights[2], bottom - top + 1);
}

TEST_F(EditCli, TheRowSettingEndsTheTextRows) {
  std::string doc;
  for (int i = 1; i <= 30; ++i) doc += "line " + std::to_string(i) + "\r\n";
  dir_.Write("DOC.SRC", doc);
  // ^Q V: 9 rows of text above the image; the menu's V with the same
  // answer switches the display off: 23 rows of text.
  ASSERT_EQ(Run("DOC.SRC", "^QV<DUMP><BS><BS>9<CR><DUMP><ESC><DUMP>V<DUMP><CR><DUMP><ESC><DUMP>Q"), 0)
      << dir_.Read("err.txt");
  const std::string all = dir_.Read("screen.txt");
  const std::string sep = std::string(80, '=') + "\n";
  std::vector<std::string> dumps;
  for (size_t p = 0; p < all.size();) {
    const size_t e = all.find(sep, p);
    dumps.push_back(all.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + sep.size();
  }
  ASSERT_GE(dumps.size(), 5u);
  EXPECT_NE(dumps[1].find("line 9 "), std::string::npos) << dumps[1];
  EXPECT_EQ(dumps[1].find("line 10 "), std::string::npos) << dumps[1];
  EXPECT_NE(dumps[3].find("Editor Screen : 9"), std::string::npos) << dumps[3];
  EXPECT_NE(dumps[4].find("line 23 "), std::string::npos) << dumps[4];
}

TEST_F(EditCli, TheLineBeingTypedReachesTheEmergencyFile) {
  dir_.Write("DOC.SRC", "first\r\nsecond\r\n");
  // The keys run out while the line is edited (the empty line after the
  // text is the one a load leaves at the end).
  EXPECT_EQ(Run("DOC.SRC", "^Xmore 漢字 "), 3);
  EXPECT_EQ(dir_.Read("DOC.SAV"), Sj("first\r\nmore 漢字 second\r\n\r\n"));
  EXPECT_EQ(dir_.Read("DOC.SRC"), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace vm
