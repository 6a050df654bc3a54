// The editor's key tables: the keys that end the line editing (cursor and
// word steps to other lines, paging, deleting words and lines, the macro
// keys, leaving), the Ctrl-Q quick menu and the Ctrl-O options menu. Each
// table maps a key to its action; a key without an entry does nothing.
//
//   ^A ^F word left/right   ^E ^X line up/down    ^W ^Z scroll    ^R ^C page
//   ^T delete word or join  ^Y delete line        ^U undelete     CR enter
//   ^K block menu   ^L repeat find   ^N key help   ^O options   ^Q quick
//   ESC leave   1Ch 1Eh macro keys   home: print dialogue
#pragma once
#include "editor/edit_core.h"

namespace vm {

// Carries out a key that ended the line editing (or came while the editor
// was busy).
void HandleEditorKey(EditorCore& ed, int key);

// The line moves of the key table (also used by the line editing's
// callers): Ctrl-E, Ctrl-X, Ctrl-W, Ctrl-Z, Ctrl-R, Ctrl-C.
void LineUp(EditorCore& ed);
void LineDown(EditorCore& ed);
void ScrollTextDown(EditorCore& ed);
void ScrollTextUp(EditorCore& ed);
void PageUp(EditorCore& ed);
void PageDown(EditorCore& ed);

}  // namespace vm
