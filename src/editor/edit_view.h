// The editing screen's rows: a document line cut to the 80 shown columns,
// the status row with its clock, and the view operations that keep the
// cursor, the first shown column and the screen row in step. Every redraw
// stops as soon as a key arrives; what it could not draw is drawn when the
// keyboard is idle again.
#pragma once
#include <string>
#include <string_view>

#include "editor/edit_core.h"

namespace vm {

// The 80 columns first .. first + 79 of text; a double-byte character cut
// at either edge shows as a blank.
std::string ShownColumns(std::string_view text, int first);

// Draws document line `line` on a screen row (a line beyond the document
// only erases the row). The line being edited shows its working text.
void ShowLine(EditorCore& ed, int line, int first, int row);

// The cursor line at the screen row, then every other text row while no key
// is waiting; the screen counts as complete when all were drawn.
void Redraw(EditorCore& ed, int line, int first);

// Cursor to (line, column), the view scrolled so that it shows them, redrawn.
void Reposition(EditorCore& ed, int line, int column);

// Only the cursor moves when (line, column) is on the screen; else Reposition.
void MoveTo(EditorCore& ed, int line, int column);

// Cursor to its place on the screen.
void PlaceCursor(EditorCore& ed);

// The status row: line, column, mode, free slots, display name, clock.
void DrawStatusRow(EditorCore& ed);
// Just the column field of the status row.
void ShowColumnField(EditorCore& ed);
// The clock at column 72 when a second has passed since it was last shown.
void ShowClock(EditorCore& ed);

// The view one row down (a row inserted at the top, the new top line drawn)
// and one row up (row 1 deleted, the new bottom line drawn).
void ScrollViewDown(EditorCore& ed);
void ScrollViewUp(EditorCore& ed);

}  // namespace vm
