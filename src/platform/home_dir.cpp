#include "platform/home_dir.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vm {
namespace {

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// The path with symbolic links and "." / ".." resolved; the path as given
// when it does not exist.
std::string Real(const std::string& p) {
  if (p.empty()) return p;
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return p;
  return buf;
}

// dir lies in tree (or is it).
bool Inside(const std::string& dir, const std::string& tree) {
  if (dir.empty() || tree.empty()) return false;
  const std::string d = WithSlash(Real(dir)), t = WithSlash(Real(tree));
  return d.compare(0, t.size(), t) == 0;
}

std::string ExecutableDir() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

HomeDirSources HomeDirSourcesFromEnvironment(const std::string& optionHome) {
  HomeDirSources s;
  s.optionHome = optionHome;
  if (const char* v = std::getenv("VELMORA_HOME")) s.envHome = v;
  s.exeDir = ExecutableDir();
#ifdef VELMORA_BUILD_DIR
  s.buildTree = VELMORA_BUILD_DIR;
#endif
#ifdef VELMORA_BUILD_DATA_DIR
  s.buildData = VELMORA_BUILD_DATA_DIR;
#endif
  return s;
}

std::string ResolveHomeDir(const HomeDirSources& s) {
  if (!s.optionHome.empty()) return WithSlash(s.optionHome);
  if (!s.envHome.empty()) return WithSlash(s.envHome);
  if (!s.buildData.empty() && Inside(s.exeDir, s.buildTree)) return WithSlash(s.buildData);
  if (!s.exeDir.empty()) {
    // bin/../share/velmora, written without the "..": the directory above
    // the executable's.
    std::string up = s.exeDir;
    while (up.size() > 1 && up.back() == '/') up.pop_back();
    const size_t slash = up.rfind('/');
    up = slash == std::string::npos || slash == 0 ? std::string() : up.substr(0, slash);
    return up + "/share/velmora/";
  }
  return "./";
}

std::string ProgramHomeDir(const std::string& optionHome) {
  HomeDirSources s;
  s.optionHome = optionHome;
  if (const char* v = std::getenv("VELMORA_HOME")) s.envHome = v;
  // Either of them decides alone: the executable's place is not looked up.
  if (!s.optionHome.empty() || !s.envHome.empty()) return ResolveHomeDir(s);
  return ResolveHomeDir(HomeDirSourcesFromEnvironment(optionHome));
}

}  // namespace vm
