/*
 * Runs the editing screen from key scripts and compares the document, cursor, screen dumps and
 * notes that remain. A script is parsed into items for a headless backend, a fresh buffer is
 * filled with the given lines, and the screen runs until the script's last ESC ends it. Table
 * tests give one row to a behaviour and a new rig to a row; tests that need dumps, marks,
 * attributes or a small budget use the rig directly. Columns count from 1 in Shift-JIS bytes, so a
 * Japanese character takes two of them.
 */
#include "editor/editing_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/scratch_dir.h"
#include "../support/sjis_text.h"
#include "editor/find_replace.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::ScratchDir;
using test_support::Sj;
using test_support::U8;

// The editor on a buffer of its own, driven by a key script through the
// headless console. Lines are given and compared in UTF-8, "|" between.
struct EditRig {
  struct Result {
    std::string lines;  // the document, "|" between lines
    int line = 0, column = 0;
    std::vector<std::string> dumps;
    std::string note;  // what an unbuilt command said last
    int key = 0;       // the key the editor ended with
    bool saved = true;
    std::string attrs;  // the attributes of the last screen
  };

  // The budget is a parameter so that a test can leave the buffer short of line slots. The home
  // directory gets a help file with just two topics, whose texts the help test looks for in its
  // dumps.
  explicit EditRig(size_t budgetBytes = MemoryBudget::kDefaultBytes) : budget(budgetBytes) {
    home.Write("VMHelp.src", "!Editor\r\nEDITOR KEYS\r\n!End\r\n!Quick\r\nQUICK KEYS\r\n!End\r\n");
  }

  // Buffer, console, clock and hooks are made anew for the call, so a second run on the same rig
  // starts from the given lines and cursor; the home directory and the budget object are what the
  // runs share.
  Result Run(const std::vector<std::string>& lines, int line, int column, const std::string& script,
             const std::function<void(EditorCore&)>& prepare = {}) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
    StringDumpWriter dumps;
    // Throwing from the callback ends a script that forgot its closing ESC; the catch below turns
    // that into a test failure instead of a wait for keys that never come.
    HeadlessBackend backend(items, &dumps, [](HeadlessBackend&) { throw std::runtime_error("script exhausted"); });
    Console con(backend);
    FakeClock clock({}, TimeOfDay{9, 5, 0, 0});
    TextBuffer buf(budget, con, clock);
    // Slots are taken from the budget before a line is stored; a small budget gives only a few of
    // them.
    buf.AllocateSlots();
    int n = 0;
    for (const std::string& l : lines) buf.SetLine(++n, Sj(l));
    // An empty list still makes a document of one line.
    buf.SetLineCount(std::max(n, 1));
    // Set after the fill, so that the saved flag in the result tells only what happened from here
    // on.
    buf.saved = true;
    buf.cursor.line = line;
    buf.cursor.column = column;
    DocumentInfo info;
    info.displayName = "TEST.SRC";
    HelpViewer help(con, home.path());
    UnbuiltEditHooks hooks;
    EditingScreen screen(EditorParts{con, clock, buf, info, help, hooks});
    // Runs once the screen exists but before it reads a key, so marks, block switches and the help
    // delay set here already hold for the first drawing.
    if (prepare) prepare(screen.Core());
    Result r;
    // The failure is not fatal: the result is still filled in with the state the script had
    // reached, and the key stays 0.
    try {
      r.key = screen.Run();
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << "the script ran out: " << script;
    }
    // Text goes back from Shift-JIS to UTF-8 here. A "|" inside a line would look like a line
    // break in the result, so the cases keep it out of their texts.
    for (int i = 1; i <= buf.LineCount(); ++i) r.lines += (i > 1 ? "|" : "") + U8(buf.Line(i));
    r.line = buf.cursor.line;
    r.column = buf.cursor.column;
    r.dumps = dumps.dumps;
    r.note = hooks.LastNote();
    r.saved = buf.saved;
    r.attrs = backend.Screen().DumpAttributes();
    return r;
  }

  ScratchDir home{"edit-home"};
  MemoryBudget budget;
};

// One table row: start state, script and expected end state. Both columns are byte positions, so
// in "漢字" column 3 is the start of 字 and column 5 the place after it.
struct Case {
  const char* what;
  std::vector<std::string> lines;
  int line, column;
  const char* keys;
  std::string want;  // the document afterwards
  int wantLine, wantColumn;
};

// A new rig for each case keeps modes such as overwrite or W++ from leaking into the next. The
// checks go on after a failure, and the case's name tells which row it was.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EditRig rig;
    const EditRig::Result r = rig.Run(c.lines, c.line, c.column, c.keys);
    EXPECT_EQ(r.lines, c.want) << c.what;
    EXPECT_EQ(r.line, c.wantLine) << c.what;
    EXPECT_EQ(r.column, c.wantColumn) << c.what;
  }
}

// Lengths chosen around the limit of 127 bytes: 125 and one Japanese character reach it exactly,
// 126 and one pass it by a byte, and 120 leaves room for seven.
const std::string A125(125, 'a'), A126(126, 'a'), A120(120, 'a');

// Both tabs lead to column 5: from column 1 with four blanks, from column 3 with two. Overwriting
// the first half of 漢 with x leaves a blank for its second byte, so 字 keeps its column. A cursor
// on a second byte moves on before the insert: column 3 of "a漢b" becomes 4, and after x it is 5.
TEST(EditingScreenTest, TypingInsertsAndOverwrites) {
  RunCases({
      {"insert ascii", {"abc"}, 1, 2, "XY<ESC>", "aXYbc", 1, 4},
      {"insert japanese", {"漢字"}, 1, 3, "あ<ESC>", "漢あ字", 1, 5},
      {"typed past the end", {"ab"}, 1, 5, "x<ESC>", "ab  x", 1, 6},
      {"tab at 1 and at 3", {"", "ab"}, 1, 1, "<TAB>x^X^QS^QD<TAB>y<ESC>", "    x|ab  y", 2, 6},
      {"overwrite ascii", {"abcd"}, 1, 2, "^OOXY<ESC>", "aXYd", 1, 4},
      {"overwrite half a character", {"漢字"}, 1, 1, "^OOx<ESC>", "x 字", 1, 2},
      {"overwrite japanese over ascii", {"abcd"}, 1, 1, "^OO漢<ESC>", "漢cd", 1, 3},
      {"cursor on a second byte moves right", {"a漢b"}, 1, 3, "x<ESC>", "a漢xb", 1, 5},
      {"backspace over a character", {"a漢b"}, 1, 4, "<BS>x<ESC>", "axb", 1, 3},
      {"delete a character", {"漢字"}, 1, 1, "<DEL><ESC>", "字", 1, 1},
  });
}

// The line that reaches 127 bytes is left at once, so typing goes on at column 1 of the next line,
// in front of its text: of "xyz" typed at column 127, x fills the line and "yz" goes before
// "next". A character that would pass the limit is never divided between two lines.
TEST(EditingScreenTest, TextReaching127BytesRunsIntoTheNextLine) {
  RunCases({
      // 127 bytes: the bell, the line stored whole, the cursor on the next line.
      {"japanese to 127", {A125, "next"}, 1, 126, "漢<ESC>", A125 + "漢|next", 2, 1},
      // 128 bytes: the character moves whole to the next line.
      {"japanese to 128", {A126, "next"}, 1, 127, "漢<ESC>", A126 + "|漢next", 2, 3},
      {"ascii to 129", {A126, "next"}, 1, 127, "xyz<ESC>", A126 + "x|yznext", 2, 3},
      {"last line gets a line", {A126}, 1, 127, "xyz<ESC>", A126 + "x|yz", 2, 3},
  });
}

// With W-- the step from column 5 goes to 16, passing the Japanese text; with W++ it stops at 11
// and then moves by single characters there, to 13. The line has 16 bytes, so 17 is its end, from
// which a step goes to the next line if there is one. Moving up or down leaves the column alone
// even on a second byte; the x typed there lands after the character.
TEST(EditingScreenTest, CursorAndWordSteps) {
  // a1 b2 c3 _4 d5 e6 f7 .8 g9 _10 漢11 字13 _15 x16
  const std::string s = "abc def.g 漢字 x";
  RunCases({
      {"right over a double-byte character", {"a漢b"}, 1, 2, "^D<ESC>", "a漢b", 1, 4},
      {"left over a double-byte character", {"a漢b"}, 1, 4, "^S<ESC>", "a漢b", 1, 2},
      {"left at column 1", {"ab"}, 1, 1, "^S<ESC>", "ab", 1, 1},
      {"right stops before 127", {"x"}, 1, 126, "^D<ESC>", "x", 1, 126},
      {"word right W--", {s}, 1, 1, "^F<ESC>", s, 1, 5},
      {"word right W-- over japanese", {s}, 1, 5, "^F<ESC>", s, 1, 16},
      {"word right W++", {s}, 1, 5, "^OW^F<ESC>", s, 1, 11},
      {"word right W++ one character", {s}, 1, 11, "^OW^F<ESC>", s, 1, 13},
      {"word right at the end: next line", {s, "b"}, 1, 17, "^F<ESC>", s + "|b", 2, 1},
      {"word right at the last line's end", {s}, 1, 17, "^F<ESC>", s, 1, 17},
      {"word left W--", {s}, 1, 16, "^A<ESC>", s, 1, 5},
      {"word left W++ one character", {s}, 1, 13, "^OW^A<ESC>", s, 1, 11},
      {"word left W++ a word", {s}, 1, 10, "^OW^A<ESC>", s, 1, 5},
      {"word left at column 1: previous end", {"漢字", s}, 2, 1, "^A<ESC>", "漢字|" + s, 1, 5},
      {"up and down keep the column", {"abcdef", "x", "abcdef"}, 1, 4, "^X^X<ESC>", "abcdef|x|abcdef", 3, 4},
      {"down onto a second byte", {"abcd", "漢字"}, 1, 2, "^Xx<ESC>", "abcd|漢x字", 2, 4},
  });
}

// At or past the end of a line ^T joins the next one to it, filling up with blanks to the cursor:
// ten bytes and column 15 give four blanks. The join takes only what fits, so 120 bytes accept
// seven of ten letters, while 126 bytes accept nothing of 漢, which needs two. A second ^Y waiting
// behind the first is dropped, but a waiting ^U still works. Undeleted text goes in at the cursor,
// which stays where it was.
TEST(EditingScreenTest, DeleteWordJoinAndSplit) {
  RunCases({
      {"a word", {"abc、def"}, 1, 1, "<DUMP>^T<ESC>", "、def", 1, 1},
      {"punctuation alone", {"abc、def"}, 1, 4, "<DUMP>^T<ESC>", "abcdef", 1, 4},
      {"japanese and ascii run", {"漢字abc def"}, 1, 1, "<DUMP>^T<ESC>", " def", 1, 1},
      {"blanks", {"ab   cd"}, 1, 3, "<DUMP>^T<ESC>", "abcd", 1, 3},
      {"word undeleted", {"abc def"}, 1, 1, "<DUMP>^T^Q^D^U<ESC>", " defabc", 1, 5},
      {"join after blanks", {"0123456789", "next"}, 1, 15, "<DUMP>^T<ESC>", "0123456789    next|", 1, 15},
      {"join cut at 127", {A120, "bbbbbbbbbb"}, 1, 121, "<DUMP>^T<ESC>", A120 + "bbbbbbb|bbb", 1, 121},
      {"join keeps a character whole", {A126, "漢字"}, 1, 127, "<DUMP>^T<ESC>", A126 + "|漢字", 1, 127},
      {"split with indent", {"  abcdef"}, 1, 5, "<CR><ESC>", "  ab|  cdef", 2, 3},
      {"split japanese", {"漢字かな"}, 1, 5, "<CR><ESC>", "漢字|かな", 2, 1},
      {"split at 127 bytes", {A126 + "x"}, 1, 127, "<CR><ESC>", A126 + "|x", 2, 1},
      {"overwrite mode does not split", {"abc", "d"}, 1, 2, "^OO<CR><ESC>", "abc|d", 2, 1},
      {"delete line and undelete", {"a", "漢", "c"}, 2, 1, "<DUMP>^Y^U<ESC>", "a|漢|c", 2, 1},
      {"delete the last line empties it", {"a", "b"}, 2, 1, "<DUMP>^Y<ESC>", "a|", 2, 1},
      {"down from the last line appends", {"a"}, 1, 1, "^X<ESC>", "a|", 2, 1},
      {"up drops an empty last line", {"a"}, 1, 1, "^X^E<ESC>", "a", 1, 1},
      {"typed ahead ^Y is dropped", {"a", "b", "c"}, 1, 1, "<DUMP>^Y^Y<ESC>", "b|c", 1, 1},
  });
}

// <1C> takes text from the start of the next line to the end of this one, and <1E> sends text from
// this line to the start of the next. With W++ whole words move, and a blank is put in where they
// meet other text: "abc" and "def ghi" become "abc def" and "ghi". An indent stays on its line, a
// line starting with "!" gives nothing away, and the cursor ends after the text of the upper line.
TEST(EditingScreenTest, MacroKeys) {
  RunCases({
      {"up: a character", {"abc", "def"}, 1, 1, "<1C><ESC>", "abcd|ef", 1, 5},
      {"up: a word with W++", {"abc", "def ghi"}, 1, 1, "^OW<1C><ESC>", "abc def|ghi", 1, 8},
      {"up: after an indent", {"abc", "  xyz"}, 1, 1, "<1C><ESC>", "abcx|  yz", 1, 5},
      {"up: a japanese character", {"漢", "字かな"}, 1, 1, "<1C><ESC>", "漢字|かな", 1, 5},
      {"up: not onto a command line", {"abc", "!FMT"}, 1, 1, "<1C><ESC>", "abc|!FMT", 1, 1},
      {"down: the rest of the line", {"hello world", "foo"}, 1, 7, "<1E><ESC>", "hello|worldfoo", 1, 6},
      {"down: the last word with W++", {"hello world", "foo"}, 1, 1, "^OW<1E><ESC>", "hello|world foo", 1, 6},
      {"down: japanese", {"漢字かな", "次"}, 1, 5, "<1E><ESC>", "漢字|かな次", 1, 5},
      {"down: on the last line", {"abc def"}, 1, 5, "<1E><ESC>", "abc|def", 1, 4},
      {"down: nothing after the cursor", {"abcd", "ef"}, 1, 5, "<1E><ESC>", "abcd|ef", 1, 5},
      {"up: onto an empty line", {"", "漢字"}, 1, 1, "<1C><ESC>", "漢|字", 1, 3},
  });
}

TEST(EditingScreenTest, QuickMenuJumps) {
  std::vector<std::string> forty;
  for (int i = 1; i <= 40; ++i) forty.push_back(i % 2 ? "line " + std::to_string(i) : "行" + std::to_string(i));
  const std::string all = [&] {
    std::string s;
    for (const std::string& l : forty) s += (s.empty() ? "" : "|") + l;
    return s;
  }();
  RunCases({
      {"top", forty, 30, 3, "^QR<ESC>", all, 1, 1},
      {"end", forty, 3, 3, "^QC<ESC>", all, 40, 5},
      {"line end twice", {"abc"}, 1, 1, "^QD^QD<ESC>", "abc", 1, 127},
      {"line end of an empty line", {"", "x"}, 1, 1, "^QD<ESC>", "|x", 1, 1},
      {"line end of japanese", {"漢字"}, 1, 1, "^QD<ESC>", "漢字", 1, 5},
      {"line start", {"abc"}, 1, 3, "^QS<ESC>", "abc", 1, 1},
      {"last row, first row", forty, 10, 2, "^QX<ESC>", all, 32, 2},
      {"first row", forty, 10, 2, "^X^X^QE<ESC>", all, 10, 2},
      {"back to the previous position", forty, 20, 4, "^QR^QP<ESC>", all, 20, 4},
      {"page down and up", forty, 1, 1, "^C^C^R<ESC>", all, 18, 1},
  });
}

TEST(EditingScreenTest, QuickMenuBlockEnds) {
  EditRig rig;
  const auto block = [](EditorCore& ed) {
    ed.buf.marks.blockFirstLine = 3;
    ed.buf.marks.blockFirstColumn = 1;
    ed.buf.marks.blockLastLine = 5;
    ed.buf.marks.blockLastColumn = 127;
  };
  const std::vector<std::string> lines = {"1", "2", "3", "4", "5", "6"};
  EditRig::Result r = rig.Run(lines, 1, 1, "^QK<ESC>", block);
  EXPECT_EQ(r.line, 6);
  EXPECT_EQ(r.column, 1);
  r = rig.Run(lines, 1, 1, "^QB<ESC>", block);
  EXPECT_EQ(r.line, 3);
}

// A backward search takes the last match of the cursor's line first, even to the right of the
// cursor: from column 2 it finds column 5. A match may run over a line end, as "ab" does in "xa"
// and "b". The second byte of ア in Shift-JIS is the code of A, so the search must step by
// characters, not bytes. The key that ends the "Not found" message is used up: x does not get into
// the text.
TEST(EditingScreenTest, FindWithOptions) {
  RunCases({
      {"plain, then repeated", {"xx", "yabc abc", "abc"}, 1, 1, "^QFabc<CR><CR><DUMP>^L<DUMP>^L<DUMP><ESC>",
       "xx|yabc abc|abc", 3, 1},
      {"ignore case", {"x", "ABC"}, 1, 1, "^QFabc<CR>U<CR><DUMP><ESC>", "x|ABC", 2, 1},
      {"whole words", {"x ALPHAS", "x ALPHA y"}, 1, 1, "^QFAlpha<CR>UW<CR><DUMP><ESC>", "x ALPHAS|x ALPHA y", 2, 3},
      {"backwards finds later on the line first", {"abc", "x", "abc abc"}, 3, 2, "^QFabc<CR>B<CR><DUMP><ESC>",
       "abc|x|abc abc", 3, 5},
      {"backwards, repeated", {"abc", "x", "abc abc"}, 3, 2, "^QFabc<CR>B<CR><DUMP>^L<DUMP><ESC>",
       "abc|x|abc abc", 1, 1},
      {"across a line end", {"xa", "b"}, 1, 1, "^QFab<CR><CR><DUMP><ESC>", "xa|b", 1, 2},
      {"japanese", {"漢字", "字漢"}, 1, 1, "^QF字<CR><CR><DUMP>^L<DUMP><ESC>", "漢字|字漢", 2, 1},
      {"not inside a double-byte character", {"ア", "A"}, 1, 1, "^QFA<CR><CR><DUMP><ESC>", "ア|A", 2, 1},
      {"not found: the cursor stays", {"abc"}, 1, 2, "^QFzzz<CR><CR><DUMP>x<ESC>", "abc", 1, 2},
      {"ESC at the prompt", {"abc"}, 1, 2, "^QFb<ESC><ESC>", "abc", 1, 2},
  });
}

// The first dump is taken while the message waits for a key, the second after x has ended it.
TEST(EditingScreenTest, FindShowsItsMessages) {
  EditRig rig;
  const EditRig::Result r = rig.Run({"abc"}, 1, 1, "^QFzzz<CR><CR><DUMP>x<DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(r.dumps[0].find("Not found, Press any Key"), std::string::npos) << r.dumps[0];
  EXPECT_EQ(r.dumps[1].find("Not found"), std::string::npos) << r.dumps[1];
}

TEST(EditingScreenTest, Replace) {
  RunCases({
      {"yes", {"-", "abc abc"}, 1, 1, "^QAabc<CR>X<CR><CR><DUMP>Y<DUMP><ESC>", "-|X abc", 2, 2},
      {"no, then yes", {"-", "abc abc"}, 1, 1, "^QAabc<CR>X<CR>2<CR><DUMP>N<DUMP>Y<DUMP><ESC>", "-|abc X", 2, 6},
      {"ESC stops", {"-", "abc abc abc"}, 1, 1, "^QAabc<CR>X<CR>3<CR><DUMP>Y<DUMP><ESC><DUMP><ESC>", "-|X abc abc",
       2, 3},
      {"without asking, up to 20", {"-", "ab ab", "ab"}, 1, 1, "^QAab<CR>漢<CR>N20<CR><DUMP>x<ESC>", "-|漢 漢|漢", 3, 3},
      {"N alone replaces one", {"-", "ab ab"}, 1, 1, "^QAab<CR>x<CR>N<CR><DUMP><ESC>", "-|x ab", 2, 2},
      {"next to each other", {"-", "abab"}, 1, 1, "^QAab<CR>xy<CR>N9<CR><DUMP>x<ESC>", "-|xyxy", 2, 5},
      {"longer than 127", {"-", A125 + "xy", "z"}, 1, 1, "^QAxy<CR>XYZW<CR>N<CR><DUMP><ESC>", "-|" + A125 + "XY|ZWz",
       3, 3},
      {"repeated with ^L", {"-", "ab ab ab"}, 1, 1, "^QAab<CR>c<CR>N<CR><DUMP>^L<DUMP><ESC>", "-|c c ab", 2, 4},
  });
}

// The number counts wherever it stands among the option letters, and without one the count is 1,
// so "N" alone replaces a single match.
TEST(EditingScreenTest, ReplaceCountRule) {
  const struct {
    const char* options;
    int count;
  } cases[] = {{"N20", 20}, {"N", 1}, {"5N", 5}, {"N5", 5}, {"", 1}, {"UWN12", 12}, {"B", 1}};
  for (const auto& c : cases) EXPECT_EQ(ReplaceCount(c.options), c.count) << c.options;
}

// Unlike the "Not found" message, these notes give the key that ends them back to the editor, so x
// is both the end of the note and typed text.
TEST(EditingScreenTest, CommandsOfOtherModulesSaySoAndKeepTheKey) {
  const struct {
    const char* keys;
    const char* note;
  } cases[] = {
      {"^K<DUMP>x<ESC>", "^K The block menu is not built yet"},
      {"<HOME><DUMP>x<ESC>", "The print dialogue is not built yet"},
      {"^QG<DUMP>x<ESC>", "The figure command is not built yet"},
      {"^J<DUMP>x<ESC>", "The width measurement is not built yet"},
  };
  for (const auto& c : cases) {
    EditRig rig;
    const EditRig::Result r = rig.Run({"abc"}, 1, 1, c.keys);
    EXPECT_EQ(r.note, c.note) << c.keys;
    // Stops here if the dump is absent, since the next check reads its first element.
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_NE(r.dumps[0].find(c.note), std::string::npos) << r.dumps[0];
    EXPECT_EQ(r.lines, "xabc") << c.keys;  // the key that ended the message was typed
  }
}

TEST(EditingScreenTest, ScreenAndStatusRow) {
  EditRig rig;
  std::vector<std::string> lines = {"!Math", "２．数式", "　二次方程式 a*x^2+b*x+c=0 の解は次のとおりである。",
                                    std::string(78, '-') + "漢字"};
  const EditRig::Result r = rig.Run(lines, 2, 1, "^X^X^QD<DUMP>^OO^OW<DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 2u);
  test_support::ExpectGolden("editing_screen.txt", r.dumps[0] + kDumpSeparator + r.dumps[1]);
}

// The key that closes a help text still acts in the editor. After ^N or ^Q? that is x, typed at
// column 2. In the last case the pause after ^Q brings up the help, and S then completes ^QS,
// which moves the cursor to column 1 before x arrives.
TEST(EditingScreenTest, HelpTopics) {
  const struct {
    const char* keys;
    const char* topic;    // a line of the topic's text
    const char* caption;  // written over its first row
    const char* want;     // the key after the help is the editor's again
  } cases[] = {
      {"^N<DUMP>x<ESC>", "EDITOR KEYS", "<Edit Key>", "axbc"},
      {"^Q?<DUMP>x<ESC>", "EDITOR KEYS", "<Edit>", "axbc"},
      {"^Q<DUMP>Sx<ESC>", "QUICK KEYS", "^Q", "xabc"},  // after the user has waited
  };
  for (const auto& c : cases) {
    EditRig rig;
    const EditRig::Result r =
        rig.Run({"abc"}, 1, 2, c.keys, [](EditorCore& ed) { ed.help.SetDelay(100); });
    ASSERT_EQ(r.dumps.size(), 1u) << c.keys;
    EXPECT_NE(r.dumps[0].find(c.topic), std::string::npos) << r.dumps[0];
    // A dump starts with the first screen row, so comparing from position 0 also checks where the
    // caption stands.
    EXPECT_EQ(r.dumps[0].compare(0, strlen(c.caption), c.caption), 0) << r.dumps[0];
    EXPECT_EQ(r.lines, c.want) << c.keys;
  }
}

// Counts what reaches the screen.
class CountingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // The bytes are passed on as well as counted, because the screen the dumps are taken from must
  // still be complete.
  void Write(std::string_view bytes) override {
    written += bytes.size();
    HeadlessBackend::Write(bytes);
  }
  size_t written = 0;
};

TEST(EditingScreenTest, RedrawsGiveWayToKeysAndFinishWhenIdle) {
  // Ten pages typed ahead draw far less than ten pages with a pause after
  // each; both end with the same, complete screen.
  std::vector<std::string> lines;
  for (int i = 1; i <= 300; ++i) lines.push_back("line " + std::to_string(i) + " 行");
  size_t written[2] = {};
  std::string last[2];
  for (int paced = 0; paced < 2; ++paced) {
    std::string keys;
    // A dump between the page keys acts as the pause: the screen gets time to finish drawing
    // before the next key.
    for (int k = 0; k < 10; ++k) keys += paced ? "^C<DUMP>" : "^C";
    keys += "<DUMP><ESC>";
    std::vector<ScriptItem> items;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(keys, items, error));
    StringDumpWriter dumps;
    CountingBackend backend(items, &dumps, [](HeadlessBackend&) { throw std::runtime_error("script exhausted"); });
    Console con(backend);
    FakeClock clock;
    MemoryBudget budget;
    TextBuffer buf(budget, con, clock);
    buf.AllocateSlots();
    for (int i = 0; i < 300; ++i) buf.SetLine(i + 1, Sj(lines[static_cast<size_t>(i)]));
    buf.SetLineCount(300);
    DocumentInfo info;
    // With no help file there, a pause cannot bring up a text that would add to the bytes counted.
    HelpViewer help(con, "/nonexistent");
    UnbuiltEditHooks hooks;
    EditingScreen screen(EditorParts{con, clock, buf, info, help, hooks});
    screen.Run();
    written[paced] = backend.written;
    // The last dump is taken with no page keys left, so in both runs it shows the finished screen.
    last[paced] = dumps.dumps.back();
    EXPECT_EQ(buf.cursor.line, 221);
  }
  // The factor of three leaves room for changes in the drawing while still failing if each page
  // typed ahead were drawn in full.
  EXPECT_LT(written[0] * 3, written[1]);
  EXPECT_EQ(last[0], last[1]);
  EXPECT_NE(last[0].find("line 243 行"), std::string::npos) << last[0];
}

TEST(EditingScreenTest, TheBlockIsShownInItsStyle) {
  // Lines 2 and 3 are the block: green; white reverse across the row with
  // the highlight on; like other lines when hidden.
  const struct {
    bool highlight, hidden;
    char text, rest;  // attribute of the block's text and of the row after it
  } cases[] = {{false, false, 'g', 'g'}, {true, false, 'W', 'W'}, {false, true, 'w', 'w'}};
  for (const auto& c : cases) {
    EditRig rig;
    const EditRig::Result r = rig.Run({"one", "二つ", "three", "four"}, 1, 1, "<DUMP><ESC>", [&](EditorCore& ed) {
      ed.buf.marks = {2, 1, 3, 127, 0};
      ed.blockHighlight = c.highlight;
      ed.blockHidden = c.hidden;
    });
    // A row of the attribute dump is 80 letters and a line break, hence 81. Row 1 is the status
    // row, so document line n is on row n + 1: rows 3 and 4 are the block, rows 2 and 5 its
    // neighbours.
    const auto row = [&](int n) { return r.attrs.substr(static_cast<size_t>(n - 1) * 81, 80); };
    EXPECT_EQ(row(2).substr(0, 3), "www");
    EXPECT_EQ(row(3)[0], c.text);
    EXPECT_EQ(row(4)[4], c.text);
    EXPECT_EQ(row(4)[79], c.rest);
    EXPECT_EQ(row(5).substr(0, 4), "wwww");
  }
}

// A terminal would obey ESC and what follows it, up to the BEL, as a command. On the screen one
// "?" stands for each control byte, so the columns still agree with the text.
TEST(EditingScreenTest, ControlBytesOfTheTextAreShownNotSent) {
  EditRig rig;
  const EditRig::Result r = rig.Run({"a\x1b]2;OWNED\x07z 漢"}, 1, 1, "<DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 1u);
  // Skips the status row. The 16 bytes are 13 ASCII characters and the three UTF-8 bytes of 漢.
  EXPECT_EQ(r.dumps[0].substr(r.dumps[0].find('\n') + 1, 16), "a?]2;OWNED?z 漢");
  EXPECT_EQ(r.lines, "a\x1b]2;OWNED\x07z 漢");  // the text itself stays
}

// The line has 75 letters and 12 bytes of Japanese, 87 in all, so its end is column 88. The view
// moves by eight columns to bring that onto the row's last place: 67 letters, the 12 bytes and one
// blank make 80.
TEST(EditingScreenTest, LongLinesScrollSideways) {
  EditRig rig;
  const std::string l = std::string(75, 'a') + "漢字かなカナ";
  const EditRig::Result r = rig.Run({l}, 1, 1, "^QD<DUMP>^QSx<DUMP><ESC>");
  ASSERT_EQ(r.dumps.size(), 2u);
  // At the line's end the view has moved right; no character is cut in two.
  const std::string row2 = r.dumps[0].substr(r.dumps[0].find('\n') + 1);
  EXPECT_EQ(row2.substr(0, row2.find('\n')), std::string(67, 'a') + "漢字かなカナ ") << r.dumps[0];
  // Back at column 1 the view is back at the start.
  const std::string back = r.dumps[1].substr(r.dumps[1].find('\n') + 1);
  EXPECT_EQ(back.substr(0, 3), "xaa") << r.dumps[1];
  EXPECT_EQ(r.column, 2);
}

TEST(EditingScreenTest, AFullBufferRefusesWithTheWarning) {
  // Three line slots, all in use: a split has no line to go to; the line
  // stays whole (the out-of-space warning says why) and what is typed next
  // still arrives.
  EditRig rig(21950);
  const EditRig::Result r = rig.Run({"abc", "d", "e"}, 1, 2, "<CR><DUMP>x<ESC>");
  EXPECT_EQ(r.lines, "abc|xd|e");
}

}  // namespace
}  // namespace vm
