#include "util/file_names.h"

#include "util/sjis.h"

namespace vm {
namespace {
constexpr size_t kExtMax = 3;
constexpr size_t kProgramPathMax = 80;

// Index just after the last directory separator or drive colon (0 if none).
size_t LastComponentStart(std::string_view s) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1) {
    if (s[i] == '\\' || s[i] == ':') start = i + 1;
  }
  return start;
}
}  // namespace

std::string MakeFileName(std::string_view name, std::string_view ext, std::string_view dflt) {
  const int slash = PosChar('/', name);
  if (slash > 0) name = name.substr(0, static_cast<size_t>(slash) - 1);
  // The extension dot is looked for in the file's own name, so that a
  // directory such as "..\" or "MY.DIR\" does not swallow the whole name.
  const size_t base = LastComponentStart(name);
  const int dot = PosChar('.', name.substr(base));
  if (dot > 0) name = name.substr(0, base + static_cast<size_t>(dot) - 1);
  if (name.size() <= base) return std::string(dflt);
  std::string out(name);
  out += '.';
  out += ext.substr(0, kExtMax);
  return out;
}

std::string HomeDir(std::string_view programPath) {
  programPath = programPath.substr(0, kProgramPathMax);
  size_t end = 0;
  for (size_t i = 0; i < programPath.size(); i += IsLead(static_cast<unsigned char>(programPath[i])) ? 2 : 1) {
    const char c = programPath[i];
    if (c == '\\' || c == '/' || c == ':') end = i + 1;
  }
  if (end == 0) return std::string();
  std::string dir = UpperSJ(programPath.substr(0, end));
  for (size_t i = 0; i < dir.size(); i += IsLead(static_cast<unsigned char>(dir[i])) ? 2 : 1) {
    if (dir[i] == '/') dir[i] = '\\';
  }
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace vm
