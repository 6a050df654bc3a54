/*
 * Exercises Console over a FakeConsole, first the way in and then the way out. A key goes from a
 * backend poll, with scan codes translated to control codes, into a one-key hold that KeyWaiting
 * and IsIdle fill and GetKey empties; NextKey looks at a queue before that. Output operations are
 * compared as escape sequences, and the save and restore test also checks the screen model that
 * Console keeps beside the backend.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/fake_console.h"
#include "platform/console.h"

namespace vm {
namespace {

using test_support::FakeConsole;

TEST(ConsoleKeys, ExtendedKeysTranslate) {
  // Several scans share a code: F1 and END both give 0Eh. The last three rows, 3Dh, 00h and 86h,
  // come out as ESC.
  const struct {
    uint8_t scan, code;
  } table[] = {{0x48, 0x05}, {0x50, 0x18}, {0x4B, 0x13}, {0x4D, 0x04}, {0x49, 0x12}, {0x51, 0x03},
               {0x53, 0x07}, {0x52, 0x0F}, {0x47, 0x1D}, {0x4F, 0x0E}, {0x3B, 0x0E}, {0x3C, 0x0B},
               {0x1A, 0x1D}, {0x3D, 0x1B}, {0x00, 0x1B}, {0x86, 0x1B}};
  for (const auto& t : table) {
    FakeConsole b;
    Console con(b);
    b.Scan(t.scan);
    EXPECT_EQ(con.GetKey(), t.code) << "scan " << int(t.scan);
  }
}

TEST(ConsoleKeys, KeyWaitingHoldsTheKeyUntilGetKey) {
  FakeConsole b;
  Console con(b);
  b.NoKey();
  b.Type("a");
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_TRUE(con.KeyWaiting());  // held: no further poll
  EXPECT_EQ(b.polls, 2);
  EXPECT_EQ(con.HeldKey(), 'a');
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.HeldKey(), 0);
}

TEST(ConsoleKeys, CommandKeyReadsDoubleByteWholeAndGivesZero) {
  FakeConsole b;
  Console con(b);
  b.Type("\x82\xa0x");
  // Both bytes are taken before 0 is returned; a leftover A0h would otherwise be read as the next
  // command.
  EXPECT_EQ(con.GetCommandKey(), 0);
  EXPECT_EQ(con.GetCommandKey(), 'x');
}

TEST(ConsoleKeys, CommandKeyMapsTheWholeKanaTable) {
  const std::string kana =
      "\xC7\xCC\xB1\xB3\xB4\xB5\xD4\xD5\xD6\xDC\xCE\xCD\xB0\xC0\xC3\xB2\xBD\xB6\xDD\xC5\xC6\xD7\xBE\xDF\xC1\xC4"
      "\xBC\xCA\xB7\xB8\xCF\xC9\xD8\xDA\xB9\xD1\xC2\xBB\xBF\xCB\xBA\xD0\xD3\xC8\xD9\xD2";
  const std::string keys = "1234567890-^\\qwertyuiop[asdfghjkl;:]zxcvbnm,./";
  // The tables pair by position, C7h at index 0 with the key 1, so a missing entry would shift the
  // pairs after it.
  ASSERT_EQ(kana.size(), 46u);
  ASSERT_EQ(keys.size(), 46u);
  FakeConsole b;
  Console con(b);
  b.Type(kana);
  for (size_t i = 0; i < kana.size(); ++i) EXPECT_EQ(con.GetCommandKey(), keys[i]) << i;
  // Kana of no key of the table, and plain keys, come as they are.
  b.Type("\xA1\xDEY\x1b");
  EXPECT_EQ(con.GetCommandKey(), 0xA1);
  EXPECT_EQ(con.GetCommandKey(), 0xDE);
  EXPECT_EQ(con.GetCommandKey(), 'Y');
  EXPECT_EQ(con.GetCommandKey(), 0x1B);
}

TEST(ConsoleKeys, NextKeyReadsTheQueueFirst) {
  FakeConsole b;
  Console con(b);
  b.Type("k");
  con.QueueKeys("ab");
  EXPECT_EQ(con.NextKey(), 'a');
  EXPECT_EQ(con.NextKey(), 'b');
  EXPECT_EQ(con.NextKey(), 'k');
}

TEST(ConsoleKeys, QueueKeysDropsTheLastCodeAndKeeps255) {
  FakeConsole b;
  Console con(b);
  // The queue is empty here, so there is no code to drop. The next call drops the c first, which
  // makes ab and xy into abxy.
  con.QueueKeys("abc");
  EXPECT_EQ(con.KeyQueue(), "abc");
  con.QueueKeys("xy");
  EXPECT_EQ(con.KeyQueue(), "abxy");
  con.KeyQueue() = "\n";
  con.QueueKeys("\x11\x13");
  EXPECT_EQ(con.KeyQueue(), "\x11\x13");
  con.KeyQueue() = "\n";
  con.QueueKeys("");  // an empty sequence only drops the last code
  EXPECT_EQ(con.KeyQueue(), "");
  con.QueueKeys(std::string(300, 'z'));
  EXPECT_EQ(con.KeyQueue().size(), 255u);
}

TEST(ConsoleKeys, IsIdle) {
  FakeConsole b;
  Console con(b);
  EXPECT_TRUE(con.IsIdle());
  // A lone newline in the queue still counts as idle, while the a below does not.
  con.KeyQueue() = "\n";
  EXPECT_TRUE(con.IsIdle());
  con.KeyQueue() = "a";
  EXPECT_FALSE(con.IsIdle());
  con.KeyQueue().clear();
  b.Type("q");
  EXPECT_FALSE(con.IsIdle());
  EXPECT_EQ(con.GetKey(), 'q');  // IsIdle left the key for the caller
}

TEST(ConsoleScreen, OperationsWriteTheirBytes) {
  FakeConsole b;
  Console con(b);
  con.CursorTo(36, 10);
  // Column comes first in the call but second in the sequence; 300 wraps to 300 - 256 = 44.
  con.CursorTo(300, 2);  // each taken modulo 256
  con.ClearScreen();
  con.EraseEol();
  con.EraseEos();
  con.InsertRow();
  con.DeleteRow();
  con.Green();
  con.White();
  con.CursorOn();
  con.CursorOff();
  con.Mode25();
  con.KanjiMode();
  con.Bell();
  con.Left();
  con.Right();
  EXPECT_EQ(b.out,
            "\x1b[10;36H\x1b[2;44H\x1b[2J\x1b[0K\x1b[0J\x1b[1L\x1b[1M\x1b[32m\x1b[37m\x1b[>5l\x1b[>5h"
            "\x1b[>3l\x1b)0\x07\x08\x0c");
}

TEST(ConsoleScreen, ColourSequences) {
  EXPECT_EQ(ColourSeq(Colour::kBlack), "\x1b[30m");
  // The reverse flag changes nothing for black, while red, yellow and white get ;7 added.
  EXPECT_EQ(ColourSeq(Colour::kBlack, true), "\x1b[30m");
  EXPECT_EQ(ColourSeq(Colour::kRed, true), "\x1b[31;7m");
  EXPECT_EQ(ColourSeq(Colour::kGreen), "\x1b[32m");
  EXPECT_EQ(ColourSeq(Colour::kYellow, true), "\x1b[33;7m");
  EXPECT_EQ(ColourSeq(Colour::kWhite, true), "\x1b[37;7m");
  EXPECT_EQ(kColourReset, "\x1b[0m");
}

TEST(ConsoleScreen, SavedScreenComesBackOnModelAndBackend) {
  FakeConsole b;
  Console con(b);
  con.Write("\x1b[3;3H\x1b[32;7m\x8c\xa9\x8f\x6f\x82\xb5\x1b[37m text");
  const TextScreen saved = con.SaveScreen();
  con.Write("\x1b[2J\x1b[>5hhelp over everything");
  // Cleared so that the fresh screen below is fed with the bytes of RestoreScreen alone, which
  // must rebuild the picture by themselves.
  b.out.clear();
  con.RestoreScreen(saved);
  EXPECT_TRUE(con.Screen().SameAs(saved));
  TextScreen shown;  // what a terminal fed with the backend's bytes shows
  shown.Feed(b.out);
  EXPECT_TRUE(shown.SameAs(saved)) << shown.DumpText();
}

}  // namespace
}  // namespace vm
