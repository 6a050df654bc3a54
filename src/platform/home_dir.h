// The program's home directory: where "VQOPT.VM8", "EWIDTH.DAT", "VQDIC.VM8",
// "VQFUN.VM8", "VMHelp.src" and the glyph directories are read from.
//
// Precedence (the first that applies wins):
//   1. the --home=DIR option (passed in as optionHome, when not empty);
//   2. $VELMORA_HOME, when set and not empty;
//   3. the installed data directory (VELMORA_DATA_INSTALL_DIR), if it exists;
//   4. the build tree's data directory (VELMORA_BUILD_DATA_DIR).
// A given directory (1, 2) is used even if it does not exist, so that a
// mistyped name shows up as missing data files instead of being ignored.
#pragma once
#include <string>

namespace vm {

struct HomeDirSources {
  std::string optionHome;  // --home=DIR
  std::string envHome;     // $VELMORA_HOME
  std::string installDir;  // installed data directory
  std::string buildDir;    // the build tree's data directory
};

// The sources as this process sees them: the environment and the
// compile-time directories, with optionHome from the command line.
HomeDirSources HomeDirSourcesFromEnvironment(const std::string& optionHome);

// The host path of the home directory, always ending in "/".
std::string ResolveHomeDir(const HomeDirSources& sources);

// Shorthand: ResolveHomeDir(HomeDirSourcesFromEnvironment(optionHome)).
std::string ProgramHomeDir(const std::string& optionHome = std::string());

}  // namespace vm
