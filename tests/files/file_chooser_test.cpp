#include "files/file_chooser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/scratch_dir.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"

namespace vm {
namespace {

using test_support::ScratchDir;

// The host's directories with a fixed free space, so that screens compare.
class FixedFreeDirectories : public HostDirectories {
 public:
  unsigned long long FreeBytes(std::string_view) override { return 1234ull * 1024; }
};

// Counts the progress dots.
class RecordingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Write(std::string_view bytes) override {
    if (bytes == ".") ++dots;
    HeadlessBackend::Write(bytes);
  }
  int dots = 0;
};

// Drive C: is a scratch directory; the current directory is C:\WORK, which
// holds 30 files (26 "*.src", 4 "*.txt"), a read-only and a hidden
// document, and the sub-directories DOCS (one document), EMPTY and
// LOCKED (which cannot be read).
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("VELMORA_DRIVE_") + c).c_str());
    setenv("VELMORA_DRIVE_C", root_.path().c_str(), 1);
    root_.MakeDir("WORK");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(root_.Path("WORK"));
  }
  void TearDown() override {
    ::chmod(root_.Path("WORK/LOCKED").c_str(), 0755);
    std::filesystem::current_path(old_);
    unsetenv("VELMORA_DRIVE_C");
  }
  void MakeThirtyFiles() {
    char name[32];
    for (int i = 1; i <= 24; ++i) {
      std::snprintf(name, sizeof name, "WORK/a%02d.src", i);
      root_.Write(name, "x");
    }
    root_.Write("WORK/read.src", "x");
    root_.Write("WORK/rest.src", "x");
    for (int i = 1; i <= 4; ++i) {
      std::snprintf(name, sizeof name, "WORK/b%d.txt", i);
      root_.Write(name, "x");
    }
    root_.Write("WORK/ro.src", "x");
    ::chmod(root_.Path("WORK/ro.src").c_str(), 0444);
    root_.Write("WORK/.secret.src", "x");
    root_.Write("WORK/DOCS/inner.src", "x");
    root_.MakeDir("WORK/EMPTY");
    root_.MakeDir("WORK/LOCKED");
    root_.Write("WORK/LOCKED/hidden.src", "x");
    ::chmod(root_.Path("WORK/LOCKED").c_str(), 0);
  }

  struct Run {
    std::string path;
    int key = 0;
    std::vector<std::string> dumps;
    int progressDots = 0;  // "." written on its own while a directory is read
  };
  // The chooser as the menu's "D" runs it: on the current directory,
  // prompt at row 13, back to row 12.
  Run Choose(const std::string& script, const std::string& pattern = "*.SRC") {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
    StringDumpWriter dumps;
    RecordingBackend backend(items, &dumps, [](HeadlessBackend&) { ADD_FAILURE() << "script exhausted"; });
    Console con(backend);
    FixedFreeDirectories dirs;
    FileChooser chooser(con, dirs);
    Run r;
    r.path = "C:\\WORK";
    chooser.ChooseFile(12, 13, r.path, pattern, r.key);
    r.dumps = dumps.dumps;
    r.progressDots = backend.dots;
    return r;
  }

  ScratchDir root_{"chooser"};
  std::filesystem::path old_;
};

TEST_F(ChooserTest, ListsMatchingFilesAndDirectoriesInFiveColumns) {
  MakeThirtyFiles();
  const Run r = Choose("<DUMP><CR><DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.key, 0x1B);
  // Read-only and hidden documents are never listed, nor what LOCKED holds.
  for (const char* absent : {"ro      .src", "secret", "hidden", "b1"}) {
    EXPECT_EQ(r.dumps[1].find(absent), std::string::npos) << absent;
  }
  test_support::ExpectGolden("chooser_list.txt",
                             r.dumps[0] + kDumpSeparator + r.dumps[1]);
}

TEST_F(ChooserTest, NamesShowTheirControlBytes) {
  root_.Write("WORK/a\x1b[2J.src", "x");
  root_.Write("WORK/b.src", "x");
  root_.MakeDir("WORK/D\x07");
  const Run r = Choose("<DUMP><CR><DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(r.dumps[1].find(" a^[[2J  .src"), std::string::npos) << r.dumps[1];
  EXPECT_NE(r.dumps[1].find("\\D^G"), std::string::npos) << r.dumps[1];
  EXPECT_NE(r.dumps[1].find(" b       .src"), std::string::npos) << "nothing was cleared\n" << r.dumps[1];
}

TEST_F(ChooserTest, Keys) {
  MakeThirtyFiles();
  const struct {
    const char* script;
    int key;
    const char* path;
  } cases[] = {
      {"<CR><RIGHT><CR>", 0x0D, "C:\\WORK\\a01.src"},
      {"<CR><DOWN><DOWN><CR>", 0x0D, "C:\\WORK\\a10.src"},
      {"<CR><DOWN><UP><RIGHT><RIGHT><LEFT><CR>", 0x0D, "C:\\WORK\\a01.src"},
      {"<CR><PGDN><CR>", 0x0D, "C:\\WORK\\read.src"},  // entry 26
      {"<CR><PGDN><PGDN><CR>", 0x0D, ""},  // the last entry, LOCKED: "No file."
      {"<CR><PGDN><PGDN><LEFT><LEFT><LEFT><CR>", 0x0D, "C:\\WORK\\rest.src"},
      {"<CR>r<CR>", 0x0D, "C:\\WORK\\read.src"},
      {"<CR>RR<CR>", 0x0D, "C:\\WORK\\rest.src"},
      {"<CR>RRR<CR>", 0x0D, "C:\\WORK\\rest.src"},  // the last R stays: no wrapping round
      {"<CR><RIGHT>Z<CR>", 0x0D, "C:\\WORK\\a01.src"},  // no entry begins with Z
      {"<CR>\\<CR><RIGHT><CR>", 0x0D, "C:\\WORK\\DOCS\\inner.src"},
      {"<CR>\\\\\\<CR>", 0x0D, ""},                     // LOCKED cannot be searched: "No file."
      {"<CR>\\<CR><ESC><ESC>", 0x1B, ""},  // ESC in DOCS goes back to WORK's list, ESC there ends
      {"FOO<CR>", 0x0D, "FOO.SRC"},                     // a typed name gets the extension
      {"<ESC>", 0x1B, "C:\\WORK"},
  };
  for (const auto& c : cases) {
    const Run r = Choose(c.script);
    EXPECT_EQ(r.key, c.key) << c.script;
    EXPECT_EQ(r.path, c.path) << c.script;
  }
}

TEST_F(ChooserTest, DotGoesUpAndKeepsTheRoot) {
  MakeThirtyFiles();
  // "." in WORK's list brings the prompt back on the root with the pattern.
  const Run r = Choose("<CR><CR><DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find(">dir C:\\*.SRC"), std::string::npos) << r.dumps[0];
  EXPECT_EQ(r.key, 0x1B);
  // A pattern typed after a drive becomes the default pattern: a typed
  // name then gets its extension.
  const Run t = Choose("C:*.TXT<LF>NOTE<CR>");
  EXPECT_EQ(t.key, 0x0D);
  EXPECT_EQ(t.path, "NOTE.TXT");
}

TEST_F(ChooserTest, AtMost512Entries) {
  char name[32];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(name, sizeof name, "WORK/n%03d.src", i);
    root_.Write(name, "x");
  }
  // Page down to the end: "." and the first 511 documents are listed.
  std::string script = "<CR>";
  for (int i = 0; i < 30; ++i) script += "<PGDN>";
  const Run r = Choose(script + "<DUMP><CR>");
  EXPECT_EQ(r.key, 0x0D);
  EXPECT_EQ(r.path, "C:\\WORK\\n510.src");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("n510    .src"), std::string::npos);
  EXPECT_EQ(r.dumps[0].find("n511"), std::string::npos);
  // 602 entries read ("." and ".." too): a dot for the 1st, the 17th, ...
  EXPECT_EQ(r.progressDots, 38);
}

TEST_F(ChooserTest, DriveRelativeText) {
  ScratchDir driveB("chooser-b");
  setenv("VELMORA_DRIVE_B", driveB.path().c_str(), 1);
  driveB.Write("x.src", "x");
  driveB.Write("notes.txt", "x");
  // "B:" lists the current directory of drive B, its root: no "." there.
  Run r = Choose("B:<CR><DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find(" B:\\*.SRC (1234KB free) "), std::string::npos) << r.dumps[0];
  EXPECT_NE(r.dumps[0].find("\n  x       .src   "), std::string::npos) << r.dumps[0];
  // "B:*.TXT" lists it with *.TXT.
  r = Choose("B:*.TXT<CR><CR>");
  EXPECT_EQ(r.key, 0x0D);
  EXPECT_EQ(r.path, "B:\\notes.txt");
  unsetenv("VELMORA_DRIVE_B");
}

}  // namespace
}  // namespace vm
