/*
 * Turns a key that ended the line editing into an action on the editor. HandleEditorKey looks the
 * key up in kMainKeys; two entries there open menus, which read a second key and search tables of
 * their own. Actions that move or edit work on the cursor and buffer reached through EditorCore
 * and then draw the result. Cursor line and screen row belong together, since TopLine derives the
 * first visible line from both: changing just one of them shifts the view, which then has to be
 * scrolled or redrawn.
 */
#include "editor/edit_keys.h"

#include <algorithm>
#include <array>

#include "editor/edit_macros.h"
#include "editor/edit_view.h"
#include "editor/find_replace.h"
#include "editor/word_steps.h"
#include "platform/interaction.h"
#include "util/sjis.h"

namespace vm {
namespace {

using Action = void (*)(EditorCore&);

struct KeyEntry {
  int key;
  Action action;
};

// A menu key: the letter, its control key, and whether the cursor position
// is remembered as the previous one first.
struct MenuEntry {
  char letter;
  int control;
  bool remember;
  Action action;
};

// Control codes pass through unchanged, so one result can be compared with both the letter and the
// control key of a menu entry.
int Upper(int k) { return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k; }

// While keys are waiting the row is left as it is, so a queued macro runs without redrawing it at
// each step.
void StatusIfIdle(EditorCore& ed) {
  if (!ed.con.KeyWaiting()) DrawStatusRow(ed);
}

// --- the main key table --------------------------------------------------

void WordLeftKey(EditorCore& ed) {
  const EditCursor& c = ed.cur();
  // WordLeft sees the text of one line only, so the length of the line before is passed along for
  // a step that leaves the line.
  const TextPos p = WordLeft(ed.buf.Line(c.line), c.line, c.column,
                             static_cast<int>(ed.buf.Line(c.line - 1).size()), ed.wordMode);
  MoveTo(ed, p.line, p.column);
}

void WordRightKey(EditorCore& ed) {
  const EditCursor& c = ed.cur();
  const TextPos p = WordRight(ed.buf.Line(c.line), c.line, c.column, ed.buf.LineCount(), ed.wordMode);
  MoveTo(ed, p.line, p.column);
}

void BlockKey(EditorCore& ed) {
  const int key = Upper(ed.hooks.BlockMenu(ed));
  if (key == 'D') {
    ed.exit = true;
    ed.exitKey = 'D';
  }
}

void KeyHelp(EditorCore& ed) { ed.help.ShowHelp("Editor", "<Edit Key>", 1); }

// On or before the last character this deletes a word; beyond the text it joins the next line at
// the cursor column.
void DeleteWordOrJoin(EditorCore& ed) {
  EditCursor& c = ed.cur();
  TextBuffer& buf = ed.buf;
  const std::string s = buf.Line(c.line);
  const int p = c.column;
  const int len = static_cast<int>(s.size());
  if (p > len) {
    if (c.line < buf.LineCount()) {
      std::string joined = s;
      // Past the end, p - 1 is at least len, so this pads and never cuts: with 5 characters and
      // the cursor in column 8, two blanks are added and the next line starts in column 8.
      joined.resize(static_cast<size_t>(p - 1), ' ');
      joined += buf.Line(c.line + 1);
      std::string head = joined, rest;
      if (joined.size() > static_cast<size_t>(kLineMax)) {
        // A joined text over kLineMax is split again: the head stays here and the rest replaces
        // the next line, so the line count does not change.
        const size_t cut = LineCutPoint(joined);
        head = joined.substr(0, cut);
        rest = joined.substr(cut);
      }
      // The next line is touched only after the joined text is stored; if storing fails, both
      // lines keep their text.
      if (buf.SetLine(c.line, head)) {
        if (!rest.empty()) {
          buf.SetLine(c.line + 1, rest);
        } else {
          // The joined line is gone; what was deleted before stays to undelete.
          const std::string kept = buf.deletedText;
          const bool keptIsLine = buf.deletedIsLine;
          buf.DeleteLine(c.line + 1);
          buf.deletedText = kept;
          buf.deletedIsLine = keptIsLine;
        }
      }
      c.screenComplete = false;
    }
    buf.saved = false;
  } else {
    const int n = DeleteWordLength(s, p);
    buf.deletedText = s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n));
    // Marks the text as part of a line, which makes Undelete ignore it instead of inserting the
    // word as a line.
    buf.deletedIsLine = false;
    std::string rest = s;
    rest.erase(static_cast<size_t>(p - 1), static_cast<size_t>(n));
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    buf.StoreLine(c.line, rest);
  }
  ShowLine(ed, c.line, c.firstColumn, c.screenRow);
  PlaceCursor(ed);
}

void Undelete(EditorCore& ed) {
  if (!ed.buf.deletedIsLine) return;
  if (ed.buf.InsertLine(ed.cur().line, ed.buf.deletedText)) Redraw(ed, ed.cur().line, ed.cur().firstColumn);
}

// Removes the row on the screen and draws just the line that comes into view at the bottom; when
// the cursor is on or past the new last line, everything is redrawn instead.
void DeleteLineKey(EditorCore& ed) {
  EditCursor& c = ed.cur();
  ed.buf.DeleteLine(c.line);
  ed.con.CursorTo(1, c.screenRow);
  ed.con.DeleteRow();
  if (c.line < ed.buf.LineCount()) {
    const int bottom = ed.TopLine() + c.textRows - 2;
    ShowLine(ed, bottom, c.firstColumn, c.textRows);
    if (c.textRows < 25) {
      ed.con.CursorTo(1, c.textRows + 1);
      ed.con.EraseEol();
    }
    PlaceCursor(ed);
  } else {
    Redraw(ed, c.line, c.firstColumn);
  }
}

// In insert mode the line below must already exist: this only moves the cursor there and indents
// it. In overwrite mode the text stays whole and the cursor goes to column 1 of the next line.
void Enter(EditorCore& ed) {
  EditCursor& c = ed.cur();
  TextBuffer& buf = ed.buf;
  if (ed.insert) {
    if (c.line >= buf.LineCount()) return;
    const int formerScreenColumn = c.screenColumn;
    ++c.line;
    if (c.screenRow + 1 > c.textRows) ScrollViewUp(ed);
    else ++c.screenRow;
    c.firstColumn = 1;
    const int k = FirstNonBlank(buf.Line(c.line - 1));
    // The indent follows the line above but never passes the column Enter was pressed in. With
    // four leading blanks above, k is 5: from screen column 20 the new line gets four blanks, from
    // column 3 only two.
    c.column = std::min(formerScreenColumn, k);
    if (c.column > 1) buf.StoreLine(c.line, std::string(static_cast<size_t>(c.column - 1), ' ') + buf.Line(c.line));
    c.screenColumn = c.column;
    Redraw(ed, c.line, c.firstColumn);
  } else if (c.line < buf.Capacity()) {
    LineDown(ed);
    // Noted before firstColumn is reset: a view that was shifted sideways needs a full redraw, not
    // just the cursor placed.
    const bool moved = c.firstColumn != 1;
    c.column = 1;
    c.firstColumn = 1;
    c.screenColumn = 1;
    if (moved) Redraw(ed, c.line, 1);
    PlaceCursor(ed);
  }
}

void Leave(EditorCore& ed) {
  ed.exit = true;
  ed.exitKey = 0x1B;
}

void MacroUp(EditorCore& ed) {
  ed.con.QueueKeys(MoveUpSequence(ed.buf, ed.cur().line, ed.insert, ed.wordMode));
}
void MacroDown(EditorCore& ed) {
  ed.con.QueueKeys(MoveDownSequence(ed.buf, ed.cur().line, ed.insert, ed.wordMode));
}
void WidthKey(EditorCore& ed) {
  const EditCursor& c = ed.cur();
  const std::string& s = ed.buf.Line(c.line);
  // The cursor may stand beyond the text, so the length is limited: column 10 on a 4-character
  // line measures 4 characters.
  ed.hooks.WidthMeasure(ed, std::string_view(s).substr(0, std::min(s.size(), static_cast<size_t>(c.column - 1))));
  while (ed.con.IsIdle()) {
  }
  DrawStatusRow(ed);
}
void PrintKey(EditorCore& ed) { ed.hooks.PrintDialogue(ed, 0); }

void QuickMenu(EditorCore& ed);
void OptionsMenu(EditorCore& ed);

const std::array<KeyEntry, 23> kMainKeys = {{
    {0x0A, WidthKey},
    {0x01, WordLeftKey},  {0x03, PageDown},       {0x05, LineUp},      {0x06, WordRightKey},
    {0x0B, BlockKey},     {0x0C, RepeatCommand},  {0x0D, Enter},       {0x0E, KeyHelp},
    {0x0F, OptionsMenu},  {0x11, QuickMenu},      {0x12, PageUp},      {0x14, DeleteWordOrJoin},
    {0x15, Undelete},     {0x17, ScrollTextDown}, {0x18, LineDown},    {0x19, DeleteLineKey},
    {0x1A, ScrollTextUp}, {0x1B, Leave},          {0x1C, MacroUp},     {0x1D, PrintKey},
    {0x1E, MacroDown},    {0x1F, nullptr},
}};

// --- the quick menu (Ctrl-Q) ---------------------------------------------

void ToTop(EditorCore& ed) { MoveTo(ed, 1, 1); }
void ToEnd(EditorCore& ed) {
  const int last = ed.buf.LineCount();
  MoveTo(ed, last, static_cast<int>(ed.buf.Line(last).size()) + 1);
}
void ToBlockStart(EditorCore& ed) {
  const TextMarks& m = ed.buf.marks;
  if (m.blockFirstLine > 0) MoveTo(ed, m.blockFirstLine, m.blockFirstColumn);
}
void ToBlockEnd(EditorCore& ed) {
  const TextMarks& m = ed.buf.marks;
  if (m.blockLastLine <= 0 || m.blockLastColumn <= 0) return;
  // A block reaching kLineMax takes in the whole line, so its end is the start of the next line,
  // if there is one.
  if (m.blockLastLine < ed.buf.LineCount() && m.blockLastColumn >= kLineMax) MoveTo(ed, m.blockLastLine + 1, 1);
  else MoveTo(ed, m.blockLastLine, m.blockLastColumn);
}
void ToLineEnd(EditorCore& ed) {
  const EditCursor& c = ed.cur();
  const int len = static_cast<int>(ed.buf.Line(c.line).size());
  // An empty line has nothing to go beyond: its end is column 1 (the macro
  // keys rely on that, or a join would pad the line to column 127).
  if (len == 0) MoveTo(ed, c.line, 1);
  else MoveTo(ed, c.line, len >= c.column ? len + 1 : kLineMax);
}
void ToLineStart(EditorCore& ed) { MoveTo(ed, ed.cur().line, 1); }
void ToFirstRow(EditorCore& ed) { MoveTo(ed, ed.TopLine(), ed.cur().column); }
void ToLastRow(EditorCore& ed) { MoveTo(ed, ed.TopLine() + ed.cur().textRows - 2, ed.cur().column); }
// Swapping makes a second press return to where the first began. The table entry does not ask to
// remember the position, as that would overwrite the target before the swap.
void ToPrevious(EditorCore& ed) {
  EditCursor& c = ed.cur();
  std::swap(c.line, ed.prevLine);
  std::swap(c.column, ed.prevColumn);
  Reposition(ed, c.line, c.column);
}
void FigureKey(EditorCore& ed) { ed.hooks.Figure(ed); }
void ImageModeKey(EditorCore& ed) { ed.hooks.ImageMode(ed); }
void ScaleKey(EditorCore& ed) {
  ed.hooks.NextScale(ed);
  Reposition(ed, ed.cur().line, ed.cur().column);
}
void ImageRowsKey(EditorCore& ed) {
  ed.hooks.ImageRows(ed);
  ed.con.ClearScreen();
  Reposition(ed, ed.cur().line, ed.cur().column);
}

const std::array<MenuEntry, 15> kQuickKeys = {{
    {'R', 0x12, true, ToTop},        {'C', 0x03, true, ToEnd},         {'B', 0x02, true, ToBlockStart},
    {'K', 0x0B, true, ToBlockEnd},   {'D', 0x04, false, ToLineEnd},    {'S', 0x13, false, ToLineStart},
    {'E', 0x05, false, ToFirstRow},  {'X', 0x18, false, ToLastRow},    {'F', 0x06, false, FindCommand},
    {'A', 0x01, false, ReplaceCommand}, {'P', 0x10, false, ToPrevious}, {'G', 0x07, false, FigureKey},
    {'I', 0x09, false, ImageModeKey}, {'Q', 0x11, false, ScaleKey},    {'V', 0x16, false, ImageRowsKey},
}};

// The second key counts as a letter or as its control code, so ^Q R and ^Q ^R do the same. A key
// without an entry is used up with no effect.
void QuickMenu(EditorCore& ed) {
  StatusMessage(ed.con, 1, "^Q");
  ed.help.HelpAfterIdle("Quick", "^Q", 1);
  const int key = Upper(ed.con.NextKey());
  if (key == '?') {
    ed.help.ShowHelp("Editor", "<Edit>", 1);
    return;
  }
  for (const MenuEntry& e : kQuickKeys) {
    if (key != e.letter && key != e.control) continue;
    if (e.remember) {
      ed.prevLine = ed.cur().line;
      ed.prevColumn = ed.cur().column;
    }
    e.action(ed);
    return;
  }
}

// --- the options menu (Ctrl-O) -------------------------------------------

void ToggleInsert(EditorCore& ed) { ed.insert = !ed.insert; }
void ToggleWord(EditorCore& ed) { ed.wordMode = !ed.wordMode; }
void ClearCells(EditorCore& ed) { ed.hooks.ClearCellCache(ed); }

const std::array<MenuEntry, 3> kOptionKeys = {{
    {'O', 0x0F, false, ToggleInsert},
    {'W', 0x17, false, ToggleWord},
    {'C', 0x03, false, ClearCells},
}};

void OptionsMenu(EditorCore& ed) {
  StatusMessage(ed.con, 1, "O:Overwrite/Insert  W:Word++/--  C:ClearCellCache : ");
  const int key = Upper(ed.con.NextKey());
  for (const MenuEntry& e : kOptionKeys) {
    if (key == e.letter || key == e.control) {
      e.action(ed);
      return;
    }
  }
}

}  // namespace

// Drops one empty line at the document's end on the way up, which takes back the line LineDown
// adds there.
void LineUp(EditorCore& ed) {
  EditCursor& c = ed.cur();
  TextBuffer& buf = ed.buf;
  if (c.line <= 1) return;
  if (buf.LineCount() > 1 && buf.Line(buf.LineCount()).empty()) {
    buf.SetLineCount(buf.LineCount() - 1);
    StatusIfIdle(ed);
  }
  --c.line;
  if (c.screenRow <= 2) ScrollViewDown(ed);
  else --c.screenRow;
  PlaceCursor(ed);
}

void LineDown(EditorCore& ed) {
  EditCursor& c = ed.cur();
  TextBuffer& buf = ed.buf;
  // A line is added only below a last line that has text, so repeated presses do not pile up empty
  // lines.
  if (c.line >= buf.LineCount() && !buf.Line(c.line).empty() && buf.LineCount() < buf.Capacity()) {
    if (buf.InsertLine(buf.LineCount() + 1, "")) StatusIfIdle(ed);
  }
  if (c.line >= buf.LineCount()) return;
  ++c.line;
  if (c.screenRow + 1 > c.textRows) ScrollViewUp(ed);
  else ++c.screenRow;
  PlaceCursor(ed);
}

void ScrollTextDown(EditorCore& ed) {
  EditCursor& c = ed.cur();
  if (ed.TopLine() <= 1) return;
  // Either branch lowers TopLine by one, matching the one-row scroll. On the two lowest rows the
  // cursor moves to the line before; elsewhere it keeps its line and goes down a row with the
  // text.
  if (c.screenRow > c.textRows - 2) --c.line;
  else ++c.screenRow;
  ScrollViewDown(ed);
  PlaceCursor(ed);
}

void ScrollTextUp(EditorCore& ed) {
  EditCursor& c = ed.cur();
  if (c.line >= ed.buf.LineCount()) return;
  // The reverse of ScrollTextDown: TopLine rises by one, and only on the top text row does the
  // cursor change its line.
  if (c.screenRow < 3) ++c.line;
  else --c.screenRow;
  ScrollViewUp(ed);
  PlaceCursor(ed);
}

void PageDown(EditorCore& ed) {
  EditCursor& c = ed.cur();
  const int count = ed.buf.LineCount();
  if (c.line < count - c.textRows + 1) c.line += c.textRows - 2;
  else c.line = count;
  Redraw(ed, c.line, c.firstColumn);
}

void PageUp(EditorCore& ed) {
  EditCursor& c = ed.cur();
  if (c.line < c.textRows - 1) c.line = 1;
  else c.line -= c.textRows - 2;
  Redraw(ed, c.line, c.firstColumn);
}

void HandleEditorKey(EditorCore& ed, int key) {
  for (const KeyEntry& e : kMainKeys) {
    if (e.key == key) {
      if (e.action != nullptr) e.action(ed);
      return;
    }
  }
}

}  // namespace vm
