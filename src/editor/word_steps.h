// Where the cursor and word steps land, and what Ctrl-T deletes, worked out
// on a line's text alone. A double-byte character is one step: no result
// ever lies on its second byte.
#pragma once
#include <string_view>

namespace vm {

struct TextPos {
  int line = 1;
  int column = 1;
};

// Start column of the character before column col (1-based): col - 1, or
// col - 2 after a double-byte character; 0 when col is 1.
int PrevCharColumn(std::string_view s, int col);
// Bytes of the character at column col (2 for a lead byte, else 1).
int CharWidthAt(std::string_view s, int col);

// Ctrl-F from (line, col) on the line's text; wordMode is "W++" (words
// are separated by blanks), else words are runs of word characters.
TextPos WordRight(std::string_view text, int line, int col, int lineCount, bool wordMode);
// Ctrl-A; prevLength is the length of the line before (when line > 1).
TextPos WordLeft(std::string_view text, int line, int col, int prevLength, bool wordMode);

// The bytes Ctrl-T deletes at column p (p <= length): a run of blanks, else
// a run of word characters and double-byte characters (the full-width blank
// and the punctuation 、。，． end it), else the one character at p.
int DeleteWordLength(std::string_view text, int p);

// 1-based position of the first byte that is not a blank; length + 1 for a
// blank or empty line.
int FirstNonBlank(std::string_view text);

}  // namespace vm
