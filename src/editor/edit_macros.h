// The editor's two macro keys: each is a fixed sequence of keys put into
// the key queue, which the editor then carries out like typed keys.
//
//   1Ch  move text up from the next line (its first character, or with
//        "W++" its first word, joins the end of the cursor line)
//   1Eh  move text down to the next line (the text after the cursor, or
//        with "W++" the last word, goes to the front of the next line)
//
// The sequences end with 1Fh (redraw) and a line feed (the width
// measurement); an empty sequence is returned when the key does not apply.
#pragma once
#include <string>

#include "editor/text_buffer.h"

namespace vm {

std::string MoveUpSequence(const TextBuffer& buf, int line, bool insert, bool wordMode);
std::string MoveDownSequence(const TextBuffer& buf, int line, bool insert, bool wordMode);

}  // namespace vm
