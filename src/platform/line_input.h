// The one-line editor every prompt uses: a field of at most 60 columns at
// the cursor, edited with the cursor keys, delete and backspace, ended by one
// of the ending keys.
#pragma once
#include <string>

#include "platform/console.h"

namespace vm {

// Edits text at the cursor. Keys: ^D or ^L right, ^S left, ^G or DEL delete
// at the cursor, BS delete before it, printable bytes insert (the first one
// typed replaces the old text; a lead byte is read with its trail byte).
// Ends with ^C, ^E, ^J, ^K, CR, ^U, ^X or ESC, returned in last_key. After
// ^C, ^U or ESC text is left as it was; after the others it becomes the
// edited text without trailing blanks. The text is at most 255 bytes.
void LineInput(Console& con, std::string& text, int& last_key);

// True for the keys that end LineInput.
bool IsLineInputEnd(int key);

}  // namespace vm
