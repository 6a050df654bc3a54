#include "editor/doc_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host_fs.h"
#include "platform/interaction.h"
#include "platform/output_file.h"
#include "util/file_names.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kEndOfText = 0x1A;
constexpr unsigned char kTab = 0x09;
constexpr size_t kReadLineMax = 255;  // bytes of a line kept while reading it
constexpr int kDefaultWrapWidth = 70;
// A wrapped line can reach width + 11 bytes (a double-byte character after
// width + 9 single bytes); wider widths would cut text off at 127.
constexpr int kWrapWidthMax = kLineMax - 11;
constexpr int kDisplayWhole = 17;
constexpr size_t kDisplayFileMax = 12;
constexpr size_t kWriteChunk = 64 * 1024;

constexpr int kKeyCR = 0x0D;

constexpr std::string_view kNotFound = " is not found.";
constexpr std::string_view kLoading = "  Loading ";
constexpr std::string_view kExpanding = " Expanding tabs...";
constexpr std::string_view kExpandingAgain = "Expanding tabs...";
constexpr std::string_view kSaveAsk = "Save : File Name = ";
constexpr std::string_view kInvalid = " : invalid.";
constexpr std::string_view kWriting = "Writing ";
constexpr std::string_view kCantWrite = "Can't write. Press <ESC>";
// "変換幅=" (wrap width)
constexpr std::string_view kWrapWidth = "\x95\xcf\x8a\xb7\x95\x9d\x3d";
// "ファイル異常です．" (the file is damaged)
constexpr std::string_view kDamaged = "\x83\x74\x83\x40\x83\x43\x83\x8b\x88\xd9\x8f\xed\x82\xc5\x82\xb7\x81\x44";
// "{…}" between the drive and the file part of a long name
constexpr std::string_view kEllipsis = "\x7b\x81\x63\x7d";

// Bytes of a file's text up to its end or its first 0x1A.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size() || static_cast<unsigned char>(text_[pos_]) == kEndOfText; }
  // Next byte; call only when !AtEnd().
  unsigned char Get() { return static_cast<unsigned char>(text_[pos_++]); }
  // Next byte without taking it, or -1 at the end of the text.
  int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(text_[pos_]); }

  // Reads up to the next CR (taken, with an LF right after it) or the end
  // of the text; keeps at most keep bytes in line and returns the length.
  size_t ReadLine(std::string& line, size_t keep) {
    line.clear();
    if (AtEnd()) return 0;
    const char* p = text_.data() + pos_;
    const char* end = text_.data() + text_.size();
    const char* q = static_cast<const char*>(std::memchr(p, kCR, static_cast<size_t>(end - p)));
    if (q == nullptr) q = end;
    if (const void* sub = std::memchr(p, kEndOfText, static_cast<size_t>(q - p))) q = static_cast<const char*>(sub);
    const size_t n = static_cast<size_t>(q - p);
    line.assign(p, std::min(n, keep));
    pos_ += n;
    if (q < end && *q == '\r') {
      ++pos_;
      if (Peek() == kLF) ++pos_;
    }
    return n;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The whole of an open file; false on a read error.
bool ReadWhole(std::FILE* f, std::string& bytes) {
  bytes.clear();
  char buf[64 * 1024];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  return !std::ferror(f);
}

// Position (0-based) just after the last "\" of name, found by characters;
// npos when there is none.
size_t AfterLastBackslash(std::string_view name) {
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < name.size(); i += IsLead(static_cast<unsigned char>(name[i])) ? 2 : 1) {
    if (name[i] == '\\') at = i + 1;
  }
  return at;
}

// s cut to at most max bytes without splitting a double-byte character.
std::string CutWhole(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  size_t n = max;
  if (CharClass(s, static_cast<int>(max)) == 1) n = max - 1;
  return std::string(s.substr(0, n));
}

// Expansion that stops once the result is longer than limit (so that a huge
// tab length costs nothing); a result longer than limit did not fit.
std::string ExpandUpTo(std::string_view line, int tabLen, size_t limit) {
  const int t = tabLen == 0 ? 2 : tabLen;
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    if (out.size() > limit) break;
    if (static_cast<unsigned char>(c) == kTab) {
      const size_t n = t > 0 ? static_cast<size_t>(t) - out.size() % static_cast<size_t>(t) : 1;
      out.append(std::min(n, limit + 1 - out.size()), ' ');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// --- text rules -----------------------------------------------------------

std::string ExpandTabs(std::string_view line, int tabLen) {
  if (line.find(static_cast<char>(kTab)) == std::string_view::npos) return std::string(line);
  std::string out = ExpandUpTo(line, tabLen, kLineMax);
  if (out.size() > static_cast<size_t>(kLineMax)) out.resize(kLineMax);
  return out;
}

std::string CompressTabs(std::string_view line, int tabLen) {
  const int t = tabLen == 0 ? 2 : tabLen;
  const size_t n = line.size();
  std::string out;
  out.reserve(n);
  size_t pending = 0;
  size_t i = 0;
  while (i < n) {
    if (line[i] != ' ') {
      if (pending > 0) out.append(pending, ' ');
      pending = 0;
      size_t j = i;
      while (j < n && line[j] != ' ') ++j;
      out.append(line.data() + i, j - i);
      i = j;
      continue;
    }
    ++pending;
    ++i;  // now the blank's 1-based position
    if (t > 0 && i % static_cast<size_t>(t) == 0) {
      // Blanks never run on past a tab stop: a tab there would only reach
      // this stop when expanded. A single blank before the stop stays one.
      out += pending > 1 ? static_cast<char>(kTab) : ' ';
      pending = 0;
    }
  }
  // Blanks at the line's end are dropped (a tab written there stays).
  if (n > 0 && line.back() == ' ') {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

std::string WithDefaultExtension(std::string_view name) {
  std::string out(name);
  if (!out.empty() && PosChar('.', out) == 0) out += ".SRC";
  return out;
}

std::string FilePart(std::string_view name) {
  size_t at = AfterLastBackslash(name);
  if (at == std::string_view::npos) {
    const int colon = PosChar(':', name);
    at = colon > 0 ? static_cast<size_t>(colon) : 0;
  }
  return std::string(name.substr(at));
}

std::string BackupName(std::string_view docName) { return MakeFileName(docName, "BAK", "NONAME.BAK"); }

std::string DisplayNameOf(std::string_view docName, std::string_view currentDir) {
  if (docName.size() <= static_cast<size_t>(kDisplayWhole)) return std::string(docName);
  std::string out(PosChar(':', docName) > 0 ? docName.substr(0, 2) : currentDir.substr(0, 2));
  out += kEllipsis;
  const size_t at = AfterLastBackslash(docName);
  out += CutWhole(at == std::string_view::npos ? docName : docName.substr(at), kDisplayFileMax);
  return CutWhole(out, kDisplayNameMax);
}

// --- the real file system ----------------------------------------------------

std::string PosixDocFileOps::HostPath(std::string_view sjisName) { return hostfs::ToHostPath(sjisName); }

std::string PosixDocFileOps::CurrentDirDos() { return hostfs::CurrentDirDos(); }

DocFileOps::Kind PosixDocFileOps::KindOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    // A dangling link still occupies the name.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0) return Kind::kOther;
    return Kind::kNone;
  }
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  return Kind::kOther;
}

bool PosixDocFileOps::SameFile(const std::string& a, const std::string& b) {
  return a == b || SameHostFile(a, b);
}

std::FILE* PosixDocFileOps::OpenRead(const std::string& path) {
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool PosixDocFileOps::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixDocFileOps::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixDocFileOps::KeepAsBackup(const std::string& doc, const std::string& backup) {
  if (::link(doc.c_str(), backup.c_str()) == 0) return true;
  return ::rename(doc.c_str(), backup.c_str()) == 0;
}

int PosixDocFileOps::CreateTemp(const std::string& beside, std::string& tempPath) {
  return CreateFileBeside(beside, "save", tempPath);
}

bool PosixDocFileOps::Write(int fd, const char* data, size_t n) { return WriteAllBytes(fd, data, n); }

bool PosixDocFileOps::Sync(int fd) { return ::fsync(fd) == 0; }

bool PosixDocFileOps::Close(int fd) { return ::close(fd) == 0; }

void PosixDocFileOps::SyncDirOf(const std::string& path) { SyncDirectoryOf(path); }

// --- loading and saving ----------------------------------------------------------

DocFiles::DocFiles(TextBuffer& buffer, DocumentInfo& info, DocFileOps& ops)
    : buf_(buffer), info_(info), ops_(ops) {}

bool DocFiles::IsValidFileName(std::string_view name) {
  const std::string part = FilePart(name);
  if (part.empty() || part == ".") return false;
  if (PosChar('*', part) > 0 || PosChar('?', part) > 0) return false;
  return ops_.KindOf(ops_.HostPath(name)) != DocFileOps::Kind::kDirectory;
}

void DocFiles::MakeDisplayName() { info_.displayName = DisplayNameOf(info_.name, ops_.CurrentDirDos()); }

std::string DocFiles::AskFileName(std::string_view name) {
  std::string edited = PromptLine(buf_.Con(), name);
  return WithDefaultExtension(CutWhole(UpperSJ(edited), kDisplayNameMax));
}

void DocFiles::ReadLines(std::string_view text, int first, LoadResult& result) {
  TextReader in(text);
  int last = first - 1;
  std::string line;
  for (;;) {
    if (in.AtEnd()) break;
    if (last >= buf_.Capacity() || buf_.Budget().LargestFree() <= kReserveBytes) {
      result.cutShort = true;
      break;
    }
    const size_t length = in.ReadLine(line, kReadLineMax);
    if (length > static_cast<size_t>(kLineMax)) {
      result.wrapped = true;
      result.longLine = last - first + 2;
      break;
    }
    buf_.SetLine(++last, line);
  }
  result.lines = last - first + 1;
}

void DocFiles::ReadWrapped(std::string_view text, int first, int width, LoadResult& result) {
  TextReader in(text);
  Console& con = buf_.Con();
  int last = first - 1;
  std::string pending;
  const size_t w = static_cast<size_t>(width);
  result.cutShort = false;
  for (;;) {
    if (last >= buf_.Capacity() || buf_.Budget().LargestFree() <= kReserveBytes) {
      result.cutShort = !in.AtEnd() || !pending.empty();
      break;
    }
    if (in.AtEnd()) {
      if (!pending.empty()) buf_.SetLine(++last, pending);
      break;
    }
    const unsigned char b = in.Get();
    bool ends;
    if (IsLead(b)) {
      pending += static_cast<char>(b);
      if (in.AtEnd()) {
        // The lead byte is kept: the loaded text holds every byte of the file.
        con.LineEnd();
        con.Write(kDamaged);
        con.LineEnd();
        continue;
      }
      pending += static_cast<char>(in.Get());
      ends = pending.size() >= w;
    } else {
      if (b >= 0x20) pending += static_cast<char>(b);
      ends = b == kCR || (b == ' ' && pending.size() + 6 > w) || pending.size() > w + 9;
    }
    if (ends) {
      buf_.SetLine(++last, pending);
      pending.clear();
    }
  }
  result.lines = last - first + 1;
}

LoadResult DocFiles::LoadFile(std::string_view nameIn, int promptRow) {
  Console& con = buf_.Con();
  LoadResult result;
  std::string name = WithDefaultExtension(CutWhole(nameIn, kDocNameMax));

  bool chosen = true;
  if (PosChar('*', name) > 0 || !IsValidFileName(name)) {
    if (chooser_) {
      std::string path;
      chosen = chooser_(promptRow, path) == kKeyCR;
      name = CutWhole(path, kDocNameMax);
    }
    // Without a chooser the name goes on as it is and is not found below.
  }

  if (chosen) {
    std::FILE* f = nullptr;
    if (!name.empty() && IsValidFileName(name)) {
      const std::string host = ops_.HostPath(name);
      if (ops_.KindOf(host) == DocFileOps::Kind::kFile) f = ops_.OpenRead(host);
    }
    bool opened = f != nullptr;
    // The file's text in Shift-JIS with CR line ends, whatever its form.
    std::string text;
    TextForm form;
    TextDecodeError bad;
    bool decoded = false;
    if (f != nullptr) {
      std::string bytes;
      const bool read = ReadWhole(f, bytes);
      std::fclose(f);
      if (!read) {
        opened = false;
      } else {
        decoded = DecodeTextFile(bytes, encoding_, text, form, bad);
      }
    }
    if (!opened) {
      con.Write(VisibleSjis(name));
      con.Write(kNotFound);
      if (waitForKeys_) con.GetCommandKey();
      result.status = LoadResult::Status::kNotFound;
    } else if (!decoded) {
      con.Write(VisibleSjis(name));
      con.Write(":" + std::to_string(bad.line) + ": ");
      con.Write(VisibleSjis(hostfs::Utf8ToSjis(bad.message)));
      if (waitForKeys_) con.GetCommandKey();
      result.status = LoadResult::Status::kBadText;
      result.errorLine = bad.line;
      result.error = bad.message;
    } else {
      con.Write(kLoading);
      con.Write(VisibleSjis(name));
      const bool wasEmpty = buf_.IsEmpty();
      const int first = buf_.LineCount() + 1;
      ReadLines(text, first, result);
      if (result.wrapped) {
        con.Write(kWrapWidth);
        double w = kDefaultWrapWidth;
        if (waitForKeys_) w = std::round(PromptNumber(con, kDefaultWrapWidth));
        if (!(w >= 1)) w = 1;  // also catches NaN
        if (w > kWrapWidthMax) w = kWrapWidthMax;
        result.wrapWidth = static_cast<int>(w);
        ReadWrapped(text, first, static_cast<int>(w), result);
      }
      // An empty buffer takes the file's form; lines read into a document
      // become part of its own form.
      if (wasEmpty) info_.form = form;
      const int last = first + result.lines - 1;

      TextMarks& m = buf_.marks;
      m.blockFirstLine = first;
      m.blockFirstColumn = 1;
      m.blockLastLine = last;
      m.blockLastColumn = kLineMax;
      con.Write(kExpanding);
      for (int i = first; i <= last; ++i) {
        const std::string& line = buf_.Line(i);
        if (line.find(static_cast<char>(kTab)) == std::string::npos) continue;
        // A line whose expansion would not fit keeps its tabs rather than
        // lose its end.
        std::string expanded = ExpandUpTo(line, info_.tabLen, kLineMax);
        if (expanded.size() <= static_cast<size_t>(kLineMax)) buf_.SetLine(i, expanded);
      }

      if (result.lines > 0) buf_.SetLineCount(last);
      buf_.MoveBlock();
      // A document that was empty now holds just the file; anything else has
      // changed. A load cut short is not the file either.
      buf_.saved = wasEmpty && !result.cutShort;
      result.status = LoadResult::Status::kLoaded;
      result.name = name;
    }
    if (waitForKeys_ && (buf_.LineCount() >= buf_.Capacity() || result.cutShort)) buf_.OutOfSpaceWarning();
  }

  con.CursorTo(1, 1);
  con.EraseEol();
  return result;
}

bool DocFiles::WriteDocument(const std::string& hostDoc) {
  std::string tempPath;
  const int fd = ops_.CreateTemp(hostDoc, tempPath);
  if (fd < 0) return false;
  Console& con = buf_.Con();

  if (info_.tabLen > 0) {
    con.Write("Compress tabs(");
    con.Write(std::to_string(info_.tabLen));
    con.Write(") ...");
  }
  con.Write("\r");
  con.EraseEol();
  con.Write(kWriting);
  con.Write(VisibleSjis(info_.name));

  buf_.TrimTrailingEmptyLines();
  bool ok = true;
  // A document read in UTF-8 or with LF line ends is written back so; the
  // lines are converted a chunk at a time, each chunk ending with a line.
  const TextForm& form = info_.form;
  const bool converted = form.encoding != TextEncoding::kShiftJis || form.lfLineEnds;
  std::string out, bytes;
  out.reserve(kWriteChunk + 256);
  bool first = true;
  auto flush = [&]() {
    if (!converted) return ops_.Write(fd, out.data(), out.size());
    TextDecodeError bad;
    TextForm chunkForm = form;
    chunkForm.byteOrderMark = form.byteOrderMark && first;
    first = false;
    return EncodeTextFile(out, chunkForm, bytes, bad) && ops_.Write(fd, bytes.data(), bytes.size());
  };
  for (int i = 1; i <= buf_.LineCount() && ok; ++i) {
    if (info_.tabLen > 0) {
      out += CompressTabs(buf_.Line(i), info_.tabLen);
    } else {
      out += buf_.Line(i);
    }
    out += "\r\n";
    if (out.size() >= kWriteChunk) {
      ok = flush();
      out.clear();
    }
  }
  if (ok && (!out.empty() || (first && converted && form.byteOrderMark))) ok = flush();
  if (ok) ok = ops_.Sync(fd);
  const bool closed = ops_.Close(fd);
  ok = ok && closed;

  if (ok) {
    // The new version is complete on the disk; now the old one becomes the
    // backup and the new one takes the document's name.
    const std::string hostBak = ops_.HostPath(BackupName(info_.name));
    const bool docExists = ops_.KindOf(hostDoc) != DocFileOps::Kind::kNone;
    bool movedAway = false;
    if (docExists && !ops_.SameFile(hostDoc, hostBak)) {
      // Failing to keep a backup does not stop the save (the old backup
      // may be in the way); the document is replaced in one step below.
      if (ops_.KeepAsBackup(hostDoc, hostBak)) movedAway = ops_.KindOf(hostDoc) == DocFileOps::Kind::kNone;
    }
    ok = ops_.Rename(tempPath, hostDoc);
    if (!ok && movedAway) ops_.Rename(hostBak, hostDoc);
    ops_.SyncDirOf(hostDoc);
  }
  if (!ok) ops_.Remove(tempPath);
  return ok;
}

bool DocFiles::SaveFile(std::string_view nameIn) {
  Console& con = buf_.Con();
  info_.name = CutWhole(nameIn, kDocNameMax);
  if (!IsValidFileName(info_.name)) {
    con.Write(kSaveAsk);
    info_.name = AskFileName(info_.name);
    MakeDisplayName();
    if (info_.name.empty()) return false;
  }

  bool ok = false;
  if (IsValidFileName(info_.name)) {
    const std::string hostDoc = ops_.HostPath(info_.name);
    const std::string bakName = BackupName(info_.name);
    const std::string hostBak = ops_.HostPath(bakName);
    // A document named like its own backup has no backup: deleting "the
    // backup" would delete the document.
    if (!ops_.SameFile(hostDoc, hostBak) && ops_.KindOf(hostBak) != DocFileOps::Kind::kNone) {
      if (!ops_.Remove(hostBak)) {
        con.Write(VisibleSjis(bakName));
        con.Write(kInvalid);
        con.LineEnd();
      }
    }
    ok = WriteDocument(hostDoc);
  }

  if (ok) {
    buf_.saved = true;
    info_.settingsName = CutWhole(info_.name, kSettingsNameMax);
    MakeDisplayName();
  } else {
    con.Write("\r");
    con.Write(kCantWrite);
    con.GetCommandKey();
    buf_.saved = false;
  }
  con.Write("\r");
  con.EraseEol();
  if (info_.tabLen > 0) con.Write(kExpandingAgain);
  con.LineEnd();
  return ok;
}

}  // namespace vm
