#include "shell/main_menu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/scratch_dir.h"
#include "config/settings.h"
#include "config/settings_editor.h"
#include "format/settings_prompts.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "platform/host_fs.h"
#include "platform/key_script.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::ScratchDir;

class FixedFreeDirectories : public HostDirectories {
 public:
  unsigned long long FreeBytes(std::string_view) override { return 2048ull * 1024 + 512; }
};

// Counts the menu pages drawn.
class CountingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Write(std::string_view bytes) override {
    if (bytes.find("E)dit  S)ave") != std::string_view::npos) ++pages;
    HeadlessBackend::Write(bytes);
  }
  int pages = 0;
};

// Drive C: is a scratch directory and the current directory C:\WORK; the
// home directory holds the help file and the settings.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("VELMORA_DRIVE_") + c).c_str());
    setenv("VELMORA_DRIVE_C", root_.path().c_str(), 1);
    root_.MakeDir("WORK");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(root_.Path("WORK"));
    home_.Write("VMHelp.src",
                "!Initial\r\nMENU HELP TEXT\r\n!End\r\n!Editor\r\nEDITOR KEYS TEXT\r\n!End\r\n"
                "!NotEnoughM\r\nNO MEMORY TEXT\r\n!End\r\n");
    home_.Write("VQOPT.VM8", "Prn=VP\r\nPaper=A4\r\nEFile=EWIDTH.DAT\r\n");
    home_.Write("EWIDTH.DAT", "A 14\r\n");
    home_.Write("EWIDTH.VP", "A 14\r\n");
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    unsetenv("VELMORA_DRIVE_C");
  }

  struct Result {
    std::vector<std::string> dumps;
    bool quit = false;
    int pages = 0;
    int reloads = 0;
    std::string note;
    std::string attrs;  // the attributes of the last screen
    std::string name;   // the document name at the end
    int tabLen = 0;
    PageSettings settings;
  };

  // Runs the menu from the plan with the key script; the script must end
  // the program (a wait past its end fails the test).
  Result RunMenu(const std::string& script, StartupPlan plan = {}, size_t budgetBytes = MemoryBudget::kDefaultBytes,
                 const std::function<void(TextBuffer&)>& prepare = {}) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
    StringDumpWriter dumps;
    CountingBackend backend(items, &dumps, [](HeadlessBackend&) { throw std::runtime_error("script exhausted"); });
    Console con(backend);
    FakeClock clock;
    MemoryBudget budget(budgetBytes);
    const int kb = static_cast<int>(budget.LargestFree() / 1024);
    TextBuffer buffer(budget, con, clock);
    buffer.AllocateSlots();
    if (prepare) prepare(buffer);
    DocumentInfo info;
    info.settingsName = plan.settingsName;
    PosixDocFileOps ops;
    DocFiles files(buffer, info, ops);
    FixedFreeDirectories dirs;
    FileChooser chooser(con, dirs);
    files.SetChooser([&](int row, std::string& path) {
      int key = 0x1B;
      chooser.ChooseFile(1, row, path, "*.SRC", key);
      return key;
    });
    HelpViewer help(con, home_.path());
    if (helpDelay_ > 0) help.SetDelay(helpDelay_);
    UnbuiltEditScreen editor(con);
    Result r;
    MenuParts parts{con, buffer, info, files, chooser, dirs, help, editor, {}, {}, {}, {}, {}, kb};
    parts.settingsEditor = [&] {
      SettingsPlaces places{hostfs::CurrentDirDos(), home_.path(), info.settingsName};
      SettingsEditor(con, places);
    };
    parts.reloadSettings = [&] {
      ++r.reloads;
      SettingsSource src;
      src.homeDir = home_.path();
      src.documentName = info.settingsName;
      bool stop = false;
      LoadSettingsTelling(r.settings, src, con, stop);
    };
    MainMenu menu(parts);
    try {
      if (menu.Start(plan)) menu.Run();
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
    r.dumps = dumps.dumps;
    r.quit = menu.QuitFlag();
    r.pages = backend.pages;
    r.note = editor.LastNote();
    r.tabLen = info.tabLen;
    r.attrs = backend.Screen().DumpAttributes();
    r.name = info.name;
    return r;
  }

  int helpDelay_ = 0;
  ScratchDir root_{"menu"};
  ScratchDir home_{"menu-home"};
  std::filesystem::path old_;
};

TEST_F(MenuTest, MenuPageOnStartWithoutArguments) {
  const Result r = RunMenu("<DUMP>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_TRUE(r.quit);
  test_support::ExpectGolden("menu_page.txt", r.dumps[0]);
}

TEST_F(MenuTest, QuitAsksOnlyOverUnsavedChanges) {
  const auto unsaved = [](TextBuffer& b) { b.SetLine(1, "typed today"); };
  const struct {
    const char* script;
    bool changed;
    bool asked;
  } cases[] = {
      {"<IDLE>Q", false, false},
      {"<IDLE>^Q", false, false},
      {"<IDLE>QY", true, true},
      {"<IDLE>QN<DUMP>QY", true, true},
  };
  for (const auto& c : cases) {
    const Result r = RunMenu(c.script, {}, MemoryBudget::kDefaultBytes,
                             c.changed ? std::function<void(TextBuffer&)>(unsaved) : nullptr);
    EXPECT_TRUE(r.quit) << c.script;
    if (std::string(c.script).find("QN") != std::string::npos) {
      ASSERT_EQ(r.dumps.size(), 1u);
      EXPECT_NE(r.dumps[0].find("Edit  :"), std::string::npos) << "N goes back to the menu";
    }
  }
}

TEST_F(MenuTest, WriteAsANewNameAndOverAnExistingOne) {
  const auto text = [](TextBuffer& b) { b.SetLine(1, "new text"); };
  root_.Write("WORK/OLD.SRC", "old text\r\n");
  // A new name: written at once, with the default extension.
  RunMenu("<IDLE>WNEW<CR><IDLE>Q", {}, MemoryBudget::kDefaultBytes, text);
  EXPECT_EQ(root_.Read("WORK/NEW.SRC"), "new text\r\n");
  // An existing one: "N" keeps it and says so; "Y" writes over it.
  Result r = RunMenu("<IDLE>WOLD<CR>N<DUMP>x<IDLE>QY", {}, MemoryBudget::kDefaultBytes, text);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("Overwrite ? N"), std::string::npos) << r.dumps[0];
  EXPECT_NE(r.dumps[0].find(" Not write."), std::string::npos);
  EXPECT_EQ(root_.Read("WORK/OLD.SRC"), "old text\r\n");
  RunMenu("<IDLE>WOLD<CR>Y<IDLE>Q", {}, MemoryBudget::kDefaultBytes, text);
  EXPECT_EQ(root_.Read("WORK/OLD.SRC"), "new text\r\n");
  EXPECT_EQ(root_.Read("WORK/OLD.BAK"), "old text\r\n");
}

TEST_F(MenuTest, DirectoryThenEditOpensTheChooserAtOnce) {
  root_.Write("WORK/A.SRC", "alpha\r\n");
  const Result r = RunMenu("<IDLE>D<CR><DUMP><ESC>E<DUMP><CR><RIGHT><CR><DUMP>x<DUMP>Q");
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_NE(r.dumps[0].find(" A       .SRC"), std::string::npos) << r.dumps[0];
  // After "E" at ">": the chooser asks right away; no page was drawn since the first.
  EXPECT_NE(r.dumps[1].find("<Edit>"), std::string::npos) << r.dumps[1];
  EXPECT_NE(r.dumps[1].find(">dir C:\\WORK\\*.SRC"), std::string::npos) << r.dumps[1];
  // A.SRC chosen (the entry after "."): loaded before the empty line that was
  // there, and the editor is entered,
  // which says that it is not built.
  EXPECT_NE(r.dumps[2].find("not built yet"), std::string::npos) << r.dumps[2];
  EXPECT_NE(r.dumps[3].find("Edit  : A.SRC"), std::string::npos) << r.dumps[3];
  EXPECT_NE(r.dumps[3].find("Text  :    2 lines ( 7 bytes )"), std::string::npos) << r.dumps[3];
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.reloads, 1);  // the settings of the opened document
}

TEST_F(MenuTest, EraseAChosenFile) {
  root_.Write("WORK/junk.txt", "x");
  root_.Write("WORK/keep.txt", "x");
  const Result r = RunMenu("<IDLE>Y<CR>J<CR><DUMP>Y<IDLE>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("Delete file \"C:\\WORK\\junk.txt\",OK? "), std::string::npos) << r.dumps[0];
  EXPECT_FALSE(root_.Exists("WORK/junk.txt"));
  EXPECT_TRUE(root_.Exists("WORK/keep.txt"));
  // "N" keeps it.
  root_.Write("WORK/junk.txt", "x");
  RunMenu("<IDLE>Y<CR>J<CR>N<IDLE>Q");
  EXPECT_TRUE(root_.Exists("WORK/junk.txt"));
}

TEST_F(MenuTest, SettingsFormFromTheMenuAndTheSettingsReadAgain) {
  // Row 13 is KW: 26 there, RET down to the last row, which saves.
  std::string script = "<IDLE>F";
  for (int row = 1; row <= 12; ++row) script += "<CR>";
  script += "26<CR>";
  for (int row = 14; row <= 23; ++row) script += "<CR>";
  script += "x<IDLE>Q";
  const Result r = RunMenu(script);
  EXPECT_NE(home_.Read("VQOPT.VM8").find("\r\nKW=26\r\n"), std::string::npos);
  EXPECT_EQ(r.reloads, 1);
  EXPECT_EQ(r.settings.KW, 26);
}

TEST_F(MenuTest, KeyHelpAndIdleHelp) {
  Result r = RunMenu("<IDLE>?<DUMP>x<IDLE>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("EDITOR KEYS TEXT"), std::string::npos) << r.dumps[0];
  // 編集キー説明 as the caption on row 12.
  EXPECT_NE(r.dumps[0].find("\xe7\xb7\xa8\xe9\x9b\x86\xe3\x82\xad\xe3\x83\xbc\xe8\xaa\xac\xe6\x98\x8e"), std::string::npos);

  // Waiting at the menu: after the help delay the menu's help comes up by
  // itself, and a key takes it away again.
  helpDelay_ = 100;
  r = RunMenu("<DUMP><IDLE>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("MENU HELP TEXT"), std::string::npos) << r.dumps[0];
  EXPECT_TRUE(r.quit);
  // A key before the delay: no help.
  r = RunMenu("<IDLE>Q");
  EXPECT_TRUE(r.quit);
}

TEST_F(MenuTest, TabChangesTabLen) {
  const Result r = RunMenu("<IDLE><TAB>4<CR><DUMP><IDLE>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("TabLen:    4"), std::string::npos) << r.dumps[0];
  EXPECT_EQ(r.tabLen, 4);
}

TEST_F(MenuTest, CommandLineDocumentWithAFindSpecification) {
  root_.Write("WORK/PAPER.SRC", "\tone\r\nabc\r\n");
  const std::vector<std::string> args = {"PAPER.SRC", "abc/T4L2"};
  // The document is read with the tab length of the start (0: stops every
  // 2 columns); "T4" then finds no tab left to expand.
  const Result r = RunMenu("<DUMP>x<DUMP>Q", PlanStartup(args));
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(r.note.find("find of \"abc\""), std::string::npos) << r.note;
  EXPECT_EQ(r.tabLen, 4);
  EXPECT_NE(r.dumps[1].find("Text  :    3 lines ( 12 bytes )"), std::string::npos) << r.dumps[1];
}

TEST_F(MenuTest, LowMemoryTurnsTheLowerPartRed) {
  // Four line slots: at most ten free is low.
  Result r = RunMenu("<DUMP>Q", {}, 22000);
  auto rowAttrs = [&](int row) { return r.attrs.substr(static_cast<size_t>(row - 1) * 81, 8); };
  EXPECT_EQ(rowAttrs(6), "gggggggg");  // Active:
  EXPECT_EQ(rowAttrs(7), "rrrrrrrr");  // Edit  : and below
  EXPECT_EQ(rowAttrs(11), "rrrrrrrr");
  r = RunMenu("<DUMP>Q");
  EXPECT_EQ(rowAttrs(7), "gggggggg");
}

TEST_F(MenuTest, ChangeDirectory) {
  // A directory that is not there: the message, a key, nothing changed.
  Result r = RunMenu("<IDLE>AC:\\NOPE<CR><DUMP>x<DUMP><IDLE>Q");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(r.dumps[0].find("Active : C:\\NOPE"), std::string::npos) << r.dumps[0];
  // ディスクまたはディレクトリがありません．
  EXPECT_NE(r.dumps[0].find("\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf\xe3\x81\xbe\xe3\x81\x9f"),
            std::string::npos) << r.dumps[0];
  EXPECT_NE(r.dumps[1].find("Active: C:\\WORK "), std::string::npos) << r.dumps[1];
  r = RunMenu("<IDLE>AC:\\<CR><DUMP>Q");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("Active: C:\\ "), std::string::npos) << r.dumps[0];
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root_.path()));
}

TEST_F(MenuTest, OpenOverUnsavedChangesAsksFirst) {
  root_.Write("WORK/A.SRC", "alpha\r\n");
  const auto unsaved = [](TextBuffer& b) { b.SetLine(1, "typed today"); };
  // "N": the editing screen on the present document.
  Result r = RunMenu("<IDLE>EN<DUMP>x<IDLE>QY", {}, MemoryBudget::kDefaultBytes, unsaved);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.note.find("editing screen"), std::string::npos);
  EXPECT_EQ(r.name, "");
  // "Y": the buffer is cleared and the chooser opens; ESC there leaves an
  // empty buffer named "*.SRC".
  r = RunMenu("<IDLE>EY<DUMP><ESC><DUMP>Q", {}, MemoryBudget::kDefaultBytes, unsaved);
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(r.dumps[0].find(">dir C:\\WORK\\*.SRC"), std::string::npos) << r.dumps[0];
  EXPECT_NE(r.dumps[1].find("Edit  : *.SRC"), std::string::npos) << r.dumps[1];
  EXPECT_NE(r.dumps[1].find("Text  :    1 lines ( 0 bytes )"), std::string::npos) << r.dumps[1];
  EXPECT_TRUE(r.quit);  // an empty buffer quits without a question
}

TEST_F(MenuTest, SaveWritesTheDocumentUnlessTheBufferIsEmpty) {
  root_.Write("WORK/A.SRC", "alpha\r\n");
  const std::vector<std::string> args = {"A.SRC"};
  RunMenu("<DUMP>x<IDLE>S<IDLE>Q", PlanStartup(args), MemoryBudget::kDefaultBytes);
  EXPECT_EQ(root_.Read("WORK/A.SRC"), "alpha\r\n");
  EXPECT_TRUE(root_.Exists("WORK/A.BAK"));
  RunMenu("<IDLE>S<IDLE>Q");
  EXPECT_FALSE(root_.Exists("WORK/.SRC"));
}

TEST_F(MenuTest, NotEvenOneLineSlot) {
  const Result r = RunMenu("<DUMP>x", {}, 16 * 1024);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("NO MEMORY TEXT"), std::string::npos) << r.dumps[0];
  EXPECT_TRUE(r.quit);
}

}  // namespace
}  // namespace vm
