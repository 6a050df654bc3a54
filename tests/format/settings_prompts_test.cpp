// What the formatter tells the user when its settings files are missing:
// the format file's message (and the job stopped), the width table's
// "No file : " with a wait for a key, in that order.
#include "format/settings_prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/fake_console.h"
#include "../support/scratch_dir.h"

namespace vm {
namespace {

using test_support::FakeConsole;

TEST(SettingsPrompts, MissingFilesAreToldInOrder) {
  const std::string noFormat = "\r\n\"VQOPT.VM8\" not exists.";
  struct Case {
    const char* name;
    bool formatFile, widthTable;
    bool stop;
    int keys;  // keys waited for
  } cases[] = {
      {"both there", true, true, false, 0},
      {"no format file", false, true, true, 0},
      {"no width table", true, false, false, 1},
      {"neither", false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchDir dir("prompts", test_support::ScratchDir::kEnter);
    dir.MakeDir("home");
    if (c.formatFile) dir.Write("home/VQOPT.VM8", "KW=24\r\n");
    if (c.widthTable) dir.Write("home/EWIDTH.DAT", "A 14\r\n");
    // Once the typed keys are used up a wait gets RET and is counted.
    FakeConsole backend(FakeConsole::WhenDone::kReturn);
    backend.Type("x");
    Console con(backend);
    PageSettings s;
    SettingsSource src;
    src.homeDir = dir.Path("home");
    bool stop = false;
    const SettingsLoad r = LoadSettingsTelling(s, src, con, stop);
    std::string told = c.formatFile ? "" : noFormat;
    if (!c.widthTable) told += "No file : " + dir.Path("home") + "/EWIDTH.DAT\r\n";
    EXPECT_EQ(backend.out, told);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(1 - int(backend.keys.size()), c.keys);
    EXPECT_EQ(backend.unexpectedKeys, 0);
    EXPECT_EQ(r.formatFileRead, c.formatFile);
    EXPECT_EQ(s.KW, c.formatFile ? 24 : 30);
    EXPECT_EQ(s.widthTablePresent, c.widthTable);
  }
}

TEST(SettingsPrompts, WidthTableAloneWaitsForAKey) {
  test_support::ScratchDir dir("prompts");
  FakeConsole backend(FakeConsole::WhenDone::kReturn);
  backend.Type("x");
  Console con(backend);
  PageSettings s;
  ApplySettingsDefaults(s);
  s.eFile = "NOWIDTH.DAT";
  EXPECT_FALSE(LoadWidthTableTelling(s, dir.path(), con));
  EXPECT_EQ(backend.out, "No file : " + dir.Path("NOWIDTH.DAT") + "\r\n");
  EXPECT_TRUE(backend.keys.empty());
  dir.Write("NOWIDTH.DAT", "B 9\r\n");
  backend.out.clear();
  EXPECT_TRUE(LoadWidthTableTelling(s, dir.path(), con));
  EXPECT_EQ(backend.out, "");
  EXPECT_EQ(s.propWidth['B' - 33], 9);
}

TEST(SettingsPrompts, AWidthTableNamedWithControlBytesIsShownWithThemVisible) {
  test_support::ScratchDir dir("prompts");
  FakeConsole backend(FakeConsole::WhenDone::kReturn);
  backend.Type("x");
  Console con(backend);
  PageSettings s;
  ApplySettingsDefaults(s);
  s.eFile = "\x1b]2;X\x07.D";
  EXPECT_FALSE(LoadWidthTableTelling(s, dir.path(), con));
  EXPECT_EQ(backend.out, "No file : " + dir.path() + "/^[]2;X^G.D\r\n");
}

}  // namespace
}  // namespace vm
