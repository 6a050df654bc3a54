// Editing the cursor line: the line is copied into a working line of up to
// 160 bytes, padded with blanks to 127, and edited there (text typed in
// insert or overwrite mode, typed-ahead keys collected into one insertion,
// the cursor steps, deleting, undeleting a word, splitting with CR) until a
// key comes that the editor's key table handles. The working line then goes
// back into the buffer, an overflow past 127 bytes running on into the
// following lines.
#pragma once
#include "editor/edit_core.h"

namespace vm {

inline constexpr size_t kWorkingLineMax = 160;

// True for the keys that end the line editing.
bool IsLeavingKey(int key);
// True for the keys the line editing acts on (text, the in-line keys, and
// CR and Ctrl-U, which act there before they end it).
bool LineEditingActsOn(int key);

// Edits the cursor line; returns the key that ended the editing.
int EditLine(EditorCore& ed);

// The in-line cursor steps on a text (used by the line editing and the
// key table): Ctrl-D and Ctrl-S. They change the cursor and redraw when
// the view moves.
void CursorRight(EditorCore& ed, const std::string& text);
void CursorLeft(EditorCore& ed, const std::string& text);

}  // namespace vm
