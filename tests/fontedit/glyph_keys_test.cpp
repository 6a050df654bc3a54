// Every editing key of the glyph editor on a small glyph, against the cells
// it must leave, and the size keys' limits and the size status.
#include <gtest/gtest.h>

#include "fontedit_rig.h"

namespace vm {
namespace {

using fontedit_test::Rig;
using Rows = std::vector<std::string>;

// 6 x 8, colour 15 and one dot of colour 3; the cursor starts at (1, 1).
const Rows kStart = {
    "F.....",  //
    ".F....",  //
    "..3...",  //
    "......",  //
    "......",  //
    "......",  //
    "......",  //
    "F....F",  //
};

// One editing step and its outcome. The rows of expected cover just the glyph's width and height,
// so a key that resizes the glyph is checked by their number and length too.
struct KeyCase {
  const char* what;
  std::vector<int> keys;  // each gives the same result
  int cx, cy;             // the cursor before
  Rows expected;
  int ex, ey;             // the cursor after
};

const Rows kBlank6 = {"......", "......", "......", "......", "......"};

// Takes the rows by value, so kStart itself stays as it is. y picks the string and x the character
// in it; neither is checked, so both must lie inside the picture.
Rows With(Rows rows, int x, int y, char c) {
  rows[size_t(y)][size_t(x)] = c;
  return rows;
}

// Copies kStart while it is initialised, so kStart has to be defined above it. Cells shifted over
// an edge do not come back on the other side: shift right turns row 7 from F....F into .F.....
// Shrink keeps the 6 x 8 size and can merge cells: (0, 0) and (1, 1) both land on (0, 0), and (5,
// 7) lands on (3, 4). Rotate takes (x, y) to (y, 7 - x), so (5, 7) ends at (7, 2). Enlarge rounds
// to the nearest cell: (2, 2) goes to (2.68, 2.64) and so to (3, 3).
const KeyCase kCases[] = {
    {"up", {'e', 'w', 'r'}, 1, 1, kStart, 1, 0},
    {"down", {'x', 'z', 'c'}, 1, 1, kStart, 1, 2},
    {"left", {'s', 'a'}, 1, 1, kStart, 0, 1},
    {"right", {'d', 'f'}, 1, 1, kStart, 2, 1},
    {"up at the top row stays", {'e'}, 3, 0, kStart, 3, 0},
    {"right at the last column stays", {'d'}, 5, 4, kStart, 5, 4},
    {"toggle a set cell, then up", {'E', 'W', 'R'}, 1, 1, With(kStart, 1, 1, '.'), 1, 0},
    {"toggle an empty cell, then down", {'X', 'Z', 'C'}, 1, 3, With(kStart, 1, 3, 'F'), 1, 4},
    {"toggle, then left", {'S', 'A'}, 2, 2, With(kStart, 2, 2, '.'), 1, 2},
    {"toggle, then right", {'D', 'F'}, 0, 0, With(kStart, 0, 0, '.'), 1, 0},
    {"S at column 0 neither toggles nor moves", {'S', 'A'}, 0, 7, kStart, 0, 7},
    {"X on the last row neither toggles nor moves", {'X'}, 5, 7, kStart, 5, 7},
    {"shift right", {0x0C, 0x04}, 1, 1,
     {".F....", "..F...", "...3..", "......", "......", "......", "......", ".F...."}, 1, 1},
    {"shift left", {0x08, 0x13}, 1, 1,
     {"......", "F.....", ".3....", "......", "......", "......", "......", "....F."}, 1, 1},
    {"shift up", {0x0B, 0x05}, 1, 1,
     {".F....", "..3...", "......", "......", "......", "......", "F....F", "......"}, 1, 1},
    {"shift down", {0x0A, 0x18}, 1, 1,
     {"......", "F.....", ".F....", "..3...", "......", "......", "......", "......"}, 1, 1},
    {"thicken", {'B', 'b'}, 1, 1,
     {"FF....", ".FF...", "..33..", "......", "......", "......", "......", "FF...F"}, 1, 1},
    {"slant: rows 0 and 1 of 8 go right by one", {'L', 'l'}, 1, 1,
     {".F....", "..F...", "..3...", "......", "......", "......", "......", "F....F"}, 1, 1},
    {"shrink", {'^'}, 1, 1,
     {"F.....", ".3....", "......", "......", "F..F..", "......", "......", "......"}, 1, 1},
    {"flip", {'_'}, 1, 1,
     {"F....F", "......", "......", "......", "......", "..3...", ".F....", "F....."}, 1, 1},
    {"rotate: made 8 x 8, then a quarter turn left", {'@'}, 1, 1,
     {"........", "........", ".......F", "........", "........", "..3.....", ".F......", "F......F"}, 1, 1},
    {"enlarge: 7 x 10", {'\\'}, 1, 1,
     {"F......", ".F.....", ".......", "...3...", ".......", ".......", ".......", ".......", ".......",
      "F......"},
     1, 1},
    {"a key without a command", {'q', 'Y', '1', '#'}, 1, 1, kStart, 1, 1},
};

TEST(GlyphKeys, EveryKeyOnASmallGlyph) {
  for (const KeyCase& c : kCases) {
    for (int key : c.keys) {
      // A new rig and editor for each key, so that cells, cursor and size left by one key cannot
      // reach the next.
      Rig rig;
      FontEditor ed(*rig.ctx);
      ed.Start();
      rig.SetGlyph(ed, kStart, c.cx, c.cy);
      // True means the editor goes on, which holds for keys without a command as well; false is
      // the answer for leaving.
      EXPECT_TRUE(ed.HandleKey(key));
      EXPECT_EQ(ed.Grid().Rows(), c.expected) << c.what << ", key " << key;
      EXPECT_EQ(ed.Grid().CursorX(), c.ex) << c.what << ", key " << key;
      EXPECT_EQ(ed.Grid().CursorY(), c.ey) << c.what << ", key " << key;
    }
  }
}

// The table's enlarge case cannot show this cell, because Rows() stops at the glyph's width.
// Cell() also reads outside it, where the dot is still kept.
TEST(GlyphKeys, EnlargeMovesACellPastTheNewWidthOutOfSight) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, kStart, 1, 1);
  ed.HandleKey('\\');
  // (5, 7) goes to (1.34 x 5, 1.32 x 7) = (7, 9), one past the 7 columns.
  EXPECT_EQ(ed.Grid().Cell(7, 9), 15);
}

// Width and height stay between 2 and 64, and a key that would pass a limit changes nothing. @
// takes the longer side for both, so 10 x 20 becomes 20 x 20.
TEST(GlyphKeys, SizeKeysAndTheirLimits) {
  struct SizeCase {
    const char* what;
    int w, h;
    int key;
    int ew, eh;
  } cases[] = {
      {"8: one row less", 6, 8, '8', 6, 7},    {"2: one row more", 6, 8, '2', 6, 9},
      {"4: one column less", 6, 8, '4', 5, 8}, {"6: one column more", 6, 8, '6', 7, 8},
      {"8 at height 2", 6, 2, '8', 6, 2},      {"2 at height 64", 6, 64, '2', 6, 64},
      {"4 at width 2", 2, 8, '4', 2, 8},       {"6 at width 64", 64, 8, '6', 64, 8},
      {"@ on 10 x 20", 10, 20, '@', 20, 20},   {"\\ on 24 x 24", 24, 24, '\\', 31, 31},
  };
  for (const SizeCase& c : cases) {
    Rig rig;
    FontEditor ed(*rig.ctx);
    ed.Start();
    ed.Grid().SetSize(c.w, c.h);
    ed.HandleKey(c.key);
    EXPECT_EQ(ed.Grid().Width(), c.ew) << c.what;
    EXPECT_EQ(ed.Grid().Height(), c.eh) << c.what;
  }
}

// The cursor starts in the last cell, (5, 7), and is pulled in to (4, 6) as the glyph becomes 5 x
// 7. Row 7 and column 5 are only hidden, so growing back brings their dots into view again.
TEST(GlyphKeys, MakingTheGlyphSmallerKeepsTheCellsOutside) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  rig.SetGlyph(ed, kStart, 5, 7);
  ed.HandleKey('8');
  ed.HandleKey('4');
  EXPECT_EQ(ed.Grid().CursorX(), 4);
  EXPECT_EQ(ed.Grid().CursorY(), 6);
  ed.HandleKey('2');
  ed.HandleKey('6');
  EXPECT_EQ(ed.Grid().Rows(), kStart);
}

TEST(GlyphKeys, PenColourGoesBetweenOneAndTheHighest) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  EXPECT_EQ(ed.Pen(), 15);
  ed.HandleKey('>');
  EXPECT_EQ(ed.Pen(), 15);
  // Fourteen steps lead from 15 down to 1; the other six show that the pen stops there and does
  // not wrap round.
  for (int i = 0; i < 20; ++i) ed.HandleKey('<');
  EXPECT_EQ(ed.Pen(), 1);
  ed.HandleKey('>');
  ed.HandleKey('D');
  EXPECT_EQ(ed.Grid().Cell(0, 0), 2) << "a toggled cell takes the pen colour";
}

TEST(GlyphKeys, SizeStatusIsRedAbove2048Bytes) {
  struct StatusCase {
    int size;
    const char* text;
    bool red;
  } cases[] = {{32, "[ 32 x 32 ] = 518 bytes", false}, {64, "[ 64 x 64 ] = 2054 bytes", true}};
  // A plane row of 32 dots is 4 bytes, so 32 rows of four planes make 512 bytes, and 6 more for
  // header and tail give 518. For 64 x 64 it is 8 x 4 x 64 + 6 = 2054.
  for (const StatusCase& c : cases) {
    Rig rig;
    FontEditor ed(*rig.ctx);
    ed.Start();
    // One column short of the wanted size, so that the width key reaches it and asks for the
    // redraw.
    ed.Grid().SetSize(c.size - 1, c.size);
    ed.HandleKey('6');
    ed.Settle();  // the redraw the width key asked for, status included
    const TextScreen& s = rig.console.Screen();
    EXPECT_EQ(s.RowBytes(14).substr(0, std::string(c.text).size()), c.text);
    // Screen columns count from 1 and find() from 0: the = at index 12 is column 13, and the
    // number begins two further on, at 15.
    const int numberColumn = int(std::string(c.text).find('=')) + 3;
    EXPECT_EQ(s.At(numberColumn, 14).colour == uint8_t(Colour::kRed), c.red) << c.text;
    EXPECT_EQ(s.At(1, 14).colour, uint8_t(Colour::kWhite));
  }
}

TEST(GlyphKeys, EscThenEscLeavesAnyOtherKeyGoesOn) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  ed.Start();
  // The answer has to be queued before HandleKey, which asks its question and reads the reply
  // within the same call.
  rig.backend.Key('x');
  EXPECT_TRUE(ed.HandleKey(0x1B));
  EXPECT_EQ(rig.console.Screen().RowBytes(23), std::string(80, ' ')) << "the question is gone again";
  // The row is already blank again, so only the recorded output can prove that the question was
  // shown.
  EXPECT_TRUE(rig.backend.out.find("[ESC]") != std::string::npos);
  EXPECT_EQ(ed.Grid().CursorY(), 0) << "the other key (x: down) did nothing else";
  rig.backend.Key(0x1B);
  EXPECT_FALSE(ed.HandleKey(0x1B));
}

// Three d keys in a row move the cursor one column, not three. The pause between the two ESC keys
// keeps them apart, so that the first raises the question and the second answers it.
TEST(GlyphKeys, OfKeysTypedAheadOnlyTheLastCounts) {
  Rig rig;
  FontEditor ed(*rig.ctx);
  rig.backend.Type("ddd");  // three quick d keys, then a pause
  rig.backend.NoKey();
  rig.backend.Type("\x1b");
  rig.backend.NoKey();
  rig.backend.Type("\x1b");
  ed.Run();
  EXPECT_EQ(ed.Grid().CursorX(), 1);
  EXPECT_TRUE(rig.backend.keys.empty());
}

}  // namespace
}  // namespace vm
