#include "files/path_ops.h"

#include "files/directory_source.h"
#include "util/sjis.h"
#include "util/visible_text.h"


namespace vm {
namespace {

// Byte index of the last "\" outside double-byte characters; npos if none.
size_t LastBackslash(std::string_view s) {
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1)
    if (s[i] == '\\') at = i;
  return at;
}

// One part of the name form: the name part (width 8) or the extension (3).
std::string PartForm(std::string_view part, size_t width) {
  const size_t n = part.size();
  if (n == 0) return width == 8 ? std::string(width, '?') : std::string(width, ' ');
  if (part[0] == '*') {
    const size_t q = width + 1 > n ? width + 1 - n : 0;
    return std::string(q, '?') + std::string(part.substr(1));
  }
  if (n > 1 && part[n - 1] == '*') {
    const size_t q = width + 1 > n ? width + 1 - n : 0;
    return std::string(part.substr(0, n - 1)) + std::string(q, '?');
  }
  std::string out(part);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Position (1-based) of the "." that divides a name: the first one for a
// pattern; for a host file name with several, the last one, so that
// "paper.v2.src" has the extension "src".
int DividingDot(std::string_view text, bool lastDot) {
  if (!lastDot) return PosChar('.', text);
  int at = 0;
  for (size_t i = 0; i < text.size(); i += IsLead(static_cast<unsigned char>(text[i])) ? 2 : 1)
    if (text[i] == '.') at = static_cast<int>(i) + 1;
  return at;
}

void SplitForm(std::string_view text, std::string& name, std::string& ext, bool lastDot = false) {
  const int dot = DividingDot(text, lastDot);
  if (text.empty() || text == "*") {
    name = "????????";
    ext = "???";
  } else if (text == ".") {
    name = "????????";
    ext = "   ";
  } else if (dot == 0) {
    name = PartForm(text, 8);
    ext = PartForm({}, 3);
  } else {
    name = PartForm(text.substr(0, static_cast<size_t>(dot - 1)), 8);
    ext = PartForm(text.substr(static_cast<size_t>(dot)), 3);
  }
}

// The pattern part p (width w) against the name part n.
bool PartMatches(const std::string& p, const std::string& n, size_t w) {
  for (size_t i = 0; i < w && i < p.size(); ++i) {
    const char pc = p[i];
    const char nc = i < n.size() ? n[i] : ' ';
    if (pc != '?' && nc != '?' && pc != nc) return false;
  }
  // A host name's part longer than the form: only a pattern part that ends
  // in a wildcard takes the rest.
  if (n.size() > w && n.find_first_not_of(' ', w) != std::string::npos) return p.size() >= w && p[w - 1] == '?';
  return true;
}

std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// s shown in width columns: whole when it fits, else its first characters
// and "~". Control bytes of the name are shown, not sent.
std::string Shown(std::string_view name, size_t width) {
  const std::string s = VisibleSjis(name);
  if (s.size() <= width) return Padded(s, width);
  return Padded(CutSJ(s, width - 1) + "~", width);
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!dir.empty()) {
    const char last = dir.back();
    const bool trail = dir.size() >= 2 && CharClass(dir, static_cast<int>(dir.size())) == 2;
    if (trail || (last != ':' && last != '\\')) out += '\\';
  }
  out += name;
  return out;
}

void SplitPath(DirectorySource& dirs, std::string& path, std::string& name) {
  if (IsDirectory(dirs, path)) {
    name = "*.*";
    return;
  }
  size_t cut = LastBackslash(path);
  if (cut == std::string::npos) {
    const int colon = PosChar(':', path);
    cut = colon > 0 ? static_cast<size_t>(colon - 1) : std::string::npos;
  }
  if (cut == std::string::npos) {
    name = path;
    path.clear();
  } else {
    name = path.substr(cut + 1);
    path.resize(cut + 1);
  }
}

bool IsDirectory(DirectorySource& dirs, std::string_view text) {
  if (text.empty()) return true;
  const int colon = PosChar(':', text);
  if (colon > 0 && static_cast<size_t>(colon) == text.size()) return true;
  const int bs = PosChar('\\', text);
  if (bs > 0 && static_cast<size_t>(bs) == text.size()) return true;
  if (PosChar('*', text) > 0 || PosChar('?', text) > 0) return false;
  return dirs.IsDir(text);
}

std::string NameForm(std::string_view text) {
  std::string name, ext;
  SplitForm(UpperSJ(text.substr(0, 12)), name, ext);
  return (name + "." + ext).substr(0, 12);
}

bool MatchName(std::string_view pattern, std::string_view name) {
  std::string pn, pe, nn, ne;
  SplitForm(UpperSJ(pattern.substr(0, 12)), pn, pe);
  SplitForm(UpperSJ(name), nn, ne, name != "..");
  return PartMatches(pn, nn, 8) && PartMatches(pe, ne, 3);
}

std::string ListText(std::string_view name, bool isDirectory) {
  std::string out(1, isDirectory && !name.empty() && name[0] != '.' ? '\\' : ' ');
  if (name == "." || name == "..") return out + std::string(8, ' ') + Padded(std::string(name), 4);
  const int dot = DividingDot(name, true);
  if (dot == 0) return out + Shown(name, 12);
  out += Shown(name.substr(0, static_cast<size_t>(dot - 1)), 8);
  out += '.';
  out += Shown(name.substr(static_cast<size_t>(dot)), 3);
  return out;
}

}  // namespace vm
