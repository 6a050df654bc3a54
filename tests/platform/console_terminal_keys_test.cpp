#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

// Keys from feeding bytes, with a timeout at the end (as when the user
// stops typing).
std::vector<KeyEvent> Decode(const std::string& bytes, int* bells = nullptr) {
  TerminalKeyDecoder d;
  d.Feed(bytes);
  d.Timeout();
  std::vector<KeyEvent> out;
  KeyEvent ev;
  while (d.Take(ev)) out.push_back(ev);
  if (bells) *bells = d.TakeBells();
  return out;
}

std::string Show(const std::vector<KeyEvent>& keys) {
  std::string s;
  char buf[16];
  for (const KeyEvent& k : keys) {
    std::snprintf(buf, sizeof buf, k.ch ? "%02X " : "s%02X ", k.ch ? k.ch : k.scan);
    s += buf;
  }
  return s;
}

TEST(TerminalKeys, SequencesBecomeScanCodes) {
  const struct {
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "s48 s50 s4D s4B "},  // arrows
      {"\x1bOA\x1bOB\x1bOC\x1bOD", "s48 s50 s4D s4B "},  // application mode arrows
      {"\x1b[1;5A\x1b[1;2D", "s48 s4B "},                // with modifiers
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "s47 s4F s47 s4F "},  // Home, End
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "s47 s4F s47 s4F "},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "s52 s53 s49 s51 "},  // Ins, Del, PgUp, PgDn
      {"\x1b[5;5~", "s49 "},
      {"\x1bOP\x1bOQ\x1b[11~\x1b[12~\x1b[[A\x1b[[B", "s3B s3C s3B s3C s3B s3C "},  // F1, F2
      {"\x1bOR\x1b[15~\x1b[24~", "s3D s3F s86 "},  // other function keys keep their scan codes
      {"\x1b[I\x1b[O\x1b[?1;2c\x1b[99~", ""},       // focus reports and the like are no keys
      {"\x1bOM", "0D "},                            // keypad Enter
  };
  for (const auto& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), c.keys) << Show(Decode(c.bytes));
}

TEST(TerminalKeys, ControlKeysArriveAsCodes) {
  EXPECT_EQ(Show(Decode("\x03\x13\x11\x1a\x1c\x0d\x09\x08")), "03 13 11 1A 1C 0D 09 08 ");
  EXPECT_EQ(Show(Decode("\x7f")), "08 ");  // the Backspace key
  EXPECT_EQ(Show(Decode(std::string("a\0b", 3))), "61 62 ");
}

TEST(TerminalKeys, LoneEscIsToldByTheTimeout) {
  TerminalKeyDecoder d;
  KeyEvent ev;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  EXPECT_FALSE(d.Take(ev));
  d.Timeout();
  ASSERT_TRUE(d.Take(ev));
  EXPECT_EQ(ev.ch, 0x1B);
  EXPECT_FALSE(d.Pending());
  // A sequence split between reads is still one key.
  d.Feed("\x1b[");
  EXPECT_FALSE(d.HasKey());
  d.Feed("A");
  ASSERT_TRUE(d.Take(ev));
  EXPECT_EQ(ev.scan, 0x48);
  // ESC typed before a letter, ESC ESC, and a half sequence typed by hand.
  EXPECT_EQ(Show(Decode("\x1bx")), "1B 78 ");
  EXPECT_EQ(Show(Decode("\x1b\x1b[A")), "1B s48 ");
  EXPECT_EQ(Show(Decode("\x1b[")), "1B 5B ");
  EXPECT_EQ(Show(Decode("\x1b[1\x03")), "03 ");  // a broken sequence is dropped
}

TEST(TerminalKeys, Utf8BecomesShiftJisKeyByKey) {
  int bells = 0;
  EXPECT_EQ(Show(Decode("あ漢ｱ", &bells)), "82 A0 8A BF B1 ");
  EXPECT_EQ(bells, 0);
  // A character without a Shift-JIS form is dropped with a bell.
  EXPECT_EQ(Show(Decode("a\xf0\x9f\x98\x80" "b", &bells)), "61 62 ");
  EXPECT_EQ(bells, 1);
  // Bytes that are not UTF-8 are dropped with a bell, and what follows is kept.
  EXPECT_EQ(Show(Decode("\xff" "a\xe3\x81" "b", &bells)), "61 62 ");
  EXPECT_EQ(bells, 2);
  // A character split between reads.
  TerminalKeyDecoder d;
  d.Feed("\xe3\x81");
  EXPECT_FALSE(d.HasKey());
  d.Feed("\x84");
  KeyEvent ev;
  ASSERT_TRUE(d.Take(ev));
  EXPECT_EQ(ev.ch, 0x82);
  ASSERT_TRUE(d.Take(ev));
  EXPECT_EQ(ev.ch, 0xA2);
}

TEST(TerminalKeys, ShiftJisLocalePassesBytes) {
  LocaleEncoding enc;
  enc.kind = OutEncoding::kShiftJis;
  TerminalKeyDecoder d(enc);
  d.Feed("\x82\xa0");
  KeyEvent a, b;
  ASSERT_TRUE(d.Take(a));
  ASSERT_TRUE(d.Take(b));
  EXPECT_EQ(a.ch, 0x82);
  EXPECT_EQ(b.ch, 0xA0);
}

}  // namespace
}  // namespace vm
