/*
 * Checks the two sources of character bitmaps against each other: one renders them from the font
 * files, the other reads them from a table made beforehand. The first tests pin the font source
 * with literal pictures, sizes, warnings and its cache; the table is then compared with it code by
 * code. The last tests build a table from copied fonts in a temporary directory, then alter the
 * table, the fonts or the environment to see when it is refused. They need the default fonts
 * installed, and one needs the table from the build directory.
 */
#include "platform/char_patterns.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vm {
namespace {

using Pic = std::vector<std::string>;

// Draws a pattern as text. Byte 0 is the height in units of eight rows, byte 1 the width in bytes,
// and the rows follow from byte 2, leftmost dot in the highest bit. In a 2 by 2 pattern, dot 9 of
// row 3 is bit 6 of byte 2 + 3 * 2 + 1 = 9.
Pic Dump(const CharPattern& p) {
  Pic rows;
  const int w = p[1];
  for (int r = 0; r < 8 * p[0]; ++r) {
    std::string s;
    for (int x = 0; x < 8 * w; ++x) s += (p[size_t(2 + r * w + x / 8)] >> (7 - x % 8)) & 1 ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}

// Starts after the two size bytes, which are set even in a blank pattern. It runs to the end of
// the array, so bytes that a narrow pattern does not use must be zero as well.
bool Blank(const CharPattern& p) {
  for (size_t i = 2; i < p.size(); ++i)
    if (p[i]) return false;
  return true;
}

// The default Shinonome fonts (xfonts-shinonome).
class ShinonomeTest : public ::testing::Test {
 protected:
  ShinonomeTest() : patterns_(ShinonomePatterns::Paths{ShinonomePatterns::kDefaultKanjiFont,
                                                       ShinonomePatterns::kDefaultOneByteFont},
                              [this](const std::string& m) { warnings_.push_back(m); }) {}
  // Declared before patterns_ so that it is built first and destroyed last: the callback given to
  // patterns_ writes into it.
  std::vector<std::string> warnings_;
  ShinonomePatterns patterns_;
};

// The code holds the JIS row in its high byte and the cell in its low byte. The empty warning list
// shows that the fonts were really found.
TEST_F(ShinonomeTest, KanjiByJisCode) {
  CharPattern p;
  ASSERT_TRUE(patterns_.GetPattern(0x3021, p));  // the first level-1 kanji
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 2);
  const Pic want = {
      "................", "..##############", "......#...#.....", "......#...#.....",
      "......#...#.....", "...###########..", "...#..#...#..#..", "...#..#...#..#..",
      "...#..#...#..#..", "...#..#...#..#..", "...###########..", "......#...#.....",
      "......#...#.....", "......#...#.....", ".###############", "................",
  };
  EXPECT_EQ(Dump(p), want);
  EXPECT_TRUE(warnings_.empty());
}

// In JIS X 0201 the code 5Ch is the yen sign, where ASCII has the backslash. A font with an ASCII
// one-byte set would fail on this picture.
TEST_F(ShinonomeTest, OneByteSetIsJisX0201) {
  CharPattern yen;
  ASSERT_TRUE(patterns_.GetPattern(0x005C, yen));
  EXPECT_EQ(yen[1], 1);
  const Pic want = {"#.....#.", "#.....#.", ".#...#..", ".#...#..", ".#...#..", "..#.#...", "..#.#...", "#######.",
                    "...#....", "#######.", "...#....", "...#....", "...#....", "...#....", "........", "........"};
  EXPECT_EQ(Dump(yen), want);
}

// Row 29h carries the one-byte codes below 80h and row 2Ah those from 80h on, so 0041h pairs with
// 2941h and 00B1h with 2AB1h.
TEST_F(ShinonomeTest, RowsTwentyNineAndTwentyAGiveTheOneBytePatterns) {
  struct Case {
    uint16_t a, b;
  } cases[] = {{0x0041, 0x2941}, {0x00B1, 0x2AB1}, {0x007E, 0x297E}, {0x00DF, 0x2ADF}};
  for (const Case& c : cases) {
    CharPattern pa, pb;
    EXPECT_TRUE(patterns_.GetPattern(c.a, pa)) << std::hex << c.a;
    EXPECT_TRUE(patterns_.GetPattern(c.b, pb)) << std::hex << c.b;
    EXPECT_EQ(pa, pb) << std::hex << c.b;
    EXPECT_EQ(pb[1], 1);
    EXPECT_FALSE(Blank(pb));
  }
}

TEST_F(ShinonomeTest, CodesWithoutACharacterAreBlankOfTheirSize) {
  struct Case {
    uint16_t code;
    int width;
  } cases[] = {{0x0000, 1}, {0x0080, 1}, {0x2F21, 2}, {0x2121 - 1, 2}, {0x7F7F, 2}, {0xFFFF, 2}};
  for (const Case& c : cases) {
    CharPattern p;
    // Filled beforehand so that leftovers would show: a false return still has to write the size
    // bytes and clear the rest. The width follows the code, one byte for 0080h and two for 2F21h.
    p.fill(0xAA);
    EXPECT_FALSE(patterns_.GetPattern(c.code, p)) << std::hex << c.code;
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], c.width) << std::hex << c.code;
    EXPECT_TRUE(Blank(p)) << std::hex << c.code;
  }
}

// Four requests cost two renderings. The repeat of 2422h is served from what was kept, and 2941h
// shares the pattern of 0041h, so patterns are kept per character and not per request code.
TEST_F(ShinonomeTest, EachPatternIsRenderedOnce) {
  CharPattern p;
  patterns_.GetPattern(0x2422, p);
  patterns_.GetPattern(0x2422, p);
  patterns_.GetPattern(0x0041, p);
  patterns_.GetPattern(0x2941, p);
  EXPECT_EQ(patterns_.Rendered(), 2);
}

// Five requests go to two missing fonts, yet each font is reported once, with the variable that
// can name another file. A missing font is no fatal error: the requests go on giving blank
// patterns.
TEST(ShinonomeMissingTest, OneWarningPerFontAndBlankPatterns) {
  std::vector<std::string> warnings;
  ShinonomePatterns patterns({"/nonexistent/k.pcf.gz", "/nonexistent/a.pcf.gz"},
                             [&](const std::string& m) { warnings.push_back(m); });
  CharPattern p;
  for (uint16_t code : {0x3021, 0x3022, 0x0041, 0x0042, 0x3021}) {
    EXPECT_FALSE(patterns.GetPattern(code, p));
    EXPECT_TRUE(Blank(p));
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("/nonexistent/k.pcf.gz"), std::string::npos);
  EXPECT_NE(warnings[0].find("VELMORA_KANJI_FONT"), std::string::npos);
  EXPECT_NE(warnings[1].find("VELMORA_ANK_FONT"), std::string::npos);
}

// A variable that is set but empty counts as not set, so the one-byte font stays at its default.
// The variables are removed before the checks so that they don't leak into later tests of the same
// process.
TEST(ShinonomePathsTest, EnvironmentOverridesTheDefaults) {
  ::setenv("VELMORA_KANJI_FONT", "/x/k.pcf", 1);
  ::setenv("VELMORA_ANK_FONT", "", 1);
  const ShinonomePatterns::Paths p = ShinonomePatterns::PathsFromEnvironment();
  ::unsetenv("VELMORA_KANJI_FONT");
  ::unsetenv("VELMORA_ANK_FONT");
  EXPECT_EQ(p.kanji, "/x/k.pcf");
  EXPECT_EQ(p.oneByte, ShinonomePatterns::kDefaultOneByteFont);
}

// The pattern table against the fonts it was made from.

const ShinonomePatterns::Paths kDefaultFonts{ShinonomePatterns::kDefaultKanjiFont,
                                             ShinonomePatterns::kDefaultOneByteFont};

// Every request code of a slot: the 94 x 94 kanji cells and the one-byte
// codes under their three high bytes.
std::vector<uint16_t> EveryCode() {
  std::vector<uint16_t> codes;
  for (int row = 0x21; row <= 0x7E; ++row)
    for (int cell = 0x21; cell <= 0x7E; ++cell) codes.push_back(uint16_t(row << 8 | cell));
  // This makes 94 * 94 + 256 + 256 = 9348 codes in all. B1h, for example, appears both as 2AB1h
  // and as 00B1h.
  for (int b = 0; b < 256; ++b) codes.push_back(uint16_t((b < 0x80 ? 0x2900 : 0x2A00) | b));
  for (int b = 0; b < 256; ++b) codes.push_back(uint16_t(b));
  return codes;
}

// Opening takes the font paths as well, because a table is accepted only for the fonts it was made
// from. The comparison uses ASSERT, so a bad table stops at its first wrong code instead of
// printing thousands.
TEST(PatternTableTest, TheBuiltTableGivesWhatTheFontsGive) {
  const std::string path = std::string(VELMORA_BINARY_DIR) + "/data/" + kPatternTableName;
  std::unique_ptr<TablePatterns> table = TablePatterns::Open(path, kDefaultFonts);
  ASSERT_TRUE(table) << path;
  ShinonomePatterns fonts(kDefaultFonts);
  int found = 0, blank = 0;
  for (uint16_t code : EveryCode()) {
    CharPattern want, got;
    got.fill(0x55);
    const bool wantFound = fonts.GetPattern(code, want);
    ASSERT_EQ(table->GetPattern(code, got), wantFound) << std::hex << code;
    ASSERT_EQ(got, want) << std::hex << code;
    ++(wantFound ? found : blank);
  }
  // Both kinds were compared: characters and codes the fonts lack.
  EXPECT_GT(found, 6000);
  // These lower bounds keep the loop from passing emptily, for instance when two sources agree
  // only because both give blanks.
  EXPECT_GT(blank, 100);
  struct Case {
    uint16_t code;
    bool found;
    int width;
  } cases[] = {
      {0x3021, true, 2},   // kanji, level 1
      {0x7421, true, 2},   // kanji, level 2
      {0x2422, true, 2},   // hiragana
      {0x2572, true, 2},   // katakana
      {0x2F21, false, 2},  // an empty row
      {0x005C, true, 1},   // the yen sign
      {0x2AB1, true, 1},   // half-width katakana by row 2Ah
      {0x0080, false, 1},  // no one-byte character
      {0x7F7F, false, 2},  // no slot
      {0x2120, false, 2},  // no slot
  };
  // The loop above proves agreement only. These cases hold found and width as literals, so an
  // error common to both sources would show.
  for (const Case& c : cases) {
    CharPattern want, got;
    fonts.GetPattern(c.code, want);
    EXPECT_EQ(table->GetPattern(c.code, got), c.found) << std::hex << c.code;
    EXPECT_EQ(got, want) << std::hex << c.code;
    EXPECT_EQ(got[1], c.width) << std::hex << c.code;
    EXPECT_EQ(Blank(got), !c.found) << std::hex << c.code;
  }
}

namespace fs = std::filesystem;

// Gives each test its own directory with font copies and a table made from them, so stamps and
// bytes can be changed without touching the installed fonts.
class PatternTableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, since mkdtemp puts the final name in place of the X characters.
    char tmpl[] = "/tmp/vm_patterns_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Copies of the fonts, whose time stamps the tests may change.
    fonts_ = {dir_ + "/k.pcf.gz", dir_ + "/a.pcf.gz"};
    fs::copy_file(kDefaultFonts.kanji, fonts_.kanji);
    fs::copy_file(kDefaultFonts.oneByte, fonts_.oneByte);
    table_ = dir_ + "/" + kPatternTableName;
    ShinonomePatterns source(fonts_);
    std::string error;
    ASSERT_TRUE(WritePatternTable(source, fonts_, table_, error)) << error;
  }
  // Runs even when a test stops at a failed ASSERT, so the variables and the directory don't
  // outlive it.
  void TearDown() override {
    ::unsetenv("VELMORA_KANJI_FONT");
    ::unsetenv("VELMORA_ANK_FONT");
    fs::remove_all(dir_);
  }
  std::string Bytes() const {
    std::ifstream in(table_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the next Open reads it.
  void Put(const std::string& bytes) const { std::ofstream(table_, std::ios::binary | std::ios::trunc) << bytes; }

  std::string dir_, table_;
  ShinonomePatterns::Paths fonts_;
};

TEST_F(PatternTableFileTest, AWrittenTableReadsBack) {
  std::unique_ptr<TablePatterns> table = TablePatterns::Open(table_, fonts_);
  ASSERT_TRUE(table);
  ShinonomePatterns fonts(fonts_);
  for (uint16_t code : {0x3021, 0x2422, 0x0041, 0x2941, 0x2ADF, 0x2F21, 0x0080}) {
    CharPattern want, got;
    EXPECT_EQ(table->GetPattern(code, got), fonts.GetPattern(code, want)) << std::hex << code;
    EXPECT_EQ(got, want) << std::hex << code;
  }
}

// Each case spoils one thing. The altered slot count keeps length and magic intact, so neither of
// those checks can be what refuses it.
TEST_F(PatternTableFileTest, ADamagedOrForeignTableIsNotTaken) {
  const std::string good = Bytes();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"empty", ""},
      {"another magic", "X" + good.substr(1)},
      {"another slot count", good.substr(0, 8) + '\x01' + good.substr(9)},
  };
  for (const Case& c : cases) {
    Put(c.bytes);
    EXPECT_FALSE(TablePatterns::Open(table_, fonts_)) << c.what;
  }
  // The intact bytes go back first and must open; otherwise the refusals below could come from the
  // damage. The default fonts have the same contents as the copies, so equal contents alone do not
  // make a table fit.
  Put(good);
  ASSERT_TRUE(TablePatterns::Open(table_, fonts_));
  EXPECT_FALSE(TablePatterns::Open(table_, kDefaultFonts)) << "made from other font files";
  EXPECT_FALSE(TablePatterns::Open(dir_ + "/none.dat", fonts_));
  // A font changed since the table was made (a new time stamp).
  struct utimbuf times {1000000000, 1000000000};
  // This stamp is older than the table, so a check for fonts newer than the table would miss it;
  // any differing stamp has to count.
  ASSERT_EQ(::utime(fonts_.oneByte.c_str(), &times), 0);
  EXPECT_FALSE(TablePatterns::Open(table_, fonts_)) << "font changed";
}

TEST_F(PatternTableFileTest, TheProgramTakesTheTableOnlyForTheFontsInUse) {
  // A table of the fonts as the environment names them, in the home directory.
  ::setenv("VELMORA_KANJI_FONT", fonts_.kanji.c_str(), 1);
  ::setenv("VELMORA_ANK_FONT", fonts_.oneByte.c_str(), 1);
  // The dynamic type tells which source was chosen. The directory is accepted with or without a
  // closing slash, and a missing table falls back to the fonts.
  EXPECT_TRUE(dynamic_cast<TablePatterns*>(OpenCharPatterns(dir_).get()));
  EXPECT_TRUE(dynamic_cast<TablePatterns*>(OpenCharPatterns(dir_ + "/").get()));
  EXPECT_TRUE(dynamic_cast<ShinonomePatterns*>(OpenCharPatterns(dir_ + "/none").get())) << "no table there";
  // Another one-byte font named: the fonts are read.
  ::setenv("VELMORA_ANK_FONT", ShinonomePatterns::kDefaultOneByteFont, 1);
  // The kanji font still matches, so one differing font is enough to reject the table. The
  // variables are read again on each call, and the fallback must deliver real patterns.
  std::unique_ptr<CharPatternSource> p = OpenCharPatterns(dir_);
  ASSERT_TRUE(dynamic_cast<ShinonomePatterns*>(p.get()));
  CharPattern got;
  EXPECT_TRUE(p->GetPattern(0x3021, got));
  EXPECT_FALSE(Blank(got));
}

}  // namespace
}  // namespace vm
