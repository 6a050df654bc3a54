// Find and replace on the document. The find text, the replacement and
// the options are remembered, so that Ctrl-L repeats the last command.
// Options are letters anywhere in the option text: U ignores the case of
// ASCII letters, B goes on with the lines before (within a line the search
// always runs forwards), W finds whole words only, N replaces without
// asking; a number among them is how many replacements to make.
#pragma once
#include <string>
#include <string_view>

#include "editor/edit_core.h"

namespace vm {

// Searches text from just after (line, column); an empty text is asked for
// first, with the options. On success line and column are the match's
// start. A match may run across a line end. ESC (and ESC at the prompts)
// stops it with nothing changed.
bool Find(EditorCore& ed, std::string text, int& line, int& column);

// Asks for what is empty, then finds and replaces up to the count, asking
// "Replace (Y/N): " at each match unless the options hold N.
void Replace(EditorCore& ed, std::string text, std::string replacement);

// The count of a replacement's options: the text without the characters
// above "9" at its start and end, read as a number; 1 when it is none.
int ReplaceCount(std::string_view options);

// Where text is found in the haystack from 1-based position `from` on, with
// the rules of Find (ignore case, whole words); 0 when it is not there.
int FindInLine(std::string_view haystack, std::string_view text, int from, bool ignoreCase, bool wholeWord);

// Ctrl-Q F, Ctrl-Q A and Ctrl-L as the editor's keys.
void FindCommand(EditorCore& ed);
void ReplaceCommand(EditorCore& ed);
void RepeatCommand(EditorCore& ed);

}  // namespace vm
