#include "editor/text_buffer.h"

#include <algorithm>

#include "platform/interaction.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr size_t kSlotZeroNeeds = 21712;   // free bytes slot 0 must find exceeded
constexpr size_t kSlotOneNeeds = 21760;    // ... slot 1; every further slot 48 more
constexpr size_t kSlotStep = 48;
constexpr int kFewSlots = 10;              // free slots at which memory counts as low

constexpr std::string_view kOutOfSpace = "Out of space. Press <ESC>";
constexpr std::string_view kRedReverse = "\x1b[31;7m";
constexpr std::string_view kYellowReverse = "\x1b[33;7m";
// " 範囲未設定 " (no block is marked)
constexpr std::string_view kNoBlock = "\x20\x94\xcd\x88\xcd\x96\xa2\x90\xdd\x92\xe8\x20";

const std::string kEmptyLine;

}  // namespace

size_t LineCutPoint(std::string_view text) {
  return CharClass(text, kLineMax) == 1 ? kLineMax - 1 : kLineMax;
}

int SlotLimit(size_t budgetBytes) {
  if (budgetBytes <= MemoryBudget::kDefaultBytes) return kSlotMax;
  const unsigned long long limit =
      static_cast<unsigned long long>(kSlotMax) * (budgetBytes / 1024) / (MemoryBudget::kDefaultBytes / 1024);
  return limit > static_cast<unsigned long long>(kSlotLimitMax) ? kSlotLimitMax : static_cast<int>(limit);
}

TextBuffer::TextBuffer(MemoryBudget& budget, Console& console, Clock& clock)
    : budget_(budget), console_(console), clock_(clock) {}

int TextBuffer::AllocateSlots() {
  if (capacity_ >= 0) return capacity_;
  const size_t block = LineBlockSize(0);
  const int limit = SlotLimit(budget_.Total());
  for (int k = 0; k <= limit; ++k) {
    const size_t needs = k == 0 ? kSlotZeroNeeds : kSlotOneNeeds + kSlotStep * static_cast<size_t>(k - 1);
    if (budget_.LargestFree() <= needs || !budget_.Take(block)) break;
    capacity_ = k;
  }
  // The room for every slot is held from here on; a slot's string is made
  // when it is first written or moved (an empty slot reads as empty).
  slots_.reserve(size_t(capacity_ + 1));
  count_ = 1;
  return capacity_;
}

void TextBuffer::MakeSlots(int last) {
  while (slots_.size() <= size_t(last)) slots_.emplace_back();
}

const std::string& TextBuffer::Line(int n) const {
  if (n < 0 || n > capacity_ || size_t(n) >= slots_.size()) return kEmptyLine;
  return slots_[static_cast<size_t>(n)];
}

bool TextBuffer::StoreSlot(int i, std::string_view text) {
  MakeSlots(i);
  std::string& slot = slots_[static_cast<size_t>(i)];
  const size_t oldBlock = LineBlockSize(slot.size());
  const size_t newBlock = LineBlockSize(text.size());
  if (newBlock != oldBlock) {
    if (newBlock > oldBlock && budget_.LargestFree() < kReserveBytes) {
      console_.Bell();
      return false;
    }
    budget_.Give(oldBlock);
    if (!budget_.Take(newBlock)) {  // cannot happen with the reserve free; keep the books right
      budget_.Take(oldBlock);
      console_.Bell();
      return false;
    }
  }
  slot.assign(text.data(), text.size());
  return true;
}

bool TextBuffer::SetLine(int i, std::string_view text) {
  // Line 0 stays empty: it is the line before line 1.
  if (i < 1 || i > capacity_) return false;
  text = text.substr(0, kLineMax);
  if (text == Line(i)) return true;
  if (!StoreSlot(i, text)) return false;
  if (i <= count_) saved = false;
  return true;
}

void TextBuffer::AfterStore(int cut) {
  EditCursor& c = cursor;
  if (c.column > kLineMax) {
    // The cursor follows the text it stood behind, which a cut before a
    // double-byte character moved one byte earlier.
    c.column -= cut;
    c.firstColumn = 1;
    c.line += 1;
    if (c.screenRow < c.textRows) c.screenRow += 1;
    c.screenColumn = c.column - c.firstColumn + 1;
    if (c.screenColumn > 77) {
      c.screenColumn = 77;
      c.firstColumn = c.column - 76;
    }
  }
  c.screenComplete = false;
  saved = false;
}

bool TextBuffer::StoreLine(int i, std::string_view text) {
  if (i < 1 || i > capacity_) return false;
  if (text == Line(i)) return true;
  if (text.size() <= static_cast<size_t>(kLineMax)) {
    if (!SetLine(i, text)) return false;
    AfterStore();
    return true;
  }
  if (cursor.line >= capacity_) return false;

  // The overflow runs on line by line. Every step is planned first with the
  // same tests the real steps make, so that a step refused half-way never
  // leaves text pushed out of one line and not yet stored in the next.
  struct Step {
    int line;
    std::string text;
    bool appendLine;  // the document's last line overflows: add an empty line after it
  };
  std::vector<Step> plan;
  size_t freeBytes = budget_.LargestFree();
  int count = count_;
  std::string pending(text);
  std::string current = Line(i);  // the line's text as the plan stands
  int line = i;
  auto fits = [&](const std::string& oldText, size_t newLength) {
    const size_t oldBlock = LineBlockSize(oldText.size());
    const size_t newBlock = LineBlockSize(newLength);
    if (newBlock > oldBlock && freeBytes < kReserveBytes) return false;
    freeBytes = freeBytes + oldBlock - newBlock;
    return true;
  };
  for (;;) {
    if (pending.size() <= static_cast<size_t>(kLineMax)) {
      if (pending != current) {
        if (!fits(current, pending.size())) {
          console_.Bell();
          return false;
        }
        plan.push_back({line, pending, false});
      }
      break;
    }
    const size_t cut = LineCutPoint(pending);
    if (!fits(current, cut)) {
      console_.Bell();
      return false;
    }
    Step step{line, pending.substr(0, cut), false};
    std::string next;
    if (line == count) {
      if (count >= capacity_ || freeBytes < kReserveBytes) {
        OutOfSpaceWarning();
        return false;
      }
      ++count;
      // The slot taken is the parked one at the new count; it is emptied.
      freeBytes = freeBytes + LineBlockSize(Line(count).size()) - LineBlockSize(0);
      step.appendLine = true;
    } else {
      next = Line(line + 1);
    }
    plan.push_back(std::move(step));
    pending = pending.substr(cut) + next;
    current = next;
    ++line;
  }

  for (const Step& s : plan) {
    StoreSlot(s.line, s.text);
    if (s.appendLine) InsertLine(s.line + 1, "");
  }
  AfterStore(static_cast<int>(LineCutPoint(text)));
  return true;
}

bool TextBuffer::InsertLine(int i, std::string_view text) {
  if (i < 1 || i > count_ + 1) return false;
  if (count_ >= capacity_ || budget_.LargestFree() < kReserveBytes) {
    OutOfSpaceWarning();
    return false;
  }
  ++count_;
  // The first slot after the document comes to position i.
  MakeSlots(count_);
  std::rotate(slots_.begin() + i, slots_.begin() + count_, slots_.begin() + count_ + 1);
  // With the reserve free the slot's block can always grow to the text.
  StoreSlot(i, text.substr(0, kLineMax));
  if (marks.blockFirstLine > i) ++marks.blockFirstLine;
  if (marks.blockLastLine >= i) ++marks.blockLastLine;
  if (marks.imageStartLine > i) ++marks.imageStartLine;
  saved = false;
  return true;
}

void TextBuffer::DeleteLine(int i) {
  if (i < 1 || i > count_) return;
  deletedText = Line(i);
  deletedIsLine = true;
  StoreSlot(i, "");
  if (i < count_) {
    MakeSlots(count_);
    std::rotate(slots_.begin() + i, slots_.begin() + i + 1, slots_.begin() + count_ + 1);
    --count_;
    if (marks.blockFirstLine > i) --marks.blockFirstLine;
    if (marks.blockLastLine >= i) --marks.blockLastLine;
    if (marks.imageStartLine > i) --marks.imageStartLine;
  }
  saved = false;
}

void TextBuffer::ReverseLines(int a, int b) {
  a = std::max(a, 1);
  b = std::min(b, capacity_);
  if (a >= b) return;
  MakeSlots(b);
  std::reverse(slots_.begin() + a, slots_.begin() + b + 1);
}

void TextBuffer::SetLineCount(int n) {
  if (capacity_ < 1) return;
  count_ = std::clamp(n, 1, capacity_);
}

void TextBuffer::TrimTrailingEmptyLines() {
  while (count_ > 1 && Line(count_).empty()) --count_;
}

void TextBuffer::ClearBuffer() {
  for (int i = 1; i <= count_ && i <= capacity_; ++i) StoreSlot(i, "");
  count_ = 1;
  cursor.line = 1;
  cursor.column = 1;
  marks.blockLastLine = std::min(marks.blockLastLine, 1);
}

bool TextBuffer::BlockValid() {
  if (marks.blockLastLine >= marks.blockFirstLine && marks.blockLastColumn >= marks.blockFirstColumn) return true;
  StatusMessage(console_, 65, "");
  BlinkMessage(console_, clock_, kYellowReverse, kNoBlock);
  return false;
}

void TextBuffer::MoveBlock() {
  if (!BlockValid()) return;
  const int c = cursor.line;
  const int first = marks.blockFirstLine;
  const int last = marks.blockLastLine;
  if (c < first) {
    ReverseLines(c, first - 1);
    ReverseLines(first, last);
    ReverseLines(c, last);
    marks.blockFirstLine = c;
    marks.blockLastLine = c + (last - first);
  } else if (c > last) {
    ReverseLines(first, last);
    ReverseLines(last + 1, c - 1);
    ReverseLines(first, c - 1);
    marks.blockFirstLine = c - (last - first + 1);
    marks.blockLastLine = c - 1;
  }
  saved = false;
}

int64_t TextBuffer::TextBytes() const {
  int64_t sum = 0;
  for (int i = 1; i <= count_ && i <= capacity_; ++i) sum += static_cast<int64_t>(Line(i).size());
  return sum + 2 * static_cast<int64_t>(count_) - 2;
}

int64_t TextBuffer::FreeKB() const {
  int64_t parked = 0;
  for (int i = count_ + 1; i <= capacity_; ++i) parked += static_cast<int64_t>(Line(i).size());
  const int64_t bytes = parked + static_cast<int64_t>(budget_.LargestFree()) - static_cast<int64_t>(kReserveBytes);
  return bytes / 1024;  // truncates toward zero, as a signed division should
}

bool TextBuffer::LowMemory() const {
  return capacity_ - count_ <= kFewSlots || budget_.LargestFree() < kReserveBytes;
}

void TextBuffer::OutOfSpaceWarning() {
  console_.CursorTo(1, 1);
  console_.EraseEol();
  BlinkMessage(console_, clock_, kRedReverse, kOutOfSpace);
}

}  // namespace vm
