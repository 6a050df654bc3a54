/*
 * Drives the editor with the block menu attached by scripted keystrokes and checks what the
 * commands leave behind: text, block marks, cursor, screen and files. Each test hands lines, a
 * cursor position and a key script to the rig, which builds a new editor, runs its key loop until
 * the script leaves it, and copies the outcome into a result. The menu's state and the scratch
 * directory outlive a run, so a later run on the same rig can use what an earlier one marked or
 * wrote. Most checks are tables of cases, one rig per case.
 */
#include "editor/block_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/sjis_text.h"
#include "editor/editing_screen.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::ScratchDir;
using test_support::Sj;
using test_support::U8;

// The headless console with everything written kept, so that messages
// that blink away can be checked.
class LoggingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // Takes the bytes as they are sent, escape sequences and bell codes included, before the screen
  // interprets them. Text is in Shift-JIS here, so a search for Japanese needs its pattern
  // converted with Sj.
  void Write(std::string_view bytes) override {
    log += bytes;
    HeadlessBackend::Write(bytes);
  }
  std::string log;
};

// The editor with the block menu on a buffer of its own, in a scratch
// directory that is the current one. Lines are given in UTF-8.
struct BlockRig {
  // Copied out of the editor's objects, which are gone when Run returns.
  struct Result {
    std::string lines;  // "|" between lines, UTF-8
    int line = 0, column = 0;
    int blockFirst = 0, blockLast = 0;
    std::vector<std::string> dumps;
    std::string log;                 // everything written, Shift-JIS
    std::string attrs;               // the attributes of the last screen
    int key = 0;
  };

  // The menu's help text comes from this file. It also counts as the one entry of an otherwise
  // empty directory.
  BlockRig() { dir.Write("VMHelp.src", "!Block\r\nBLOCK KEYS\r\n!End\r\n"); }

  // Types the script into a new editor and returns what it left. The script has to leave the
  // editor itself, with <ESC> or ^KD; one that runs out of keys is reported as a failure.
  Result Run(const std::vector<std::string>& lines, int line, int column, const std::string& script,
             const std::function<void(EditorCore&)>& prepare = {}) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
    StringDumpWriter dumps;
    // Throwing is the way out of the key loop when no key is left; the catch around screen.Run
    // turns it into a test failure.
    LoggingBackend backend(items, &dumps, [](HeadlessBackend&) { throw std::runtime_error("script exhausted"); });
    Console con(backend);
    FakeClock clock({}, TimeOfDay{9, 5, 0, 0});
    MemoryBudget budget;
    TextBuffer buf(budget, con, clock);
    buf.AllocateSlots();
    int n = 0;
    for (const std::string& l : lines) buf.SetLine(++n, Sj(l));
    // No lines at all still make a document of one line.
    buf.SetLineCount(std::max(n, 1));
    buf.saved = true;
    buf.cursor.line = line;
    buf.cursor.column = column;
    DocumentInfo info;
    info.name = "DOC.SRC";
    info.displayName = "DOC.SRC";
    info.tabLen = tabLen;
    // These work on real files. Names typed in a script are relative, so they land in the scratch
    // directory only because it is the current one.
    PosixDocFileOps ops;
    DocFiles files(buf, info, ops);
    // Stands in for choosing a file by hand: it answers with `chosen` and the code of Enter. The
    // member is read at the time of the call, so a test can set it between runs.
    files.SetChooser([this](int, std::string& path) {
      path = chosen;
      return 0x0D;
    });
    HelpViewer help(con, dir.path());
    BlockMenu menu(files, ops);
    // Put in before the first key and copied back after the last, so a test can preset a column
    // block or look at the one its keys marked.
    menu.State() = state;
    BlockEditHooks hooks(menu);
    EditingScreen screen(EditorParts{con, clock, buf, info, help, hooks});
    // Runs once the buffer and screen exist but before any key, which lets a test set marks or the
    // cursor's screen row directly.
    if (prepare) prepare(screen.Core());
    Result r;
    try {
      r.key = screen.Run();
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << "the script ran out: " << script;
    }
    // An empty line adds nothing but its separator: "|c" is a blank line followed by c.
    for (int i = 1; i <= buf.LineCount(); ++i) r.lines += (i > 1 ? "|" : "") + U8(buf.Line(i));
    r.line = buf.cursor.line;
    r.column = buf.cursor.column;
    r.blockFirst = buf.marks.blockFirstLine;
    r.blockLast = buf.marks.blockLastLine;
    r.dumps = dumps.dumps;
    r.log = backend.log;
    r.attrs = backend.Screen().DumpAttributes();
    state = menu.State();
    return r;
  }

  ScratchDir dir{"blocks", ScratchDir::kEnter};
  BlockState state;
  std::string chosen;
  int tabLen = 0;
};

// Row 1 of a screen dump, its trailing blanks removed.
std::string FirstRow(const std::string& dump) {
  std::string row = dump.substr(0, dump.find('\n'));
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Marks whole lines, columns 1 to 127. The numbers are captured by value because the function runs
// later, inside Run.
std::function<void(EditorCore&)> Block(int first, int last) {
  return [=](EditorCore& ed) { ed.buf.marks = {first, 1, last, 127, 0}; };
}

TEST(BlockMenuTest, MarkingTheBlock) {
  const struct {
    const char* what;
    int line, column;
    const char* keys;
    int first, last;
  } cases[] = {
      {"K at column 1 ends on the line above", 5, 1, "^KB^X^X^X^X^KK<ESC>", 5, 8},
      {"K inside a line ends on it", 5, 1, "^KB^X^X^D^KK<ESC>", 5, 7},
      {"control keys", 2, 1, "^K^B^X^D^K^K<ESC>", 2, 3},
  };
  for (const auto& c : cases) {
    BlockRig rig;
    const auto r = rig.Run({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, c.line, c.column, c.keys);
    EXPECT_EQ(r.blockFirst, c.first) << c.what;
    EXPECT_EQ(r.blockLast, c.last) << c.what;
  }
}

TEST(BlockMenuTest, CopyMoveDeleteAndUndelete) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int line, first, last;
    const char* keys;
    const char* want;
    int wantLine, wantFirst, wantLast;
  } cases[] = {
      {"copy before the block", {"a", "b", "c", "d"}, 1, 2, 3, "^KC<ESC>", "b|c|a|b|c|d", 1, 1, 2},
      {"copy after the block", {"a", "b", "c", "d"}, 4, 1, 2, "^KC<ESC>", "a|b|c|a|b|d", 4, 4, 5},
      {"copy onto its second line", {"a", "b", "c", "d"}, 3, 2, 3, "^KC<ESC>", "a|b|c|d", 3, 2, 3},
      {"copy onto its first line", {"a", "b", "c", "d"}, 2, 2, 3, "^K^C<ESC>", "a|b|c|b|c|d", 2, 2, 3},
      {"move after", {"a", "b", "c", "d"}, 4, 1, 2, "^KV<ESC>", "c|a|b|d", 4, 2, 3},
      {"move before", {"a", "b", "c", "d"}, 1, 3, 4, "^KV<ESC>", "c|d|a|b", 1, 1, 2},
      {"delete", {"a", "b", "c", "d"}, 4, 2, 3, "^KYy<ESC>", "a|d", 2, 2, 1},
      {"delete refused", {"a", "b", "c", "d"}, 4, 2, 3, "^KYn<ESC>", "a|b|c|d", 4, 2, 3},
      {"delete from line 1", {"a", "b", "c"}, 3, 1, 2, "^KYY<ESC>", "|c", 2, 2, 1},
      {"delete everything", {"a", "b", "c"}, 2, 1, 3, "^KYY<ESC>", "", 1, 1, 0},
      {"undelete after delete", {"a", "b", "c", "d"}, 4, 2, 3, "^KYy^KU<ESC>", "a|b|c|d", 2, 2, 3},
      {"undelete elsewhere", {"a", "b", "c", "d"}, 4, 1, 2, "^KYy^KU^KYy^X^K^U<ESC>", "|c|a|b|d", 3, 3, 4},
      {"double-byte edges", {"漢a", "字", "b仮", "名"}, 1, 2, 3, "^KC<ESC>", "字|b仮|漢a|字|b仮|名", 1, 1, 2},
  };
  for (const auto& c : cases) {
    BlockRig rig;
    const auto r = rig.Run(c.lines, c.line, 1, c.keys, Block(c.first, c.last));
    EXPECT_EQ(r.lines, c.want) << c.what;
    EXPECT_EQ(r.line, c.wantLine) << c.what;
    EXPECT_EQ(r.blockFirst, c.wantFirst) << c.what;
    EXPECT_EQ(r.blockLast, c.wantLast) << c.what;
  }
}

// The scripts hold no answer for ^KY and no file name for ^KW, as the warning comes before either
// prompt.
TEST(BlockMenuTest, CommandsOnNoBlockWarnAndChangeNothing) {
  for (const char* keys : {"^KC<ESC>", "^KV<ESC>", "^KY<ESC>", "^KW<ESC>"}) {
    BlockRig rig;
    const auto r = rig.Run({"a", "b"}, 1, 1, keys);
    EXPECT_EQ(r.lines, "a|b") << keys;
    EXPECT_NE(r.log.find(Sj(" 範囲未設定 ")), std::string::npos) << keys;
  }
}

TEST(BlockMenuTest, ABlockLongerThanTheScreenCopiedFarAway) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("行" + std::to_string(i) + "漢");
  BlockRig rig;
  // Lines 5 .. 34 copied before line 50, then deleted from there and brought
  // back before line 1.
  const auto r = rig.Run(lines, 50, 1, "^KC^KYy^QR^KU<DUMP><ESC>", Block(5, 34));
  std::string want;
  for (int i = 5; i <= 34; ++i) want += "行" + std::to_string(i) + "漢|";
  for (int i = 1; i <= 60; ++i) want += "行" + std::to_string(i) + "漢" + (i < 60 ? "|" : "");
  EXPECT_EQ(r.lines, want);
  EXPECT_EQ(r.blockFirst, 1);
  EXPECT_EQ(r.blockLast, 30);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("行5漢"), std::string::npos) << r.dumps[0];
}

TEST(BlockMenuTest, AfterADeleteTheViewStartsAtLineOneAtTheMost) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back("line " + std::to_string(i));
  BlockRig rig;
  // The cursor on row 20 goes from line 35 to line 3.
  const auto r = rig.Run(lines, 35, 1, "^KYy<DUMP><ESC>", [](EditorCore& ed) {
    ed.buf.marks = {3, 1, 30, 127, 0};
    ed.cur().screenRow = 20;
  });
  ASSERT_EQ(r.dumps.size(), 1u);
  const std::string& d = r.dumps[0];
  const size_t row2 = d.find('\n') + 1;
  EXPECT_EQ(d.compare(row2, 7, "line 1 "), 0) << d;
  EXPECT_EQ(r.line, 3);
}

// The dump is taken while the question waits; n then refuses, and <ESC> leaves the editor.
TEST(BlockMenuTest, DeleteAsksItsQuestion) {
  BlockRig rig;
  const auto r = rig.Run({"a", "b"}, 2, 1, "^KY<DUMP>n<ESC>", Block(1, 1));
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(FirstRow(r.dumps[0]), "マークされた範囲を削除します. ＯＫ？");
}

// Columns count bytes, and the four numbers are first line, first column, last line, last column.
// In the first case " b" and "yz" are cut out; "K" takes " b" at column 2, but column 2 of "漢字"
// lies inside a character, so "yz" goes in before it. A lead byte cut off at the right edge
// becomes a blank too, and rows past the last line add new lines.
TEST(BlockMenuTest, ColumnBlocks) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int line, column;
    ColumnBlock columns;
    const char* want;
  } cases[] = {
      // Columns 3 .. 4 of "a漢bc" start on a trail byte: a blank in its place.
      {"edges of double-byte characters", {"a漢bc", "wxyz", "K", "漢字"}, 3, 2, {1, 3, 2, 4}, "a漢bc|wxyz|K b|yz漢字"},
      {"lead byte at the right edge", {"a漢bc", "xy"}, 2, 3, {1, 1, 1, 2}, "a漢bc|xya "},
      {"appended beyond the end", {"ab", "cd", "e"}, 3, 1, {1, 1, 2, 1}, "ab|cd|ae|c"},
      {"a line onto itself", {"ab", "cd"}, 1, 1, {1, 1, 1, 1}, "ab|cd"},
  };
  for (const auto& c : cases) {
    BlockRig rig;
    rig.state.columns = c.columns;
    const auto r = rig.Run(c.lines, c.line, c.column, "^KA<ESC>");
    EXPECT_EQ(r.lines, c.want) << c.what;
  }
}

TEST(BlockMenuTest, ColumnBlockMarkedWithKeys) {
  BlockRig rig;
  // ( at line 1 column 2, ) at column 1 of line 3: lines 1 .. 2, columns 2 .. 127.
  const auto r = rig.Run({"abc", "def", "g"}, 1, 2, "^K(^X^X^S^K)<ESC>");
  EXPECT_EQ(rig.state.columns.firstLine, 1);
  EXPECT_EQ(rig.state.columns.firstColumn, 2);
  EXPECT_EQ(rig.state.columns.lastLine, 2);
  EXPECT_EQ(rig.state.columns.lastColumn, 127);
  BlockRig rig2;
  rig2.state.columns = {1, 2, 2, 3};
  const auto r2 = rig2.Run({"abcd", "efgh", "", ""}, 3, 1, "^KA<ESC>");
  EXPECT_EQ(r2.lines, "abcd|efgh|bc|fg");
}

TEST(BlockMenuTest, APasteThatWouldCutALineIsRefused) {
  BlockRig rig;
  rig.state.columns = {1, 1, 1, 10};
  const std::string long120(120, 'x');
  const auto r = rig.Run({"0123456789", long120}, 2, 1, "^KA<ESC>");
  EXPECT_EQ(r.lines, "0123456789|" + long120);
  EXPECT_NE(r.log.find('\x07'), std::string::npos);
}

// With tabs of 8, the seven blanks after "two" become a tab to column 8 and two blanks; the blank
// ending "漢字 " is dropped. The typed name is put in capitals and given .SRC.
TEST(BlockMenuTest, WriteABlockAndReadItBack) {
  BlockRig rig;
  rig.tabLen = 8;
  auto r = rig.Run({"one", "two       x", "漢字 ", "four"}, 1, 1, "^KWout<CR><ESC>", Block(2, 3));
  EXPECT_EQ(rig.dir.Read("OUT.SRC"), Sj("two\t  x\r\n漢字\r\n"));
  // A second write asks; A appends after one line end.
  r = rig.Run({"one", "two"}, 1, 1, "^KWOUT<CR><DUMP>a<ESC>", Block(1, 2));
  EXPECT_EQ(rig.dir.Read("OUT.SRC"), Sj("two\t  x\r\n漢字\r\n\r\none\r\ntwo\r\n"));
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(FirstRow(r.dumps[0]), "OUT.SRC Existed, Overwrite or Append (O/A) ?");
  // O overwrites; any other answer writes nothing.
  r = rig.Run({"one"}, 1, 1, "^KWOUT.SRC<CR><IDLE>x^KWOUT.SRC<CR><IDLE>o<ESC>", Block(1, 1));
  EXPECT_EQ(rig.dir.Read("OUT.SRC"), "one\r\n");
  // Read back before line 2: the lines become the block.
  rig.chosen = "OUT.SRC";
  rig.dir.Write("OUT.SRC", Sj("漢字\r\nb\r\n"));
  r = rig.Run({"x", "y"}, 2, 1, "^KR<DUMP><ESC>");
  EXPECT_EQ(r.lines, "x|漢字|b|y");
  EXPECT_EQ(r.blockFirst, 2);
  EXPECT_EQ(r.blockLast, 3);
  EXPECT_NE(r.log.find("Read block from file : "), std::string::npos);
}

// Printer names count in either case, and an empty name cancels the write.
TEST(BlockMenuTest, WritingToThePrinterNamesOrNoNameWritesNothing) {
  for (const char* keys : {"^KWlst<CR><ESC>", "^KWPRN<CR><ESC>", "^KW<CR><ESC>"}) {
    BlockRig rig;
    rig.Run({"a"}, 1, 1, keys, Block(1, 1));
    // Only the help file is there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 1) << keys;
  }
}

// A directory in the place of the file makes the write fail whatever the user's permissions. It
// already exists, so O answers the overwrite question first; ESC[31m is red text.
TEST(BlockMenuTest, AWriteThatFailsSaysSoAndKeepsNothingHalfWritten) {
  BlockRig rig;
  std::filesystem::create_directory("D.SRC");
  const auto r = rig.Run({"a"}, 1, 1, "^KWD<CR><IDLE>O<ESC>", Block(1, 1));
  EXPECT_NE(r.log.find("\x1b[31m"), std::string::npos);
  EXPECT_NE(r.log.find(" Disk error, full or protected."), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("D.SRC"));
}

TEST(BlockMenuTest, HiddenAndHighlightedStyles) {
  // The block's first row: green, white as other lines when hidden, white
  // reverse when highlighted.
  const struct {
    // Both keys toggle, but ^KL on a hidden block only shows it again in green, without the
    // highlight.
    const char* keys;
    char attr;
  } cases[] = {
      {"", 'g'}, {"^KH", 'w'}, {"^KH^KH", 'g'}, {"^KH^KL", 'g'}, {"^KL", 'W'}, {"^KL^K^L", 'g'},
  };
  for (const auto& c : cases) {
    BlockRig rig;
    const auto r = rig.Run({"a", "b"}, 1, 1, std::string(c.keys) + "<DUMP><ESC>", Block(2, 2));
    EXPECT_EQ(r.attrs[162], c.attr) << c.keys;
  }
}

// ^KD ends the editor by itself, so these scripts need no <ESC>, and the control form returns the
// same 'D'.
TEST(BlockMenuTest, SaveAndLeave) {
  BlockRig rig;
  auto r = rig.Run({"saved text"}, 1, 1, "^KS^KD");
  EXPECT_EQ(r.key, 'D');
  EXPECT_EQ(rig.dir.Read("DOC.SRC"), "saved text\r\n");
  r = rig.Run({"x"}, 1, 1, "^K^D");
  EXPECT_EQ(r.key, 'D');
  // An empty document is not saved.
  std::filesystem::remove("DOC.SRC");
  rig.Run({""}, 1, 1, "^KS<ESC>");
  EXPECT_FALSE(std::filesystem::exists("DOC.SRC"));
}

// The idle items let the delay pass, with five to spare, while the menu waits for the key after
// ^K.
TEST(BlockMenuTest, HelpAfterTheDelay) {
  BlockRig rig;
  std::string idle;
  for (int i = 0; i < HelpViewer::kDefaultDelay + 5; ++i) idle += "<IDLE>";
  const auto r = rig.Run({"a"}, 1, 1, "^K" + idle + "<DUMP>x<ESC>");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].find("BLOCK KEYS"), std::string::npos) << r.dumps[0];
}

}  // namespace
}  // namespace vm
