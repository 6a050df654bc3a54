// Loading (I), putting (P) and saving (O) glyph files through the screen's
// real-size picture, and what the editor says when that fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/sjis_text.h"
#include "fontedit_rig.h"

namespace vm {
namespace {

using fontedit_test::Rig;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::Sj;
using test_support::WriteFile;
using Rows = std::vector<std::string>;

// "F.3" over ".F.": colour 15 in all four plane rows, colour 3 in those of
// values 2 and 1 (the plane rows of a dot row go 8, 4, 2, 1).
const std::string kSmallChr("\x02\x00\x01\x00\x80\x80\xa0\xa0\x40\x40\x40\x40\x00\x00", 14);

class LoadSave : public ::testing::Test {
 protected:
  LoadSave() : dir_("fontedit", ScratchDir::kEnter) { std::filesystem::create_directory("Font24"); }

  // Saves the editor's glyph as NAME with "O".
  void Save(Rig& rig, FontEditor& ed, const std::string& name) {
    rig.backend.Type(name + "\r");
    ed.HandleKey('O');
  }

  ScratchDir dir_;
};

TEST_F(LoadSave, SavedFileHoldsTheGlyphInFourPlaneRowsADotRow) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, {"F.3", ".F."});
  ed.Settle();
  Save(rig, ed, "sm");
  EXPECT_EQ(ReadFile("Font24/sm.chr"), kSmallChr);
  EXPECT_NE(rig.console.Screen().RowBytes(16).find("write sm"), std::string::npos);
}

TEST_F(LoadSave, EightColourScreenSavesFourPlaneRowsToo) {
  // In the 8-colour mode the screen has three plane rows a dot row; the
  // file gets the OR of them in front, so the colour-3 dot is in the shape.
  Rig rig;
  rig.dev->Open(GraphicsDevice::kDetect, 8);
  FontEditor ed(*rig.ctx);
  ed.Start();
  EXPECT_EQ(ed.Pen(), 7);
  rig.SetGlyph(ed, {"7.3", ".7."});
  ed.Settle();
  Save(rig, ed, "sm");
  EXPECT_EQ(ReadFile("Font24/sm.chr"), std::string("\x02\x00\x01\x00\xa0\x80\xa0\xa0\x40\x40\x40\x40\x00\x00", 14));
  // And loads it back with its three colour planes.
  FontEditor again(*rig.ctx);
  again.Start();
  rig.backend.Type("sm\r");
  again.HandleKey('I');
  EXPECT_EQ(again.Grid().Rows(), (Rows{"7.3", ".7."}));
}

TEST_F(LoadSave, RoundTripThroughTheFile) {
  const Rows glyph = {"F...F.", ".F.F..", "..F...", ".F.F..", "F...FC", "......", "..1..."};
  Rig rig(true);
  {
    FontEditor ed(*rig.ctx);
    ed.Start();
    rig.SetGlyph(ed, glyph);
    ed.Settle();
    Save(rig, ed, "rt");
  }
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.backend.Type("rt\r");
  ed.HandleKey('I');
  EXPECT_EQ(ed.Grid().Rows(), glyph);
  EXPECT_EQ(ed.Name(), "rt");
  // Saved again under another name, the file is the same.
  ed.Settle();
  rig.backend.Type("\x08\x08rt2\r");
  ed.HandleKey('O');
  EXPECT_EQ(ReadFile("Font24/rt2.chr"), ReadFile("Font24/rt.chr"));
}

TEST_F(LoadSave, InputTakesTheFilesSizePutLeavesItAndPlacesAtTheCursor) {
  ASSERT_TRUE(WriteFile("Font24/sm.chr", kSmallChr));
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, {".....", ".....", "....."}, 2, 1);
  rig.backend.Type("sm\r");
  ed.HandleKey('P');
  EXPECT_EQ(ed.Grid().Rows(), (Rows{".....", "..F.3", "...F."}));
  ed.Settle();
  rig.backend.Type("\r");  // the name offered is the last one
  ed.HandleKey('I');
  // Loading ORs into the cells: those of the file, over what was there.
  EXPECT_EQ(ed.Grid().Width(), 3);
  EXPECT_EQ(ed.Grid().Height(), 2);
  EXPECT_EQ(ed.Grid().Rows(), (Rows{"F.3", ".FF"}));
}

TEST_F(LoadSave, MissingAndDamagedFilesAndAnUnwritableDirectory) {
  ASSERT_TRUE(WriteFile("Font24/bad.chr", std::string("\x17\x00\x17\x00\x01\x02", 6)));
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, {"F.", ".F"});
  const Rows before = ed.Grid().Rows();
  rig.backend.Type("none\r");
  ed.HandleKey('I');
  EXPECT_NE(rig.console.Screen().RowBytes(15).find("none is not found. "), std::string::npos);
  rig.backend.Type("\x08\x08\x08\x08" "bad\r");
  rig.backend.Key('z');  // the key the message waits for
  ed.HandleKey('I');
  EXPECT_TRUE(rig.backend.keys.empty());
  EXPECT_NE(rig.console.Screen().RowBytes(16).find(Sj("ディスクが不良です。")), std::string::npos);
  EXPECT_EQ(ed.Grid().Rows(), before) << "the edit state stays";

  rig.ctx->dirIndex = 6;  // Font32: no such directory here
  rig.backend.Type("\x08\x08\x08new\r");
  rig.backend.Key('z');
  ed.HandleKey('O');
  EXPECT_TRUE(rig.backend.keys.empty());
  EXPECT_NE(rig.console.Screen().RowBytes(17).find(Sj("書き込めません．")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("Font32"));
}

TEST_F(LoadSave, SizeDirectoriesGoRoundTheFourSizes) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    ed.HandleKey('M');
    seen.push_back(rig.ctx->DirPath());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Font32", "Font12", "Font16", "Font24", "Font32"}));
  ed.HandleKey('n');
  EXPECT_EQ(rig.ctx->DirPath(), "Font24");
  EXPECT_EQ(rig.console.Screen().RowBytes(1).substr(35, 8), "Font24\\ ");
}

}  // namespace
}  // namespace vm
