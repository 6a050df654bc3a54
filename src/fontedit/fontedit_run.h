// The fontedit program: its command line, the console, the high-resolution
// graphics screen, the printer destination, and the editor on top of them.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vm {

extern const char kFontEditUsage[];

// The program's run on its arguments (without the program name); the exit
// status. endRun ends the process with a status when the console cannot go
// on (the key script ran out: 3; the terminal went away: 1); the program's
// main gives it.
int RunFontEdit(const std::vector<std::string>& args, std::function<void(int status)> endRun = {});

// The base directory argument as the system writes it: a host path (as
// typed, UTF-8) in Shift-JIS with "\" between directories; an absolute one
// by its drive. False when it has no such form.
bool BaseDirFromHost(const std::string& hostArg, std::string& dos);

}  // namespace vm
