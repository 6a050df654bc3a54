/*
 * Feeds byte streams of Shift-JIS text and escape sequences to TextScreen and checks the 80 x 25
 * cells, the cursor and the attributes they leave. Tests read the result through DumpText,
 * DumpAttributes and the cursor getters, mostly by way of the helpers Fed and Row. The screen
 * keeps its state between calls of Feed, so a stream may be cut anywhere. The last test closes the
 * circle: RepaintBytes of one screen, fed to a blank one, must rebuild it.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../support/hostile_text.h"
#include "util/visible_text.h"

namespace vm {
namespace {

// Row text of a screen, trailing blanks removed, as UTF-8.
std::string Row(const TextScreen& s, int row) {
  // Rows count from 1 to 25, and each ends in a line feed in the dump; for row 3 the loop steps
  // over two of them. Positions are bytes, not columns, as a Japanese character takes several
  // bytes of UTF-8.
  const std::string dump = s.DumpText();
  size_t start = 0;
  for (int r = 1; r < row; ++r) start = dump.find('\n', start) + 1;
  std::string line = dump.substr(start, dump.find('\n', start) - start);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TextScreen Fed(const std::string& bytes) {
  TextScreen s;
  s.Feed(bytes);
  return s;
}

struct CursorCase {
  const char* name;
  std::string bytes;
  int col, row;
};

// Columns and rows count from 1. A character in column 80 leaves the cursor there, and only the
// next one wraps: from column 79, "ab" ends at 80, and the "c" of "abc" lands in column 1 of row
// 3, leaving the cursor in column 2.
TEST(TextScreen, CursorMovesOfTheStream) {
  const CursorCase cases[] = {
      {"position", "\x1b[10;36H", 36, 10},
      {"position defaults", "\x1b[5;5H\x1b[H", 1, 1},
      {"position clamped", "\x1b[99;200H", 80, 25},
      {"text advances", "\x1b[3;1Habc", 4, 3},
      {"double-byte takes two", "\x1b[3;1H\x82\xa0", 3, 3},
      {"BS", "\x1b[3;5H\x08\x08", 3, 3},
      {"BS stops at 1", "\x1b[3;1H\x08", 1, 3},
      {"0B up", "\x1b[3;5H\x0b", 5, 2},
      {"0B stops at row 1", "\x1b[1;5H\x0b", 5, 1},
      {"0C right", "\x1b[3;5H\x0c\x0c", 7, 3},
      {"0C stops at 80", "\x1b[3;80H\x0c", 80, 3},
      {"CR", "\x1b[3;5H\r", 1, 3},
      {"LF keeps column", "\x1b[3;5H\n", 5, 4},
      {"CR LF", "abc\r\n", 1, 2},
      {"clear homes", "\x1b[7;7H\x1b[2J", 1, 1},
      {"insert row to column 1", "\x1b[7;7H\x1b[1L", 1, 7},
      {"delete row to column 1", "\x1b[7;7H\x1b[1M", 1, 7},
      {"private modes move nothing", "\x1b[4;4H\x1b[>5h\x1b[>5l\x1b[>1h\x1b[>3l\x1b)0\x1b)3", 4, 4},
      {"colours move nothing", "\x1b[4;4H\x1b[32;7m\x1b[0m", 4, 4},
      {"BEL moves nothing", "\x1b[4;4H\x07", 4, 4},
      {"pending wrap at 80", "\x1b[2;79Hab", 80, 2},
      {"wraps on the next char", "\x1b[2;79Habc", 2, 3},
  };
  for (const CursorCase& c : cases) {
    const TextScreen s = Fed(c.bytes);
    EXPECT_EQ(s.CursorColumn(), c.col) << c.name;
    EXPECT_EQ(s.CursorRow(), c.row) << c.name;
  }
}

TEST(TextScreen, JapaneseTakesTwoCellsAndDumpsAsUtf8) {
  // "起動中" at column 36 of row 10, as the start-up writes it.
  const TextScreen s = Fed("\x1b[10;36H\x8b\x4e\x93\xae\x92\x86");
  EXPECT_EQ(Row(s, 10), std::string(35, ' ') + "起動中");
  // The left cell of a double-byte character has half 1, the right one 2. Three characters from
  // column 36 fill 36 to 41, so the cursor stands at 42.
  EXPECT_EQ(s.At(36, 10).half, 1);
  EXPECT_EQ(s.At(37, 10).half, 2);
  EXPECT_EQ(s.CursorColumn(), 42);
  // Half-width katakana take one cell.
  const TextScreen k = Fed("\xb6\xc5");
  EXPECT_EQ(Row(k, 1), "ｶﾅ");
  EXPECT_EQ(k.CursorColumn(), 3);
}

// Both a double-byte character and an escape sequence are cut between calls, so the unfinished
// part must be kept until the next Feed.
TEST(TextScreen, DoubleByteSplitAcrossFeeds) {
  TextScreen s;
  s.Feed("\x82");
  s.Feed("\xa0\x1b[");
  s.Feed("2;1Hx");
  EXPECT_EQ(Row(s, 1), "あ");
  EXPECT_EQ(Row(s, 2), "x");
}

TEST(TextScreen, OverwritingHalfACharacterBlanksTheOtherHalf) {
  TextScreen s = Fed("\x82\xa0\x82\xa2");  // あい
  s.Feed("\x1b[1;2Hx");                   // over the right half of あ
  // The two characters fill columns 1-2 and 3-4. Writing x in column 2 blanks column 1, since half
  // a character cannot be shown; y in column 3 likewise blanks column 4.
  EXPECT_EQ(Row(s, 1), " xい");
  s.Feed("\x1b[1;3Hy");  // over the left half of い
  EXPECT_EQ(Row(s, 1), " xy");
}

// Column 80 has room for one cell only, so the character moves to row 2 whole instead of being
// split.
TEST(TextScreen, DoubleByteAtColumn80GoesToTheNextRow) {
  const TextScreen s = Fed("\x1b[1;80H\x82\xa0");
  EXPECT_EQ(Row(s, 1), "");
  EXPECT_EQ(Row(s, 2), "あ");
}

// CR cannot be a trail byte: the lead byte becomes a question mark, and the CR still does its
// work.
TEST(TextScreen, LoneLeadByteBeforeControlShowsAsQuestionMark) {
  const TextScreen s = Fed("a\x82\r\nb");
  EXPECT_EQ(Row(s, 1), "a?");
  EXPECT_EQ(Row(s, 2), "b");
}

TEST(TextScreen, EraseSequences) {
  // Rows 2 to 4 are filled to the edge, so each case shows exactly which cells go. Inserting at
  // row 3 pushes the b row down to row 4; deleting there pulls the c row up.
  const std::string full = "\x1b[2;1H" + std::string(80, 'a') + "\x1b[3;1H" + std::string(80, 'b') +
                           "\x1b[4;1H" + std::string(80, 'c');
  struct Case {
    const char* name;
    std::string then;
    std::string r2, r3, r4;
  } cases[] = {
      {"0K erases to the end of the row", "\x1b[3;5H\x1b[0K", std::string(80, 'a'), "bbbb", std::string(80, 'c')},
      {"0J erases to the end of the screen", "\x1b[3;5H\x1b[0J", std::string(80, 'a'), "bbbb", ""},
      {"2J erases all", "\x1b[2J", "", "", ""},
      {"1L inserts a row", "\x1b[3;5H\x1b[1L", std::string(80, 'a'), "", std::string(80, 'b')},
      {"1M deletes a row", "\x1b[3;5H\x1b[1M", std::string(80, 'a'), std::string(80, 'c'), ""},
  };
  for (const Case& c : cases) {
    const TextScreen s = Fed(full + c.then);
    EXPECT_EQ(Row(s, 2), c.r2) << c.name;
    EXPECT_EQ(Row(s, 3), c.r3) << c.name;
    EXPECT_EQ(Row(s, 4), c.r4) << c.name;
  }
}

TEST(TextScreen, EraseTakesAWholeCutCharacter) {
  // The character covers columns 3 and 4; erasing from column 4 must clear column 3 as well.
  const TextScreen s = Fed("ab\x82\xa0\x1b[1;4H\x1b[0K");
  EXPECT_EQ(Row(s, 1), "ab");
}

TEST(TextScreen, LineFeedOnTheLastRowScrolls) {
  TextScreen s = Fed("top\x1b[25;1Hbottom");
  s.Feed("\r\nnew");
  EXPECT_EQ(Row(s, 1), "");
  EXPECT_EQ(Row(s, 24), "bottom");
  EXPECT_EQ(Row(s, 25), "new");
  EXPECT_EQ(s.CursorRow(), 25);
}

// The wrap after column 80 is held back until another character comes; wrapping at once would
// scroll "top" away.
TEST(TextScreen, FillingTheLastRowDoesNotScroll) {
  const TextScreen s = Fed("top\x1b[25;1H" + std::string(80, 'z'));
  EXPECT_EQ(Row(s, 1), "top");
  EXPECT_EQ(Row(s, 25), std::string(80, 'z'));
}

TEST(TextScreen, ColourSequencesSetTheWholeAttribute) {
  // Green reverse, then white: white without reverse, as the file chooser
  // and the status row rely on.
  const TextScreen s = Fed("\x1b[32;7mA\x1b[37mB\x1b[31mC\x1b[31;7mD\x1b[0mE\x1b[33;7mF\x1b[mG");
  // One letter per cell: the colour's initial, a capital when reversed. C is a plain r because 31
  // alone also drops any reverse.
  const std::string attrs = s.DumpAttributes().substr(0, 7);
  EXPECT_EQ(attrs, "GwrRwYw");
}

TEST(TextScreen, ErasedCellsTakeTheCurrentAttribute) {
  const TextScreen s = Fed("\x1b[32;7m\x1b[0K");
  EXPECT_EQ(s.DumpAttributes().substr(0, 80), std::string(80, 'G'));
}

TEST(TextScreen, CursorVisibilityAndBells) {
  TextScreen s = Fed("\x1b[>5h\x07\x07");
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Bells(), 2);
  s.Feed("\x1b[>5l");
  EXPECT_TRUE(s.CursorVisible());
}

TEST(TextScreen, UnknownSequencesShowNothing) {
  // The literal is split before "7d" because those would be read as further digits of the hex
  // escape. The last sequence carries 18 parameters and must still be swallowed whole.
  const TextScreen s = Fed("a\x1b[?1049hb\x1b[5nc\x1b" "7d\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18mx");
  EXPECT_EQ(Row(s, 1), "abcdx");
}

TEST(TextScreen, DumpsCarryNoControlByte) {
  for (const auto& h : test_support::HostileTexts()) {
    TextScreen raw;
    raw.Feed("\x1b[2;1H" + h.bytes);
    EXPECT_EQ(test_support::RawControls(raw.DumpText()), "") << h.what;
    // Shown before it is written, the text reads on the screen as shown.
    TextScreen shown;
    shown.Feed("\x1b[2;1H" + VisibleSjis(h.bytes));
    // Row 2 starts at byte 81, after the 80 blanks and the line feed of an empty row 1.
    EXPECT_EQ(shown.DumpText().substr(81, h.shown.size()), h.shown) << h.what;
    EXPECT_EQ(shown.Bells(), 0) << h.what;
  }
}

TEST(TextScreen, DumpIs25RowsOf80Columns) {
  const std::string d = Fed("\x1b[2;1H\x82\xa0").DumpText();
  int lines = 0;
  for (char c : d) lines += c == '\n';
  EXPECT_EQ(lines, 25);
  EXPECT_EQ(d.substr(0, 81), std::string(80, ' ') + "\n");
  // The character is three bytes wide in UTF-8; with 78 blanks and the line feed the row has 82
  // bytes.
  EXPECT_EQ(d.substr(81, 82), "あ" + std::string(78, ' ') + "\n");
}

TEST(TextScreen, RepaintRebuildsAnEqualScreen) {
  // Random streams of everything the model understands; the repaint of the
  // result, fed to a blank screen, must give the same cells and state.
  const std::string pieces[] = {"\x1b[32m", "\x1b[31;7m", "\x1b[0m", "\x1b[37m", "\x1b[2J", "\x1b[0K", "\x1b[0J",
                                "\x1b[1L",  "\x1b[1M",    "\x1b[>5h", "\x1b[>5l", "\r\n",    "\x08",    "\x0b",
                                "\x0c",     "abc",        "\x82\xa0", "\xb1",    "\x88\x9f", "\x82",    "\x80",
                                "\xfd"};
  // The fixed seed gives the same streams on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    TextScreen s;
    for (int i = 0; i < 300; ++i) {
      const int what = static_cast<int>(rng() % 4);
      if (what == 0) {
        // Rows run from 0 to 25 and columns from 0 to 81, so positions just outside the screen are
        // tried too.
        s.Feed("\x1b[" + std::to_string(rng() % 26) + ";" + std::to_string(rng() % 82) + "H");
      } else {
        s.Feed(pieces[rng() % (sizeof pieces / sizeof pieces[0])]);
      }
    }
    s.Feed("\x1b[0m");  // end on a complete sequence
    TextScreen copy;
    copy.Feed(s.RepaintBytes());
    ASSERT_TRUE(copy.SameAs(s)) << "round " << round << "\n" << s.DumpText() << "\n" << copy.DumpText();
  }
}

}  // namespace
}  // namespace vm
