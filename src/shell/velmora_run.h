// One run of the velmora program, from its arguments to its exit status:
// the host options, the tools, and the start-up for a document.
//
//   velmora [OPTION]... DOCUMENT/AP   prints DOCUMENT and ends (exit status 0
//                                     only when the job ended without an error)
//   velmora --layout=TEXT / --render=TEXT --out=FILE.png / --glyph-sheet=FILE.png
//
// Without "/A" the main menu runs (shell/main_menu.h), after loading the
// document when there is one; "/G" runs the figure command and ends.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vm {

// The help text of --help.
extern const char kVelmoraUsage[];

// args: the program's arguments without its name. endRun ends the process
// with a status when the console cannot go on (the key script ran out: 3;
// the terminal went away: 1); the program's main gives it.
int RunVelmora(const std::vector<std::string>& args, std::function<void(int status)> endRun = {});

}  // namespace vm
