#include "config/settings_editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "../support/fake_console.h"
#include "../support/golden.h"
#include "../support/scratch_dir.h"
#include "config/settings.h"
#include "platform/output_file.h"

#include <cerrno>

namespace vm {
namespace {

using test_support::FakeConsole;
using test_support::ScratchDir;

const char kDone[] = "\x8dX\x90V\x82\xf0\x8a\xae\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x44";  // 更新を完了しました．
const char kCancelled[] = "\x8dX\x90V\x82\xcd\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x44";
const char kWriteError[] =
    "\x83\x66\x83\x42\x83X\x83N\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83G\x83\x89\x81[\x81\x44";  // ディスク書き込みエラー．

const char kDefaults[] =
    "Font=\r\nPrn=VP\r\nPaper=B5\r\nLM0=0\r\nLM1=0\r\nLM2=*\r\nUS=0\r\nLM=0\r\nPB=0\r\nLI=18\r\nLH=0\r\nKW=30\r\n"
    "EW=16\r\nEFile=EWIDTH.VP\r\nPW=*\r\nPH=*\r\nPL=*\r\nSyntax=8\r\nVL=15\r\nCRT=*\r\nFig=\r\n";

// The current directory is a scratch directory that drive C: stands for
// (so it reads "C:\"); the home directory is another.
class SettingsEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORA_DRIVE_C", work_.path().c_str(), 1);
    setenv("VELMORA_DRIVE_H", home_.path().c_str(), 1);
    places_.currentDir = "C:\\";
    places_.homeDir = home_.path();
  }
  void TearDown() override {
    unsetenv("VELMORA_DRIVE_C");
    unsetenv("VELMORA_DRIVE_H");
  }
  SettingsEditResult Edit(const std::string& keys) {
    backend_.Type(keys);
    return SettingsEditor(con_, places_);
  }

  ScratchDir work_{"settings-work", ScratchDir::kEnter};
  ScratchDir home_{"settings-home"};
  SettingsPlaces places_;
  FakeConsole backend_;
  Console con_{backend_};
};

TEST_F(SettingsEditorTest, WhichFile) {
  EXPECT_EQ(SettingsFormPath(places_), "H:\\VQOPT.VM8");
  places_.settingsName = "PAPER.SRC";
  EXPECT_EQ(SettingsFormPath(places_), "H:\\VQOPT.VM8");  // no PAPER.FM8 here
  work_.Write("PAPER.FM8", "Prn=PR\r\n");
  EXPECT_EQ(SettingsFormPath(places_), "C:\\PAPER.FM8");
  places_.settingsName = "PAPER.SRC/AP";
  EXPECT_EQ(SettingsFormPath(places_), "C:\\PAPER.FM8");
}

TEST_F(SettingsEditorTest, ReturnWalksTheFormAndSavesOnTheLastRow) {
  // Row 13 (KW) gets 26, row 16 (PW) keeps its "*".
  std::string keys;
  for (int row = 1; row <= 12; ++row) keys += "\r";
  keys += "26\r";
  for (int row = 14; row <= 23; ++row) keys += "\r";
  EXPECT_EQ(Edit(keys), SettingsEditResult::kSaved);
  std::string want = kDefaults;
  want.replace(want.find("KW=30"), 5, "KW=26");
  EXPECT_EQ(home_.Read("VQOPT.VM8"), want);
  EXPECT_NE(backend_.out.find(kDone), std::string::npos);

  // The reader takes what was written: "*" leaves its own default.
  PageSettings s;
  SettingsSource src;
  src.homeDir = home_.path();
  EXPECT_TRUE(LoadSettings(s, src).formatFileRead);
  EXPECT_EQ(s.KW, 26);
  EXPECT_EQ(s.PW, 1020);  // B5 on VP
  EXPECT_EQ(s.VL, 15);
}

TEST_F(SettingsEditorTest, TheForm) {
  home_.Write("VQOPT.VM8", "Font=FONTS\\\r\nPrn=VP\r\nPaper=A4\r\n");
  // Down to row 4, where the label is highlighted; then ESC.
  backend_.Type("\r\r\r");
  backend_.NoKey();
  backend_.Type("\x1b");
  con_.ClearScreen();
  EXPECT_EQ(SettingsEditor(con_, places_), SettingsEditResult::kCancelled);
  const TextScreen& screen = con_.Screen();
  test_support::ExpectGolden("settings_form.txt", screen.DumpText() + screen.DumpAttributes());
}

TEST_F(SettingsEditorTest, LoadsValuesByKeyAndKeepsDefaultsOtherwise) {
  work_.Write("PAPER.FM8", "Font=FONTS\\\r\nPrn=PR\r\nnothing here\r\nLM0=3\r\n");
  const SettingsForm form = LoadSettingsForm("C:\\PAPER.FM8");
  EXPECT_EQ(form[0], "C:\\PAPER.FM8");
  EXPECT_EQ(form[1], "FONTS\\");
  EXPECT_EQ(form[2], "PR");
  EXPECT_EQ(form[3], "B5");  // the line without "Paper=" keeps the default
  EXPECT_EQ(form[4], "3");
  EXPECT_EQ(form[12], "30");
}

TEST_F(SettingsEditorTest, UpDownAndTheDocumentsOwnFile) {
  work_.Write("PAPER.FM8", kDefaults);
  places_.settingsName = "PAPER.SRC";
  // Down to row 3, up to row 2 with ^E, down again with ^X; PR on row 3;
  // ^U edits the same row once more; then RET to the end.
  std::string keys = "\r\r\x05\x18PR\x15PR\r";
  for (int row = 4; row <= 23; ++row) keys += "\r";
  EXPECT_EQ(Edit(keys), SettingsEditResult::kSaved);
  std::string want = kDefaults;
  want.replace(want.find("Prn=VP"), 6, "Prn=PR");
  EXPECT_EQ(work_.Read("PAPER.FM8"), want);
  EXPECT_FALSE(home_.Exists("VQOPT.VM8"));
}

TEST_F(SettingsEditorTest, EscapeLeavesTheFileAlone) {
  home_.Write("VQOPT.VM8", "Prn=NM\r\n");
  EXPECT_EQ(Edit("\r\rPR\x1b"), SettingsEditResult::kCancelled);
  EXPECT_EQ(home_.Read("VQOPT.VM8"), "Prn=NM\r\n");
  EXPECT_NE(backend_.out.find(kCancelled), std::string::npos);
}

TEST_F(SettingsEditorTest, AFailedWriteKeepsTheOldSettings) {
  home_.Write("VQOPT.VM8", "Prn=NM\r\n");
  // The disk is full after the first 40 bytes.
  OutputFile::InjectWriteFailure(ENOSPC, 40);
  std::string keys;
  for (int row = 1; row <= 23; ++row) keys += "\r";
  EXPECT_EQ(Edit(keys), SettingsEditResult::kWriteError);
  OutputFile::InjectWriteFailure(0, -1);
  EXPECT_EQ(home_.Read("VQOPT.VM8"), "Prn=NM\r\n");
  EXPECT_NE(backend_.out.find(kWriteError), std::string::npos);
}

TEST_F(SettingsEditorTest, SavePathRules) {
  SettingsForm form;
  places_.settingsName = "PAPER.SRC";
  form[0] = "";
  EXPECT_EQ(SettingsSavePath(form, places_), "C:\\PAPER.FM8");
  form[0] = "*";
  EXPECT_EQ(SettingsSavePath(form, places_), "C:\\PAPER.FM8");
  form[0] = "C:\\V1.0\\X.SRC";  // the extension goes on the file, not on the directory
  EXPECT_EQ(SettingsSavePath(form, places_), "C:\\V1.0\\X.FM8");
  form[0] = "H:\\VQOPT.VM8";
  EXPECT_EQ(SettingsSavePath(form, places_), "H:\\VQOPT.VM8");
}

}  // namespace
}  // namespace vm
