// The program's home directory: where "VQOPT.VM8", "EWIDTH.DAT", "VQDIC.VM8",
// "VQFUN.VM8", "VMHelp.src" and the glyph directories are read from.
//
// Precedence (the first that applies wins):
//   1. the --home=DIR option (passed in as optionHome, when not empty);
//   2. $VELMORA_HOME, when set and not empty;
//   3. for a program of the build tree (its executable lies in the build
//      directory), the build tree's data directory;
//   4. "../share/velmora" beside the executable's directory: the installed
//      data, wherever the installed tree has been moved.
// A given directory (1, 2) is used even if it does not exist, so that a
// mistyped name shows up as missing data files instead of being ignored;
// an installed program never falls back to a build tree.
#pragma once
#include <string>

namespace vm {

struct HomeDirSources {
  std::string optionHome;  // --home=DIR
  std::string envHome;     // $VELMORA_HOME
  std::string exeDir;      // directory of the running executable ("" if unknown)
  std::string buildTree;   // the build directory the program was built in
  std::string buildData;   // the build tree's data directory
};

// The sources as this process sees them: the environment, the executable's
// place and the compile-time directories, with optionHome from the command
// line.
HomeDirSources HomeDirSourcesFromEnvironment(const std::string& optionHome);

// The host path of the home directory, always ending in "/".
std::string ResolveHomeDir(const HomeDirSources& sources);

// Shorthand: ResolveHomeDir(HomeDirSourcesFromEnvironment(optionHome)).
std::string ProgramHomeDir(const std::string& optionHome = std::string());

}  // namespace vm
