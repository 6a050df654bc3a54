/*
 * Turns the cursor's record of the view (line, screenRow, firstColumn, textRows) into rows on the
 * console. Row 1 is the status row and the text starts at row 2, so row r shows the line r - 2
 * below the top one. ShownColumns cuts a line to columns, ShowLine adds the block colours, and
 * Redraw calls ShowLine row by row. Reposition and MoveTo bring the cursor fields into agreement
 * before anything is drawn or placed.
 */
#include "editor/edit_view.h"

#include <algorithm>
#include <cstdio>

#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr int kShownColumns = 80;
constexpr int kStatusRow = 1;

std::string Field(int value, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%*d", width, value);
  return b;
}

// A line counts as marked whatever the columns of the block; marks whose last line or column lies
// before the first mean that there is no block.
bool InBlock(const EditorCore& ed, int line) {
  const TextMarks& m = ed.buf.marks;
  return m.blockLastLine >= m.blockFirstLine && m.blockLastColumn >= m.blockFirstColumn && line >= m.blockFirstLine &&
         line <= m.blockLastLine;
}

}  // namespace

std::string ShownColumns(std::string_view text, int first) {
  const size_t from = static_cast<size_t>(std::max(first, 1) - 1);
  if (from >= text.size()) return {};
  std::string s(text.substr(from, kShownColumns));
  // CharClass 2 is a trail byte: with a double-byte character in columns 40 and 41 and first = 41,
  // its lead is outside, so column 41 shows a blank.
  if (CharClass(text, static_cast<int>(from) + 1) == 2) s[0] = ' ';
  // A lead byte in the last shown column has its trail byte outside.
  const int last = static_cast<int>(from + s.size());
  if (!s.empty() && CharClass(text, last) == 1) s.back() = ' ';
  // A control byte in the text would be a command to the terminal; it
  // shows as one "?" in its column.
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (IsLead(b) && i + 1 < s.size()) {
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      s[i] = '?';
    }
  }
  return s;
}

void ShowLine(EditorCore& ed, int line, int first, int row) {
  Console& con = ed.con;
  con.CursorTo(1, row);
  if (line < 1 || line > ed.buf.LineCount()) {
    con.EraseEol();
    return;
  }
  std::string_view text = ed.buf.Line(line);
  std::string trimmed;
  // While a line is being edited its text is newer than the buffer's. Its padding blanks go, so
  // that the erase below clears the rest of the row.
  if (ed.working != nullptr && line == ed.cur().line) {
    trimmed = *ed.working;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    text = trimmed;
  }
  std::string shown = ShownColumns(text, first);
  if (!InBlock(ed, line) || ed.blockHidden) {
    con.Write(shown);
    if (shown.size() < static_cast<size_t>(kShownColumns)) con.EraseEol();
    return;
  }
  if (ed.blockHighlight) {
    con.Write("\x1b[37;7m");
    shown.resize(kShownColumns, ' ');
    con.Write(shown);
  } else {
    con.Write("\x1b[32m");
    con.Write(shown);
    if (shown.size() < static_cast<size_t>(kShownColumns)) con.EraseEol();
  }
  con.White();
}

void PlaceCursor(EditorCore& ed) { ed.con.CursorTo(ed.cur().screenColumn, ed.cur().screenRow); }

void Redraw(EditorCore& ed, int line, int first) {
  EditCursor& c = ed.cur();
  if (line - c.screenRow + 2 < 1) c.screenRow = line + 1;
  const int top = line - c.screenRow + 2;
  ShowLine(ed, line, first, c.screenRow);
  bool complete = true;
  for (int row = 2; row <= c.textRows; ++row) {
    if (row == c.screenRow) continue;
    if (!ed.con.IsIdle()) {
      complete = false;
      break;
    }
    ShowLine(ed, top + row - 2, first, row);
  }
  // False makes LineEditing::Run redraw once the keyboard is idle; a key that came during the last
  // row counts too.
  c.screenComplete = complete && ed.con.IsIdle();
  PlaceCursor(ed);
}

void Reposition(EditorCore& ed, int line, int column) {
  EditCursor& c = ed.cur();
  c.line = std::clamp(line, 1, ed.buf.LineCount());
  c.column = std::clamp(column, 1, kLineMax);
  // Column 100 gives firstColumn 21 and screenColumn 80; columns up to 80 keep the view at 1.
  c.firstColumn = c.column < 80 ? 1 : c.column - 79;
  c.screenColumn = c.column - c.firstColumn + 1;
  if (c.line + 1 < c.screenRow) c.screenRow = c.line + 1;
  c.screenRow = std::clamp(c.screenRow, 2, std::max(2, c.textRows));
  Redraw(ed, c.line, c.firstColumn);
}

void MoveTo(EditorCore& ed, int line, int column) {
  EditCursor& c = ed.cur();
  line = std::clamp(line, 1, ed.buf.LineCount());
  column = std::clamp(column, 1, kLineMax);
  const int top = ed.TopLine();
  if (line >= top && line <= top + c.textRows - 2 && column >= c.firstColumn &&
      column <= c.firstColumn + kShownColumns - 1) {
    c.line = line;
    c.column = column;
    c.screenRow = line - top + 2;
    c.screenColumn = column - c.firstColumn + 1;
    PlaceCursor(ed);
    return;
  }
  Reposition(ed, line, column);
}

void ShowColumnField(EditorCore& ed) {
  Console& con = ed.con;
  // The text before this field takes 11 + 5 + 5 = 21 columns in DrawStatusRow; a change there
  // moves the 22.
  con.CursorTo(22, kStatusRow);
  con.Write("\x1b[32;7m");
  con.Write(Field(ed.cur().column, 3));
  con.White();
}

void ShowClock(EditorCore& ed) {
  const TimeOfDay t = ed.clock.Now();
  int passed = (t.minute - ed.lastClockMinute) * 60 + t.second - ed.lastClockSecond;
  // The hour is not kept, so 3600 is added when the minutes wrap: 59:59 to 00:00 gives -3599,
  // which becomes 1.
  if (passed < 0) passed += 3600;
  if (ed.clockShown && passed < 1) return;
  ed.clockShown = true;
  ed.lastClockMinute = t.minute;
  ed.lastClockSecond = t.second;
  // " 9:05", "13:07", " 0:05".
  char f[8];
  std::snprintf(f, sizeof f, "%2d:%02d", t.hour % 100, t.minute % 60);
  ed.con.CursorTo(72, kStatusRow);
  ed.con.Write(f);
}

// Leaves the cursor on row 1; the caller puts it back with PlaceCursor.
void DrawStatusRow(EditorCore& ed) {
  Console& con = ed.con;
  const EditCursor& c = ed.cur();
  con.CursorTo(1, kStatusRow);
  con.CursorOff();
  con.Write("\x1b[32;7m");
  std::string s = "\x95\xd2 \x8f\x57  Line";  // "編 集  Line"
  s += Field(c.line, 5);
  s += "  Col";
  s += Field(c.column, 3);
  if (!ed.insert) s += "  Overwrite !!  ";
  else s += ed.wordMode ? "  Insert   W++  " : "  Insert   W--  ";
  con.Write(s);
  if (ed.buf.LowMemory()) {
    con.Write("\x1b[31;7m");
    con.Bell();
  }
  con.Write(" Free" + Field(ed.buf.FreeSlots(), 5) + "  " + VisibleSjis(ed.info.displayName) + " ");
  con.Green();
  con.EraseEol();
  ed.clockShown = false;  // the erase took it away
  ShowClock(ed);
  con.White();
  con.CursorOn();
}

// Expects the cursor fields to describe the new view already. Inserting at row 1 pushes the old
// status row to row 2, where the new top line covers it; row 1 stays blank until DrawStatusRow.
void ScrollViewDown(EditorCore& ed) {
  EditCursor& c = ed.cur();
  Console& con = ed.con;
  con.CursorTo(1, kStatusRow);
  con.InsertRow();
  if (c.textRows < 25) {
    con.CursorTo(1, c.textRows + 1);
    con.EraseEos();
  }
  ShowLine(ed, ed.TopLine(), c.firstColumn, 2);
}

// Deleting row 1 brings the old top line up into it, so the status row must be drawn again
// afterwards.
void ScrollViewUp(EditorCore& ed) {
  EditCursor& c = ed.cur();
  Console& con = ed.con;
  con.CursorTo(1, kStatusRow);
  con.DeleteRow();
  ShowLine(ed, ed.TopLine() + c.textRows - 2, c.firstColumn, c.textRows);
  if (c.textRows < 25) {
    // The rows below the text came up with the rest.
    con.CursorTo(1, c.textRows + 1);
    con.EraseEol();
  }
}

}  // namespace vm
