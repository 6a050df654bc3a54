/*
 * Checks the message and prompt helpers byte for byte. A typical test types keys into a
 * FakeConsole, calls a helper on a Console over it, and compares the collected output and the
 * returned value; where the cursor matters, the Console's screen model is asked as well. Timed
 * helpers take a clock, so a FakeClock can add up the waits instead of sitting through them.
 */
#include "platform/interaction.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/fake_console.h"

namespace vm {
namespace {

using test_support::FakeConsole;

TEST(Interaction, StatusMessageBytes) {
  FakeConsole b;
  Console con(b);
  StatusMessage(con, 5, "hello");
  EXPECT_EQ(b.out, "\x1b[1;5H\x1b[32mhello\x1b[0K\x1b[37m");
  b.out.clear();
  StatusMessage(con, 1, std::string(200, 'x'));  // at most 127 bytes
  EXPECT_EQ(b.out, "\x1b[1;1H\x1b[32m" + std::string(127, 'x') + "\x1b[0K\x1b[37m");
}

TEST(Interaction, BlinkMessageCyclesUntilAKeyWaitsAndLeavesIt) {
  FakeConsole b;
  Console con(b);
  FakeClock clock;
  // Two polls without a key and then k make three cycles, so the key is looked for after each
  // cycle. A cycle writes the text, rings, backs over it, blanks it and backs again, which leaves
  // the cursor in column 1.
  b.NoKey(2);
  b.Type("k");
  BlinkMessage(con, clock, "\x1b[31;7m", "ab");
  const std::string cycle = "ab\x07\x08\x08  \x08\x08";
  EXPECT_EQ(b.out, "\x1b[31;7m" + cycle + cycle + cycle + "\x1b[37m");
  EXPECT_EQ(clock.SleptMs(), 3 * 250);
  EXPECT_EQ(con.HeldKey(), 'k');
  EXPECT_EQ(con.Screen().CursorColumn(), 1);
}

TEST(Interaction, AskYesNo) {
  // Keys that are no answer are skipped without echo, as x before y. The kana bytes DDh and D0h
  // sit on the Y and N keys. CR, ESC and ^C end the question with their own code and echo just the
  // line end.
  const struct {
    std::string keys;
    int result;
    std::string echo;
  } cases[] = {
      {"xy", 'Y', "Y\r\n"},     {"n", 'N', "N\r\n"},    {"\xdd", 'Y', "Y\r\n"}, {"\xd0", 'N', "N\r\n"},
      {"q\r", 0x0D, "\r\n"},    {"\x1b", 0x1B, "\r\n"}, {"\x03", 0x03, "\r\n"},
  };
  for (const auto& c : cases) {
    FakeConsole b;
    Console con(b);
    b.Type(c.keys);
    EXPECT_EQ(AskYesNo(con, "OK? "), c.result) << c.keys;
    EXPECT_EQ(b.out, "OK? " + c.echo) << c.keys;
    EXPECT_TRUE(b.keys.empty());
  }
}

TEST(Interaction, PromptKey) {
  FakeConsole b;
  Console con(b);
  b.Type("e\xdd");
  EXPECT_EQ(PromptKey(con, 12), 'E');
  EXPECT_EQ(b.out, "\x1b[12;1H\x1b[0K\x1b[32m>\x1b[37m");
  b.out.clear();
  EXPECT_EQ(PromptKey(con, 0), 'Y');  // the kana on the Y key, upper-cased
  EXPECT_EQ(b.out, "\x1b[0K\x1b[32m>\x1b[37m");
}

TEST(Interaction, PromptLineGivesTheEditOnlyForCr) {
  FakeConsole b;
  Console con(b);
  b.Type("new\r");
  EXPECT_EQ(PromptLine(con, "old"), "new");
  b.Type("new\x1b");
  EXPECT_EQ(PromptLine(con, "old"), "old");
  b.Type("\x08\x05");  // ^E ends without CR: the default
  EXPECT_EQ(PromptLine(con, "old"), "old");
}

TEST(Interaction, PromptNumber) {
  // The default is offered rounded, halves away from zero, and leaving it unchanged gives the
  // rounded number: 2.5 is shown as 3 and returns 3. Text that is no number, or none at all, falls
  // back to the default.
  const struct {
    double dflt;
    std::string keys;
    double result;
    std::string shown;
  } cases[] = {
      {8, "\r", 8, "8"},         {2.5, "\x1b", 3, "3"},     {-2.5, "\r", -3, "-3"},
      {4, "12.5\r", 12.5, "4"},  {4, "abc\r", 4, "4"},      {4, "\x08\r", 4, "4"},
      {4, "1e2\r", 100, "4"},    {4, "1e\r", 4, "4"},
  };
  for (const auto& c : cases) {
    FakeConsole b;
    Console con(b);
    b.Type(c.keys);
    EXPECT_DOUBLE_EQ(PromptNumber(con, c.dflt), c.result) << c.keys;
    EXPECT_EQ(b.out.substr(0, c.shown.size()), c.shown) << c.keys;
  }
}

TEST(Interaction, ParseReal) {
  // The number must fill the text up to its end: a leading blank passes, a trailing one does not,
  // and neither do hex, inf, nan or a value too large for a double such as 1e999.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0", true, 0},     {"-7", true, -7},   {"+3.25", true, 3.25}, {" 5", true, 5},     {".5", true, 0.5},
      {"2.", true, 2},    {"1E3", true, 1000}, {"", false, 0},       {"-", false, 0},     {"1x", false, 0},
      {"0x10", false, 0}, {"inf", false, 0},  {"nan", false, 0},     {"1e999", false, 0}, {"1 ", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseReal(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Interaction, HexCursorMoveAndWriteBack) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x1C), "1C");
  EXPECT_EQ(HexByte(0xFF), "FF");
  FakeConsole b;
  Console con(b);
  CursorMove(con, 3);
  CursorMove(con, -2);
  CursorMove(con, 0);
  EXPECT_EQ(b.out, "\x0c\x0c\x0c\x08\x08");
  b.out.clear();
  con.CursorTo(10, 5);
  // The double-byte character takes two columns and z one, so three backspaces bring the cursor
  // back to column 10.
  WriteBack(con, "\x82\xa0z");
  EXPECT_EQ(con.Screen().CursorColumn(), 10);
  EXPECT_EQ(b.out, "\x1b[5;10H\x82\xa0z\x08\x08\x08");
}

TEST(Interaction, DelayWaitsOnTheClock) {
  FakeClock clock;
  Delay(clock, 150);
  Delay(clock, 0);
  Delay(clock, -5);
  EXPECT_EQ(clock.MonotonicMs(), 150);
  SystemClock real;
  const int64_t t0 = real.MonotonicMs();
  Delay(real, 20);
  EXPECT_GE(real.MonotonicMs() - t0, 20);
}

TEST(Interaction, SystemClockGivesAPlausibleDate) {
  SystemClock c;
  const CalendarDate d = c.Today();
  const TimeOfDay t = c.Now();
  EXPECT_GE(d.year, 2020);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.hundredths, 99);
}

}  // namespace
}  // namespace vm
