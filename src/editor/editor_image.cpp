/*
 * Draws the image for the edited line and holds the settings that place it. Show picks the text:
 * in single-line mode the edited line itself, otherwise the fixed start line, when a line above it
 * that sets it up is edited. The imager skips text it drew last, so changes of shift, scale or
 * rows call ForgetLine to make the next Show draw.
 */
#include "editor/editor_image.h"

#include <cmath>
#include <string>

#include "platform/interaction.h"

namespace vm {

void EditorImage::Show(EditorCore& ed, std::string_view work) {
  std::string text(work);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const int savedShift = shift_;
  // A quarter-size image starts further right.
  if (imager_.Scale() == 4) shift_ = 500;
  TextBuffer& buf = ed.buf;
  const int line = ed.cur().line;
  if (single_) {
    buf.marks.imageStartLine = line;
    imager_.Draw(text, line, v_.position, shift_);
  } else {
    const int start = buf.marks.imageStartLine;
    const bool setsUp = !text.empty() && text[0] == '!';
    const bool afterKei = buf.Line(line - 1).compare(0, 4, "!Kei") == 0;
    if (line < start && (setsUp || afterKei)) {
      if (buf.Line(line) != text) {
        // The start line's own text has not changed, so the edit must be stored first and the
        // imager made to forget, or nothing new would be drawn.
        buf.SetLine(line, text);
        imager_.ForgetLine();
      }
      imager_.Draw(buf.Line(start), start, v_.position, shift_);
      ed.con.Write("\x1b[33m(I.Line " + std::to_string(start) + ")");
      ed.con.White();
    }
  }
  shift_ = savedShift;
}

void EditorImage::Shift(int direction) {
  if (direction < 0 && shift_ > kShiftMin) shift_ -= kShiftStep;
  if (direction > 0 && shift_ < 0) shift_ += kShiftStep;
  imager_.ForgetLine();
}

void EditorImage::NextScale() {
  int s = imager_.Scale() * 2;
  if (s > 4) s = 1;
  imager_.SetScale(s);
  imager_.ClearGraphics();
  imager_.ForgetLine();
}

void EditorImage::AskRows(EditorCore& ed) {
  Console& con = ed.con;
  con.Write("Editor Screen : ");
  const double answer = std::round(PromptNumber(con, v_.rows - 1));
  // Limited before the cast, since a double outside int's range has no defined conversion.
  const int n = std::isfinite(answer) ? static_cast<int>(std::fmax(-1000, std::fmin(1000, answer))) : v_.rows - 1;
  if (n + 1 == v_.rows) {
    v_.on = !v_.on;
  } else {
    // Row 1 is the status row, so an answer of 10 means last row 11; the result stays within 4 to
    // 23.
    v_.rows = static_cast<int16_t>(n < 3 ? 4 : n > 21 ? 23 : n + 1);
    v_.on = true;
  }
  EditCursor& c = ed.cur();
  c.textRows = v_.on ? v_.rows : 24;
  if (v_.on && c.screenRow >= v_.rows) c.screenRow = v_.rows - 1;
  v_.position = v_.rows * 16 + 10;
}

void EditorImage::ChangeRows(EditorCore& ed) {
  ed.con.CursorTo(1, 1);
  ed.con.EraseEol();
  AskRows(ed);
  imager_.ClearGraphics();
  imager_.ForgetLine();
  single_ = true;
}

}  // namespace vm
