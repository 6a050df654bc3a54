#include "platform/line_input.h"

#include "platform/interaction.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr int kFieldColumns = 60;
constexpr size_t kMaxText = 255;

constexpr int kCtrlC = 0x03, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlG = 0x07, kBs = 0x08, kCtrlJ = 0x0A,
              kCtrlK = 0x0B, kCtrlL = 0x0C, kCr = 0x0D, kCtrlS = 0x13, kCtrlU = 0x15, kCtrlX = 0x18,
              kEsc = 0x1B, kDel = 0x7F;

// The field being edited: buf holds the text and at least one blank after
// it, pos is the 1-based byte the cursor stands on.
struct Field {
  Console& con;
  std::string buf;
  int pos = 1;

  int Size() const { return static_cast<int>(buf.size()); }

  // Redraws from the cursor to the end of the text, blanking `extra` cells
  // that the text no longer covers, and puts the cursor back.
  void RedrawRest(int extra) {
    const std::string rest = buf.substr(static_cast<size_t>(pos - 1));
    con.Write(rest);
    con.Write(std::string(static_cast<size_t>(extra), ' '));
    CursorMove(con, -(static_cast<int>(rest.size()) + extra));
  }

  void KeepTrailingBlank() {
    if (pos > Size()) buf.append(static_cast<size_t>(pos - Size()), ' ');
  }

  void Right() {
    if (pos >= kFieldColumns) return;
    int step = 1;
    if (CharClass(buf, pos + 1) == 2) ++step;  // landed on a trail byte
    pos += step;
    KeepTrailingBlank();
    CursorMove(con, step);
  }

  // One character left; returns the bytes moved (0 at column 1).
  int Left() {
    if (pos <= 1) return 0;
    int step = 1;
    if (CharClass(buf, pos - 1) == 2) ++step;
    pos -= step;
    CursorMove(con, -step);
    return step;
  }

  void DeleteAtCursor() {
    if (pos > Size()) return;
    const int n = CharClass(buf, pos) == 1 && pos < Size() ? 2 : 1;
    buf.erase(static_cast<size_t>(pos - 1), static_cast<size_t>(n));
    KeepTrailingBlank();
    RedrawRest(n);
  }

  void Insert(const std::string& ch) {
    if (buf.size() + ch.size() > kMaxText) {
      con.Bell();
      return;
    }
    buf.insert(static_cast<size_t>(pos - 1), ch);
    const std::string rest = buf.substr(static_cast<size_t>(pos - 1));
    con.Write(rest);
    pos += static_cast<int>(ch.size());
    CursorMove(con, -(static_cast<int>(rest.size()) - static_cast<int>(ch.size())));
  }

  // The text as the caller gets it: trailing blanks off (a blank that is the
  // second byte of a double-byte character stays).
  std::string Text() const {
    std::string t = buf;
    while (!t.empty() && t.back() == ' ' && CharClass(t, static_cast<int>(t.size())) != 2) t.pop_back();
    return t;
  }
};

}  // namespace

bool IsLineInputEnd(int key) {
  switch (key) {
    case kCtrlC:
    case kCtrlE:
    case kCtrlJ:
    case kCtrlK:
    case kCr:
    case kCtrlU:
    case kCtrlX:
    case kEsc:
      return true;
    default:
      return false;
  }
}

void LineInput(Console& con, std::string& text, int& last_key) {
  if (text.size() > kMaxText - 1) text.resize(kMaxText - 1);
  Field f{con, text + " ", static_cast<int>(text.size()) + 1};
  con.Write(text);
  con.EraseEol();

  bool first = true;
  int key = 0;
  for (;;) {
    key = con.GetKey();
    if (IsLineInputEnd(key)) break;
    const bool was_first = first;
    first = false;
    switch (key) {
      case kCtrlD:
      case kCtrlL:
        f.Right();
        break;
      case kCtrlS:
        f.Left();
        break;
      case kCtrlG:
      case kDel:
        f.DeleteAtCursor();
        break;
      case kBs:
        if (f.Left() > 0) f.DeleteAtCursor();
        break;
      default: {
        if (key < 0x20 || f.pos >= kFieldColumns) break;
        std::string ch(1, static_cast<char>(key));
        if (IsLead(static_cast<unsigned char>(key))) ch += static_cast<char>(con.GetKey());
        if (was_first) {
          // Typing at once replaces the offered text.
          CursorMove(con, -(f.pos - 1));
          con.EraseEol();
          f.buf = " ";
          f.pos = 1;
        }
        f.Insert(ch);
        break;
      }
    }
  }
  last_key = key;
  if (key == kCtrlC || key == kCtrlU || key == kEsc) return;
  text = f.Text();
}

}  // namespace vm
