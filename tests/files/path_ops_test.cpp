/*
 * Checks how DOS-style names are matched against wildcard patterns, laid out for directory
 * listings, and joined to or split from paths. The first two tests run tables of plain strings.
 * The third works on real files: it enters a scratch directory and fills it before HostDirectories
 * answers which names are directories, and SplitPath gets the same object to tell a directory from
 * a file name.
 */
#include "files/path_ops.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "../support/scratch_dir.h"
#include "files/directory_source.h"

namespace vm {
namespace {

TEST(PathOps, MatchName) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.SRC", "PAPER.SRC", true},
      {"*.SRC", "paper.src", true},  // host names in any case
      {"*.SRC", "PAPER.SR", false},
      {"*.S*", "A.S", true},
      {"*.S*", "A.SR", true},
      {"*.S*", "A.SRC", true},
      {"*.S*", "A.TXT", false},
      {"AB*", "ABC", true},
      {"AB*", "ABC.SRC", false},  // no "." in the pattern: only names without an extension
      {"A?C.*", "ABC.X", true},
      {"A?C.*", "ABBC.X", false},
      {"*", "ANY.THING", true},
      {"", "ANY.THING", true},
      {"*.*", "..", true},
      {"*.SRC", "..", false},
      {"*.SRC", ".", false},
      {"*.*", "README", true},
      // Host names longer than eight plus three: a pattern part ending in a
      // wildcard takes the rest.
      {"*.SRC", "paper-answers.src", true},
      {"PAPER*.SRC", "paper-answers.src", true},
      {"PAPER.SRC", "paper-answers.src", false},
      {"*.*", "page.html", true},
      {"*.HT", "page.html", false},
      {"*.SRC", "paper.v2.src", true},
      {"PAPER*.SRC", "paper.v2.src", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchName(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // The form is eight name columns, a dot and three extension columns. A star fills what its part
  // has left: "*AB" gives 8 - 2 = 6 question marks before AB. An empty name part becomes all
  // question marks, while an empty extension stays blank.
  EXPECT_EQ(NameForm("*.SRC"), "????????.SRC");
  EXPECT_EQ(NameForm("*AB"), "??????AB.   ");
  EXPECT_EQ(NameForm("."), "????????.   ");
}

// Each expected text has 13 columns: a backslash for a directory or a blank, then twelve for the
// name. An extension splits these 8 + 1 + 3 at the last dot, and a part that is too long ends in
// "~".
TEST(PathOps, ListText) {
  const struct {
    const char* name;
    bool dir;
    const char* text;
  } cases[] = {
      {"A.SRC", false, " A       .SRC"},
      {"DOC", true, "\\DOC         "},
      {".", true, "         .   "},
      {"..", true, "         ..  "},
      {"README", false, " README      "},
      {"paper-answers.src", false, " paper-a~.src"},
      {"page.html", false, " page    .ht~"},
      {"a-very-long-name", false, " a-very-long~"},
      {"paper.v2.src", false, " paper.v2.src"},
      // Control bytes are shown, in the same columns.
      {"a\x1b[2J", false, " a^[[2J      "},
      {"x\x07\x7f.s\x1b", false, " x^G^?   .s^["},
      {"\x1b\x1b\x1b\x1b\x1b.SRC", false, " ^[^[^[^~.SRC"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListText(c.name, c.dir), c.text) << c.name;
}

TEST(PathOps, JoinSplitAndDirectories) {
  // A backslash is put between the parts unless the path is empty or already ends in a separator
  // or a drive colon.
  EXPECT_EQ(JoinPath("C:\\WORK", "*.SRC"), "C:\\WORK\\*.SRC");
  EXPECT_EQ(JoinPath("C:\\", "A.SRC"), "C:\\A.SRC");
  EXPECT_EQ(JoinPath("B:", "A.SRC"), "B:A.SRC");
  EXPECT_EQ(JoinPath("", "A.SRC"), "A.SRC");
  // A directory ending in a double-byte character whose trail byte is "\".
  EXPECT_EQ(JoinPath("\x95\x5c", "A"), "\x95\x5c\\A");

  setenv("VELMORA_DRIVE_C", "/", 1);
  test_support::ScratchDir dir("paths", test_support::ScratchDir::kEnter);
  dir.MakeDir("SUB");
  dir.Write("A.SRC", "x");
  HostDirectories dirs;
  EXPECT_TRUE(IsDirectory(dirs, ""));
  EXPECT_TRUE(IsDirectory(dirs, "B:"));
  EXPECT_TRUE(IsDirectory(dirs, "\\"));
  EXPECT_TRUE(IsDirectory(dirs, "B:\\"));
  EXPECT_TRUE(IsDirectory(dirs, "SUB"));
  EXPECT_TRUE(IsDirectory(dirs, "sub"));
  EXPECT_FALSE(IsDirectory(dirs, "A.SRC"));
  // A pattern is not a directory, even though this one would match SUB.
  EXPECT_FALSE(IsDirectory(dirs, "S*"));
  EXPECT_FALSE(IsDirectory(dirs, "MISSING"));

  const struct {
    const char* in;
    const char* path;
    const char* name;
  } splits[] = {
      {"C:\\WORK\\*.SRC", "C:\\WORK\\", "*.SRC"},
      {"B:*.TXT", "B:", "*.TXT"},
      {"*.FIG", "", "*.FIG"},
      {"SUB", "SUB", "*.*"},
  };
  for (const auto& s : splits) {
    // SplitPath reads the whole text from path and cuts it down in place. "SUB" stays whole
    // because that directory exists, and its name becomes "*.*".
    std::string path = s.in, name;
    SplitPath(dirs, path, name);
    EXPECT_EQ(path, s.path) << s.in;
    EXPECT_EQ(name, s.name) << s.in;
  }
}

}  // namespace
}  // namespace vm
