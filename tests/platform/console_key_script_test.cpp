/*
 * Feeds script texts to ParseKeyScript and compares the complete item list, or the complete error
 * text when the script is refused. Small builders keep the tables short: plain characters and
 * control codes become key items, while arrows, function keys and the like become scan codes,
 * which are translated only later by Console.
 */
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

using Items = std::vector<ScriptItem>;
ScriptItem K(uint8_t c) { return ScriptItem::Key(c); }
ScriptItem S(uint8_t s) { return ScriptItem::Scan(s); }
const ScriptItem kDump{ScriptItem::Kind::kDump, {}};
const ScriptItem kIdle{ScriptItem::Kind::kIdle, {}};
const ScriptItem kShot{ScriptItem::Kind::kShot, {}};
ScriptItem P(int x, int y, int b) { return ScriptItem::Pointer(x, y, b); }

TEST(KeyScript, Notation) {
  // <A> is the hex byte 0Ah and not the letter, and names match in either case. Text is read as
  // UTF-8 and stored as Shift-JIS bytes, so あ gives two key items, 82h and A0h, and the half-width
  // ｱ one, B1h.
  const struct {
    std::string script;
    Items items;
  } cases[] = {
      {"ab", {K('a'), K('b')}},
      {"^A^Z^S", {K(0x01), K(0x1A), K(0x13)}},
      {"<CR><LF><ESC><TAB><BS>", {K(0x0D), K(0x0A), K(0x1B), K(0x09), K(0x08)}},
      {"<UP><DOWN><LEFT><RIGHT>", {S(0x48), S(0x50), S(0x4B), S(0x4D)}},
      {"<PGUP><PGDN><HOME><END><INS><DEL><F1><F2>",
       {S(0x49), S(0x51), S(0x47), S(0x4F), S(0x52), S(0x53), S(0x3B), S(0x3C)}},
      {"<1C><1d><7F><A><0F1>", {K(0x1C), K(0x1D), K(0x7F), K(0x0A), K(0xF1)}},
      {"<<><^>", {K('<'), K('^')}},
      {"a<DUMP><IDLE>b", {K('a'), kDump, kIdle, K('b')}},
      {"<cr><dump>", {K(0x0D), kDump}},
      {"a<SHOT><shot>", {K('a'), kShot, kShot}},
      {"<PTR 100,50,1><ptr 0,0,0><PTR 639,399,3>", {P(100, 50, 1), P(0, 0, 0), P(639, 399, 3)}},
      {"x>y", {K('x'), K('>'), K('y')}},
      {"あ", {K(0x82), K(0xA0)}},
      {"ｱ", {K(0xB1)}},
      {"a\nb\r\n", {K('a'), K('b')}},  // line breaks only lay a script out
      {"\t ", {K(0x09), K(' ')}},
      {"", {}},
  };
  for (const auto& c : cases) {
    Items items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(c.script, items, error)) << c.script << ": " << error;
    EXPECT_EQ(items, c.items) << c.script;
  }
}

TEST(KeyScript, MistakesAreReportedWithTheirPlace) {
  // Places count bytes from 1 and name the start of the faulty notation: in a<PTR 1,2,4> that is
  // byte 2. Only capitals may follow ^, a hex code must fit a byte and not be zero, and broken
  // UTF-8 is told apart from sound characters that Shift-JIS lacks.
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"ab^", "\"^\" must be followed by a letter A-Z (write <^> for \"^\") at byte 3"},
      {"^a", "\"^\" must be followed by a letter A-Z (write <^> for \"^\") at byte 1"},
      {"x<CR", "\"<\" without \">\" (write <<> for \"<\") at byte 2"},
      {"<>", "empty key name \"<>\" at byte 1"},
      {"<ENTER>", "unknown key name <ENTER> at byte 1"},
      {"<PTR 1,2>", "bad pointer notation <PTR 1,2> (write <PTR X,Y,B>, B 0 to 3) at byte 1"},
      {"a<PTR 1,2,4>", "bad pointer notation <PTR 1,2,4> (write <PTR X,Y,B>, B 0 to 3) at byte 2"},
      {"<PTR -1,2,0>", "bad pointer notation <PTR -1,2,0> (write <PTR X,Y,B>, B 0 to 3) at byte 1"},
      {"<PTR1,2,0>", "bad pointer notation <PTR1,2,0> (write <PTR X,Y,B>, B 0 to 3) at byte 1"},
      {"<100>", "unknown key name <100> at byte 1"},
      {"<00>", "unknown key name <00> at byte 1"},
      {"a\xff", "text that is not UTF-8 at byte 2"},
      {"\xe3\x81", "text that is not UTF-8 at byte 1"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\" has no Shift-JIS form at byte 1"},
  };
  for (const auto& c : cases) {
    Items items;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, items, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vm
