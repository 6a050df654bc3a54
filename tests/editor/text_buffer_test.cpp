/*
 * Checks the document's line store against a memory budget that counts bytes, mostly through a
 * BufferRig holding a buffer, its budget, a console and a scripted backend. A case typically fills
 * the rig, sets the cursor, marks or saved flag, makes one change, then compares the lines joined
 * with "|", the bytes used and the console output. Budgets are picked to the byte, so many cases
 * sit one byte or one line either side of a limit. Lines count from 1, slot 0 stays empty, and
 * slots past the line count can still hold parked text.
 */
#include "editor/text_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "editor_fakes.h"

namespace vm {
namespace {

using editor_test::BufferRig;

const std::string kOutOfSpace = "Out of space. Press <ESC>";
// "あ" in Shift-JIS
const std::string kA = "\x82\xa0";

// Leaves exactly `bytes` free in the rig's budget.
void LeaveFree(BufferRig& rig, size_t bytes) {
  // The check has to come first: the sizes are unsigned, so asking for more than is free would
  // wrap the subtraction below into a huge request. ASSERT macros also require this helper to
  // return void.
  ASSERT_GE(rig.budget.LargestFree(), bytes);
  ASSERT_TRUE(rig.budget.Take(rig.budget.LargestFree() - bytes));
}

// Traced for slot 1: a budget of 21777 has 21761 left once slot 0 has taken 16, just above the
// 21760 needed. With 21776 exactly 21760 is left, which is not enough, so the capacity stays 0.
TEST(TextBufferTest, CapacityFollowsTheFreeMemoryAtStart) {
  // Slot 0 needs more than 21712 bytes free; slot k more than 21760 + 48 (k - 1)
  // once k slots of 16 bytes are taken: capacity k needs a budget above 21712 + 64 k.
  struct Case {
    size_t budget;
    int capacity;
  } cases[] = {
      {21712, -1},  {21713, 0},     {21776, 0},       {21777, 1},
      {21712 + 64 * 100, 99},       {21712 + 64 * 100 + 1, 100},
      {21712 + 64 * 4600 + 1, 4600}, {MemoryBudget::kDefaultBytes, 4600},
      // Above the default size the line limit grows with the memory.
      {MemoryBudget::kDefaultBytes * 3 / 2, 6900}, {2 * MemoryBudget::kDefaultBytes, 9200},
      {64u << 20, 64 * 4600},
  };
  // In the 64 MB case the memory alone would allow over a million slots by the formula above, so
  // it is the line limit that stops it at 64 * 4600.
  for (const Case& c : cases) {
    BufferRig rig(c.budget);
    EXPECT_EQ(rig.buffer.Capacity(), c.capacity) << c.budget;
    // Slot 0 is paid for as well, hence the + 1. With capacity -1 no slot was obtained and the
    // product is 0.
    EXPECT_EQ(rig.budget.Used(), static_cast<size_t>(c.capacity + 1) * 16) << c.budget;
    // The count is 1 even when not a single slot could be allocated, so an empty document still
    // has one line.
    EXPECT_EQ(rig.buffer.LineCount(), 1);
    EXPECT_EQ(rig.buffer.AllocateSlots(), c.capacity) << "a second call changes nothing";
  }
}

TEST(TextBufferTest, LineLimitGrowsWithTheMemoryUpToAMillion) {
  // The limit never falls below 4600, even for 0 bytes. It is only an upper bound: the free memory
  // can still give a smaller capacity, down to -1.
  EXPECT_EQ(SlotLimit(0), 4600);
  EXPECT_EQ(SlotLimit(MemoryBudget::kDefaultBytes), 4600);
  EXPECT_EQ(SlotLimit(10 * MemoryBudget::kDefaultBytes), 46000);
  // Scaled in proportion, 2^40 bytes would give about 4.8 thousand million lines, more than a
  // 32-bit int holds, so the cap must take effect before the result is narrowed.
  EXPECT_EQ(SlotLimit(size_t(1) << 40), kSlotLimitMax);  // a terabyte asked for
}

TEST(TextBufferTest, DefaultBudgetHoldsAFullDocumentAndTheRestOfTheProgram) {
  BufferRig rig;
  const std::string line(127, 'x');
  for (int i = 1; i <= 4600; ++i) ASSERT_TRUE(rig.buffer.SetLine(i, line)) << i;
  rig.buffer.SetLineCount(4600);
  // Reserve, glyph cache floor and load buffer, pattern cache, a box tree
  // step, a figure's element list and what it leaves free, a picture row.
  const size_t rest = 20992 + 16384 + 2064 + 8640 + 4608 + 65000 + 24576 + 6000;
  EXPECT_GE(rig.budget.LargestFree(), rest);
  // Slot 0 keeps its 16-byte block; each 127-byte line occupies a 144-byte one.
  EXPECT_EQ(rig.budget.Used(), 16u + 4600u * 144u);
}

// The cases fit a block of length + 5 rounded up to a multiple of 16: 11 gives 16, 12 gives 17 and
// so 32, 123 gives 128, 124 gives 129 and so 144.
TEST(TextBufferTest, LinesAreChargedBySizeClass) {
  struct Case {
    size_t length;
    size_t block;
  } cases[] = {{0, 16}, {11, 16}, {12, 32}, {27, 32}, {28, 48}, {123, 128}, {124, 144}, {127, 144}};
  for (const Case& c : cases) {
    EXPECT_EQ(LineBlockSize(c.length), c.block) << c.length;
    BufferRig rig;
    const size_t before = rig.budget.Used();
    rig.buffer.SetLine(1, std::string(c.length, 'a'));
    // An empty slot already holds a 16-byte block, so a line adds only the difference: 28
    // characters need 48 and raise the use by 32.
    EXPECT_EQ(rig.budget.Used() - before, c.block - 16) << c.length;
    rig.buffer.SetLine(1, "");
    EXPECT_EQ(rig.budget.Used(), before) << c.length;
  }
}

TEST(TextBufferTest, SetLineCutsIgnoresAndKeepsLineZeroEmpty) {
  BufferRig rig(21712 + 64 * 10 + 1);  // capacity 10
  // SetLine cuts at 127 bytes and drops the rest; passing the overflow on to the next line is
  // StoreLine's work. Neither the cut nor a refused line number rings the bell.
  rig.buffer.SetLine(1, std::string(200, 'a'));
  EXPECT_EQ(rig.buffer.Line(1), std::string(127, 'a'));
  EXPECT_FALSE(rig.buffer.SetLine(11, "beyond"));
  EXPECT_EQ(rig.buffer.Line(11), "");
  EXPECT_FALSE(rig.buffer.SetLine(0, "zero"));
  EXPECT_EQ(rig.buffer.Line(0), "");
  EXPECT_EQ(rig.Bells(), 0);
}

TEST(TextBufferTest, GrowthIntoALargerClassNeedsTheReserve) {
  BufferRig rig;
  rig.buffer.SetLine(1, "short");  // 16-byte class
  // One byte less than the reserve of 20992.
  LeaveFree(rig, 20991);
  EXPECT_FALSE(rig.buffer.SetLine(1, std::string(12, 'b')));  // would need 32
  EXPECT_EQ(rig.buffer.Line(1), "short");
  EXPECT_EQ(rig.Bells(), 1);
  EXPECT_TRUE(rig.buffer.SetLine(1, "same class"));  // no new block
  EXPECT_EQ(rig.buffer.Line(1), "same class");
  rig.budget.Give(1);  // now exactly the reserve is free
  // The reserve is compared with what is free before the change. Moving from 16 to 32 bytes leaves
  // less than 20992 free afterwards, and the store still succeeds.
  EXPECT_TRUE(rig.buffer.SetLine(1, std::string(12, 'b')));
  EXPECT_EQ(rig.Bells(), 1);
}

// The cut falls at 127 bytes, or at 126 when byte 127 would be the first half of a double-byte
// character. What is cut off goes in front of the following line, with no line inserted while that
// line has room.
TEST(TextBufferTest, StoreLineSplitsOverlongText) {
  struct Case {
    const char* what;
    std::string text;
    std::string expect;  // lines joined with "|"
  } cases[] = {
      {"127 bytes stay whole", std::string(127, 'a'), std::string(127, 'a') + "|next"},
      {"128 split 127 + 1", std::string(128, 'a'), std::string(127, 'a') + "|anext"},
      {"double-byte at 127 split 126 + 2", std::string(126, 'a') + kA,
       std::string(126, 'a') + "|" + kA + "next"},
      {"double-byte ending at 127 stays", std::string(125, 'a') + kA + "b",
       std::string(125, 'a') + kA + "|bnext"},
  };
  for (const Case& c : cases) {
    BufferRig rig;
    rig.Fill({"x", "next"});
    EXPECT_TRUE(rig.buffer.StoreLine(1, c.text)) << c.what;
    EXPECT_EQ(rig.Lines(), c.expect) << c.what;
  }
}

TEST(TextBufferTest, OverflowRunsOnLikeAParagraph) {
  BufferRig rig;
  const std::string l2(120, 'b'), l3(125, 'c');
  rig.Fill({"x", l2, l3});
  // Set beforehand so that the false expected below can only come from StoreLine.
  rig.buffer.saved = true;
  ASSERT_TRUE(rig.buffer.StoreLine(1, std::string(137, 'a')));
  // 10 bytes move into line 2, pushing 3 of its bytes into line 3, whose
  // overflow of 1 byte becomes a new last line.
  EXPECT_EQ(rig.buffer.LineCount(), 4);
  EXPECT_EQ(rig.buffer.Line(1), std::string(127, 'a'));
  EXPECT_EQ(rig.buffer.Line(2), std::string(10, 'a') + std::string(117, 'b'));
  EXPECT_EQ(rig.buffer.Line(3), std::string(3, 'b') + std::string(124, 'c'));
  EXPECT_EQ(rig.buffer.Line(4), "c");
  EXPECT_FALSE(rig.buffer.saved);
  EXPECT_FALSE(rig.buffer.cursor.screenComplete);
}

TEST(TextBufferTest, StoreLineOfTheSameTextChangesNothing) {
  BufferRig rig;
  rig.Fill({"same"});
  // Both flags start true: storing identical text must neither mark the document as changed nor
  // ask for a redraw.
  rig.buffer.saved = true;
  rig.buffer.cursor.screenComplete = true;
  EXPECT_TRUE(rig.buffer.StoreLine(1, "same"));
  EXPECT_TRUE(rig.buffer.saved);
  EXPECT_TRUE(rig.buffer.cursor.screenComplete);
}

// Column 130 becomes 130 - 127 = 3 on the next line. The view returns to first column 1, so the
// screen column is 3 too, and the screen row goes down by one unless it is already 24.
TEST(TextBufferTest, CursorPastColumn127MovesToTheNextLine) {
  struct Case {
    int column, firstColumn, screenRow;
    int wantColumn, wantFirst, wantScreenColumn, wantRow;
  } cases[] = {
      {130, 60, 5, 3, 1, 3, 6},      // ordinary move
      {130, 60, 24, 3, 1, 3, 24},    // already on the last text row
      {100, 40, 5, 100, 40, 61, 5},  // column within the line: no move
  };
  for (const Case& c : cases) {
    BufferRig rig;
    rig.Fill({"x", "y"});
    EditCursor& cur = rig.buffer.cursor;
    cur.line = 1;
    cur.column = c.column;
    cur.firstColumn = c.firstColumn;
    // Keeps the relation the editor's cursor fields obey: column 100 with first column 40 stands
    // at screen column 61.
    cur.screenColumn = c.column - c.firstColumn + 1;
    cur.screenRow = c.screenRow;
    ASSERT_TRUE(rig.buffer.StoreLine(1, std::string(130, 'a')));
    const bool moved = c.column > 127;
    EXPECT_EQ(cur.line, moved ? 2 : 1);
    EXPECT_EQ(cur.column, c.wantColumn);
    EXPECT_EQ(cur.firstColumn, c.wantFirst);
    EXPECT_EQ(cur.screenColumn, c.wantScreenColumn);
    EXPECT_EQ(cur.screenRow, c.wantRow);
  }
}

TEST(TextBufferTest, CursorFollowsADoubleByteCharacterCutToTheNextLine) {
  // "漢" typed at column 127 of 126 bytes goes to the next line whole; the
  // cursor stands behind it there, not on its second byte.
  BufferRig rig;
  rig.Fill({"x", "y"});
  // Column 129 is just behind the 128 bytes of text. The cut is at 126, so the new column is 129 -
  // 126 = 3; subtracting a fixed 127 would give 2, the middle of the character.
  rig.buffer.cursor.column = 129;
  ASSERT_TRUE(rig.buffer.StoreLine(1, std::string(126, 'a') + "\x8a\xbf"));
  EXPECT_EQ(rig.Lines(), std::string(126, 'a') + "|\x8a\xbfy");
  EXPECT_EQ(rig.buffer.cursor.line, 2);
  EXPECT_EQ(rig.buffer.cursor.column, 3);
}

TEST(TextBufferTest, OverlongTextIsNotStoredWithTheCursorAtTheCapacity) {
  BufferRig rig(21712 + 64 * 3 + 1);  // capacity 3
  rig.Fill({"a", "b", "c"});
  rig.buffer.cursor.line = 3;
  EXPECT_FALSE(rig.buffer.StoreLine(1, std::string(130, 'z')));
  EXPECT_EQ(rig.Lines(), "a|b|c");
}

TEST(TextBufferTest, RefusedOverflowLeavesTheDocumentAsItWas) {
  // The overflow would need a fourth line in a document at its capacity.
  BufferRig rig(21712 + 64 * 3 + 1);
  const std::string l2(127, 'b'), l3(127, 'c');
  rig.Fill({"a", l2, l3});
  rig.backend.Type("\x1b");
  EXPECT_FALSE(rig.buffer.StoreLine(1, std::string(130, 'z')));
  EXPECT_EQ(rig.Lines(), "a|" + l2 + "|" + l3);
  EXPECT_TRUE(rig.Wrote(kOutOfSpace));

  // Not enough memory for the larger blocks: a bell, nothing changed.
  BufferRig low;
  low.Fill({"a", "b"});
  LeaveFree(low, 20991);
  EXPECT_FALSE(low.buffer.StoreLine(1, std::string(130, 'z')));
  EXPECT_EQ(low.Lines(), "a|b");
  EXPECT_EQ(low.Bells(), 1);
}

// One rule covers inserting and deleting at line n: the block's first line and the image line
// shift only when n is before them, the block's last line also when n equals it. An insertion at
// the first line therefore joins the block: 5 to 8 becomes 5 to 9.
TEST(TextBufferTest, InsertAndDeleteMoveTheMarks) {
  struct Case {
    const char* what;
    bool insert;
    int at;
    int first, last, image;            // before
    int wantFirst, wantLast, wantImage;
  } cases[] = {
      {"insert before the block", true, 3, 5, 8, 4, 6, 9, 5},
      {"insert at the block's first line", true, 5, 5, 8, 5, 5, 9, 5},
      {"insert at its last line", true, 8, 5, 8, 9, 5, 9, 10},
      {"insert after the block", true, 9, 5, 8, 9, 5, 8, 9},
      {"delete before the block", false, 3, 5, 8, 4, 4, 7, 3},
      {"delete its first line", false, 5, 5, 8, 5, 5, 7, 5},
      {"delete its last line", false, 8, 5, 8, 9, 5, 7, 8},
      {"delete after the block", false, 9, 5, 8, 9, 5, 8, 9},
  };
  for (const Case& c : cases) {
    BufferRig rig;
    rig.Fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    TextMarks& m = rig.buffer.marks;
    m.blockFirstLine = c.first;
    m.blockLastLine = c.last;
    m.imageStartLine = c.image;
    if (c.insert) {
      ASSERT_TRUE(rig.buffer.InsertLine(c.at, "new")) << c.what;
      EXPECT_EQ(rig.buffer.Line(c.at), "new") << c.what;
      EXPECT_EQ(rig.buffer.LineCount(), 11) << c.what;
    } else {
      rig.buffer.DeleteLine(c.at);
      EXPECT_EQ(rig.buffer.LineCount(), 9) << c.what;
    }
    EXPECT_EQ(m.blockFirstLine, c.wantFirst) << c.what;
    EXPECT_EQ(m.blockLastLine, c.wantLast) << c.what;
    EXPECT_EQ(m.imageStartLine, c.wantImage) << c.what;
  }
}

// Deleting the document's last line empties it but keeps the line count, hence the trailing "|" in
// "a|b|". Deleting an earlier line closes the gap.
TEST(TextBufferTest, DeleteLineKeepsTheTextAndLeavesALastLineInPlace) {
  struct Case {
    std::initializer_list<std::string_view> lines;
    int at;
    std::string expect;
    std::string deleted;
  } cases[] = {
      {{"only"}, 1, "", "only"},
      {{"a", "b", "c"}, 3, "a|b|", "c"},
      {{"a", "b", "c"}, 2, "a|c", "b"},
  };
  for (const Case& c : cases) {
    BufferRig rig;
    rig.Fill(c.lines);
    rig.buffer.deletedIsLine = false;
    rig.buffer.saved = true;
    rig.buffer.DeleteLine(c.at);
    EXPECT_EQ(rig.Lines(), c.expect);
    EXPECT_EQ(rig.buffer.deletedText, c.deleted);
    EXPECT_TRUE(rig.buffer.deletedIsLine);
    EXPECT_FALSE(rig.buffer.saved);
  }
}

TEST(TextBufferTest, InsertedLinesReuseParkedSlots) {
  BufferRig rig;
  rig.Fill({"a", "b", "c", "d"});
  // Lowering the count does not free the slots beyond it; their text stays readable by line
  // number.
  rig.buffer.SetLineCount(2);  // c and d parked, as a deleted block is
  EXPECT_EQ(rig.buffer.Line(3), "c");
  rig.buffer.ClearBuffer();
  EXPECT_EQ(rig.Lines(), "");
  EXPECT_EQ(rig.buffer.Line(3), "c") << "parked lines survive clearing";
  ASSERT_TRUE(rig.buffer.InsertLine(1, "new"));
  EXPECT_EQ(rig.Lines(), "new|");
  // Only slots 1 and 2 changed. Had the insertion shifted every slot down, c would now be at 4.
  EXPECT_EQ(rig.buffer.Line(3), "c");
}

TEST(TextBufferTest, InsertIsRefusedAtCapacityOrWithoutTheReserve) {
  BufferRig full(21712 + 64 * 3 + 1);
  full.Fill({"a", "b", "c"});
  full.backend.Type("\x1b");
  EXPECT_FALSE(full.buffer.InsertLine(1, "x"));
  EXPECT_EQ(full.Lines(), "a|b|c");
  // The message goes to the top left corner, after clearing that row, in red reverse.
  EXPECT_TRUE(full.Wrote("\x1b[1;1H\x1b[0K\x1b[31;7m" + kOutOfSpace));
  EXPECT_EQ(full.backend.keys.size(), 0u);
  EXPECT_EQ(full.console.HeldKey(), 0x1b) << "the key stays waiting";

  BufferRig low;
  low.Fill({"a"});
  LeaveFree(low, 20991);
  low.backend.Type("\x1b");
  EXPECT_FALSE(low.buffer.InsertLine(1, "x"));
  EXPECT_EQ(low.Lines(), "a");
}

TEST(TextBufferTest, ReverseLinesExchangesSlots) {
  BufferRig rig;
  rig.Fill({"1", "2", "3", "4", "5"});
  // Reversing exchanges whole slots, so the bytes in use must be the same afterwards.
  const size_t used = rig.budget.Used();
  rig.buffer.ReverseLines(2, 4);
  EXPECT_EQ(rig.Lines(), "1|4|3|2|5");
  rig.buffer.ReverseLines(4, 2);  // empty range
  rig.buffer.ReverseLines(0, 99);  // clipped to the slots
  EXPECT_EQ(rig.buffer.Line(0), "");
  EXPECT_EQ(rig.budget.Used(), used);
}

TEST(TextBufferTest, SlotsBeyondTheDocumentReadEmptyUntilFilled) {
  BufferRig rig;
  rig.Fill({"1", "2", "3"});
  const int last = rig.buffer.Capacity();
  ASSERT_GT(last, 10);
  const size_t used = rig.budget.Used();
  EXPECT_EQ(rig.buffer.Line(last), "");
  EXPECT_EQ(rig.buffer.Line(last + 1), "");
  // The whole slot array turned over: the lines go to the last slots and
  // come back.
  rig.buffer.ReverseLines(1, last);
  EXPECT_EQ(rig.buffer.Line(last), "1");
  EXPECT_EQ(rig.buffer.Line(last - 2), "3");
  EXPECT_EQ(rig.buffer.Line(1), "");
  rig.buffer.ReverseLines(1, last);
  EXPECT_EQ(rig.Lines(), "1|2|3");
  EXPECT_EQ(rig.budget.Used(), used);
}

TEST(TextBufferTest, MoveBlockBeforeTheCursorLine) {
  struct Case {
    int cursor, first, last;
    std::string expect;
    int wantFirst, wantLast;
  } cases[] = {
      {1, 3, 4, "3|4|1|2|5|6", 1, 2},  // cursor before the block
      {6, 2, 3, "1|4|5|2|3|6", 4, 5},  // cursor after it
      {3, 2, 4, "1|2|3|4|5|6", 2, 4},  // inside: nothing moves
  };
  for (const Case& c : cases) {
    BufferRig rig;
    rig.Fill({"1", "2", "3", "4", "5", "6"});
    rig.buffer.cursor.line = c.cursor;
    rig.buffer.marks = {c.first, 1, c.last, 127, 0};
    rig.buffer.saved = true;
    rig.buffer.MoveBlock();
    EXPECT_EQ(rig.Lines(), c.expect);
    EXPECT_EQ(rig.buffer.marks.blockFirstLine, c.wantFirst);
    EXPECT_EQ(rig.buffer.marks.blockLastLine, c.wantLast);
    // Holds for the third case too: a move with the cursor inside the block changes no line but
    // still marks the document as unsaved.
    EXPECT_FALSE(rig.buffer.saved);
  }
}

TEST(TextBufferTest, InvalidBlockShowsTheNoBlockWarning) {
  BufferRig rig;
  rig.Fill({"1", "2"});
  // The first line, 2, lies behind the last, 1, which makes the block invalid. Here the saved flag
  // must survive, unlike a move with a valid block.
  rig.buffer.marks = {2, 1, 1, 127, 0};
  rig.buffer.saved = true;
  rig.backend.Type("x");
  rig.buffer.MoveBlock();
  EXPECT_EQ(rig.Lines(), "1|2");
  EXPECT_TRUE(rig.buffer.saved);
  // " 範囲未設定 " in yellow reverse
  EXPECT_TRUE(rig.Wrote("\x1b[33;7m\x20\x94\xcd\x88\xcd\x96\xa2\x90\xdd\x92\xe8\x20"));
}

TEST(TextBufferTest, SizesAndMemoryMeasures) {
  BufferRig rig;
  EXPECT_TRUE(rig.buffer.IsEmpty());
  EXPECT_EQ(rig.buffer.TextBytes(), 0);
  rig.Fill({"ab", "c"});
  EXPECT_FALSE(rig.buffer.IsEmpty());
  // Three bytes of text and two for line ends; an empty document counts as 0.
  EXPECT_EQ(rig.buffer.TextBytes(), 5);

  // Parked text counts as free; the reserve does not.
  BufferRig m;
  m.Fill({"a", std::string(100, 'p')});
  m.buffer.SetLineCount(1);
  LeaveFree(m, 20992 + 2048);
  // Free memory less the reserve is 2048; the parked line adds its 100 bytes of text, not its
  // larger block. 2148 / 1024 gives 2.
  EXPECT_EQ(m.buffer.FreeKB(), (100 + 2048) / 1024);
  EXPECT_FALSE(m.buffer.LowMemory());
  m.budget.Take(2048 + 3000);  // below the reserve: negative, truncated toward zero
  // 3000 below the reserve plus the 100 parked bytes is -2900, and -2900 / 1024 truncates to -2
  // where rounding down would give -3.
  EXPECT_EQ(m.buffer.FreeKB(), -2);
  EXPECT_TRUE(m.buffer.LowMemory());

  // Both fills use the same number of bytes, since "2" fits the block its empty slot already has.
  // Only the count of free slots differs, and 10 or fewer is low.
  BufferRig few(21712 + 64 * 12 + 1);  // capacity 12
  few.Fill({"1"});
  EXPECT_FALSE(few.buffer.LowMemory());  // 11 free slots
  few.Fill({"1", "2"});
  EXPECT_TRUE(few.buffer.LowMemory());  // 10
}

TEST(TextBufferTest, ClearBufferEmptiesTheDocument) {
  BufferRig rig;
  rig.Fill({"a", "b", "c"});
  rig.buffer.cursor.line = 3;
  rig.buffer.cursor.column = 9;
  rig.buffer.marks.blockLastLine = 3;
  // The use of a buffer with nothing but empty slots: 16 bytes for each, slot 0 included.
  const size_t emptyUse = 16u * static_cast<size_t>(rig.buffer.Capacity() + 1);
  rig.buffer.ClearBuffer();
  EXPECT_TRUE(rig.buffer.IsEmpty());
  EXPECT_EQ(rig.buffer.cursor.line, 1);
  EXPECT_EQ(rig.buffer.cursor.column, 1);
  EXPECT_EQ(rig.buffer.marks.blockLastLine, 1);
  EXPECT_EQ(rig.budget.Used(), emptyUse);
}

}  // namespace
}  // namespace vm
