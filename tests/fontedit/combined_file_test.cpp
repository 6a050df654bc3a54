// The combined glyph file "=": the same bytes as the glyph generator's for
// the same glyph files, the dialogue, and failures that keep the old file.
#include "fontedit/combined_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/sjis_text.h"
#include "fontedit_rig.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using fontedit_test::Rig;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::Sj;
using test_support::WriteFile;

// 8 x 2 dots, white; the first row's dots from bits.
std::string Chr8x2(uint8_t bits) {
  std::string s("\x07\x00\x01\x00", 4);
  s += std::string(4, char(bits)) + std::string(4, '\0') + std::string(2, '\0');
  return s;
}

TEST(CombinedFile, EqualsTheGeneratorsFileForItsGlyphFiles) {
  const std::string glyphgen = std::string(VELMORA_BINARY_DIR) + "/glyphgen";
  if (!fs::exists(glyphgen)) GTEST_SKIP() << "glyphgen is not built";
  ScratchDir dir("combined", ScratchDir::kEnter);
  const std::string cmd = "'" + glyphgen + "' --out gen --chr > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  for (const char* size : {"Font12", "Font16", "Font24", "Font32"}) {
    const std::string dos = std::string("gen\\") + size;
    const std::vector<std::string> names = CombinedNames(dos);
    ASSERT_GT(names.size(), 100u) << size;
    const CombinedResult r = WriteCombinedFile(dos, names, dos + "\\FONT.NEW");
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.skipped, 0);
    const std::string made = ReadFile(std::string("gen/") + size + "/FONT.NEW");
    EXPECT_TRUE(made == ReadFile(std::string("gen/") + size + "/FONT")) << size;
    // The generator makes the home's glyph files the same way.
    EXPECT_TRUE(made == ReadFile(std::string(VELMORA_BINARY_DIR) + "/data/FONTS/" + size + "/FONT")) << size;
  }
}

class CombinedDialogue : public ::testing::Test {
 protected:
  CombinedDialogue() : dir_("combined", ScratchDir::kEnter) {
    fs::create_directory("Font24");
    WriteFile("Font24/A.chr", Chr8x2(0x81));
    WriteFile("Font24/BAD.chr", std::string("\x07\x00\x07", 3));
    WriteFile("Font24/C.x.chr", Chr8x2(0x18));
    WriteFile("Font24/FONT", "old");
  }
  std::string Screen(Rig& rig) {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += rig.console.Screen().RowBytes(row) + "\n";
    return all;
  }
  ScratchDir dir_;
};

TEST_F(CombinedDialogue, BuildsTheDirectorysFileSkippingWhatDoesNotRead) {
  Rig rig(false, Rig::kAtPrompts);
  std::vector<std::string> screens;
  rig.ctx->beforeWait = [&] { screens.push_back(Screen(rig)); };
  // Enter takes the offered name; BAD's message and the end wait for a key.
  rig.prompts.Type("\rzz");
  BuildCombinedFile(*rig.ctx);
  EXPECT_TRUE(rig.prompts.keys.empty());
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Output : Font24\\FONT"), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("Scanning"), std::string::npos);
  EXPECT_NE(screens[0].find(Sj("集合ファイル作成中...")), std::string::npos);
  EXPECT_NE(screens[0].find("  2 Load BAD.chr : Disk Error Skipped."), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("*** OK ***  Press [ESC] "), std::string::npos) << screens[1];
  // A's record, then C's, named up to the first ".".
  EXPECT_EQ(ReadFile("Font24/FONT"), "\x01" "A" + Chr8x2(0x81) + "\x01" "C" + Chr8x2(0x18));
}

TEST_F(CombinedDialogue, AnyOtherKeyThanEnterEndsTheCommand) {
  Rig rig(false, Rig::kAtPrompts);
  rig.prompts.Type("\x1b");
  BuildCombinedFile(*rig.ctx);
  EXPECT_EQ(ReadFile("Font24/FONT"), "old");
}

TEST_F(CombinedDialogue, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  Rig rig(false, Rig::kAtPrompts);
  std::vector<std::string> screens;
  rig.ctx->beforeWait = [&] { screens.push_back(Screen(rig)); };
  // The name typed over the offered one: a directory that is not there.
  rig.prompts.Type("nodir\\FONT\rzz");
  BuildCombinedFile(*rig.ctx);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find(Sj("ライトエラー Press [ESC] ")), std::string::npos) << screens[1];
  EXPECT_EQ(ReadFile("Font24/FONT"), "old");
  EXPECT_FALSE(fs::exists("nodir"));
}

TEST_F(CombinedDialogue, AnEmptyDirectoryGivesAnEmptyFile) {
  Rig rig(false, Rig::kAtPrompts);
  rig.ctx->dirIndex = 1;  // Font12, without glyph files
  fs::create_directory("Font12");
  rig.prompts.Type("\rz");
  BuildCombinedFile(*rig.ctx);
  EXPECT_TRUE(fs::exists("Font12/FONT"));
  EXPECT_EQ(ReadFile("Font12/FONT"), "");
}

}  // namespace
}  // namespace vm
