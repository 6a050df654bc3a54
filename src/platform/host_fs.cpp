/*
 * Turns DOS-style Shift-JIS names into host paths and back, and does the file and directory calls
 * on the result. A name is cut up by Parse and walked by Resolve, which asks MatchComponent for
 * the spelling on disk; ToHostPath and ResolveIn both end there. HostToDos goes the other way and
 * picks a drive letter from the environment, which is read anew at each call. Relative names
 * depend on the process's current directory, so ChangeDirDos alters what later calls find.
 */
#include "platform/host_fs.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/iconv_text.h"
#include "util/sjis.h"

namespace vm::hostfs {
namespace {

// One iconv descriptor per direction and thread: opening one costs far more
// than converting a file name.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; a byte sequence without a form in the target encoding
  // becomes "?" and clears ok.
  std::string Run(std::string_view in, bool& ok) {
    // Without a converter the bytes come back unconverted, and ok tells the caller so.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      ok = false;
      return std::string(in);
    }
    return IconvText(cd_, in, ok);
  }

 private:
  iconv_t cd_;
};

// A descriptor carries conversion state between calls, so threads must not share one; thread_local
// gives each its own, opened at first use.
Converter& ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

Converter& ToSjis() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0;
}

bool IsHostDir(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Host directory that `dir` names, for opendir ("" is the current directory).
const char* DirForListing(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

// The on-disk spelling of one component in dir: the exact name when it
// exists, else the first entry (by byte order) whose Shift-JIS form equals
// the component with single-byte letters upper-cased. Empty when none.
std::string MatchComponent(const std::string& dir, std::string_view sjisComp, const std::string& utf8Comp) {
  // An exact name wins without the directory being read.
  if (Exists(Join(dir, utf8Comp))) return utf8Comp;
  DIR* d = opendir(DirForListing(dir));
  if (d == nullptr) return std::string();
  const std::string want = UpperSJ(sjisComp);
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool ok = true;
    const std::string sj = Utf8ToSjis(name, &ok);
    if (!ok || sj.size() != want.size()) continue;
    if (UpperSJ(sj) != want) continue;
    // readdir promises no order, so the smallest name is kept to make the choice repeatable: for
    // "paper.src" with "Paper.src" and "PAPER.SRC" on disk, "PAPER.SRC" is taken.
    if (best.empty() || name < best) best = name;
  }
  closedir(d);
  return best;
}

// Splits a system text into its drive letter (0 if none), whether it is
// rooted, and its components.
struct ParsedName {
  char drive = 0;
  bool rooted = false;
  bool trailingSep = false;
  // Views into the parsed text, which must outlive them.
  std::vector<std::string_view> parts;
};

// "a:\FONT24\X.CHR" gives drive 'A', rooted, and the parts "FONT24" and "X.CHR". Doubled
// separators add no empty part.
ParsedName Parse(std::string_view s) {
  ParsedName p;
  size_t i = 0;
  if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') {
    p.drive = UpperLetter(s[0]);
    p.rooted = true;  // no per-drive current directory: "C:X" is "C:\X"
    i = 2;
  }
  if (i < s.size() && IsSep(s[i])) p.rooted = true;
  size_t start = i;
  // Separators are found by characters so that a trail byte 5Ch is kept.
  while (i <= s.size()) {
    const bool end = i == s.size();
    if (end || IsSep(s[i])) {
      if (i > start) p.parts.push_back(s.substr(start, i - start));
      if (end) break;
      start = i + 1;
      ++i;
      continue;
    }
    i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // A lead byte at the very end would step past it and end the loop before the last part is
    // stored; stopping at the end lets the next round store it.
    if (i > s.size()) i = s.size();
  }
  // A last byte 5Ch may be the second half of a character, which the class test rules out.
  p.trailingSep = !s.empty() && IsSep(s.back()) && CharClass(s, static_cast<int>(s.size())) != 2;
  return p;
}

std::string CurrentHostDir() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return std::string();
  return buf;
}

// The drive that a name such as "\PAPER.SRC", rooted but without a letter, belongs to; C when the
// current directory has no DOS form.
char CurrentDrive() {
  std::string dos;
  if (HostToDos(CurrentHostDir(), dos) && !dos.empty()) return dos[0];
  return 'C';
}

// Builds the path from the left, each component looked up in the directory found so far. An empty
// hostDir stands for the current directory and leaves the path relative; an empty name then gives
// an empty path, which callers treat as failure.
std::string Resolve(const std::string& hostDir, std::string_view sjisName) {
  const ParsedName p = Parse(sjisName);
  std::string path;
  if (p.rooted) {
    path = DriveRoot(p.drive != 0 ? p.drive : CurrentDrive());
  } else {
    path = hostDir;
  }
  bool matching = true;
  for (std::string_view comp : p.parts) {
    bool ok = true;
    std::string utf8 = SjisToUtf8(comp, &ok);
    // A component without a UTF-8 form is used with its bytes as given.
    if (!ok) utf8 = std::string(comp);
    // Dot names are passed on for the host to resolve, not folded here.
    if (comp == "." || comp == "..") {
      path = Join(path, utf8);
      continue;
    }
    if (matching) {
      const std::string onDisk = MatchComponent(path, comp, utf8);
      if (!onDisk.empty()) {
        path = Join(path, onDisk);
        continue;
      }
      matching = false;  // nothing below a missing component exists either
    }
    path = Join(path, utf8);
  }
  if (p.trailingSep && !path.empty() && path.back() != '/') path += '/';
  if (path.empty() && !p.parts.empty()) path = ".";
  return path;
}

// UnderRoot needs a root without a slash at its end, "/" itself excepted.
std::string NormalizeRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The byte after the prefix has to be a slash: root "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
bool UnderRoot(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace

namespace {

// Both encodings keep the 7-bit codes as they are, so a text of them alone
// needs no converter (whose first use loads the CP932 tables).
bool SevenBit(std::string_view s) {
  // Where char is signed, bytes from 80h up are negative and would pass the test without the cast.
  return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis, bool* ok) {
  bool good = true;
  std::string out = SevenBit(sjis) ? std::string(sjis) : ToUtf8().Run(sjis, good);
  if (ok != nullptr) *ok = good;
  return out;
}

std::string Utf8ToSjis(std::string_view utf8, bool* ok) {
  bool good = true;
  std::string out = SevenBit(utf8) ? std::string(utf8) : ToSjis().Run(utf8, good);
  if (ok != nullptr) *ok = good;
  return out;
}

std::string DriveRoot(char letter) {
  std::string var = "VELMORA_DRIVE_";
  var += UpperLetter(letter);
  const char* v = std::getenv(var.c_str());
  if (v == nullptr || *v == '\0') return "/";
  std::string root = v;
  if (root.back() != '/') root += '/';
  return root;
}

bool HostToDos(const std::string& hostPath, std::string& dos) {
  dos.clear();
  if (hostPath.empty() || hostPath[0] != '/') return false;
  char letter = 0;
  std::string rootUsed;
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::string var = "VELMORA_DRIVE_";
    var += c;
    const char* v = std::getenv(var.c_str());
    if (v == nullptr || *v == '\0') continue;
    const std::string root = NormalizeRoot(v);
    // The longest root wins: with D at "/mnt" and E at "/mnt/dos", "/mnt/dos/X" lies on E. For
    // equal roots the earlier letter stays.
    if (UnderRoot(hostPath, root) && root.size() > rootUsed.size()) {
      letter = c;
      rootUsed = root;
    }
  }
  if (letter == 0) {
    // A and B come last, so they are used only when every other letter has a root of its own.
    static const char kOrder[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";
    for (const char* c = kOrder; *c != '\0'; ++c) {
      if (DriveRoot(*c) == "/") {
        letter = *c;
        rootUsed = "/";
        break;
      }
    }
    if (letter == 0) return false;
  }
  // With E at "/mnt/dos", "/mnt/dos/FONT24/X.CHR" leaves "FONT24/X.CHR" once the slashes are cut
  // and becomes "E:\FONT24\X.CHR". The root itself leaves nothing and becomes "E:\".
  std::string rest = rootUsed == "/" ? hostPath.substr(1) : hostPath.substr(rootUsed.size());
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  bool ok = true;
  std::string sj = Utf8ToSjis(rest, &ok);
  if (!ok) return false;
  for (size_t i = 0; i < sj.size(); i += IsLead(static_cast<unsigned char>(sj[i])) ? 2 : 1) {
    if (sj[i] == '/') sj[i] = '\\';
  }
  dos = std::string(1, letter) + ":\\" + sj;
  return true;
}

std::string ToHostPath(std::string_view sjisName) { return Resolve(std::string(), sjisName); }

std::string ResolveIn(const std::string& hostDir, std::string_view sjisName) {
  return Resolve(hostDir, sjisName);
}

// The result runs parallel to sjisNames. A name gets an entry in wanted only if its exact spelling
// is not on disk; best then collects its match from the one listing.
std::vector<std::string> ResolveEachIn(const std::string& hostDir, const std::vector<std::string_view>& sjisNames) {
  std::vector<std::string> paths(sjisNames.size());
  std::vector<std::string> wanted(sjisNames.size()), best(sjisNames.size());
  bool list = false;
  for (size_t i = 0; i < sjisNames.size(); ++i) {
    const std::string_view comp = sjisNames[i];
    bool ok = true;
    std::string utf8 = SjisToUtf8(comp, &ok);
    if (!ok) utf8 = std::string(comp);
    paths[i] = Join(hostDir, utf8);
    // Names of more than one part, dot names and exact names need no listing.
    if (comp.empty() || comp == "." || comp == ".." || comp.find_first_of("\\/:") != std::string_view::npos) {
      // These take the full walk, which replaces the simple join above.
      paths[i] = Resolve(hostDir, comp);
    } else if (!Exists(paths[i])) {
      wanted[i] = UpperSJ(comp);
      list = true;
    }
  }
  if (!list) return paths;
  // As MatchComponent: the first entry by byte order whose Shift-JIS form
  // equals the name with single-byte letters upper-cased.
  if (DIR* d = opendir(DirForListing(hostDir))) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool ok = true;
      const std::string sj = Utf8ToSjis(name, &ok);
      if (!ok) continue;
      const std::string upper = UpperSJ(sj);
      for (size_t i = 0; i < wanted.size(); ++i)
        if (!wanted[i].empty() && upper == wanted[i] && (best[i].empty() || name < best[i])) best[i] = name;
    }
    closedir(d);
  }
  // A name without a match keeps the path with the spelling given.
  for (size_t i = 0; i < wanted.size(); ++i)
    if (!best[i].empty()) paths[i] = Join(hostDir, best[i]);
  return paths;
}

bool FileExists(std::string_view sjisName) {
  const std::string path = ToHostPath(sjisName);
  // On Linux a directory can be opened with "rb", so it has to be ruled out first.
  if (path.empty() || IsHostDir(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// A write mode follows the same matching: "paper.src" overwrites an existing "PAPER.SRC" unless
// the exact name is there too.
std::FILE* Open(std::string_view sjisName, const char* mode) {
  const std::string path = ToHostPath(sjisName);
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool ReadHostFile(const std::string& hostPath, std::string& bytes) {
  bytes.clear();
  if (hostPath.empty() || IsHostDir(hostPath)) return false;
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. A partly read
  // file is thrown away, while an empty file succeeds with no bytes.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) bytes.clear();
  return !failed;
}

bool ReadFile(std::string_view sjisName, std::string& bytes) {
  return ReadHostFile(ToHostPath(sjisName), bytes);
}

// Empty when the current directory cannot be read or has no DOS form.
std::string CurrentDirDos() {
  std::string dos;
  HostToDos(CurrentHostDir(), dos);
  return dos;
}

bool ChangeDirDos(std::string_view sjisDir) {
  if (sjisDir.empty()) return false;
  const std::string path = ToHostPath(sjisDir);
  // chdir acts on the whole process, so relative names in all threads move with it.
  return !path.empty() && chdir(path.c_str()) == 0;
}

bool DriveCurrentDir(char letter, std::string& dos) {
  dos.clear();
  if (!IsDriveLetter(letter)) return false;
  const char want = UpperLetter(letter);
  std::string cur;
  if (!HostToDos(CurrentHostDir(), cur)) return false;
  if (!cur.empty() && cur[0] == want) {
    dos = cur;
  } else {
    // Drives have no current directory of their own: with "C:\WORK" current, 'd' gives "D:\".
    dos = std::string(1, want) + ":\\";
  }
  return true;
}

bool ListDir(std::string_view sjisDir, std::vector<DirEntry>& entries, bool includeDots) {
  entries.clear();
  const std::string dir = sjisDir.empty() ? std::string() : ToHostPath(sjisDir);
  DIR* d = opendir(DirForListing(dir));
  if (d == nullptr) return false;
  std::vector<DirEntry> dots;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const bool isDot = name == "." || name == "..";
    if (isDot && !includeDots) continue;
    bool ok = true;
    DirEntry entry;
    entry.name = Utf8ToSjis(name, &ok);
    if (!ok) continue;  // no Shift-JIS form: never shown garbled
    struct stat st;
    // stat follows links, so a link to a directory is listed as one. If it fails, the entry stays
    // in the list with size and time 0.
    if (stat(Join(dir.empty() ? "." : dir, name).c_str(), &st) == 0) {
      entry.isDir = S_ISDIR(st.st_mode);
      entry.size = static_cast<unsigned long long>(st.st_size);
      entry.mtime = static_cast<long long>(st.st_mtime);
    } else if (isDot) {
      entry.isDir = true;
    }
    (isDot ? dots : entries).push_back(std::move(entry));
  }
  closedir(d);
  // The dot entries are sorted apart because names starting with "!" or "-" have smaller bytes and
  // would come before them.
  auto byName = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
  std::sort(entries.begin(), entries.end(), byName);
  std::sort(dots.begin(), dots.end(), byName);
  entries.insert(entries.begin(), dots.begin(), dots.end());
  return true;
}

unsigned long long FreeBytes(std::string_view sjisDir) {
  const std::string dir = sjisDir.empty() ? std::string(".") : ToHostPath(sjisDir);
  struct statvfs vs;
  if (statvfs(dir.c_str(), &vs) != 0) return 0;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000. The cast comes first so that the product is formed in the wide type.
  return static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
}

}  // namespace vm::hostfs
