// The settings file as the reader sees it: defaults, the printer/paper
// table and when it is applied again, the reading steps and the key syntax.
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"

namespace vm {
namespace {

using namespace std::string_literals;

// The defaults go in first and the text is read over them, so a field the text does not touch
// shows its default: the empty text leaves PL at 255. Each call starts from a new PageSettings, so
// no case sees what an earlier one set.
PageSettings Read(const std::string& text) {
  PageSettings s;
  ApplySettingsDefaults(s);
  ReadSettingsText(s, text);
  return s;
}

// Lines joined with CR LF, as the settings editor writes them.
std::string Crlf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too. Cases about other line ends, or about a last line without
  // one, therefore spell out their text instead of calling this.
  std::string t;
  for (const auto& l : lines) t += l + "\r\n";
  return t;
}

// One row of the table below: the text to read, the one field to look at and the number it must
// hold. Rows that check two fields of the same text appear twice, as "long line start" and "long
// line next" do.
struct IntCase {
  const char* name;
  // A std::string rather than a C string, because some cases contain NUL bytes that must reach the
  // reader together with what follows them.
  std::string text;
  std::function<int(const PageSettings&)> field;
  int expected;
};

class SettingsIntTest : public ::testing::TestWithParam<IntCase> {};

// The case name is added to the failure message because the suite is instantiated without a name
// generator, so the test's own name carries just an index.
TEST_P(SettingsIntTest, FieldAfterReading) {
  const IntCase& c = GetParam();
  EXPECT_EQ(c.field(Read(c.text)), c.expected) << c.name;
}

// Readers for the field member of IntCase. The casts bring fields of different types, the printer
// and paper codes among them, to the one int that the test compares.
auto KW = [](const PageSettings& s) { return int(s.KW); };
auto EW = [](const PageSettings& s) { return int(s.EW); };
auto PW = [](const PageSettings& s) { return int(s.PW); };
auto PH = [](const PageSettings& s) { return int(s.PH); };
auto LI = [](const PageSettings& s) { return int(s.LI); };
auto LM = [](const PageSettings& s) { return int(s.LM); };
auto LM0 = [](const PageSettings& s) { return int(s.LM0); };
auto LM2 = [](const PageSettings& s) { return int(s.LM2); };
auto PL = [](const PageSettings& s) { return int(s.PL); };
auto PB = [](const PageSettings& s) { return int(s.PB); };
auto VL = [](const PageSettings& s) { return int(s.VL); };
auto US = [](const PageSettings& s) { return int(s.US); };
auto Prn = [](const PageSettings& s) { return int(s.prn); };
auto Paper = [](const PageSettings& s) { return int(s.paper); };

// Far longer than the 32 bytes kept of a line. It shows that the excess is dropped up to the line
// end and not taken for further lines: the "LI=20" behind it is still read.
const std::string k10000(10000, 'x');

// Order matters in these texts, since a line can overwrite what an earlier one set. With "LM2=68"
// the "LM" inside the key is matched and the digit behind it is taken as the number, so LM becomes
// 2, and a following "LM=*" leaves it there. "KW=300" gives 300 - 256 = 44, while 99999 does not
// fit 16 bits and leaves PW at 1020. VL is held between 4 and 23, so 30 gives 23 and 2 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsIntTest,
    ::testing::Values(
        // No "Paper=" line: the defaults of VP without paper.
        IntCase{"no paper PW", Crlf({"Prn=VP", "LM=3"}), PW, 1020},
        IntCase{"no paper PH", Crlf({"Prn=VP", "LM=3"}), PH, 1550},
        IntCase{"no paper KW", Crlf({"Prn=VP"}), KW, 30},
        IntCase{"no paper LI", Crlf({"Prn=VP"}), LI, 18},
        IntCase{"no paper EW", Crlf({"Prn=VP"}), EW, 18},
        IntCase{"empty file PL", "", PL, 255},
        // KW before the paper line is overwritten by the A4 default; after it, it stays.
        IntCase{"KW before paper", Crlf({"Prn=VP", "KW=26", "Paper=A4"}), KW, 30},
        IntCase{"KW after paper", Crlf({"Prn=VP", "Paper=A4", "KW=26"}), KW, 26},
        IntCase{"A4 VP PW", Crlf({"Prn=VP", "Paper=A4"}), PW, 1170},
        IntCase{"A4 VP PH", Crlf({"Prn=VP", "Paper=A4"}), PH, 1750},
        IntCase{"A3Y PR PW", Crlf({"Prn=PR", "Paper=A3Y"}), PW, 1046},
        IntCase{"A4 PR KW", Crlf({"Prn=PR", "Paper=A4"}), KW, 28},
        IntCase{"A4 PR EW", Crlf({"Prn=PR", "Paper=A4"}), EW, 16},
        IntCase{"B5 PR PH", Crlf({"Prn=PR", "Paper=B5"}), PH, 1350},
        IntCase{"B4T PR PW", Crlf({"Prn=PR", "Paper=B4T"}), PW, 680},
        IntCase{"B4T NM PH", Crlf({"Prn=NM", "Paper=B4T"}), PH, 2120},
        IntCase{"B4T LM2", Crlf({"Prn=NM", "Paper=B4T"}), LM2, 47},
        IntCase{"B4T LM2 later", Crlf({"Prn=NM", "Paper=B4T", "LM2=50"}), LM2, 50},
        IntCase{"B4T LM2 earlier", Crlf({"LM2=50", "Prn=NM", "Paper=B4T"}), LM2, 47},
        IntCase{"B4Y LM2", Crlf({"Prn=VP", "Paper=B4Y"}), LM2, 68},
        // Only the first line that sets the paper applies the table again.
        IntCase{"second paper keeps KW", Crlf({"Paper=A4", "KW=26", "Paper=B5"}), KW, 26},
        IntCase{"printer after paper", Crlf({"Paper=A4", "Prn=PR"}), KW, 30},
        IntCase{"unknown paper", Crlf({"Paper=Letter", "KW=26"}), Paper, kPaperNone},
        IntCase{"unknown paper no reapply", Crlf({"KW=26", "Paper=Letter"}), KW, 26},
        IntCase{"Prn PR", Crlf({"Prn=PR"}), Prn, kPrnPR},
        IntCase{"Prn NM", Crlf({"Prn=NM"}), Prn, kPrnNM},
        IntCase{"Prn other", Crlf({"Prn=XYZ"}), Prn, kPrnVP},
        IntCase{"Prn lower case", Crlf({"Prn=pr"}), Prn, kPrnVP},
        // "LM" is found inside "LM0=", "LM1=", "LM2=": the "LM=" line decides.
        IntCase{"LM=* after LM2", Crlf({"LM2=68", "LM=*"}), LM, 2},
        IntCase{"LM=5 after LM2", Crlf({"LM2=68", "LM=5"}), LM, 5},
        IntCase{"LM0 value", Crlf({"LM0=7"}), LM0, 7},
        IntCase{"LM0 gives LM 0", Crlf({"LM=4", "LM0=7"}), LM, 0},
        IntCase{"star keeps default", Crlf({"Paper=A4", "PW=*"}), PW, 1170},
        IntCase{"malformed keeps", Crlf({"US=12", "US=1-2"}), US, 12},
        IntCase{"PB", Crlf({"PB=-1"}), PB, -1},
        IntCase{"key separators", Crlf({"LI : 20"}), LI, 20},
        // KW and EW keep their low 8 bits; a number beyond 16 bits is no number.
        IntCase{"KW low byte", Crlf({"KW=300"}), KW, 44},
        IntCase{"PW too big", Crlf({"PW=99999"}), PW, 1020},
        // "EW" is found inside "EWIDTH": no number follows, EW stays.
        IntCase{"EWIDTH", Crlf({"EW=12", "EFile=EWIDTH.DAT"}), EW, 12},
        IntCase{"VL 30", Crlf({"VL=30"}), VL, 23},
        IntCase{"VL 2", Crlf({"VL=2"}), VL, 4},
        IntCase{"VL 15", Crlf({"VL=15"}), VL, 15},
        IntCase{"VL star", Crlf({"VL=*"}), VL, 16},
        // Line ends: LF alone, CR alone, and no line end at the end.
        IntCase{"LF lines", "Paper=A4\nKW=26\n", KW, 26},
        IntCase{"CR lines", "Paper=A4\rKW=26\r", KW, 26},
        IntCase{"last line open", "Paper=A4\r\nKW=26", KW, 26},
        // Lines are cut to 32 bytes: a key past that is not seen.
        IntCase{"long line start", "KW=26" + k10000 + "\r\nLI=20\r\n", KW, 26},
        IntCase{"long line next", "KW=26" + k10000 + "\r\nLI=20\r\n", LI, 20},
        IntCase{"key beyond 32", std::string(40, ' ') + "KW=26\r\n", KW, 30},
        // Binary bytes: NUL and high bytes are just characters.
        IntCase{"NUL inside key", "K\0W=26\r\nLI=20\r\n"s, KW, 30},
        IntCase{"NUL line then key", "\0\0\xff\x81\r\nLI=20\r\n"s, LI, 20},
        // A lead byte hides the "K" behind it from the number scanner.
        IntCase{"trail byte K", "\x81KW=26\r\n", KW, 30}));

// The rules are switched off step by step: level 5 clears underscorePrinted, level 4 also
// functionsWithoutBang, and level 3 also slashBindsStrongly. Level 2 clears none of them. A line
// without an "E" clears englishDefault even when its level is "*", which keeps level 7.
TEST(SettingsReading, SyntaxLevels) {
  struct Case {
    std::string text;
    int level;
    bool english, level8, underscore, noBang, slash;
  } cases[] = {
      {"", 7, true, false, true, true, true},
      {"Syntax=5E\r\n", 5, true, false, false, true, true},
      {"Syntax=8\r\n", 8, false, true, true, true, true},
      {"Syntax=8E\r\n", 8, true, true, true, true, true},
      {"Syntax=4\r\n", 4, false, false, false, false, true},
      {"Syntax=3E\r\n", 3, true, false, false, false, false},
      {"Syntax=6\r\n", 6, false, false, true, true, true},
      {"Syntax=2\r\n", 2, false, false, true, true, true},
      {"Syntax=*\r\n", 7, false, false, true, true, true},
      // A later level 7 does not switch the rules of level 4 on again.
      {"Syntax=4\r\nSyntax=7E\r\n", 7, true, false, false, false, true},
  };
  // Each row is read from fresh defaults. The row with two Syntax lines therefore shows what the
  // second leaves standing from the first, not something left over from the row before.
  for (const auto& c : cases) {
    const PageSettings s = Read(c.text);
    EXPECT_EQ(s.syntaxLevel, c.level) << c.text;
    EXPECT_EQ(s.englishDefault, c.english) << c.text;
    EXPECT_EQ(s.level8Rule, c.level8) << c.text;
    EXPECT_EQ(s.underscorePrinted, c.underscore) << c.text;
    EXPECT_EQ(s.functionsWithoutBang, c.noBang) << c.text;
    EXPECT_EQ(s.slashBindsStrongly, c.slash) << c.text;
  }
}

// A font path gets a closing "\" unless it is empty or already ends in one. EFile keeps 12 bytes,
// so "ABCDEFGHIJKLMNOP" ends at "L". For " Fig=ABC" the reader drops 3 + 1 = 4 bytes counted from
// the line start, not from the key, which leaves "=ABC".
TEST(SettingsReading, TextValues) {
  struct Case {
    std::string text;
    std::string font, eFile, fig;
  } cases[] = {
      {"", "", "EWIDTH.DAT", ""},
      {"Font=A:\\FONT\r\n", "A:\\FONT\\", "EWIDTH.DAT", ""},
      {"Font=FONTS\\\r\n", "FONTS\\", "EWIDTH.DAT", ""},
      {"Font=\r\n", "", "EWIDTH.DAT", ""},
      // The last byte of "表" is 5Ch, but it is no "\" of its own.
      {"Font=C:\\\x95\x5c\r\n", "C:\\\x95\x5c\\", "EWIDTH.DAT", ""},
      {"EFile=EWIDTH.VP\r\n", "", "EWIDTH.VP", ""},
      {"EFile=ABCDEFGHIJKLMNOP\r\n", "", "ABCDEFGHIJKL", ""},
      {"Fig=C:\\FIGS\\\r\n", "", "EWIDTH.DAT", "C:\\FIGS\\"},
      // The value is what follows the key's length + 1 bytes of the line.
      {" Fig=ABC\r\n", "", "EWIDTH.DAT", "=ABC"},
  };
  for (const auto& c : cases) {
    const PageSettings s = Read(c.text);
    EXPECT_EQ(s.fontPath, c.font) << c.text;
    EXPECT_EQ(s.eFile, c.eFile) << c.text;
    EXPECT_EQ(s.figPath, c.fig) << c.text;
  }
}

// "Page head" counts even behind other text on the line, and "Page rev" sets both the head and the
// mirror switch. VL=30 turns the image display off but VL=24 does not, although 24 is also above
// the largest VL that is kept.
TEST(SettingsReading, Switches) {
  struct Case {
    std::string text;
    bool dig8, head, mirror, imageOff;
  } cases[] = {
      {"CRT=*\r\n", false, false, false, false},
      {"CRT=Dig8\r\n", true, false, false, false},
      {"x Page head\r\n", false, true, false, false},
      {"Page rev\r\n", false, true, true, false},
      {"VL=30\r\n", false, false, false, true},
      {"VL=24\r\n", false, false, false, false},
  };
  for (const auto& c : cases) {
    const PageSettings s = Read(c.text);
    EXPECT_EQ(s.crtDig8, c.dig8) << c.text;
    EXPECT_EQ(s.pageNumberInHead, c.head) << c.text;
    EXPECT_EQ(s.mirrorMargins, c.mirror) << c.text;
    EXPECT_EQ(s.imageDisplayOff, c.imageOff) << c.text;
  }
}

TEST(SettingsDefaults, ScreenDeviceForcesB5AndKeepsEW) {
  PageSettings s;
  ApplySettingsDefaults(s);
  // 17 is not the default 18, so the test would notice if the screen device wrote EW along with
  // the other sizes.
  s.EW = 17;
  s.prn = kPrnScreen;
  s.paper = kPaperA4;
  // Printer and paper must be set before this call, because it picks the sizes by them. For the
  // screen device it also replaces the A4 just set with B5.
  ApplyPrinterDefaults(s);
  EXPECT_EQ(s.paper, kPaperB5);
  EXPECT_EQ(s.PW, 632);
  EXPECT_EQ(s.PH, 1150);
  EXPECT_EQ(s.LI, 14);
  EXPECT_EQ(s.KW, 18);
  EXPECT_EQ(s.EW, 17);
  EXPECT_EQ(s.PL, 255);
}

TEST(SettingsDefaults, FixedValuesComeBack) {
  PageSettings s;
  // These fields are first moved away from their defaults, so one that ApplySettingsDefaults did
  // not write would show up as a leftover 9, true or old path.
  s.US = 9, s.LM = 9, s.PB = 9, s.LH = 9, s.VL = 9, s.LM0 = 9, s.LM1 = 9;
  s.crtDig8 = s.pageNumberInHead = s.mirrorMargins = s.imageDisplayOff = true;
  s.underscorePrinted = false;
  s.fontPath = "X\\", s.figPath = "Y\\", s.eFile = "Z";
  ApplySettingsDefaults(s);
  EXPECT_EQ(s.prn, kPrnVP);
  EXPECT_EQ(s.paper, kPaperNone);
  EXPECT_EQ(s.US + s.LM + s.PB + s.LH + s.LM0 + s.LM1, 0);
  EXPECT_EQ(s.LM2, 68);
  EXPECT_EQ(s.VL, 16);
  EXPECT_FALSE(s.crtDig8 || s.pageNumberInHead || s.mirrorMargins || s.imageDisplayOff);
  EXPECT_TRUE(s.underscorePrinted && s.functionsWithoutBang && s.slashBindsStrongly && s.englishDefault);
  EXPECT_FALSE(s.level8Rule);
  EXPECT_EQ(s.fontPath, "");
  EXPECT_EQ(s.figPath, "");
  EXPECT_EQ(s.eFile, "EWIDTH.DAT");
}

TEST(ApplyFormatKeys, ReadsEveryKey) {
  PageSettings s;
  ApplySettingsDefaults(s);
  // All keys stand on one line, with ":", a blank or "=" before the number. The line is longer
  // than 32 bytes and PL at its end is still read, so the cut made for lines of the settings file
  // does not apply here.
  ApplyFormatKeys(s, "!FMT KW:26 EW 14 LM=3 US=40 LI=20 LH=30 PW=900 PH=1200 PL=40");
  EXPECT_EQ(s.KW, 26);
  EXPECT_EQ(s.EW, 14);
  EXPECT_EQ(s.LM, 3);
  EXPECT_EQ(s.US, 40);
  EXPECT_EQ(s.LI, 20);
  EXPECT_EQ(s.LH, 30);
  EXPECT_EQ(s.PW, 900);
  EXPECT_EQ(s.PH, 1200);
  EXPECT_EQ(s.PL, 40);
}

TEST(ApplyFormatKeys, BareFmtRestoresTheOpeningFormat) {
  PageSettings s;
  ApplySettingsDefaults(s);
  // The third argument is the opening line of the document. A bare "!FMT" takes its keys from
  // there, Syntax included.
  ApplyFormatKeys(s, "!FMT", "!FMT KW=24 Syntax=5E");
  EXPECT_EQ(s.KW, 24);
  EXPECT_EQ(s.syntaxLevel, 5);
  EXPECT_TRUE(s.englishDefault);
  // A second object, since s already holds KW=24. Both calls on t must change nothing, so they can
  // share it: KW stays at the default 30 after each.
  PageSettings t;
  ApplySettingsDefaults(t);
  ApplyFormatKeys(t, "!FMT", "KW=24");  // the first line is no "!FMT" line
  EXPECT_EQ(t.KW, 30);
  ApplyFormatKeys(t, "!FMT x", "!FMT KW=24");  // not exactly "!FMT"
  EXPECT_EQ(t.KW, 30);
}

TEST(ApplyFormatKeys, SyntaxLetterEAnywhereInTheLine) {
  PageSettings s;
  ApplySettingsDefaults(s);
  ApplyFormatKeys(s, "!FMT Syntax=8 EW=16");  // the "E" of "EW" counts
  EXPECT_TRUE(s.englishDefault);
  // englishDefault is true from the defaults and still true after the first line. Its change to
  // false here shows that each Syntax key sets it anew from its own line.
  ApplyFormatKeys(s, "!FMT Syntax=8");
  EXPECT_FALSE(s.englishDefault);
}

TEST(SavedSettings, SaveAndRestoreTheWorkingValues) {
  PageSettings s;
  ApplySettingsDefaults(s);
  // KW follows the paper line, as the A4 defaults would overwrite it otherwise. EW, PW, PH and LI
  // are not named, so the values expected for them below are those of A4 on VP.
  ReadSettingsText(s, "Paper=A4\r\nKW=26\r\nLH=5\r\nUS=7\r\nLM=2\r\nPL=40\r\n");
  SaveSettings(s);
  // 10 equals none of the saved values, so a field that RestoreSettings left out would be seen.
  ApplyFormatKeys(s, "!FMT KW=10 EW=10 PW=10 PH=10 LI=10 LH=10 LM=10 US=10 PL=10");
  RestoreSettings(s);
  EXPECT_EQ(s.KW, 26);
  EXPECT_EQ(s.EW, 18);
  EXPECT_EQ(s.PW, 1170);
  EXPECT_EQ(s.PH, 1750);
  EXPECT_EQ(s.LI, 18);
  EXPECT_EQ(s.LH, 5);
  EXPECT_EQ(s.LM, 2);
  EXPECT_EQ(s.US, 7);
  EXPECT_EQ(s.PL, 40);
}

TEST(SettingsValue, NamesAndPageState) {
  PageSettings s;
  ApplySettingsDefaults(s);
  // Each size gets a number of its own, so a name that returned the wrong field would fail.
  ReadSettingsText(s, "LI=11\r\nLH=12\r\nKW=13\r\nEW=14\r\nUS=15\r\nLM=16\r\nPW=17\r\nPH=18\r\nPB=4\r\n");
  PageState page;
  page.pageCounter = 3;
  page.vpos = 250;
  // PG is PB plus the page counter, 4 + 3 = 7, and PP is the vertical position from the page
  // state. Names must match exactly, in case and length; others give 1. PL is among those, so it
  // yields 1 and not the 255 that the settings hold.
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"LI", 11}, {"LH", 12}, {"KW", 13}, {"EW", 14}, {"US", 15}, {"LM", 16}, {"PW", 17},
               {"PH", 18}, {"PG", 7},  {"PP", 250}, {"PL", 1}, {"li", 1}, {"", 1},    {"LIX", 1}};
  for (const auto& c : cases) EXPECT_EQ(SettingsValue(c.name, s, page), c.value) << c.name;
}

}  // namespace
}  // namespace vm
