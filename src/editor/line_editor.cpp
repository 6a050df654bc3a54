/*
 * Edits one document line in a working copy until a key leaves it, then writes the copy back.
 * EditLine makes a LineEditing whose Run loads the line, redraws while the keyboard is idle, and
 * sends each key to Text or to its action in kInLineKeys. Changes go to w_, with a copy in
 * ed.share; the buffer gets them when Run ends or when Split stores both halves. The key that
 * ended the editing is returned for the caller to act on.
 */
#include "editor/line_editor.h"

#include <algorithm>
#include <array>

#include "editor/edit_view.h"
#include "editor/word_steps.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr int kTab = 0x09, kCr = 0x0D, kLf = 0x0A, kRedrawKey = 0x1F;
constexpr int kMaxScreenColumn = 77;

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class LineEditing {
 public:
  explicit LineEditing(EditorCore& ed) : ed_(ed), c_(ed.cur()) {}
  int Run();
  static bool ActsOn(int key) {
    // A line feed waiting alone in the queue counts as no input: the key
    // table takes it at once.
    if (key == kLf) return false;
    // Control keys with no meaning here give true as well; Run reads and ignores them. CR and 0x15
    // are leaving keys, so the table below has to claim them.
    if (key >= 0x20 || key == kTab || key == kRedrawKey || !IsLeavingKey(key)) return true;
    for (const InLineKey& k : kInLineKeys)
      if (k.key == key) return true;
    return false;
  }

 private:
  using Action = void (LineEditing::*)();
  struct InLineKey {
    int key;
    Action action;
  };
  static const std::array<InLineKey, 9> kInLineKeys;

  void Text(int key);
  void Right() { CursorRight(ed_, w_); }
  void Left() { CursorLeft(ed_, w_); }
  void DeleteAt();
  void DeleteBefore();
  void UndeleteWord();
  void Split();
  void Width();
  void ImageLeft() { ed_.hooks.ImageShift(ed_, -1); }
  void ImageRight() { ed_.hooks.ImageShift(ed_, +1); }

  // The next key of the queue, or a key waiting at the keyboard; -1 when
  // there is none.
  int PeekAvailable();
  void TakeAvailable();
  void Changed();
  void ShowRow() { ShowLine(ed_, c_.line, c_.firstColumn, c_.screenRow); }
  int RealLength() const { return realLen_; }

  EditorCore& ed_;
  EditCursor& c_;
  std::string w_;
  // Length of the text in w_ without the padding blanks; the overflow tests use it, as w_ itself
  // is filled up to kLineMax.
  int realLen_ = 0;
  bool end_ = false;     // the line must be stored now (overflow)
  bool stored_ = false;  // CR stored both halves already
};

const std::array<LineEditing::InLineKey, 9> LineEditing::kInLineKeys = {{
    {0x04, &LineEditing::Right},        {0x13, &LineEditing::Left},        {0x07, &LineEditing::DeleteAt},
    {0x08, &LineEditing::DeleteBefore}, {0x15, &LineEditing::UndeleteWord}, {kCr, &LineEditing::Split},
    {kLf, &LineEditing::Width},         {0x02, &LineEditing::ImageLeft},   {0x16, &LineEditing::ImageRight},
}};

// Has to follow each change of w_: the share holds what an emergency save would otherwise miss.
void LineEditing::Changed() {
  ed_.buf.saved = false;
  ed_.share.Put(c_.line, TrimRight(w_));
}

int LineEditing::PeekAvailable() {
  std::string& q = ed_.con.KeyQueue();
  // Queued keys are taken before one at the keyboard; the cast keeps bytes from 0x80 up from
  // turning negative like the -1 for none.
  if (!q.empty()) return static_cast<unsigned char>(q.front());
  if (ed_.con.KeyWaiting()) return ed_.con.HeldKey();
  return -1;
}

void LineEditing::TakeAvailable() {
  std::string& q = ed_.con.KeyQueue();
  if (!q.empty()) q.erase(0, 1);
  else ed_.con.GetKey();
}

void LineEditing::Text(int key) {
  std::string t;
  if (key == kTab) {
    // Blanks up to the next of columns 1, 5, 9 and so on: column 3 gives 4 - 6 % 4 = 2 and leads
    // to column 5.
    t.assign(static_cast<size_t>(4 - (c_.column + 3) % 4), ' ');
  } else {
    t += static_cast<char>(key);
    if (IsLead(static_cast<unsigned char>(key))) t += static_cast<char>(ed_.con.NextKey());
    // Keys typed ahead go in with this one.
    const size_t room = kWorkingLineMax - 2;
    for (;;) {
      const int k = PeekAvailable();
      if (k < 0x20 || k > 0xFB) break;
      // The 2 leaves place for a double-byte character, whose trail byte is read after this test.
      if (static_cast<size_t>(std::max(realLen_, c_.column - 1)) + t.size() + 2 > room) break;
      TakeAvailable();
      t += static_cast<char>(k);
      if (IsLead(static_cast<unsigned char>(k))) t += static_cast<char>(ed_.con.NextKey());
    }
  }
  const size_t pos = static_cast<size_t>(c_.column - 1);
  if (w_.size() < pos) w_.resize(pos, ' ');
  if (ed_.insert) {
    w_.insert(pos, t);
    // Typing beyond the text makes the gap part of it: length 5 and pos 9 with one byte give 10.
    realLen_ = std::max(realLen_, static_cast<int>(pos)) + static_cast<int>(t.size());
  } else {
    if (w_.size() < pos + t.size()) w_.resize(pos + t.size(), ' ');
    // Half of a double-byte character overwritten leaves a blank.
    const bool cutsChar = pos + t.size() < w_.size() && CharClass(w_, static_cast<int>(pos + t.size()) + 1) == 2;
    w_.replace(pos, t.size(), t);
    if (cutsChar) w_[pos + t.size()] = ' ';
    realLen_ = std::max(realLen_, static_cast<int>(pos + t.size()));
  }
  // Padding beyond the text is not kept past the working line's 127.
  const size_t keep = static_cast<size_t>(std::max(realLen_, kLineMax));
  if (w_.size() > keep) w_.resize(keep);
  const int n = static_cast<int>(t.size());
  // The line is full: end_ makes Run leave, and its StoreLine deals with the overflow.
  if (realLen_ >= kLineMax) {
    ed_.con.Bell();
    c_.screenComplete = false;
    end_ = true;
  } else if (c_.screenColumn + n <= kMaxScreenColumn) {
    ShowRow();
  } else {
    // Scrolls so that the cursor ends at column 77: from 76 with 3 bytes the view moves by 2,
    // which gives 74, and the 3 added below make 77.
    c_.firstColumn += c_.screenColumn + n - kMaxScreenColumn;
    c_.screenColumn = c_.column - c_.firstColumn + 1;
    Redraw(ed_, c_.line, c_.firstColumn);
  }
  c_.column += n;
  c_.screenColumn = c_.column - c_.firstColumn + 1;
  Changed();
}

void LineEditing::DeleteAt() {
  const size_t pos = static_cast<size_t>(c_.column - 1);
  if (pos >= w_.size()) return;
  const int n = CharWidthAt(w_, c_.column);
  w_.erase(pos, static_cast<size_t>(n));
  // Blanks keep w_ at its length; realLen_ shrinks by the character but not below the cursor.
  w_.append(static_cast<size_t>(n), ' ');
  if (static_cast<int>(pos) < realLen_) realLen_ = std::max(static_cast<int>(pos), realLen_ - n);
  ShowRow();
  PlaceCursor(ed_);
  Changed();
}

void LineEditing::DeleteBefore() {
  if (c_.column <= 1) return;
  CursorLeft(ed_, w_);
  DeleteAt();
}

void LineEditing::UndeleteWord() {
  // A deleted line is not put back here; 0x15 also leaves the line, so the caller still gets the
  // key.
  if (ed_.buf.deletedIsLine || ed_.buf.deletedText.empty()) return;
  const size_t pos = static_cast<size_t>(c_.column - 1);
  if (w_.size() < pos) w_.resize(pos, ' ');
  w_.insert(pos, ed_.buf.deletedText);
  realLen_ = std::max(realLen_, static_cast<int>(pos)) + static_cast<int>(ed_.buf.deletedText.size());
  const size_t keep = static_cast<size_t>(std::max(realLen_, kLineMax));
  if (w_.size() > keep) w_.resize(keep);
  if (realLen_ >= kLineMax) {
    ed_.con.Bell();
    c_.screenComplete = false;
  }
  ShowRow();
  PlaceCursor(ed_);
  Changed();
}

void LineEditing::Split() {
  if (!ed_.insert) return;
  const size_t pos = static_cast<size_t>(c_.column - 1);
  std::string before = w_.substr(0, std::min(pos, w_.size()));
  std::string after = pos < w_.size() ? w_.substr(pos) : std::string();
  // A cut double-byte character becomes a blank.
  if (!before.empty() && CharClass(before, static_cast<int>(before.size())) == 1) before.back() = ' ';
  before = TrimRight(before);
  after = TrimRight(after);
  const int line = c_.line;
  // The first half goes in above, which moves the old line to line + 1 for the second half to
  // replace. stored_ then keeps Run from writing the whole line over the first half.
  if (!ed_.buf.InsertLine(line, before)) return;  // full: the line stays whole
  ed_.buf.StoreLine(line + 1, after);
  c_.screenComplete = false;
  stored_ = true;
  ed_.share.Clear();
}

void LineEditing::Width() {
  ed_.hooks.WidthMeasure(ed_, std::string_view(w_).substr(0, static_cast<size_t>(c_.column - 1)));
  while (ed_.con.IsIdle()) {
  }
  DrawStatusRow(ed_);
}

int LineEditing::Run() {
  TextBuffer& buf = ed_.buf;
  w_ = buf.Line(c_.line);
  ed_.working = &w_;
  if (CharClass(w_, c_.column) == 2) CursorRight(ed_, w_);
  realLen_ = static_cast<int>(w_.size());
  if (w_.size() < static_cast<size_t>(kLineMax)) w_.resize(kLineMax, ' ');
  int key = 0;
  int idlePolls = 0;
  for (;;) {
    const bool idle = ed_.con.IsIdle();
    if (key == kRedrawKey || idle) {
      ShowColumnField(ed_);
      if (!c_.screenComplete || key == kRedrawKey) Redraw(ed_, c_.line, c_.firstColumn);
      // The cursor may not rest on a trail byte: it steps back to the lead, or onward when the
      // lead lies left of the view.
      if (CharClass(w_, c_.column) == 2) {
        if (c_.screenColumn == 1) {
          ++c_.screenColumn;
          ++c_.column;
        } else {
          --c_.screenColumn;
          --c_.column;
        }
      }
      PlaceCursor(ed_);
    }
    const bool bang = !w_.empty() && w_[0] == '!';
    if ((ed_.hooks.ImageOn() || bang) &&
        !(ed_.hooks.ImageSingleLines() && buf.Line(c_.line - 1) == "!Kei") && (key == kRedrawKey || idle))
      ed_.hooks.ShowImage(ed_, w_);
    if (key != kRedrawKey) {
      while (ed_.con.IsIdle()) {
        // Just limits how often the clock is asked; once shown, ShowClock writes nothing until a
        // second has passed.
        if (++idlePolls > 7777) {
          ed_.con.Green();
          ShowClock(ed_);
          ed_.con.White();
          PlaceCursor(ed_);
          idlePolls = 0;
        }
      }
    }
    key = ed_.con.NextKey();
    if (key >= 0x20 || key == kTab) {
      Text(key);
    } else {
      for (const InLineKey& k : kInLineKeys) {
        if (k.key == key) {
          (this->*k.action)();
          break;
        }
      }
    }
    // Tested after the action, so CR and 0x15 first do their work in the line and then leave it.
    if (IsLeavingKey(key) || end_ || stored_) break;
  }
  // w_ ends with this object, and drawing must take the buffer's text again from here.
  ed_.working = nullptr;
  if (!stored_) {
    const std::string text = TrimRight(w_);
    if (!buf.StoreLine(c_.line, text)) {
      // At the capacity there is no line for the overflow: say so.
      if (c_.line >= buf.Capacity()) buf.OutOfSpaceWarning();
      // Refused (the buffer is full): the line keeps what it had, and the
      // cursor stays within it.
      c_.column = std::min(c_.column, static_cast<int>(buf.Line(c_.line).size()) + 1);
      c_.firstColumn = c_.column < 80 ? std::min(c_.firstColumn, c_.column) : c_.firstColumn;
      c_.screenColumn = c_.column - c_.firstColumn + 1;
      c_.screenComplete = false;
    }
    // An overflow that carried the cursor past the document's last line
    // gets a line to stand on.
    if (c_.line > buf.LineCount() && !buf.InsertLine(buf.LineCount() + 1, "")) {
      c_.line = buf.LineCount();
      c_.column = kLineMax;
    }
  }
  // Cleared after the store, so that an emergency save before it still finds the change.
  ed_.share.Clear();
  return key;
}

}  // namespace

int EditLine(EditorCore& ed) { return LineEditing(ed).Run(); }

bool LineEditingActsOn(int key) { return LineEditing::ActsOn(key); }

bool IsLeavingKey(int key) {
  switch (key) {
    case 0x01: case 0x03: case 0x05: case 0x06: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x11: case 0x12: case 0x14: case 0x15: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B:
    case 0x1C: case 0x1D: case 0x1E:
      return true;
    default:
      return false;
  }
}

void CursorRight(EditorCore& ed, const std::string& s) {
  EditCursor& c = ed.cur();
  if (c.column > 126) return;
  const int step = CharWidthAt(s, c.column);
  const int next = c.column + step;
  const int nextWidth = CharWidthAt(s, next);
  // The whole next character must fit: a move to 126 is allowed for one byte (126 + 1 = 127) but
  // not for two (128).
  if (next + nextWidth > kLineMax) return;
  c.column = next;
  // Scrolls when the next character would pass column 77: after a step to 76, a single byte gives
  // 76 and stays, and at 77 a double-byte one gives 78 and scrolls.
  if (c.screenColumn + step + nextWidth - 1 > kMaxScreenColumn) {
    c.firstColumn += step;
    c.screenColumn = c.column - c.firstColumn + 1;
    Redraw(ed, c.line, c.firstColumn);
  } else {
    c.screenColumn += step;
  }
  PlaceCursor(ed);
}

void CursorLeft(EditorCore& ed, const std::string& s) {
  EditCursor& c = ed.cur();
  if (c.column <= 1) return;
  const int step = c.column - PrevCharColumn(s, c.column);
  c.column -= step;
  if (c.screenColumn > step) {
    c.screenColumn -= step;
  } else {
    // A step past the left edge moves the view instead: firstColumn 21, screenColumn 1 and step 2
    // give 19 and 1.
    c.firstColumn = std::max(1, c.firstColumn - step);
    c.screenColumn = c.column - c.firstColumn + 1;
    Redraw(ed, c.line, c.firstColumn);
  }
  PlaceCursor(ed);
}

}  // namespace vm
