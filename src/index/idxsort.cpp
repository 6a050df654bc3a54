/*
 * Sorts index lines by reading and page and merges the pages of equal terms. RunIdxsort drives the
 * steps: an EntryReader turns the input into bracketed entries, SortEntries orders them by
 * Compare, and FormatIndex joins neighbours with the same term. HostIndexFiles keeps the text form
 * between its calls, so Read has to come before Write for the output to follow the input.
 */
#include "index/idxsort.h"

#include <cstdio>

#include "platform/host_fs.h"
#include "platform/output_file.h"
#include "util/brackets.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm::idx {
namespace {

// Console texts (Shift-JIS).
const char kReading[] = "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x81" "F";  // 読み込み：
// The literal is split before "C" because that letter is also a hexadecimal digit and would be
// taken into the \x83 escape.
const char kNotFound[] =
    " \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";  //  ファイルが見つかりません。
const char kCheckPath[] =
    "\x83p\x83X\x82\xC6\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x8Am\x82\xA9\x82\xDF\x82\xC4\x89\xBA"
    "\x82\xB3\x82\xA2\x81" "B";  // パスとファイル名を確かめて下さい。
const char kSorting[] = "\x83\\\x81[\x83g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B.....";  // ソートしています。.....
const char kWriting[] = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x81" "F";  // 書き込み：
const char kWriteFailed[] =
    " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B";  //  に書き込めませんでした。
const char kIsTheInput[] =
    " \x82\xcd\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc6\x93\xaf\x82\xb6\x82\xc5\x82\xb7\x81\x42"
    "\x95\xca\x82\xcc\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xf0\x8e\x77\x92\xe8\x82\xb5"
    "\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42";  //  は入力ファイルと同じです。別の出力ファイル名を指定して下さい。
const char kNewLine[] = "\n";

// The page field as an integer; 0 when it is not a number.
long PageNumber(std::string_view s) {
  // Leading spaces and one sign are accepted: " 12" gives 12 and "-3" gives -3. A stray character
  // anywhere after them makes the whole field 0, so "12a" is 0, not 12.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return 0;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483647L) return 0;
  }
  return neg ? -v : v;
}

void Sort(std::vector<std::string>& a, long l, long r) {
  // The pivot is a copy, because the swaps below may move the entry it came from. The caller must
  // pass l <= r with both inside the vector.
  const std::string x = a[static_cast<size_t>((l + r) / 2)];
  long i = l;
  long j = r;
  do {
    while (Compare(a[static_cast<size_t>(i)], x) < 0) ++i;
    while (Compare(x, a[static_cast<size_t>(j)]) < 0) --j;
    // Equal positions count too, so that both indexes move past each other and the two remaining
    // ranges, l to j and i to r, do not overlap. Entries equal to the pivot are swapped as well,
    // so equal entries can change their order.
    if (i <= j) {
      a[static_cast<size_t>(i)].swap(a[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i < j);
  if (l < j) Sort(a, l, j);
  if (i < r) Sort(a, i, r);
}

}  // namespace

void EntryReader::EndLine() {
  if (entries_.size() < kMaxEntries) {
    std::string e;
    e.reserve(line_.size() + 2);
    e += '(';
    e += line_;
    e += ')';
    // The cut comes after the brackets are added: a line of 128 bytes makes 130, and the entry
    // keeps "(" and the first 127 bytes.
    if (e.size() > kEntryMax) e.resize(kEntryMax);
    e.shrink_to_fit();
    entries_.push_back(std::move(e));
  }
  // The state is reset even when the entry was dropped, or the next line would be joined to this
  // one.
  line_.clear();
  lineStarted_ = false;
}

void EntryReader::Feed(std::string_view bytes) {
  for (char c : bytes) {
    // The flag outlives the call, so a CR at the end of one chunk and its LF at the start of the
    // next still end one line.
    if (afterCR_) {
      afterCR_ = false;
      if (c == '\n') continue;  // the LF of a CR LF
    }
    if (c == '\r' || c == '\n') {
      afterCR_ = c == '\r';
      EndLine();
      continue;
    }
    // Set by any byte of a line, so that Finish can tell an unfinished last line from a text that
    // ended with a line end.
    lineStarted_ = true;
    if (line_.size() < kEntryMax) line_ += c;
  }
}

void EntryReader::Finish() {
  if (lineStarted_) EndLine();
  afterCR_ = false;
}

std::vector<std::string> ReadEntries(std::string_view text) {
  EntryReader r;
  r.Feed(text);
  r.Finish();
  return std::move(r.Entries());
}

std::string Field(std::string_view entry, int k) { return GetArgSep(entry, 1, k, ","); }

std::string SortKey(std::string_view entry) {
  // "(A,B,3,7)" sorts under B and "(A,,3,7)" under A.
  std::string key = Field(entry, 2);
  if (key.empty()) key = Field(entry, 1);
  return key;
}

int Compare(const std::string& a, const std::string& b) {
  const std::string ka = SortKey(a);
  const std::string kb = SortKey(b);
  const size_t n = ka.size() < kb.size() ? ka.size() : kb.size();
  for (size_t i = 0; i < n; ++i) {
    // As plain char, Shift-JIS lead bytes could be negative and would then sort before ASCII.
    const auto ca = static_cast<unsigned char>(ka[i]);
    const auto cb = static_cast<unsigned char>(kb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (ka.size() != kb.size()) return ka.size() < kb.size() ? -1 : 1;
  // Pages are compared as numbers, so 9 comes before 10. The line number in field 4 takes no part:
  // two entries with equal key and page are equal.
  const long pa = PageNumber(Field(a, 3));
  const long pb = PageNumber(Field(b, 3));
  if (pa != pb) return pa < pb ? -1 : 1;
  return 0;
}

void SortEntries(std::vector<std::string>& entries) {
  // Sort reads its middle entry at once, which an empty vector does not have.
  if (entries.size() > 1) Sort(entries, 0, static_cast<long>(entries.size()) - 1);
}

// Merging looks only at the term before, so the input must be sorted. "(A,A,3,1)" followed by
// "(A,A,5,2)" gives "idx(A,(3,5))". Equal terms separated by another term get a line of their own.
std::string FormatIndex(const std::vector<std::string>& sorted) {
  std::string out = kDefinitionLine;
  out += "\r\n";
  std::string line;
  std::string prevTerm;
  bool full = false;  // a page did not fit: the line takes no more pages
  for (const std::string& e : sorted) {
    const std::string term = Field(e, 1);
    // An entry without a term names nothing to index (the collection never
    // writes one; an empty input line gives one): it is left out.
    if (term.empty()) continue;
    const std::string page = Field(e, 3);
    std::string add;
    if (term != prevTerm) {
      // A line is written out when the next term begins, which is why the last one is written
      // after the loop. The closing "))" is not counted in kOutLineMax.
      if (!line.empty()) out += line + "))\r\n";
      prevTerm = term;
      line = CutSJ("idx(" + term + ",(", kOutLineMax);
      full = line.size() + page.size() > kOutLineMax;
      if (!full) line += page;
    } else if (!full) {
      // A page that does not fit whole is dropped, never cut to a wrong number.
      if (line.size() + 1 + page.size() > kOutLineMax) {
        // At 126 bytes ",7" still fits, but ",12" would make 129. Once a page is refused, later
        // ones of the term are dropped too, even shorter ones.
        full = true;
      } else {
        line += ',';
        line += page;
      }
    }
  }
  if (!line.empty()) out += line + "))\r\n";
  return out;
}

bool HostIndexFiles::Read(const std::string& name, EntryReader& reader) {
  std::FILE* f = hostfs::Open(name, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  std::string text;
  TextDecodeError err;
  if (!ReadTextFile(hostfs::ToHostPath(name), text, form_, err)) {
    // A line number above 0 places the error in the text, so it is printed here; other failures
    // are reported by the return value alone.
    if (err.line > 0)
      std::fprintf(stderr, "%s:%d: error: %s\n", hostfs::SjisToUtf8(name).c_str(), err.line, err.message.c_str());
    return false;
  }
  // Feeding in pieces lets the loop stop soon after the reader is full instead of scanning the
  // rest of a long text.
  constexpr size_t kPiece = 65536;
  for (size_t at = 0; at < text.size() && !reader.Full(); at += kPiece)
    reader.Feed(std::string_view(text).substr(at, kPiece));
  reader.Finish();
  return true;
}

bool HostIndexFiles::Write(const std::string& name, const std::string& sjis) {
  writeError_.clear();
  std::string bytes;
  TextDecodeError err;
  if (!EncodeTextFile(sjis, form_, bytes, err)) {
    writeError_ = "line " + std::to_string(err.line) + ": " + err.message;
    return false;
  }
  return ReplaceFileContents(hostfs::ToHostPath(name), bytes, writeError_);
}

bool HostIndexFiles::SameFile(const std::string& a, const std::string& b) {
  // Different names can still lead to one host file, so unequal names are checked by their host
  // paths.
  return a == b || SameHostFile(hostfs::ToHostPath(a), hostfs::ToHostPath(b));
}

int RunIdxsort(const std::vector<std::string>& args, IndexFiles& files, LocaleOut& console, size_t nameMax) {
  // The defaults replace missing arguments only; an empty argument stays an empty name.
  const std::string input = args.size() >= 1 ? CutSJ(args[0], nameMax) : std::string(kDefaultInput);
  const std::string output = args.size() >= 2 ? CutSJ(args[1], nameMax) : std::string(kDefaultOutput);
  // The names are quoted as the user gave them, but never steer the terminal.
  const std::string shownInput = VisibleSjis(input);
  const std::string shownOutput = VisibleSjis(output);
  // The sorted index never takes the place of the entries it came from.
  if (files.SameFile(input, output)) {
    console.Write(shownOutput);
    console.Write(kIsTheInput);
    console.Write(kNewLine);
    console.Flush();
    return 1;
  }

  console.Write(kReading);
  console.Write(shownInput);
  EntryReader reader;
  // After a failed read the list is emptied, so a file that cannot be read and one without entries
  // end in the same message below, with exit status 0.
  if (!files.Read(input, reader)) reader.Entries().clear();
  std::vector<std::string>& entries = reader.Entries();
  console.Write(kNewLine);
  if (entries.empty()) {
    console.Write(shownInput);
    console.Write(kNotFound);
    console.Write(kNewLine);
    console.Write(kCheckPath);
    console.Write(kNewLine);
    console.Flush();
    return 0;
  }
  console.Write(kSorting);
  // Flushed before the sort so that the message can be seen while the sort runs.
  console.Flush();
  SortEntries(entries);
  console.Write(kNewLine);
  console.Write(kWriting);
  console.Write(shownOutput);
  const bool written = files.Write(output, FormatIndex(entries));
  entries.clear();
  console.Write(kNewLine);
  if (!written) {
    console.Write(shownOutput);
    console.Write(kWriteFailed);
    console.Write(kNewLine);
    // The reason is the host's text ("cannot write Index1.src: No space left on device").
    const std::string reason = files.WriteError();
    if (!reason.empty()) {
      // The reason is converted to Shift-JIS like the other console texts, then passed through
      // VisibleSjis because it may contain a file name.
      console.Write(VisibleSjis(hostfs::Utf8ToSjis(reason)));
      console.Write(kNewLine);
    }
    console.Flush();
    return 1;
  }
  console.Write("OK");
  console.Write(kNewLine);
  console.Flush();
  return 0;
}

}  // namespace vm::idx
