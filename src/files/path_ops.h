// The small path operations the file chooser is built from, and that the
// rest of the program uses on the system's own paths ("C:\WORK\PAPER.SRC":
// "\" between directories, ":" after a drive letter, Shift-JIS bytes).
#pragma once
#include <string>
#include <string_view>

namespace vm {

class DirectorySource;

// dir followed by name, with a "\" between them unless dir is empty or
// ends in ":" or "\".
std::string JoinPath(std::string_view dir, std::string_view name);

// A directory stays whole and name becomes "*.*"; otherwise the path is cut
// after its last "\" (or its first ":" when it has no "\"), the rest going
// to name.
void SplitPath(DirectorySource& dirs, std::string& path, std::string& name);

// True for an empty text, "B:", "\" and "B:\" (a drive or root alone),
// false for a text with "*" or "?", otherwise whether the text names a
// directory.
bool IsDirectory(DirectorySource& dirs, std::string_view text);

// Wildcard match of a name against a pattern in the 8 + 3 name form: "*"
// at the start or end of the name or extension part stands for the rest of
// that part, "?" for any one character (also a missing one). Letters match
// in either case. A name part longer than eight characters (a host name)
// matches where the pattern's name part ends in a wildcard; the same holds
// for an extension longer than three. A name with several "." has its
// extension after the last one.
bool MatchName(std::string_view pattern, std::string_view name);

// The 12-character name form of MatchName's rules ("????????.SRC").
std::string NameForm(std::string_view text);

// The 13-character text of a list entry: "\" for a directory whose name does
// not begin with ".", else a blank; then the name part padded to 8, "." and
// the extension padded to 3 (a name without "." padded to 12). A host name
// longer than that shows its first characters and "~".
std::string ListText(std::string_view name, bool isDirectory);

}  // namespace vm
