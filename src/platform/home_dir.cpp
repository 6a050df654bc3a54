#include "platform/home_dir.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vm {
namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

}  // namespace

HomeDirSources HomeDirSourcesFromEnvironment(const std::string& optionHome) {
  HomeDirSources s;
  s.optionHome = optionHome;
  if (const char* v = std::getenv("VELMORA_HOME")) s.envHome = v;
#ifdef VELMORA_DATA_INSTALL_DIR
  s.installDir = VELMORA_DATA_INSTALL_DIR;
#endif
#ifdef VELMORA_BUILD_DATA_DIR
  s.buildDir = VELMORA_BUILD_DATA_DIR;
#endif
  return s;
}

std::string ResolveHomeDir(const HomeDirSources& s) {
  if (!s.optionHome.empty()) return WithSlash(s.optionHome);
  if (!s.envHome.empty()) return WithSlash(s.envHome);
  if (IsDir(s.installDir)) return WithSlash(s.installDir);
  if (!s.buildDir.empty()) return WithSlash(s.buildDir);
  return "./";
}

std::string ProgramHomeDir(const std::string& optionHome) {
  return ResolveHomeDir(HomeDirSourcesFromEnvironment(optionHome));
}

}  // namespace vm
