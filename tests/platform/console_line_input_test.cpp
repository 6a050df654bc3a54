// Scripted LineInput sessions through the headless console: the key script
// notation in, the edited text, the end key and the screen out.
#include "platform/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/golden.h"
#include "../support/sjis_text.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"

namespace vm {
namespace {

// Holds what a session left behind, copied out because the console, backend and dump writer of
// RunSession are gone when it returns.
struct Session {
  std::string text;
  int last_key = 0;
  int cursor_column = 0;  // where the input left the cursor
  std::vector<std::string> dumps;  // <DUMP>s, then the final one
};

// Writes prompt at row 3, runs LineInput on text (Shift-JIS) with the keys
// of script.
Session RunSession(const std::string& prompt, const std::string& text, const std::string& script) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
  StringDumpWriter dumps;
  // A script here has to end the input itself. If it does not, this handler fails the test, and
  // the backend's ESC then ends LineInput rather than leaving it waiting.
  HeadlessBackend backend(std::move(items), &dumps, [](HeadlessBackend&) {
    ADD_FAILURE() << "the script ran out during the input";
  });
  Console con(backend);
  con.CursorTo(1, 3);
  con.Write(prompt);
  Session s;
  s.text = text;
  LineInput(con, s.text, s.last_key);
  s.cursor_column = con.Screen().CursorColumn();
  // Finish takes the final dump, so it has to come before the dumps are copied; the last one is
  // then the screen at the end of the input.
  backend.Finish();
  s.dumps = dumps.dumps;
  return s;
}

std::string Row3(const std::string& dump) {
  size_t start = 0;
  // Steps over two line ends to reach the start of row 3.
  for (int r = 1; r < 3; ++r) start = dump.find('\n', start) + 1;
  std::string line = dump.substr(start, dump.find('\n', start) - start);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

using test_support::Sj;

TEST(LineInput, ScriptedSessions) {
  // Typing first drops the offered text, whereas a move or a deletion first keeps it for editing.
  // CR, ^E, ^X, ^K and ^J store the edit; ESC, ^U and ^C leave the text as it was, though the row
  // still shows the edit: xyz on the screen with abc returned.
  const struct {
    const char* name;
    std::string text;  // UTF-8, converted for the call
    std::string script;
    std::string result;  // UTF-8
    int last_key;
    std::string row;  // row 3 at the end, "|" marking the cursor
  } cases[] = {
      {"CR keeps the offer", "abc", "<CR>", "abc", 0x0D, "> abc|"},
      {"typing replaces the offer", "abc", "xy<CR>", "xy", 0x0D, "> xy|"},
      {"a move first, then typing inserts", "abc", "<LEFT>X<CR>", "abXc", 0x0D, "> abX|c"},
      {"backspace", "abc", "<BS><CR>", "ab", 0x0D, "> ab|"},
      {"delete at the cursor", "abc", "<LEFT><LEFT><DEL><CR>", "ac", 0x0D, "> a|c"},
      {"^G deletes as DEL does", "abc", "^S^S^S^G<CR>", "bc", 0x0D, "> |bc"},
      {"7Fh deletes as well", "abc", "<LEFT><7F><CR>", "ab", 0x0D, "> ab|"},
      {"ESC leaves the text", "abc", "xyz<ESC>", "abc", 0x1B, "> xyz|"},
      {"^U leaves the text", "abc", "<BS>^U", "abc", 0x15, "> ab|"},
      {"^C leaves the text", "abc", "<BS>^C", "abc", 0x03, "> ab|"},
      {"^E stores the edit", "abc", "<BS>^E", "ab", 0x05, "> ab|"},
      {"^X stores the edit", "abc", "<BS>^X", "ab", 0x18, "> ab|"},
      {"^K stores the edit", "abc", "<BS>^K", "ab", 0x0B, "> ab|"},
      {"^J stores the edit", "abc", "<BS>^J", "ab", 0x0A, "> ab|"},
      {"right beyond the end adds blanks, trimmed at the end", "ab", "<RIGHT>^Lc<CR>", "ab  c", 0x0D,
       "> ab  c|"},
      {"left stops at column 1", "ab", "^S^S^S^S<BS>x<CR>", "xab", 0x0D, "> x|ab"},
      {"other control keys do nothing", "ab", "^A^Q<TAB>^Z<CR>", "ab", 0x0D, "> ab|"},
      {"Japanese typed and stepped over", "", "あいう<LEFT><LEFT><BS>x<CR>", "xいう", 0x0D, "> x|いう"},
      {"a double-byte offer: left steps over whole characters", "漢字", "<LEFT>x<CR>", "漢x字", 0x0D,
       "> 漢x|字"},
      {"delete takes both bytes", "漢字", "<LEFT><LEFT><DEL><CR>", "字", 0x0D, "> |字"},
      {"kana are single bytes", "", "ｶﾅ<BS><CR>", "ｶ", 0x0D, "> ｶ|"},
  };
  for (const auto& c : cases) {
    const Session s = RunSession("> ", Sj(c.text), c.script);
    EXPECT_EQ(s.text, Sj(c.result)) << c.name;
    EXPECT_EQ(s.last_key, c.last_key) << c.name;
    ASSERT_FALSE(s.dumps.empty()) << c.name;
    std::string row = Row3(s.dumps.back());
    // Mark the cursor: count columns (a kanji is two, three UTF-8 bytes).
    size_t at = 0;
    // Walks from column 1 to the cursor, skipping UTF-8 continuation bytes. A lead byte from E0h
    // up counts two columns, except EFh followed by BDh or BEh, which starts a half-width kana of
    // one. For "> 漢x|字" the cursor is in column 6: one column each for the sign and the blank, two
    // for 漢 and one for x lie before it.
    for (int col = 1; col < s.cursor_column && at < row.size(); ++at) {
      const unsigned char b = static_cast<unsigned char>(row[at]);
      if ((b & 0xC0) == 0x80) continue;
      col += b >= 0xE0 && !(b == 0xEF && at + 1 < row.size() && static_cast<unsigned char>(row[at + 1]) == 0xBD) &&
                     !(b == 0xEF && at + 1 < row.size() && static_cast<unsigned char>(row[at + 1]) == 0xBE)
                 ? 2
                 : 1;
    }
    while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80) ++at;
    if (at > row.size()) at = row.size();
    row.insert(at, "|");
    EXPECT_EQ(row, c.row) << c.name;
  }
}

TEST(LineInput, FieldStopsAtColumn60) {
  // Typing stops once the cursor reaches column 60 of the field; moving
  // right does too.
  const Session typed = RunSession("", "", std::string(70, 'x') + "<CR>");
  // Columns 1 to 59 take one x each; with the cursor in column 60 the other 11 are ignored.
  EXPECT_EQ(typed.text, std::string(59, 'x'));
  std::string right;
  for (int i = 0; i < 70; ++i) right += "^D";
  // ^S comes first so that the offered a is kept instead of being replaced by the typed b.
  const Session m = RunSession("", "a", "^S" + right + "b<CR>");
  EXPECT_EQ(m.cursor_column, 60);
  EXPECT_EQ(m.text, "a");  // nothing is typed at column 60; the blanks are trimmed
  const Session back = RunSession("", "a", "^S" + right + "^S^Sb<CR>");
  // From column 60 two steps left lead to column 58: a stands in column 1, blanks fill columns 2
  // to 57, which are 56, and b follows.
  EXPECT_EQ(back.text, "a" + std::string(56, ' ') + "b");
}

TEST(LineInput, AGoldenSessionWithDumps) {
  // The four <LEFT>s pass .SRC, so the backspaces remove 文 and 論 and the new name goes in before
  // the extension. With the two <DUMP>s and the final one, the joined text has three screens.
  const Session s = RunSession("Save : ", Sj("論文.SRC"),
                        "<LEFT><LEFT><LEFT><LEFT><DUMP><BS><BS>原稿<DUMP><RIGHT><RIGHT><RIGHT><RIGHT><CR>");
  EXPECT_EQ(s.text, Sj("原稿.SRC"));
  std::string all;
  for (size_t i = 0; i < s.dumps.size(); ++i) {
    if (i > 0) all += kDumpSeparator;
    all += s.dumps[i];
  }
  test_support::ExpectGolden("line_input_session.txt", all);
}

}  // namespace
}  // namespace vm
