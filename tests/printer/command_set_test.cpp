// The command sets byte for byte, for each family.
#include "printer/command_set.h"

#include <gtest/gtest.h>

#include <functional>

#include "printer_test_util.h"

namespace vm {
namespace {

using testing::B;
using testing::HexDump;

// One command sequence and the bytes it must give. Check calls run six times, each time on a fresh
// port, so a callback must send the same bytes on every call and keep no state of its own.
struct Case {
  std::string name;
  std::function<void(PrinterPort&)> run;
  std::string want;
};

// Each case on a port that keeps its bytes, and on ports whose buffer has
// from one byte to some thousand free (the commands are then made in
// place, or not, wherever the buffer's edge falls).
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    MemoryPrinterPort port;
    c.run(port);
    // Both sides go through HexDump, so a mismatch shows readable offsets and bytes instead of raw
    // control codes. EXPECT lets the remaining cases run, and c.name tells which one failed.
    EXPECT_EQ(HexDump(port.Bytes()), HexDump(c.want)) << c.name;
    // With a buffer of 1 byte, whatever reaches Accept goes straight to the byte string. Sizes 3,
    // 5 and 8 put the edge inside or between commands, so a sequence can be part made in place and
    // part written out. 4096 holds nearly all the cases whole. The bytes must not depend on the
    // size.
    for (size_t size : {1, 3, 5, 8, 4096}) {
      testing::BufferedPort buffered(size);
      c.run(buffered);
      EXPECT_EQ(HexDump(buffered.Bytes()), HexDump(c.want)) << c.name << ", a buffer of " << size;
    }
  }
}

TEST(PrnText, KanjiInAndOutPerFamily) {
  // The literal is split before B because B is a hex digit: "\x9fB" would be read as one escape.
  const std::string sjis = "A\x88\x9f" "B";
  // Kanji leave as JIS codes, not as the Shift-JIS bytes that came in. For 88 9F the row is (0x88
  // - 0x81) x 2 + 0x21 = 0x2F, plus 1 because the trail byte is 9F or more, which gives 0x30; the
  // column is 0x9F - 0x7E = 0x21. The families differ only in the shift sequences around the code.
  Check({
      {"PR", [&](PrinterPort& p) { PrnText(p, sjis, kPrnPR); }, "A\x1bK\x30\x21\x1bH" "B"},
      {"NM", [&](PrinterPort& p) { PrnText(p, sjis, kPrnNM); }, "A\x1bK\x30\x21\x1bH" "B"},
      {"VP", [&](PrinterPort& p) { PrnText(p, sjis, kPrnVP); }, "A\x1c&\x30\x21\x1c.B"},
      // Every code other than VP is NEC for text.
      {"screen", [&](PrinterPort& p) { PrnText(p, sjis, kPrnScreen); }, "A\x1bK\x30\x21\x1bH" "B"},
  });
}

TEST(PrnText, ModeSequencesOnlyAroundKanji) {
  // A run of kanji shares one shift in and one shift out, and the shift out is sent even when the
  // text ends in kanji, so that the next command or text starts in one-byte mode. EA A4 becomes 74
  // 26 by the same conversion as 88 9F.
  Check({
      {"ends in kanji NEC", [](PrinterPort& p) { PrnText(p, "A\x88\x9f", kPrnPR); }, "A\x1bK\x30\x21\x1bH"},
      {"ends in kanji VP", [](PrinterPort& p) { PrnText(p, "\x88\x9f\x88\xa0", kPrnVP); },
       "\x1c&\x30\x21\x30\x22\x1c."},
      {"no kanji", [](PrinterPort& p) { PrnText(p, "AB c", kPrnVP); }, "AB c"},
      {"katakana and F0-FF are one-byte codes", [](PrinterPort& p) { PrnText(p, "\xb1\xdf\xf0\xff", kPrnPR); },
       "\xb1\xdf\xf0\xff"},
      {"kanji, one-byte, kanji", [](PrinterPort& p) { PrnText(p, "\x88\x9f" "x\x88\x9f", kPrnNM); },
       "\x1bK\x30\x21\x1bHx\x1bK\x30\x21\x1bH"},
      // One character, as most printer-text items are.
      {"one kanji NEC", [](PrinterPort& p) { PrnText(p, "\x88\x9f", kPrnNM); }, "\x1bK\x30\x21\x1bH"},
      {"one kanji VP", [](PrinterPort& p) { PrnText(p, "\xea\xa4", kPrnVP); }, "\x1c&\x74\x26\x1c."},
      {"one one-byte code", [](PrinterPort& p) { PrnText(p, "a", kPrnVP); }, "a"},
      {"one katakana", [](PrinterPort& p) { PrnText(p, "\xb1", kPrnPR); }, "\xb1"},
      {"a lone lead byte", [](PrinterPort& p) { PrnText(p, "\x88", kPrnVP); }, "\x88"},
      // A lead byte without a trail byte goes as a one-byte code.
      {"lone lead byte at the end", [](PrinterPort& p) { PrnText(p, std::string("A\x88", 2), kPrnPR); },
       "A\x88"},
      {"lone lead after kanji", [](PrinterPort& p) { PrnText(p, "\x88\x9f\xe0", kPrnVP); }, "\x1c&\x30\x21\x1c.\xe0"},
      {"empty", [](PrinterPort& p) { PrnText(p, "", kPrnVP); }, ""},
  });
}

TEST(PrnText, CutAt255Bytes) {
  // The cut counts bytes of the text given, not bytes sent. The 45 characters past the limit are
  // dropped without an error.
  Check({{"300 bytes", [](PrinterPort& p) { PrnText(p, std::string(300, 'a'), kPrnVP); }, std::string(255, 'a')}});
}

TEST(PrnText, TheLongestTextShiftsAtEveryCharacter) {
  // 85 times kanji then one-byte code: a shift in and out around each
  // kanji, 85 x 7 bytes from 255 bytes of text.
  std::string text, nec, vp;
  // Each turn adds 3 bytes of text, and 85 x 3 = 255 is exactly the limit. Each turn sends 2 bytes
  // to shift in, 2 for the code, 2 to shift out and 1 for the x, so 595 bytes leave in all.
  for (int i = 0; i < 85; ++i) {
    text += "\x88\x9fx";
    nec += "\x1bK\x30\x21\x1bHx";
    vp += "\x1c&\x30\x21\x1c.x";
  }
  // The NEC case adds one more kanji behind the 255 bytes. It must vanish whole, without leaving a
  // shift sequence behind, so the wanted bytes stay the same.
  Check({
      {"NEC", [&](PrinterPort& p) { PrnText(p, text + "\x88\x9f", kPrnPR); }, nec},
      {"VP", [&](PrinterPort& p) { PrnText(p, text, kPrnVP); }, vp},
      // The buffer has room for the text but not for the most it could take.
      {"VP after 3000 bytes", [&](PrinterPort& p) {
         // In the 4096-byte buffer this leaves 1096 bytes free, enough for the 595 bytes that the
         // text really gives.
         p.Write(std::string(3000, 'z'));
         PrnText(p, text, kPrnVP);
       },
       std::string(3000, 'z') + vp},
  });
}

TEST(PrnMargin, PerFamily) {
  // NEC takes the margin as three decimal digits behind a carriage return, ESC/P as a single byte
  // without one. The value is held to 0 to 255 before either form is made, so 300 goes as 255 and
  // -3 as 0. Wanted bytes that hold a zero are built with B, since a zero would end a string
  // literal.
  Check({
      {"PR 5", [](PrinterPort& p) { PrnMargin(p, 5, kPrnPR); }, "\r\x1bL005"},
      {"NM 5", [](PrinterPort& p) { PrnMargin(p, 5, kPrnNM); }, "\r\x1bL005"},
      {"VP 5", [](PrinterPort& p) { PrnMargin(p, 5, kPrnVP); }, B({0x1B, 'l', 5})},
      {"NM 255", [](PrinterPort& p) { PrnMargin(p, 255, kPrnNM); }, "\r\x1bL255"},
      {"VP 0", [](PrinterPort& p) { PrnMargin(p, 0, kPrnVP); }, B({0x1B, 'l', 0})},
      {"screen", [](PrinterPort& p) { PrnMargin(p, 5, kPrnScreen); }, ""},
      {"held to 255", [](PrinterPort& p) { PrnMargin(p, 300, kPrnVP); }, B({0x1B, 'l', 255})},
      {"held to 0", [](PrinterPort& p) { PrnMargin(p, -3, kPrnPR); }, "\r\x1bL000"},
  });
}

TEST(PrnPitch, PerFamilyWithThePrConversion) {
  // Only PR converts the pitch: 24 x 3/4 = 18, 6 x 3/4 = 4.5 goes up to 5, and 255 x 3/4 = 191.25
  // goes down to 191. NM sends the number unchanged behind a prefix of its own, and VP sends it as
  // one raw byte.
  Check({
      {"PR 24", [](PrinterPort& p) { PrnPitch(p, 24, kPrnPR); }, "\x1bT18"},
      {"NM 24", [](PrinterPort& p) { PrnPitch(p, 24, kPrnNM); }, "\x1aG\x1bT24"},
      {"VP 24", [](PrinterPort& p) { PrnPitch(p, 24, kPrnVP); }, B({0x1B, '3', 24})},
      // n x 3/4, halves up.
      {"PR 2", [](PrinterPort& p) { PrnPitch(p, 2, kPrnPR); }, "\x1bT02"},
      {"PR 6", [](PrinterPort& p) { PrnPitch(p, 6, kPrnPR); }, "\x1bT05"},
      {"PR 1", [](PrinterPort& p) { PrnPitch(p, 1, kPrnPR); }, "\x1bT01"},
      {"PR 0", [](PrinterPort& p) { PrnPitch(p, 0, kPrnPR); }, "\x1bT00"},
      {"PR 10", [](PrinterPort& p) { PrnPitch(p, 10, kPrnPR); }, "\x1bT08"},
      // A field that needs three digits is written whole.
      {"PR 255", [](PrinterPort& p) { PrnPitch(p, 255, kPrnPR); }, "\x1bT191"},
      {"NM 100", [](PrinterPort& p) { PrnPitch(p, 100, kPrnNM); }, "\x1aG\x1bT100"},
      {"VP 0", [](PrinterPort& p) { PrnPitch(p, 0, kPrnVP); }, B({0x1B, '3', 0})},
      {"screen", [](PrinterPort& p) { PrnPitch(p, 24, kPrnScreen); }, ""},
  });
}

TEST(PrnFeed, SplitsIntoSteps) {
  const std::string crlf = "\r\n";
  // A feed is cut into steps of at most 96, each a pitch command and a line end: 200 = 96 + 96 +
  // 8. PR converts each step by itself, giving 72, 72 and 6; for 97 the last step of 1 becomes
  // 0.75, rounded up to 1. A feed of 0 still sends one step, while values outside 0 to 3000 send
  // nothing.
  Check({
      {"PR 200", [](PrinterPort& p) { PrnFeed(p, 200, kPrnPR); },
       "\x1bT72" + crlf + "\x1bT72" + crlf + "\x1bT06" + crlf},
      {"NM 200", [](PrinterPort& p) { PrnFeed(p, 200, kPrnNM); },
       "\x1aG\x1bT96" + crlf + "\x1aG\x1bT96" + crlf + "\x1aG\x1bT08" + crlf},
      {"VP 200", [](PrinterPort& p) { PrnFeed(p, 200, kPrnVP); },
       B({0x1B, '3', 96}) + crlf + B({0x1B, '3', 96}) + crlf + B({0x1B, '3', 8}) + crlf},
      {"VP 96 is one step", [](PrinterPort& p) { PrnFeed(p, 96, kPrnVP); }, B({0x1B, '3', 96}) + crlf},
      {"PR 97", [](PrinterPort& p) { PrnFeed(p, 97, kPrnPR); }, "\x1bT72" + crlf + "\x1bT01" + crlf},
      {"VP 0 still feeds", [](PrinterPort& p) { PrnFeed(p, 0, kPrnVP); }, B({0x1B, '3', 0}) + crlf},
      {"above 3000", [](PrinterPort& p) { PrnFeed(p, 3001, kPrnVP); }, ""},
      {"below 0", [](PrinterPort& p) { PrnFeed(p, -1, kPrnPR); }, ""},
  });
  MemoryPrinterPort port;
  PrnFeed(port, 3000, kPrnVP);
  std::string want;
  // 3000 is the longest feed accepted: 31 x 96 = 2976 leaves a last step of 24.
  for (int i = 0; i < 31; ++i) want += B({0x1B, '3', 96}) + crlf;
  want += B({0x1B, '3', 24}) + crlf;
  EXPECT_EQ(HexDump(port.Bytes()), HexDump(want));
}

TEST(PrnTab, EscpSplitAndNecLimit) {
  // ESC $ counts in units of three dots, low byte first, and a relative move adds the one or two
  // dots left over. 1807 = 602 x 3 + 1, and 602 = 2 x 256 + 90, hence 90, 2 and then a move of 1.
  // With no remainder the second command is left out. NEC writes four digits and sends nothing
  // above 1279. Both hold negative values to 0.
  Check({
      {"VP 100", [](PrinterPort& p) { PrnTab(p, 100, kPrnVP); }, B({0x1B, '$', 33, 0, 0x1B, 0x5C, 1, 0})},
      {"VP 99", [](PrinterPort& p) { PrnTab(p, 99, kPrnVP); }, B({0x1B, '$', 33, 0})},
      {"VP 101", [](PrinterPort& p) { PrnTab(p, 101, kPrnVP); }, B({0x1B, '$', 33, 0, 0x1B, 0x5C, 2, 0})},
      {"VP 0", [](PrinterPort& p) { PrnTab(p, 0, kPrnVP); }, B({0x1B, '$', 0, 0})},
      {"VP 768", [](PrinterPort& p) { PrnTab(p, 768, kPrnVP); }, B({0x1B, '$', 0, 1})},
      {"VP 770", [](PrinterPort& p) { PrnTab(p, 770, kPrnVP); }, B({0x1B, '$', 0, 1, 0x1B, 0x5C, 2, 0})},
      {"VP 1807", [](PrinterPort& p) { PrnTab(p, 1807, kPrnVP); }, B({0x1B, '$', 90, 2, 0x1B, 0x5C, 1, 0})},
      {"VP -5", [](PrinterPort& p) { PrnTab(p, -5, kPrnVP); }, B({0x1B, '$', 0, 0})},
      {"NEC 1279", [](PrinterPort& p) { PrnTab(p, 1279, kPrnPR); }, "\x1b" "F1279"},
      {"NEC 1280", [](PrinterPort& p) { PrnTab(p, 1280, kPrnNM); }, ""},
      {"NEC -5", [](PrinterPort& p) { PrnTab(p, -5, kPrnPR); }, "\x1b" "F0000"},
      {"NEC 7", [](PrinterPort& p) { PrnTab(p, 7, kPrnNM); }, "\x1b" "F0007"},
      {"screen is NEC", [](PrinterPort& p) { PrnTab(p, 12, kPrnScreen); }, "\x1b" "F0012"},
  });
}

TEST(PrnTabText, TheHeadMoveAndTheTextOfEachFamily) {
  const std::string sjis = "\x88\x9f" "a";
  std::string longest;  // a kanji then a one-byte code, to 255 bytes
  for (int i = 0; i < 85; ++i) longest += "\x88\x9fx";
  std::vector<Case> cases;
  // PrnTabText is held to the bytes of PrnTab followed by PrnText, taken from a plain memory port,
  // so no byte strings are spelled out here. The x values cover the hold at 0, a VP position with
  // a remainder and both sides of the NEC limit. Past that limit the move is left out but the text
  // is still sent.
  for (PrnFamily f : {kPrnPR, kPrnNM, kPrnVP}) {
    for (int x : {-5, 0, 100, 101, 1279, 1280, 1807}) {
      // The last text is 257 bytes long, so the joined call must make the same cut at 255 as
      // PrnText does.
      for (const std::string& text : {sjis, std::string(), longest + "zz"}) {
        MemoryPrinterPort apart;
        PrnTab(apart, x, f);
        PrnText(apart, text, f);
        // The capture is by value because the cases run in Check, after the loops have ended and
        // text no longer refers to anything.
        cases.push_back({"family " + std::to_string(f) + " x " + std::to_string(x) + " text of " +
                             std::to_string(text.size()),
                         [=](PrinterPort& p) { PrnTabText(p, x, text, f); }, apart.Bytes()});
      }
    }
  }
  Check(cases);
}

TEST(Enlargement, SwitchesPerFamily) {
  using Op = void (*)(PrinterPort&, PrnFamily);
  struct Row {
    const char* name;
    Op op;
    std::string nec, escp;
  };
  // The NEC column has the same bytes for tall and wide, while ESC/P has a switch for each. In
  // ESC/P PrnNormal ends tall and wide but not the FS W enlargement, which needs PrnBigOff. The
  // literals are split where the next letter, such as e, would be read as part of the hex escape.
  const Row rows[] = {
      {"PrnTall", PrnTall, "\x1b" "e12", B({0x1B, 'w', 1})},
      {"PrnWide", PrnWide, "\x1b" "e12", B({0x1B, 'W', 1})},
      {"PrnBig", PrnBig, "\x1b" "e22", B({0x1C, 'W', 1})},
      {"PrnNormal", PrnNormal, "\x1b" "e11", B({0x1B, 'W', 0, 0x1B, 'w', 0})},
      {"PrnBigOff", PrnBigOff, "\x1b" "e11", B({0x1C, 'W', 0})},
      {"PrnPropOn", PrnPropOn, "\x1bP", "\x1bp1"},
      {"PrnPropOff", PrnPropOff, "\x1bH", "\x1bp0"},
  };
  for (const Row& r : rows) {
    for (PrnFamily f : {kPrnPR, kPrnNM, kPrnVP, kPrnScreen}) {
      MemoryPrinterPort port;
      r.op(port, f);
      // For kPrnScreen these switches send nothing, unlike PrnText and PrnTab, which treat it as
      // NEC.
      const std::string want = f == kPrnScreen ? "" : f == kPrnVP ? r.escp : r.nec;
      EXPECT_EQ(HexDump(port.Bytes()), HexDump(want)) << r.name << " family " << int(f);
    }
  }
}

TEST(PassSequences, StartAndReset) {
  // A pass starts with the left margin at 0, and each family has its own way to get there; only NM
  // and VP send a command in front of it.
  Check({
      {"PR start", [](PrinterPort& p) { PrnPassStart(p, kPrnPR); }, "\r\x1bL000"},
      {"NM start", [](PrinterPort& p) { PrnPassStart(p, kPrnNM); }, "\x1aQ\r\x1bL000"},
      {"VP start", [](PrinterPort& p) { PrnPassStart(p, kPrnVP); }, B({0x1C, 'S', 0, 0, 0x1B, 'l', 0})},
      {"PR reset", [](PrinterPort& p) { PrnReset(p, kPrnPR); }, "\x1b" "c1"},
      {"NM reset", [](PrinterPort& p) { PrnReset(p, kPrnNM); }, "\x1b" "c1"},
      {"VP reset", [](PrinterPort& p) { PrnReset(p, kPrnVP); }, "\x1b@"},
      {"screen", [](PrinterPort& p) { PrnPassStart(p, kPrnScreen); PrnReset(p, kPrnScreen); }, ""},
      {"eject and return", [](PrinterPort& p) { PrnFormFeed(p); PrnReturn(p); PrnByte(p, 0x41); }, "\x0c\rA"},
  });
}

TEST(NumberField, PadsAndNeverCuts) {
  // The width is a minimum: shorter numbers get leading zeros, and longer ones keep all their
  // digits, because cutting 12345 to four digits would send a different number. Negative values
  // are written as 0.
  EXPECT_EQ(NumberField(5, 3), "005");
  EXPECT_EQ(NumberField(0, 4), "0000");
  EXPECT_EQ(NumberField(12345, 4), "12345");
  EXPECT_EQ(NumberField(-7, 2), "00");
}

TEST(PrnByte, DroppedAfterAPortFailure) {
  MemoryPrinterPort port;
  PrnByte(port, 'a');
  port.SimulateFailure("Printer not ready for 30 s");
  PrnText(port, "bc", kPrnVP);
  // What was sent before the failure stays, and what follows is dropped without a crash or an
  // exception. The caller learns of it from Failed and from the result of EndJob.
  EXPECT_EQ(port.Bytes(), "a");
  EXPECT_TRUE(port.Failed());
  EXPECT_FALSE(port.EndJob());

  // A port with a buffer of its own takes nothing in place once it failed.
  testing::BufferedPort buffered(4096);
  PrnByte(buffered, 'a');
  // SimulateFailure writes the buffer out before it fails the port, which is why the first byte is
  // still there at the end. The text, tab and pitch after it would all fit in 4096 bytes, so only
  // the failed state can keep them out.
  buffered.SimulateFailure("Printer not ready for 30 s");
  PrnText(buffered, "bc\x88\x9f", kPrnVP);
  PrnTab(buffered, 100, kPrnVP);
  PrnPitch(buffered, 24, kPrnVP);
  EXPECT_EQ(buffered.Bytes(), "a");
}

}  // namespace
}  // namespace vm
