// The document in memory: an array of short lines in slots that are sized
// once, when the editor starts, from the memory then free. Every block a
// line occupies is charged to the memory budget in 16-byte size classes, so
// growth is refused (a bell, or the "Out of space" warning) exactly when the
// original heap would have refused it, and a fixed reserve stays free for
// the formatter, the glyph cache and figures.
//
// Lines beyond the line count keep their text ("parked" lines): a deleted
// block waits there to be brought back, and inserted lines reuse those slots
// from the document's end upward. Lines are moved by exchanging slots, never
// by copying text.
//
// The formatter and the table calculation read the document through
// LineCount() and Line(n) (1-based; line 0 is always empty).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm {

inline constexpr int kLineMax = 127;          // bytes in a document line
inline constexpr int kSlotMax = 4600;         // highest slot number at the default memory size
inline constexpr size_t kReserveBytes = 20992;  // free memory growth must leave

// Memory block of a line of `length` bytes: length + 20 rounded down to a
// multiple of 16 (16 for 0-11 bytes ... 144 for 124-127).
constexpr size_t LineBlockSize(size_t length) { return (length + 20) / 16 * 16; }

// Highest slot number a buffer may have with a memory of budgetBytes: 4600 at
// the default size and below, growing in proportion above it (a budget of
// twice the default holds 9200 lines), so that $VELMORA_MEMORY_KB raises
// the line capacity together with the memory the lines need; at most
// kSlotLimitMax, whatever the budget (every slot takes real memory too).
inline constexpr int kSlotLimitMax = 1000000;
int SlotLimit(size_t budgetBytes);

// Where the editor's cursor and view stand. The buffer moves the cursor when
// an overflow carries the cursor column onto the following line.
struct EditCursor {
  int line = 1;           // document line
  int column = 1;         // byte position in the line
  int firstColumn = 1;    // document column shown in screen column 1
  int screenColumn = 1;   // column - firstColumn + 1, at most 77 while typing
  int screenRow = 2;      // 2 .. textRows
  int textRows = 24;      // last screen row used for text
  bool screenComplete = false;  // false: redraw before the next key is awaited
};

// Positions that move with inserted and deleted lines.
struct TextMarks {
  int blockFirstLine = 1;
  int blockFirstColumn = 1;
  int blockLastLine = 0;
  int blockLastColumn = 0;
  int imageStartLine = 0;  // first line of the image display
};

class TextBuffer {
 public:
  // console and clock carry the bell and the blinking warnings.
  TextBuffer(MemoryBudget& budget, Console& console, Clock& clock);

  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Allocates the slots, once per run: slot 0 while more than 21712 bytes
  // are free, slot k while more than 21760 + 48 (k - 1) are, up to
  // SlotLimit of the budget's size.
  // Returns the capacity (the last slot allocated): 0 or less means the
  // editor cannot run. A second call changes nothing.
  int AllocateSlots();

  // --- reading ---------------------------------------------------------
  int Capacity() const { return capacity_; }
  int LineCount() const { return count_; }
  // Line n for 0 <= n <= capacity (parked lines included); empty otherwise.
  const std::string& Line(int n) const;

  // --- changing --------------------------------------------------------
  // Empties lines 1 .. count, count 1, cursor to line 1 column 1, the
  // block's last line at most 1. Capacity and parked lines stay.
  void ClearBuffer();

  // Replaces line i (1 <= i <= capacity; others are ignored) with text cut
  // at 127 bytes; a changed line of the document clears the saved flag
  // (parked lines do not). False (line unchanged, bell written) when the
  // line would need a larger block while less than the reserve is free.
  bool SetLine(int i, std::string_view text);

  // Replaces line i with text of any length: a text longer than 127 bytes
  // is cut after byte 127 (126 when that starts a double-byte character)
  // and the rest runs on into the following lines like a paragraph, an
  // empty line being added when the document's last line overflows. A
  // cursor column past 127 then moves to the following line, behind the
  // text that went there with it. False when
  // nothing was stored: the cursor line is at the capacity, or the overflow
  // needs a line or memory that is not there (out-of-space warning or bell;
  // the document is then left exactly as it was).
  bool StoreLine(int i, std::string_view text);

  // Inserts a line before line i (1 <= i <= count + 1), reusing the first
  // slot after the document. Refused with the out-of-space warning when
  // count = capacity or less than the reserve is free.
  bool InsertLine(int i, std::string_view text);

  // Removes line i (1 <= i <= count), keeping its text as the deleted text
  // (flagged as a line). The last line stays in the document, emptied.
  void DeleteLine(int i);

  // Reverses the order of lines a .. b by exchanging slots.
  void ReverseLines(int a, int b);

  // Sets the line count directly (blocks park and bring back lines this
  // way); kept within 1 .. capacity.
  void SetLineCount(int n);

  // Drops empty lines at the document's end from the count (one stays).
  void TrimTrailingEmptyLines();

  // --- blocks ----------------------------------------------------------
  // True for a block whose last line and column are not before its first;
  // otherwise the no-block warning is shown and the result is false.
  bool BlockValid();
  // Moves a valid block before the cursor line (a cursor after the block
  // puts the block's end just before it; inside the block nothing moves).
  // Clears the saved flag. An invalid block: the warning, nothing else.
  void MoveBlock();

  // --- measures --------------------------------------------------------
  bool IsEmpty() const { return count_ == 1 && Line(1).empty(); }
  // Size as a file: sum of the line lengths + 2 per line end.
  int64_t TextBytes() const;
  // Parked text plus free memory above the reserve, in KB, truncated.
  int64_t FreeKB() const;
  int FreeSlots() const { return capacity_ - count_; }
  // At most 10 free slots, or less than the reserve free.
  bool LowMemory() const;

  // Cursor to column 1 of row 1, row erased, "Out of space. Press <ESC>"
  // blinking in red reverse until a key is waiting (the key stays).
  void OutOfSpaceWarning();

  MemoryBudget& Budget() { return budget_; }
  Console& Con() { return console_; }
  Clock& ClockRef() { return clock_; }

  // --- editor state kept with the text --------------------------------
  EditCursor cursor;
  TextMarks marks;
  bool saved = true;          // no change since loading or saving
  std::string deletedText;    // last deleted line or word (127 bytes)
  bool deletedIsLine = true;  // which of the two it was

 private:
  // Stores text (<= 127 bytes) into slot i, charging the block change.
  bool StoreSlot(int i, std::string_view text);
  // Makes the strings of slots up to last (<= the capacity).
  void MakeSlots(int last);
  // Updates the cursor and flags after StoreLine stored something; cut is
  // where the text was cut for the next line.
  void AfterStore(int cut = kLineMax);

  MemoryBudget& budget_;
  Console& console_;
  Clock& clock_;
  std::vector<std::string> slots_;
  int capacity_ = -1;
  int count_ = 1;
};

// Cut point of an over-long line: 126 when byte 127 starts a double-byte
// character, else 127.
size_t LineCutPoint(std::string_view text);

}  // namespace vm
