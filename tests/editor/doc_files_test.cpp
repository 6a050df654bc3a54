/*
 * Checks how documents travel between disk and the line buffer: tabs, derived names, line ends,
 * encodings, wrapping of long lines, and saves that fail part-way. The text rules are plain
 * functions run over tables of cases. The file tests work in a scratch directory: a test writes
 * bytes there, builds a DocRig over real or failing file operations, calls LoadFile or SaveFile,
 * then compares the buffer, the console output and the directory. Keys for prompts and messages
 * have to be queued with backend.Type before the call, because they are read while it runs.
 */
#include "editor/doc_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "../support/files.h"
#include "../support/golden.h"
#include "../support/hostile_text.h"
#include "../support/scratch_dir.h"
#include "../support/unprivileged.h"
#include "editor_fakes.h"
#include "util/visible_text.h"

namespace vm {
namespace {

using namespace std::string_literals;
using editor_test::BufferRig;

// Two bytes in Shift-JIS. The widths expected below count bytes, so one such character takes two
// columns.
const std::string kA = "\x82\xa0";  // "あ"
const std::string kCantWrite = "Can't write. Press <ESC>";
const std::string kOutOfSpace = "Out of space. Press <ESC>";

// --- text rules -------------------------------------------------------------

TEST(DocTextRulesTest, ExpandTabs) {
  struct Case {
    std::string line;
    int t;
    std::string want;
  } cases[] = {
      {"a\tb", 4, "a   b"},
      {"\tx", 0, "  x"},  // tab length 0 expands with 2
      {"no tabs", 8, "no tabs"},
      {"12345678\tx", 8, "12345678        x"},
      {"\t\t", 3, "      "},
      {std::string(120, 'a') + "\t\t", 8, std::string(120, 'a') + std::string(7, ' ')},  // cut at 127
      {"\t", 30000, std::string(127, ' ')},
  };
  // A tab fills up to the next multiple of the tab length: in "a\tb" with length 4 the tab starts
  // at column 1 and becomes 3 blanks. With 120 letters and length 8 the first tab would reach
  // column 128, so the cut at 127 leaves 7 blanks and nothing of the second tab.
  for (const Case& c : cases) EXPECT_EQ(ExpandTabs(c.line, c.t), c.want) << c.line << " / " << c.t;
}

// A run of blanks turns into a tab where it reaches a tab stop, unless only one blank lies before
// that stop. In "1234567" plus 9 blanks, the blank in column 8 stays and the next 8 become one
// tab. Trailing blanks that reach no stop are dropped, so "a   " becomes "a", while 16 blanks
// still give two tabs.
TEST(DocTextRulesTest, CompressTabs) {
  struct Case {
    std::string line;
    int t;
    std::string want;
  } cases[] = {
      {"        x", 8, "\tx"},
      {"123456  x", 8, "123456\tx"},
      {"1234567 x", 8, "1234567 x"},  // a single blank before a stop stays a blank
      {"1234567" + std::string(9, ' ') + "x", 8, "1234567 \tx"},
      {"a   ", 8, "a"},
      {std::string(16, ' '), 8, "\t\t"},
      {"ab  cd", 2, "ab\tcd"},
      {kA + "      x", 8, kA + "\tx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompressTabs(c.line, c.t), c.want) << c.line << " / " << c.t;
}

// Compression drops trailing blanks that end short of a tab stop, so both sides of the round trip
// are stripped before they are compared.
std::string WithoutTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(DocTextRulesTest, CompressedLinesExpandBackToTheSameText) {
  // The fixed seed gives the same lines on each run, so a failing line can be reproduced.
  std::mt19937 rng(7);
  // Four of the six entries are blanks, which makes runs long enough to cross tab stops common.
  const char alphabet[] = {' ', ' ', ' ', ' ', 'a', 'b'};
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 99, below the 127-byte cut of ExpandTabs, so a difference can't come
    // from that cut.
    std::string line(rng() % 100, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof alphabet];
    for (int t : {1, 2, 4, 8}) {
      const std::string back = ExpandTabs(CompressTabs(line, t), t);
      ASSERT_EQ(WithoutTrailingBlanks(back), WithoutTrailingBlanks(line)) << "[" << line << "] t=" << t;
      // The text may come back shorter, through lost trailing blanks, but a longer result would
      // mean that a tab was put where the blanks did not reach its stop.
      ASSERT_LE(back.size(), line.size());
    }
  }
}

TEST(DocTextRulesTest, NamesDerivedFromTheDocumentName) {
  EXPECT_EQ(WithDefaultExtension("PAPER"), "PAPER.SRC");
  // An empty name stays empty instead of turning into ".SRC", so callers can still tell that no
  // name was given.
  EXPECT_EQ(WithDefaultExtension(""), "");
  EXPECT_EQ(WithDefaultExtension("A.TXT"), "A.TXT");
  // The second byte of this character has the value of a backslash. It must be read as part of the
  // character, not as a separator.
  EXPECT_EQ(WithDefaultExtension("\x95\x5c"), "\x95\x5c.SRC");

  // The extension is replaced from the dot to the end, so "PAPER.SRC/X" loses its "/X" as well. A
  // name with nothing before the dot falls back to NONAME.
  EXPECT_EQ(BackupName("X.SRC"), "X.BAK");
  EXPECT_EQ(BackupName("DIR\\PAPER.SRC"), "DIR\\PAPER.BAK");
  EXPECT_EQ(BackupName("PAPER.SRC/X"), "PAPER.BAK");
  EXPECT_EQ(BackupName(""), "NONAME.BAK");
  EXPECT_EQ(BackupName(".SRC"), "NONAME.BAK");

  // Both the backslash and the colon of a drive end the directory part. A path that ends in a
  // separator has an empty file part.
  EXPECT_EQ(FilePart("A:\\DIR\\X.SRC"), "X.SRC");
  EXPECT_EQ(FilePart("A:X.SRC"), "X.SRC");
  EXPECT_EQ(FilePart("DIR\\"), "");
  EXPECT_EQ(FilePart("\x95\x5c.SRC"), "\x95\x5c.SRC") << "a trail byte 5Ch is no separator";
}

// Short names appear as they are; longer ones become drive, ellipsis mark and file part, cut to 18
// bytes. For ABCDEFGHIJKLMNOP.SRC that is 2 + 4 + 12 bytes, so the name stops at L. With 11
// letters and a double-byte character, 17 bytes are used and the character needs two more, so it
// is left out whole rather than split. A path without a drive takes the drive of the current
// directory.
TEST(DocTextRulesTest, DisplayName) {
  const std::string ell = "\x7b\x81\x63\x7d";
  struct Case {
    std::string doc, cwd, want;
  } cases[] = {
      {"X.SRC", "C:\\WORK", "X.SRC"},
      {"ABCDEFGHIJKLM.SRC", "C:\\", "ABCDEFGHIJKLM.SRC"},  // 17 bytes
      {"A:\\DOCS\\PAPERS\\THESIS.SRC", "C:\\", "A:" + ell + "THESIS.SRC"},
      {"\\VERYLONGDIRECTORY\\X.SRC", "D:\\HOME", "D:" + ell + "X.SRC"},
      {"A:\\DIR\\ABCDEFGHIJKLMNOP.SRC", "C:\\", "A:" + ell + "ABCDEFGHIJKL"},
      {"A:\\DIRECTORY\\" + std::string(11, 'a') + kA, "C:\\", "A:" + ell + std::string(11, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayNameOf(c.doc, c.cwd), c.want) << c.doc;
}

// --- files ------------------------------------------------------------------

using test_support::EntryExists;
using test_support::ReadFile;
using test_support::WriteFile;

// Returns a set, so comparisons don't depend on the order in which the system lists entries. A
// directory that can't be opened gives an empty set.
std::set<std::string> DirNames(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

// Makes single steps of saving fail, the rest going to the disk.
class FaultyOps : public PosixDocFileOps {
 public:
  // One value is active at a time. kNoLinks is the odd one: it stands for a file system without
  // hard links, where the save is still expected to succeed.
  enum class Fail { kNone, kCreate, kFirstWrite, kSecondWrite, kSync, kClose, kFinalRename, kBackup, kNoLinks };
  Fail fail = Fail::kNone;
  // Counts over the whole life of the object and is not reset between saves. A test that wants the
  // first write of a second save to fail has to set it back to 0.
  int writes = 0;

  int CreateTemp(const std::string& beside, std::string& tempPath) override {
    // Fails before a file exists, so tempPath is left as it was and there is nothing to clean up.
    if (fail == Fail::kCreate) return -1;
    return PosixDocFileOps::CreateTemp(beside, tempPath);
  }
  bool Write(int fd, const char* data, size_t n) override {
    ++writes;
    if ((fail == Fail::kFirstWrite && writes == 1) || (fail == Fail::kSecondWrite && writes == 2)) {
      // Half of the data really reaches the temporary file. The save then has a partly written
      // file to remove, which the directory checks would show if it stayed behind.
      PosixDocFileOps::Write(fd, data, n / 2);  // the disk fills half-way
      return false;
    }
    return PosixDocFileOps::Write(fd, data, n);
  }
  bool Sync(int fd) override { return fail != Fail::kSync && PosixDocFileOps::Sync(fd); }
  bool Close(int fd) override {
    // The descriptor is closed for real before the failure is reported, so the test itself leaks
    // none.
    const bool ok = PosixDocFileOps::Close(fd);
    return ok && fail != Fail::kClose;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    // Only a rename whose source contains ".save-", the mark of the temporary file, is refused.
    // Other renames go through, so the save can still move the old document back from its backup
    // name.
    if (fail == Fail::kFinalRename && from.find(".save-") != std::string::npos) return false;
    return PosixDocFileOps::Rename(from, to);
  }
  bool KeepAsBackup(const std::string& doc, const std::string& backup) override {
    if (fail == Fail::kBackup) return false;
    // Moves the document instead of linking it, so for a moment no file has the document's name.
    // With kFinalRename the new file then never arrives, and the test can only find "old" under
    // X.SRC if the save puts the backup back.
    if (fail == Fail::kNoLinks || fail == Fail::kFinalRename) return PosixDocFileOps::Rename(doc, backup);
    return PosixDocFileOps::KeepAsBackup(doc, backup);
  }
};

// Gives each test its own scratch directory. Files are written through Path but loaded and saved
// by bare names such as "T.SRC", so the tests rely on the scratch directory being the current one.
class DocFilesTest : public ::testing::Test {
 protected:
  // A test may have left the directory read-only.
  void TearDown() override { chmod(dir_.c_str(), 0755); }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  test_support::ScratchDir scratch_{"docfiles", test_support::ScratchDir::kEnter};
  // Must stay declared after scratch_: members are initialised in the order of their declaration,
  // and this one reads scratch_.
  const std::string dir_ = scratch_.path();
};

// A buffer with the document files on top.
struct DocRig : BufferRig {
  // The base with its buffer and then info are constructed before files, which is given references
  // to them. The file operations also come in by reference, so each test declares them ahead of
  // the rig and they outlive it.
  explicit DocRig(DocFileOps& ops, size_t budgetBytes = MemoryBudget::kDefaultBytes)
      : BufferRig(budgetBytes), files(buffer, info, ops) {}
  DocumentInfo info;
  DocFiles files;
};

// CR ends a line and takes a directly following LF with it; other LFs stay in the text, so
// "a\r\n\nb" gives "a" and "\nb". Only a file without any CR has LF as its line end. Tabs are kept
// when expansion would pass the line limit, as with 20 tabs of length 8, which need 160 columns.
// The final "|" in each result comes from the empty line the buffer started with, which stays
// last.
TEST_F(DocFilesTest, LoadsLinesByTheLineEndRules) {
  struct Case {
    const char* what;
    std::string bytes;
    int tabLen;
    std::string lines;  // the document afterwards, "|" between lines
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", 0, "a|b|"},
      {"CR only", "a\rb\r", 0, "a|b|"},
      {"no end after the last line", "a\r\nb", 0, "a|b|"},
      {"LF without CR stays in the line", "a\nb\r\n", 0, "a\nb|"},
      {"a file without any CR has LF line ends", "a\nb\n\nc", 0, "a|b||c|"},
      {"LF after CR LF", "a\r\n\nb", 0, "a|\nb|"},
      {"empty lines", "a\r\r\nb", 0, "a||b|"},
      {"0x1A ends the text", "a\r\n\x1a" "b\r\n", 0, "a|"},
      {"0x1A inside a line", "ab\x1a" "cd", 0, "ab|"},
      {"tab length 0 expands with 2", "\tx\r\n", 0, "  x|"},
      {"tab length 8", "ab\tx", 8, "ab      x|"},
      {"expansion too long keeps the tabs", std::string(20, '\t') + "x", 8, std::string(20, '\t') + "x|"},
      {"binary bytes", "\x00\x01\xff\x1b[2J\r\n"s, 0, "\x00\x01\xff\x1b[2J|"s},
      {"lone lead byte at the end", "ab\x82", 0, "ab\x82|"},
      {"double-byte text", kA + kA + "\r\n", 0, kA + kA + "|"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("T.SRC"), c.bytes);
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.info.tabLen = c.tabLen;
    // Cleared first, so the check below proves that the load itself set it.
    rig.buffer.saved = false;
    LoadResult r = rig.files.LoadFile("T.SRC", 18);
    EXPECT_EQ(r.status, LoadResult::Status::kLoaded) << c.what;
    EXPECT_FALSE(r.wrapped) << c.what;
    EXPECT_EQ(rig.Lines(), c.lines) << c.what;
    EXPECT_TRUE(rig.buffer.saved) << c.what;
    // Leaves out the empty last line, because the block should cover just the lines that came from
    // the file.
    const int n = rig.buffer.LineCount() - 1;
    EXPECT_EQ(rig.buffer.marks.blockFirstLine, 1) << c.what;
    EXPECT_EQ(rig.buffer.marks.blockLastLine, n) << c.what;
    EXPECT_TRUE(rig.Wrote("  Loading T.SRC")) << c.what;
  }
}

TEST_F(DocFilesTest, EmptyFileLeavesOneEmptyLineAndNoBlock) {
  // The second text starts with 0x1A, which ends it before any line, so it must act like a file of
  // no bytes.
  for (const std::string& bytes : {""s, "\x1a" "abc"s}) {
    WriteFile(Path("E.SRC"), bytes);
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.backend.Type("x");  // ends the no-block warning
    LoadResult r = rig.files.LoadFile("E", 18);
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(rig.Lines(), "");
    EXPECT_TRUE(rig.Wrote("\x1b[33;7m\x20\x94\xcd\x88\xcd\x96\xa2\x90\xdd\x92\xe8\x20"));
  }
}

// A line of 128 bytes is enough to start wrapping. Unbroken text runs on to 10 columns past the
// chosen width: 128 letters at width 70 give 80 and 48, at width 40 they give 50, 50 and 28. A
// width of 500 is held to 126. English breaks at a blank, here after 13 words of 5 bytes, so 200
// bytes give three pieces of 65 and a rest of 5. Double-byte text breaks at the width itself.
TEST_F(DocFilesTest, LongLinesSwitchToWrapMode) {
  const std::string words = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "word ";
    return s;
  }();
  const std::string word13 = [] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += "word ";
    return s;
  }();
  std::string japanese;
  for (int i = 0; i < 100; ++i) japanese += kA;
  // 70 bytes are 35 whole characters, so no cut falls inside one.
  const std::string jp35 = japanese.substr(0, 70);

  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;  // answer to the width prompt
    std::string lines;
  } cases[] = {
      {"default width 70", std::string(128, 'a') + "\r\nshort\r\n", "\r",
       std::string(80, 'a') + "|" + std::string(48, 'a') + "|short|"},
      {"Japanese cut every 70 bytes", japanese + "\r\n", "\r", jp35 + "|" + jp35 + "|" + japanese.substr(0, 60) + "|"},
      {"English cut at the first blank after column 64", words + "\r\n", "\r",
       word13 + "|" + word13 + "|" + word13 + "|word |"},
      {"width typed", std::string(128, 'a'), "40\r",
       std::string(50, 'a') + "|" + std::string(50, 'a') + "|" + std::string(28, 'a') + "|"},
      {"width above the line limit", std::string(128, 'a'), "500\r",
       std::string(126, 'a') + "|aa|"},
      {"control bytes vanish", "a\tb\nc" + std::string(125, 'x') + "\r", "\r",
       "abc" + std::string(77, 'x') + "|" + std::string(48, 'x') + "|"},
      {"text after 0x1A", std::string(130, 'a') + "\x1a" "zzz", "\r",
       std::string(80, 'a') + "|" + std::string(50, 'a') + "|"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("W.SRC"), c.bytes);
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.backend.Type(c.keys);
    LoadResult r = rig.files.LoadFile("W.SRC", 18);
    EXPECT_TRUE(r.wrapped) << c.what;
    EXPECT_EQ(rig.Lines(), c.lines) << c.what;
    EXPECT_TRUE(rig.Wrote("\x95\xcf\x8a\xb7\x95\x9d\x3d")) << c.what;  // "変換幅="
    // The queue has to be used up: the width is asked for once, and no key is left for a later
    // prompt.
    EXPECT_TRUE(rig.backend.keys.empty()) << c.what;
  }
}

TEST_F(DocFilesTest, LoneLeadByteAtTheEndOfAWrappedFileIsReported) {
  // The 130 letters put the load into wrap mode. The file then ends in a lead byte with no trail
  // byte after it.
  WriteFile(Path("L.SRC"), std::string(130, 'a') + "\r\nb\x82");
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.backend.Type("\r");
  rig.files.LoadFile("L.SRC", 18);
  // "ファイル異常です．" on a line of its own; the byte itself is kept.
  EXPECT_TRUE(rig.Wrote("\r\n\x83\x74\x83\x40\x83\x43\x83\x8b\x88\xd9\x8f\xed\x82\xc5\x82\xb7\x81\x44\r\n"));
  EXPECT_EQ(rig.Lines(), std::string(80, 'a') + "|" + std::string(50, 'a') + "|b\x82|");
}

// 100000 bytes make exactly 1250 pieces of 80. The count of 1250 + 3 is made up of these, the
// empty line from the CR, "end" and the buffer's own last line.
TEST_F(DocFilesTest, HundredThousandByteLine) {
  WriteFile(Path("H.SRC"), std::string(100000, 'q') + "\r\nend\r\n");
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.backend.Type("\r");
  LoadResult r = rig.files.LoadFile("H.SRC", 18);
  EXPECT_TRUE(r.wrapped);
  // The CR right after a full 80-byte piece ends an empty line of its own.
  ASSERT_EQ(rig.buffer.LineCount(), 1250 + 3);
  // ASSERT stops at the first wrong piece; EXPECT could report the same fault 1250 times.
  for (int i = 1; i <= 1250; ++i) ASSERT_EQ(rig.buffer.Line(i), std::string(80, 'q')) << i;
  EXPECT_EQ(rig.buffer.Line(1251), "");
  EXPECT_EQ(rig.buffer.Line(1252), "end");
}

// The buffer holds 4600 lines and its own empty line is one of them, so 4599 of the 5000 lines
// fit.
TEST_F(DocFilesTest, FileLongerThanTheCapacity) {
  std::string bytes;
  for (int i = 1; i <= 5000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteFile(Path("BIG.SRC"), bytes);
  PosixDocFileOps ops;
  DocRig rig(ops);
  // Answers the out-of-space message, which waits for ESC.
  rig.backend.Type("\x1b");
  LoadResult r = rig.files.LoadFile("BIG.SRC", 18);
  EXPECT_TRUE(r.cutShort);
  ASSERT_EQ(rig.buffer.LineCount(), 4600);
  EXPECT_EQ(rig.buffer.Line(1), "line 1");
  EXPECT_EQ(rig.buffer.Line(4599), "line 4599");
  EXPECT_EQ(rig.buffer.Line(4600), "");
  EXPECT_TRUE(rig.Wrote(kOutOfSpace));
  EXPECT_FALSE(rig.buffer.saved) << "a cut-short load is not the file";
}

TEST_F(DocFilesTest, LoadingStopsWhenMemoryRunsShort) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += std::string(127, 'm') + "\r\n";
  WriteFile(Path("M.SRC"), bytes);
  PosixDocFileOps ops;
  DocRig rig(ops);
  // Room for about 50 lines of 127 bytes above the reserve.
  rig.budget.Take(rig.budget.LargestFree() - (20992 + 50 * 128 + 10));
  rig.backend.Type("\x1b");
  LoadResult r = rig.files.LoadFile("M.SRC", 18);
  EXPECT_TRUE(r.cutShort);
  // The 50 lines are only an estimate, so the bounds are loose. The upper one shows that the load
  // stopped before the 200 lines of the file.
  EXPECT_GT(r.lines, 40);
  EXPECT_LT(r.lines, 200);
  EXPECT_TRUE(rig.Wrote(kOutOfSpace));
  EXPECT_FALSE(rig.buffer.saved);
}

TEST_F(DocFilesTest, LoadingIntoADocumentInsertsBeforeTheCursorLine) {
  WriteFile(Path("B.SRC"), "a\r\nb\r\n");
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.Fill({"x", "y"});
  rig.buffer.saved = true;
  rig.buffer.cursor.line = 2;
  rig.files.LoadFile("B.SRC", 2);
  EXPECT_EQ(rig.Lines(), "x|a|b|y");
  EXPECT_EQ(rig.buffer.marks.blockFirstLine, 2);
  EXPECT_EQ(rig.buffer.marks.blockLastLine, 3);
  EXPECT_FALSE(rig.buffer.saved);
}

// No chooser is set here, so a pattern or an empty name has nothing to pick a file and is reported
// like a missing one. DIR.SRC exists but is a directory. The text and the saved flag must come
// through unchanged.
TEST_F(DocFilesTest, NamesThatCannotBeLoadedAreNotFound) {
  ASSERT_EQ(mkdir(Path("DIR.SRC").c_str(), 0755), 0);
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"NOPE", "NOPE.SRC is not found."},
      {"*.SRC", "*.SRC is not found."},
      {"DIR.SRC", "DIR.SRC is not found."},
      {"", " is not found."},
  };
  for (const Case& c : cases) {
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.Fill({"keep"});
    rig.buffer.saved = true;
    rig.backend.Type("x");
    LoadResult r = rig.files.LoadFile(c.name, 18);
    EXPECT_EQ(r.status, LoadResult::Status::kNotFound) << c.name;
    EXPECT_TRUE(rig.Wrote(c.shown)) << c.name;
    EXPECT_TRUE(rig.backend.keys.empty()) << "one key is read";
    EXPECT_EQ(rig.Lines(), "keep");
    EXPECT_TRUE(rig.buffer.saved);
  }
}

TEST_F(DocFilesTest, MessagesShowTheControlBytesOfNames) {
  for (const auto& h : test_support::HostileTexts()) {
    // A lead byte takes the "." after it: "az\x82.SRC" gets ".SRC" again.
    const std::string name = h.bytes + ".SRC";
    const std::string shown = VisibleSjis(WithDefaultExtension(name));
    // Checks the expectation itself first: if the visible form did not start as the table says,
    // the output checks below would prove little.
    ASSERT_EQ(shown.substr(0, h.shown.size()), h.shown) << h.what;
    {
      PosixDocFileOps ops;
      DocRig rig(ops);
      rig.backend.Type("x");
      EXPECT_EQ(rig.files.LoadFile(name, 18).status, LoadResult::Status::kNotFound) << h.what;
      EXPECT_TRUE(rig.Wrote(shown + " is not found.")) << h.what << ": " << rig.backend.out;
      // The raw bytes must not reach the terminal, where control bytes could act as commands.
      EXPECT_FALSE(rig.Wrote(h.bytes)) << h.what;
    }
    // Names the host can hold load and save under their own bytes.
    if (h.shown.find("\\x") != std::string::npos) continue;
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.Fill({"text"});
    ASSERT_TRUE(rig.files.SaveFile(name)) << h.what;
    EXPECT_TRUE(rig.Wrote("Writing " + shown)) << h.what;
    EXPECT_EQ(ReadFile(Path(name)), "text\r\n");
    // A second rig starts with empty output, so the checks below see only what the load wrote, not
    // the messages of the save.
    DocRig again(ops);
    EXPECT_EQ(again.files.LoadFile(name, 18).status, LoadResult::Status::kLoaded) << h.what;
    EXPECT_TRUE(again.Wrote("Loading " + shown)) << h.what;
    EXPECT_FALSE(again.Wrote(h.bytes)) << h.what;
  }
}

TEST_F(DocFilesTest, ChooserPicksTheFileForPatterns) {
  WriteFile(Path("PICK.SRC"), "picked\r\n");
  PosixDocFileOps ops;
  DocRig rig(ops);
  int row = 0;
  // The chooser gets the row passed to LoadFile, fills in the path and returns the key that ended
  // it. 0x0D takes the path.
  rig.files.SetChooser([&](int promptRow, std::string& path) {
    row = promptRow;
    path = "PICK.SRC";
    return 0x0D;
  });
  rig.files.LoadFile("*.SRC", 2);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(rig.Lines(), "picked|");

  DocRig esc(ops);
  // The path is filled in here too, so the test shows that the returned ESC alone decides and that
  // a cancelled load reports no missing file.
  esc.files.SetChooser([](int, std::string& path) {
    path = "PICK.SRC";
    return 0x1B;
  });
  LoadResult r = esc.files.LoadFile("", 18);
  EXPECT_EQ(r.status, LoadResult::Status::kCancelled);
  EXPECT_EQ(esc.Lines(), "");
  EXPECT_FALSE(esc.Wrote("not found"));
}

TEST_F(DocFilesTest, LoadEditSaveRoundTrip) {
  const std::string original = "first\r\n        indented\r\n" + kA + "\r\nlast\r\n";
  WriteFile(Path("DOC.SRC"), original);
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.info.name = "DOC.SRC";
  rig.files.LoadFile(rig.info.name, 18);
  ASSERT_EQ(rig.Lines(), "first|        indented|" + kA + "|last|");
  EXPECT_TRUE(rig.buffer.saved);

  rig.buffer.cursor.line = 1;
  ASSERT_TRUE(rig.buffer.StoreLine(1, "first, edited"));
  ASSERT_TRUE(rig.buffer.InsertLine(2, "inserted"));
  // The line inserted above has moved "last" from 4 to 5.
  rig.buffer.DeleteLine(5);  // "last"
  EXPECT_FALSE(rig.buffer.saved);

  ASSERT_TRUE(rig.files.SaveFile(rig.info.name));
  // The indented line is written with its 8 blanks, as the tab length was left at its default and
  // no compression takes place.
  const std::string saved = "first, edited\r\ninserted\r\n        indented\r\n" + kA + "\r\n";
  EXPECT_EQ(ReadFile(Path("DOC.SRC")), saved) << "trailing empty line dropped, CR LF after each line";
  EXPECT_EQ(ReadFile(Path("DOC.BAK")), original);
  EXPECT_EQ(DirNames(dir_), (std::set<std::string>{"DOC.SRC", "DOC.BAK"}));
  EXPECT_TRUE(rig.buffer.saved);
  EXPECT_EQ(rig.info.settingsName, "DOC.SRC");
  EXPECT_EQ(rig.info.displayName, "DOC.SRC");
  // There were five lines before the save. The empty last one is dropped from the buffer too, not
  // just from the file, which is why the document loaded again below has one "|" more.
  EXPECT_EQ(rig.buffer.LineCount(), 4);
  EXPECT_TRUE(rig.Wrote("\r\x1b[0KWriting DOC.SRC"));

  // Loaded again, the saved file gives the same document.
  DocRig again(ops);
  again.files.LoadFile("DOC.SRC", 18);
  EXPECT_EQ(again.Lines(), rig.Lines() + "|");
}

// The buffer holds Shift-JIS whatever the file used, so the load has to remember the encoding, the
// line ends and the byte-order mark for the save.
TEST_F(DocFilesTest, SavingKeepsTheEncodingAndLineEndsTheDocumentWasReadIn) {
  const std::string kanjiUtf8 = "\xe6\xbc\xa2\xe5\xad\x97";  // "漢字"
  const std::string kanjiSjis = "\x8a\xbf\x8e\x9a";
  struct Case {
    const char* what;
    std::string file;
    std::string lines;  // as the buffer holds them (Shift-JIS)
  } cases[] = {
      {"Shift-JIS CR LF", "!Math\r\n" + kanjiSjis + " x^2\r\n\r\nend\r\n", "!Math|" + kanjiSjis + " x^2||end|"},
      {"Shift-JIS LF", "!Math\n" + kanjiSjis + " x^2\n", "!Math|" + kanjiSjis + " x^2|"},
      {"UTF-8 LF", "!Math\n" + kanjiUtf8 + " x^2\n\nend\n", "!Math|" + kanjiSjis + " x^2||end|"},
      {"UTF-8 CR LF", kanjiUtf8 + "\r\n", kanjiSjis + "|"},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + kanjiUtf8 + "\n", kanjiSjis + "|"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("RT.SRC"), c.file);
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.info.name = "RT.SRC";
    ASSERT_EQ(rig.files.LoadFile("RT.SRC", 18).status, LoadResult::Status::kLoaded) << c.what;
    EXPECT_EQ(rig.Lines(), c.lines) << c.what;
    ASSERT_TRUE(rig.files.SaveFile("RT.SRC")) << c.what;
    // Nothing was edited, so the file must come back byte for byte, and the backup, being the
    // previous file, is equal to it.
    EXPECT_EQ(ReadFile(Path("RT.SRC")), c.file) << c.what;
    EXPECT_EQ(ReadFile(Path("RT.BAK")), c.file) << c.what;
  }
}

TEST_F(DocFilesTest, CharacterWithoutShiftJisFormLoadsNothing) {
  WriteFile(Path("BAD.SRC"), "ok\n\xe6\xbc\xa2 \xf0\x9f\x98\x80\n");
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.backend.Type("x");  // the key after the message
  const LoadResult r = rig.files.LoadFile("BAD.SRC", 18);
  EXPECT_EQ(r.status, LoadResult::Status::kBadText);
  EXPECT_EQ(r.errorLine, 2);
  EXPECT_NE(r.error.find("U+1F600"), std::string::npos) << r.error;
  EXPECT_EQ(rig.Lines(), "");
  EXPECT_TRUE(rig.Wrote("BAD.SRC:2: "));
  EXPECT_TRUE(rig.backend.keys.empty());
}

// Both lines have their blanks end at column 8, so each run becomes one tab in the file, while the
// buffer must hold blanks again afterwards.
TEST_F(DocFilesTest, SavingCompressesTabsInTheFileOnly) {
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.info.tabLen = 8;
  rig.Fill({"        x", "a       b"});
  ASSERT_TRUE(rig.files.SaveFile("TAB.SRC"));
  EXPECT_EQ(ReadFile(Path("TAB.SRC")), "\tx\r\na\tb\r\n");
  EXPECT_EQ(rig.Lines(), "        x|a       b");
  EXPECT_TRUE(rig.Wrote("Compress tabs(8) ..."));
  EXPECT_TRUE(rig.Wrote("Expanding tabs...\r\n"));
}

TEST_F(DocFilesTest, InvalidNameIsAskedFor) {
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.Fill({"text"});
  // The typed name goes through the usual rules: it is put in capitals and gets the default
  // extension, giving NEW.SRC.
  rig.backend.Type("new\r");
  ASSERT_TRUE(rig.files.SaveFile("*.SRC"));
  EXPECT_TRUE(rig.Wrote("Save : File Name = "));
  EXPECT_EQ(rig.info.name, "NEW.SRC");
  EXPECT_EQ(ReadFile(Path("NEW.SRC")), "text\r\n");

  DocRig none(ops);
  none.Fill({"text"});
  // Enter on an empty prompt gives up the save. That returns false but is no write error, so the
  // message for one must not appear.
  none.backend.Type("\r");
  EXPECT_FALSE(none.files.SaveFile(""));
  EXPECT_FALSE(none.Wrote(kCantWrite));
  EXPECT_EQ(DirNames(dir_), (std::set<std::string>{"NEW.SRC"}));
}

// Each failing case must leave "old" in X.SRC. The backup is "-" there because the older one is
// deleted before writing starts. A backup that can't be made does not stop the save, so that case
// ends with "new" and no backup.
TEST_F(DocFilesTest, NoStepOfSavingLosesThePreviousVersion) {
  using Fail = FaultyOps::Fail;
  struct Case {
    const char* what;
    Fail fail;
    bool ok;
    std::string doc;     // X.SRC afterwards
    std::string backup;  // X.BAK afterwards ("-" when absent)
  } cases[] = {
      {"all well", Fail::kNone, true, "new", "old"},
      {"no hard links", Fail::kNoLinks, true, "new", "old"},
      {"create fails", Fail::kCreate, false, "old", "-"},
      {"first write fails", Fail::kFirstWrite, false, "old", "-"},
      {"write fails mid-way", Fail::kSecondWrite, false, "old", "-"},
      {"flush to disk fails", Fail::kSync, false, "old", "-"},
      {"close fails", Fail::kClose, false, "old", "-"},
      {"final rename fails", Fail::kFinalRename, false, "old", "-"},
      {"backup cannot be made", Fail::kBackup, true, "new", "-"},
  };
  // Big enough to go to the disk in more than one write.
  std::string newText;
  // 1000 lines of 102 bytes make 102000 bytes, and kSecondWrite depends on there being a second
  // write.
  for (int i = 0; i < 1000; ++i) newText += std::string(100, 'n') + "\r\n";
  for (const Case& c : cases) {
    WriteFile(Path("X.SRC"), "old");
    WriteFile(Path("X.BAK"), "older");
    FaultyOps ops;
    ops.fail = c.fail;
    DocRig rig(ops);
    for (int i = 1; i <= 1000; ++i) rig.buffer.SetLine(i, std::string(100, 'n'));
    rig.buffer.SetLineCount(1000);
    // Set beforehand, so a failing save has to clear the flag for the check below to pass.
    rig.buffer.saved = true;
    rig.backend.Type("\x1b");
    EXPECT_EQ(rig.files.SaveFile("X.SRC"), c.ok) << c.what;
    EXPECT_EQ(rig.buffer.saved, c.ok) << c.what;
    EXPECT_EQ(rig.Wrote(kCantWrite), !c.ok) << c.what;
    // After a success the queued ESC must still be there, since no message was waiting for it.
    EXPECT_EQ(rig.backend.keys.empty(), !c.ok) << c.what << ": one key after the failure";
    const std::string doc = ReadFile(Path("X.SRC"));
    EXPECT_EQ(doc, c.doc == "new" ? newText : c.doc) << c.what;
    EXPECT_EQ(EntryExists(Path("X.BAK")) ? ReadFile(Path("X.BAK")) : "-", c.backup) << c.what;
    std::set<std::string> want{"X.SRC"};
    if (c.backup != "-") want.insert("X.BAK");
    EXPECT_EQ(DirNames(dir_), want) << c.what << ": no temporary file is left";
    std::remove(Path("X.SRC").c_str());
    std::remove(Path("X.BAK").c_str());
  }
}

TEST_F(DocFilesTest, FileSystemThatFills) {
  WriteFile(Path("F.SRC"), "old\r\n");
  PosixDocFileOps ops;
  DocRig rig(ops);
  for (int i = 1; i <= 1000; ++i) rig.buffer.SetLine(i, std::string(100, 'f'));
  rig.buffer.SetLineCount(1000);
  rig.backend.Type("\x1b");

  // A file size limit makes writes past 20000 bytes fail as on a full disk.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ign {}, oldAct {};
  // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
  // write returns an error instead. This has to be in place before the limit is lowered.
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &oldAct);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
  // limit again without special rights.
  small.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit and the signal action are restored, because
  // both hold for the whole process and would affect later tests.
  const bool ok = rig.files.SaveFile("F.SRC");
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &oldAct, nullptr);

  EXPECT_FALSE(ok);
  EXPECT_TRUE(rig.Wrote(kCantWrite));
  EXPECT_EQ(ReadFile(Path("F.SRC")), "old\r\n");
  EXPECT_EQ(DirNames(dir_), (std::set<std::string>{"F.SRC"}));
}

TEST_F(DocFilesTest, UnwritableDirectory) {
  WriteFile(Path("U.SRC"), "old\r\n");
  WriteFile(Path("U.BAK"), "older\r\n");
  // Without write permission on the directory no entry can be created, renamed or removed, so both
  // deleting the old backup and creating the temporary file fail.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  // Permissions do not stop root: the save runs in a child that is not,
  // and reports each check that failed as a bit of its exit status.
  enum Fault { kSaved = 1, kNoBackupMessage = 2, kNoCantWrite = 4, kFlaggedSaved = 8 };
  const int faults = test_support::RunUnprivileged([] {
    PosixDocFileOps ops;
    DocRig rig(ops);
    rig.Fill({"new"});
    rig.backend.Type("\x1b");
    int f = 0;
    if (rig.files.SaveFile("U.SRC")) f |= kSaved;
    if (!rig.Wrote("U.BAK : invalid.\r\n")) f |= kNoBackupMessage;
    if (!rig.Wrote(kCantWrite)) f |= kNoCantWrite;
    if (rig.buffer.saved) f |= kFlaggedSaved;
    return f;
  });
  ASSERT_NE(faults, test_support::kCannotDropRoot) << "the child could not give up root";
  ASSERT_GE(faults, 0) << "no child ran";
  // The four flags add up to at most 15, so a larger status is not a set of these flags.
  ASSERT_LT(faults, 16) << "the child ended with status " << faults;
  EXPECT_FALSE(faults & kSaved) << "the save reported success";
  EXPECT_FALSE(faults & kNoBackupMessage);
  EXPECT_FALSE(faults & kNoCantWrite);
  EXPECT_FALSE(faults & kFlaggedSaved);
  EXPECT_EQ(ReadFile(Path("U.SRC")), "old\r\n");
  EXPECT_EQ(ReadFile(Path("U.BAK")), "older\r\n");
}

// The save puts a new file in the document's place by renaming, which needs rights on the
// directory and not on the file. The mode has to be carried over to the new file, or the document
// would lose its write protection.
TEST_F(DocFilesTest, ReadOnlyDocumentIsReplacedKeepingItsMode) {
  WriteFile(Path("R.SRC"), "old\r\n");
  ASSERT_EQ(chmod(Path("R.SRC").c_str(), 0444), 0);
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.Fill({"new"});
  ASSERT_TRUE(rig.files.SaveFile("R.SRC"));
  EXPECT_EQ(ReadFile(Path("R.SRC")), "new\r\n");
  EXPECT_EQ(ReadFile(Path("R.BAK")), "old\r\n");
  struct stat st;
  ASSERT_EQ(stat(Path("R.SRC").c_str(), &st), 0);
  // The mask removes the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(DocFilesTest, BackupThatCannotBeDeletedIsReportedAndTheSaveGoesOn) {
  WriteFile(Path("D.SRC"), "old\r\n");
  ASSERT_EQ(mkdir(Path("D.BAK").c_str(), 0755), 0);
  // A directory with something in it can't be removed, which makes deleting the backup fail even
  // for root.
  WriteFile(Path("D.BAK/inside"), "keep");
  PosixDocFileOps ops;
  DocRig rig(ops);
  rig.Fill({"new"});
  EXPECT_TRUE(rig.files.SaveFile("D.SRC"));
  EXPECT_TRUE(rig.Wrote("D.BAK : invalid.\r\n"));
  EXPECT_EQ(ReadFile(Path("D.SRC")), "new\r\n");
  EXPECT_EQ(ReadFile(Path("D.BAK/inside")), "keep");
  EXPECT_TRUE(rig.buffer.saved);
}

// The backup name of X.BAK is X.BAK itself. The usual deletion of the old backup would remove the
// document before its new text is written, so the save must skip it. The failing second save shows
// this, as the text of the first must survive.
TEST_F(DocFilesTest, DocumentNamedLikeItsBackupIsNeverDeleted) {
  WriteFile(Path("X.BAK"), "old\r\n");
  FaultyOps ops;
  DocRig rig(ops);
  rig.Fill({"new"});
  ASSERT_TRUE(rig.files.SaveFile("X.BAK"));
  EXPECT_EQ(ReadFile(Path("X.BAK")), "new\r\n");
  ops.fail = FaultyOps::Fail::kFirstWrite;
  // The first save has already counted its writes; without the reset the first write of this one
  // would not be number 1 and would not fail.
  ops.writes = 0;
  rig.buffer.SetLine(1, "newer");
  rig.backend.Type("\x1b");
  EXPECT_FALSE(rig.files.SaveFile("X.BAK"));
  EXPECT_EQ(ReadFile(Path("X.BAK")), "new\r\n");
  EXPECT_EQ(DirNames(dir_), (std::set<std::string>{"X.BAK"}));
}

// Wildcards, empty file parts and names of existing directories are refused. A path through a
// directory and a name with a drive are fine, and so is one whose trail byte equals a backslash.
TEST_F(DocFilesTest, ValidFileNames) {
  ASSERT_EQ(mkdir(Path("SUB").c_str(), 0755), 0);
  PosixDocFileOps ops;
  DocRig rig(ops);
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"X.SRC", true},   {"SUB\\X.SRC", true}, {"A:X.SRC", true}, {"\x95\x5c.SRC", true},
      {"", false},       {"SUB\\", false},     {"A:", false},     {".", false},
      {"*.SRC", false},  {"X?.SRC", false},    {"SUB", false},    {"..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.files.IsValidFileName(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The screen after a session of loads and saves, as the headless display
// would dump it. Regenerate with VELMORA_UPDATE_GOLDENS=1 and read the diff.
TEST_F(DocFilesTest, ScreenOfALoadAndSaveSession) {
  // One file brings in several rules at once: the 130 letters start wrapping, the tab vanishes as
  // a control byte, and the last lead byte has no partner.
  WriteFile(Path("WRAP.SRC"), std::string(130, 'a') + "\r\n\tb\x82");
  FaultyOps ops;
  DocRig rig(ops);
  Console& con = rig.console;
  rig.info.tabLen = 4;

  // Each step starts at a cursor position of its own, so the output of the four steps can be told
  // apart in the dump.
  con.CursorTo(1, 10);
  rig.backend.Type("x");
  rig.files.LoadFile("MISSING", 18);
  con.CursorTo(1, 14);
  // Width 40 cuts unbroken text at 50, so the 130 letters become lines of 50, 50 and 30.
  rig.backend.Type("40\r");
  rig.files.LoadFile("WRAP", 18);
  con.CursorTo(1, 18);
  ASSERT_TRUE(rig.files.SaveFile("WRAP.SRC"));
  con.CursorTo(1, 21);
  // Changes the buffer after the good save. If the failing save touched the file, the z's or a
  // shortened text would show up in the comparison at the end.
  rig.buffer.SetLine(1, std::string(30, 'z'));
  ops.fail = FaultyOps::Fail::kFirstWrite;
  // The save above has already counted its writes, so the counter must start again for the first
  // write to fail.
  ops.writes = 0;
  rig.backend.Type("\x1b");
  EXPECT_FALSE(rig.files.SaveFile("WRAP.SRC"));
  EXPECT_TRUE(rig.Wrote("\rCan't write. Press <ESC>"));

  test_support::ExpectGolden("load_save_screen.txt", con.Screen().DumpText());
  // The failed save left the first one's file (the older backup went at
  // its start, as every save deletes the backup before writing).
  EXPECT_EQ(ReadFile(Path("WRAP.SRC")),
            std::string(50, 'a') + "\r\n" + std::string(50, 'a') + "\r\n" + std::string(30, 'a') + "\r\nb\x82\r\n");
  EXPECT_EQ(DirNames(dir_), (std::set<std::string>{"WRAP.SRC"}));
}

}  // namespace
}  // namespace vm
