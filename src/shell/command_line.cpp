#include "shell/command_line.h"

#include <sys/stat.h>

#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {
namespace {

bool IsRegular(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A document as the loader will find it: spelt in any case, and with the
// default extension ".SRC" when its name has none.
bool IsHostFile(const std::string& p) {
  if (p.empty()) return false;
  if (IsRegular(p)) return true;
  bool ok = true;
  const std::string sjis = hostfs::Utf8ToSjis(p, &ok);
  if (!ok) return false;
  if (IsRegular(hostfs::ToHostPath(sjis))) return true;
  const size_t slash = p.rfind('/');
  const std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  return !last.empty() && last.find('.') == std::string::npos && IsRegular(hostfs::ToHostPath(sjis + ".SRC"));
}

bool IsHostDir(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st;
  return !p.empty() && lstat(p.c_str(), &st) == 0;
}

std::string ExpandTilde(const std::string& arg, const std::string& home) {
  if (home.empty() || arg.empty() || arg[0] != '~') return arg;
  if (arg.size() == 1) return home;
  if (arg[1] != '/') return arg;  // "~user" is left to the shell
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h + arg.substr(1);
}

// A host path (UTF-8) as a system text: "/" becomes "\", absolute paths get
// their drive. False when it has no Shift-JIS form.
bool HostPathToSystem(const std::string& host, std::string& sys) {
  if (!host.empty() && host[0] == '/') return hostfs::HostToDos(host, sys);
  bool ok = true;
  sys = hostfs::Utf8ToSjis(host, &ok);
  if (!ok) return false;
  for (size_t i = 0; i < sys.size(); i += IsLead(static_cast<unsigned char>(sys[i])) ? 2 : 1) {
    if (sys[i] == '/') sys[i] = '\\';
  }
  return true;
}

}  // namespace

bool ReadDocumentArg(const std::string& arg, const std::string& home, const LocaleEncoding& enc,
                     DocumentArg& out, std::string& error) {
  out = DocumentArg();
  error.clear();
  bool ok = true;
  const std::string utf8 = ExpandTilde(LocaleToUtf8(arg, enc, &ok), home);
  if (!ok) {
    error = "'" + arg + "': not a valid name in this locale";
    return false;
  }
  // "/C", "/T4": the program's own options, not a host path.
  if (!utf8.empty() && utf8[0] == '/') {
    const size_t next = utf8.find('/', 1);
    const std::string first = utf8.substr(0, next);
    if (first.size() <= 1 || !Exists(first)) {
      out.systemArg = hostfs::Utf8ToSjis(utf8, &ok);
      if (!ok) {
        error = "'" + arg + "' has no Shift-JIS form";
        return false;
      }
      out.systemName.clear();
      return true;
    }
  }
  // Cut points: the whole argument, then every "/" from the right.
  size_t cut = std::string::npos;
  if (IsHostFile(utf8)) {
    cut = utf8.size();
  } else {
    for (size_t p = utf8.rfind('/'); p != std::string::npos && p > 0; p = utf8.rfind('/', p - 1)) {
      if (IsHostFile(utf8.substr(0, p))) {
        cut = p;
        break;
      }
      if (p == 0) break;
    }
  }
  if (cut != std::string::npos) {
    out.exists = true;
  } else {
    // A new file: keep the longest existing directory, the name ends at the
    // next "/" after it.
    size_t dirEnd = 0;  // index after the directory's "/"
    for (size_t p = utf8.find('/'); p != std::string::npos; p = utf8.find('/', p + 1)) {
      const std::string dir = p == 0 ? std::string("/") : utf8.substr(0, p);
      if (!IsHostDir(dir)) break;
      dirEnd = p + 1;
    }
    const size_t slash = utf8.find('/', dirEnd);
    cut = slash == std::string::npos ? utf8.size() : slash;
  }
  out.hostFile = utf8.substr(0, cut);
  if (cut < utf8.size()) {
    out.hasTail = true;
    out.tail = hostfs::Utf8ToSjis(utf8.substr(cut + 1), &ok);
    if (!ok) {
      error = "'" + arg + "': the options have no Shift-JIS form";
      return false;
    }
  }
  if (!HostPathToSystem(out.hostFile, out.systemName)) {
    error = "'" + arg + "': the file name has no Shift-JIS form";
    return false;
  }
  out.systemArg = out.systemName;
  if (out.hasTail) out.systemArg += "/" + out.tail;
  return true;
}

bool ReadVelmoraCommandLine(const std::vector<std::string>& args, const std::string& home,
                            const LocaleEncoding& enc, VelmoraCommandLine& out, std::string& error) {
  out = VelmoraCommandLine();
  if (!ParseGnuOptions(args, out.options, error)) return false;
  if (out.options.help || out.options.version) return true;  // nothing else is read
  const auto& rest = out.options.args;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == 0) {
      if (!ReadDocumentArg(rest[0], home, enc, out.document, error)) return false;
      out.systemArgs.push_back(out.document.systemArg);
      continue;
    }
    bool ok = true;
    out.systemArgs.push_back(LocaleToSjis(rest[i], enc, &ok));
    if (!ok) {
      error = "'" + rest[i] + "' has no Shift-JIS form";
      return false;
    }
  }
  return true;
}

}  // namespace vm
