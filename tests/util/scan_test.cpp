#include "util/scan.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

TEST(KeyInt, Table) {
  struct Case {
    std::string key, line;
    int dflt, want;
  } cases[] = {
      {"S", "S2P3~4", 1, 2},
      {"~", "S2P3~4", 0, 4},
      {"P", "S2P3~4", 0, 3},
      {"KW", "KW=30", 0, 30},
      {"KW", "KW 30", 0, 30},
      {"KW", "KW:30", 0, 30},
      {"KW", "KW = : 30", 0, 30},   // any run of blanks, ":" and "="
      {"LM", "LM2=68", 0, 2},       // plain substring search
      {"EW", "EWIDTH=E.DAT", 7, 7}, // found, but no number follows
      {"KW", "KW=*", 24, 24},       // "*" leaves the default
      {"KW", "KW=", 24, 24},
      {"KW", "LM=3", 24, 24},       // key absent
      {"LI", "LI=-5", 0, -5},
      {"LI", "LI=5-3", 9, 9},       // the run "5-3" is not an integer
      {"LI", "LI=--5", 9, 9},
      {"LI", "LI=-", 9, 9},
      {"LI", "LI=007", 0, 7},
      {"PW", "PW=32767", 0, 32767},
      {"PW", "PW=32768", 1, 1},     // beyond the 16-bit range
      {"PW", "PW=-32768", 0, -32768},
      {"PW", "PW=99999999999999999999", 3, 3},
      {"to", "!Feed to 120", 0, 120},
      {"A", "\x83\x41" "A5", 0, 5},  // the trail byte 41h is not the key
      {"A", "\x83\x41" "5", 8, 8},
      {"", "12", 0, 12},             // the empty key is found at 1
  };
  for (const auto& c : cases) EXPECT_EQ(KeyInt(c.key, c.line, c.dflt), c.want) << c.key << " in " << c.line;
}

TEST(KeyText, Table) {
  struct Case {
    std::string key, line;
    bool found;
    std::string after;
  } cases[] = {
      {"Font", "Font=C:\\VM\\FONT", true, "C:\\VM\\FONT"},
      {"EFile", "EFile=EWIDTH.DAT", true, "EWIDTH.DAT"},
      {"Font", "Fonts=x", false, "Fonts=x"},
      {"Font", "Font=", true, ""},
      {"Font", "xFont=abc", true, "=abc"},  // found anywhere, value taken from the start
      {"Font", "Font=" + std::string(60, 'z'), true, std::string(40, 'z')},
      {"A", "A=", true, ""},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(KeyText(c.key, line), c.found) << c.line;
    EXPECT_EQ(line, c.after) << c.line;
  }
}

TEST(HexVal, Table) {
  struct Case {
    std::string s;
    int32_t want;
  } cases[] = {
      {"0", 0},          {"1B", 27},         {"1b", 27},           {"ff", 255},
      {"7FFFFFFF", 0x7FFFFFFF},              {"FFFFFFFF", 0},      // negative becomes 0
      {"80000000", 0},   {"123456789", 0x12345678},                // at most 8 digits
      {"G", 16},         {"", 0},            {"10", 16},
  };
  for (const auto& c : cases) EXPECT_EQ(HexVal(c.s), c.want) << c.s;
}

TEST(DecodeCodes, Table) {
  struct Case {
    std::string s, want;
  } cases[] = {
      {"1B'A", "\x1B" "A"},
      {"1B40", "\x1B\x40"},
      {"'''", "'"},                      // "'" stands for itself; the odd last byte is ignored
      {"1B4", "\x1B"},
      {"", ""},
      {"0D0A", "\r\n"},
      {std::string(32, '4') + "41", std::string(12, '\x44')},  // 32 in, 12 out
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCodes(c.s), c.want) << c.s;
  EXPECT_EQ(DecodeCodes("00"), std::string(1, '\0'));
}

TEST(IntText, Table) {
  struct Case {
    int32_t n;
    int width;
    char pad;
    std::string want;
  } cases[] = {
      {7, 2, ' ', " 7"},     {7, 2, 0, "7"},        {123, 2, ' ', "123"}, {-5, 4, '0', "00-5"},
      {0, 0, ' ', "0"},      {42, 5, '*', "***42"}, {-2147483647 - 1, 0, 0, "-2147483648"},
      {1, 20, ' ', std::string(11, ' ') + "1"},  // the text holds at most 12 characters
  };
  for (const auto& c : cases) EXPECT_EQ(IntText(c.n, c.width, c.pad), c.want) << c.n;
}

TEST(MaxLong, Signed) {
  EXPECT_EQ(MaxLong(-3, -7), -3);
  EXPECT_EQ(MaxLong(70000, 5), 70000);
}

}  // namespace
}  // namespace vm
