#include "util/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

// "ア" is 83h 41h: its trail byte is the letter "A". "表" is 95h 5Ch: its
// trail byte is "\". "ー" is 81h 5Bh: its trail byte is "[".
const std::string kA = "\x83\x41";
const std::string kHyo = "\x95\x5C";
const std::string kBar = "\x81\x5B";

TEST(IsLead, Ranges) {
  struct Case {
    int byte;
    bool lead;
  } cases[] = {{0x00, false}, {0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
               {0xA1, false}, {0xDF, false}, {0xE0, true},  {0xEF, true}, {0xF0, false}, {0xFF, false}};
  for (const auto& c : cases) EXPECT_EQ(IsLead(static_cast<unsigned char>(c.byte)), c.lead) << c.byte;
}

TEST(CharClass, WalksFromTheStart) {
  // "a" + "ア" + "ア" + half-width katakana B1h + lone lead byte at the end.
  const std::string s = "a" + kA + kA + "\xB1" + "\x88";
  const int want[] = {0, 0, 1, 2, 1, 2, 0, 1, 0};  // positions 0..8 (0 and 8: outside)
  for (int pos = 0; pos <= 8; ++pos) EXPECT_EQ(CharClass(s, pos), want[pos]) << pos;
  // A byte that looks like a lead byte but is a trail byte: 81h 81h 41h.
  EXPECT_EQ(CharClass("\x81\x81\x41", 2), 2);
  EXPECT_EQ(CharClass("\x81\x81\x41", 3), 0);
}

TEST(PosChar, SkipsTrailBytes) {
  struct Case {
    unsigned char c;
    std::string s;
    int want;
  } cases[] = {
      {'A', "xyA", 3},
      {'A', kA + "A", 3},           // the trail byte 41h is not "A"
      {'A', kA, 0},
      {'\\', kHyo + "\\x", 3},      // "表" then "\"
      {'[', kBar + "[", 3},
      {'z', "", 0},
      {'a', "\x88", 0},             // lone lead byte
  };
  for (const auto& c : cases) EXPECT_EQ(PosChar(c.c, c.s), c.want) << c.s;
}

TEST(PosStr, CharacterBoundaries) {
  struct Case {
    std::string pattern, s;
    int want;
  } cases[] = {
      {"A", kA, 0},                           // the only "A" byte is a trail byte
      {"A", kA + "A", 3},
      {"", "abc", 1},                         // empty pattern found at 1
      {"", "", 1},
      {"bc", "abc", 2},
      {"abcd", "abc", 0},
      {"\x41\x83", kA + kA, 0},               // straddles two characters
      {kA, "x" + kA, 2},
      {"LM", "LM0=1", 1},
      {"EW", "EWIDTH=E.DAT", 1},
      {"c", "ab", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PosStr(c.pattern, c.s), c.want) << c.pattern << " in " << c.s;
}

TEST(PosStrFrom, StartsAtTheGivenBoundary) {
  EXPECT_EQ(PosStrFrom("a", "abab", 2), 3);
  EXPECT_EQ(PosStrFrom("a", "abab", 4), 0);
  EXPECT_EQ(PosStrFrom("", "ab", 3), 3);
  EXPECT_EQ(PosStrFrom("", "ab", 4), 0);
  EXPECT_EQ(PosStrFrom("b", "ab", 9), 0);
}

TEST(UpperSJ, OnlySingleByteLetters) {
  // 83h 61h is a two-byte character whose trail byte is the letter "a".
  EXPECT_EQ(UpperSJ("abc xyz 09_"), "ABC XYZ 09_");
  EXPECT_EQ(UpperSJ("\x83\x61" "a"), "\x83\x61" "A");  // the trail byte 61h stays
  EXPECT_EQ(UpperSJ("font24\\msfig.chr"), "FONT24\\MSFIG.CHR");
  EXPECT_EQ(UpperSJ("a\x88"), "A\x88");  // lone lead byte at the end
  EXPECT_EQ(UpperSJ(""), "");
}

TEST(SjisToJis, StandardConversion) {
  struct Case {
    int a, b, ja, jb;
  } cases[] = {
      {0x81, 0x40, 0x21, 0x21},  // full-width space
      {0x82, 0xA0, 0x24, 0x22},  // あ
      {0x88, 0x9F, 0x30, 0x21},  // 亜
      {0x83, 0x41, 0x25, 0x22},  // ア
      {0x81, 0x80, 0x21, 0x60},  // trail 80h: minus 20h
      {0x9F, 0xFC, 0x5E, 0x7E},
      {0xE0, 0x40, 0x5F, 0x21},
      {0xEA, 0xA4, 0x74, 0x26},  // the last JIS X 0208 kanji
      {0x41, 0x42, 0x41, 0x42},  // single bytes unchanged
      {0xB1, 0x42, 0xB1, 0x42},  // half-width katakana unchanged
  };
  for (const auto& c : cases) {
    unsigned char a = static_cast<unsigned char>(c.a), b = static_cast<unsigned char>(c.b);
    SjisToJis(a, b);
    EXPECT_EQ(a, c.ja) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(b, c.jb) << std::hex << c.a << " " << c.b;
  }
}

TEST(CutSJ, NeverSplitsACharacter) {
  EXPECT_EQ(CutSJ("abc", 5), "abc");
  EXPECT_EQ(CutSJ("abc", 2), "ab");
  EXPECT_EQ(CutSJ("a" + kA, 2), "a");
  EXPECT_EQ(CutSJ("a" + kA, 3), "a" + kA);
  EXPECT_EQ(CutSJ(kA + kA, 3), kA);
  EXPECT_EQ(CutSJ("", 0), "");
}

}  // namespace
}  // namespace vm
