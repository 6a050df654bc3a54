/*
 * Asks for a path at a prompt and, when CR ends the edit on a directory or a wildcard pattern,
 * lets the user pick from a framed list. ChooseFile loops over the prompt, turns the text into a
 * directory and a pattern, and passes them to FileList, which reads, filters and sorts the entries
 * and calls itself for a sub-directory. ListWindow handles the keys and hands back the selection.
 * The result string travels through all levels, while drawn_ tells the window whether its entry
 * rows are still on the screen.
 */
#include "files/file_chooser.h"

#include <algorithm>

#include "files/path_ops.h"
#include "platform/line_input.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr int kCtrlC = 0x03, kCtrlD = 0x04, kCtrlE = 0x05, kBs = 0x08, kLf = 0x0A, kCtrlK = 0x0B, kCtrlL = 0x0C,
              kCr = 0x0D, kCtrlR = 0x12, kCtrlS = 0x13, kCtrlX = 0x18, kEsc = 0x1B;
constexpr std::string_view kNoFile = "No file.";
constexpr std::string_view kWhite = "\x1b[37m";
constexpr std::string_view kWhiteReverse = "\x1b[37;7m";

// PosChar counts from 1 and gives 0 when the character is absent.
bool HasWildcard(std::string_view s) { return PosChar('*', s) > 0 || PosChar('?', s) > 0; }

// Steps over double-byte characters whole, because the second byte of a Shift-JIS character can
// have the same value as "\".
size_t LastBackslash(std::string_view s) {
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1)
    if (s[i] == '\\') at = i;
  return at;
}

// The directory above: the text before its last "\", a root's "\" kept.
std::string CutBeforeLastBackslash(const std::string& dir) {
  // "C:\A\B" gives "C:\A". "C:\A" has its "\" at index 2 behind the ":", so three characters stay:
  // "C:\". A text without "\" gives an empty string.
  const size_t bs = LastBackslash(dir);
  if (bs == std::string::npos) return std::string();
  if (bs > 0 && dir[bs - 1] == ':') return dir.substr(0, bs + 1);
  return dir.substr(0, bs);
}

// The first ":" is the second character.
bool HasDrive(std::string_view s) { return PosChar(':', s) == 2; }

// The extension of a pattern: up to three characters after its first ".",
// none when it has wildcards.
std::string PatternExtension(std::string_view pattern) {
  const int dot = PosChar('.', pattern);
  if (dot == 0) return std::string();
  // The 1-based position of the "." is also the 0-based index of the character after it: in
  // "*.SRC" dot is 2 and the text from index 2 is "SRC". "*.*" yields "*", which counts as no
  // extension.
  std::string ext(pattern.substr(static_cast<size_t>(dot), 3));
  return HasWildcard(ext) ? std::string() : ext;
}

// Five entries share a row, rounded up, with five rows at most; extra adds the frame lines. Seven
// entries give (7 + 4) / 5 = 2 rows.
int RowsOf(size_t count, int extra) { return count > 25 ? 5 + extra : static_cast<int>((count + 4) / 5) + extra; }

}  // namespace

void FileChooser::ChooseFile(int returnRow, int promptRow, std::string& path, std::string_view defaultPattern,
                             int& lastKey) {
  // Only the drive letter of the incoming path matters here. A path without a drive leaves start
  // empty, so the prompt then offers the bare pattern.
  std::string start;
  bool ok = true;
  if (path.empty()) {
    ok = dirs_.CurrentDir(0, start);
  } else if (HasDrive(path)) {
    ok = dirs_.CurrentDir(path[0], start);
  }
  if (!ok) {
    con_.Write(kNoFile);
    return;
  }
  std::string pattern(defaultPattern);
  std::string text = JoinPath(start, pattern);
  // The list window starts on the prompt row and takes up to seven rows (header, five entry rows,
  // bottom line), so this cap keeps its last line at row 24.
  if (promptRow > 18) promptRow = 18;

  for (;;) {
    con_.CursorTo(1, promptRow);
    con_.EraseEol();
    con_.Write(">dir ");
    int key = 0;
    LineInput(con_, text, key);
    lastKey = key;
    text = UpperSJ(text);

    // A drive and a name relative to that drive's current directory.
    if (text.size() > 1 && HasDrive(text) && (text.size() == 2 || text[2] != '\\')) {
      std::string driveDir;
      if (!dirs_.CurrentDir(text[0], driveDir)) {
        con_.Write(kNoFile);
        return;
      }
      const std::string rest = text.substr(2);
      if (rest.empty()) {
        text = driveDir;
      } else {
        // A root directory already ends in "\": "B:\" and "X.SRC" join directly, while "B:\WORK"
        // needs a "\" between.
        const bool root = driveDir.size() == 3 && driveDir.back() == '\\';
        text = driveDir + (root ? "" : "\\") + rest;
      }
      if (HasWildcard(text)) {
        std::string dir = text, name;
        SplitPath(dirs_, dir, name);
        // The typed wildcards replace the default pattern for the rest of the dialogue, so they
        // are offered again after going up and supply the extension for a typed name.
        pattern = name;
        text = JoinPath(dir, name);
      }
    }

    std::string listDir, listPattern;
    if (HasWildcard(text)) {
      listDir = text;
      // "C:\WORK\*.SRC" splits into "C:\WORK\" and "*.SRC"; the directory keeps its final "\".
      SplitPath(dirs_, listDir, listPattern);
    } else if (!IsDirectory(dirs_, text)) {
      // A typed name, with the pattern's extension when it has none.
      const std::string ext = PatternExtension(pattern);
      // With the pattern "*.SRC", "PAPER" becomes "PAPER.SRC". lastKey still holds the key that
      // ended the edit, which tells the caller whether the name was confirmed.
      path = PosChar('.', text) == 0 && !ext.empty() ? text + "." + ext : text;
      con_.CursorTo(1, returnRow);
      return;
    } else {
      listDir = text;
      listPattern = pattern;
    }

    // Only CR opens the list. After a key that is not one of the ending keys below, the loop
    // returns to the prompt with the edited text.
    if (key == kCr) lastKey = FileList(promptRow, listDir, listPattern, path);
    if (lastKey == kUp) {
      const size_t bs = LastBackslash(path);
      if (bs != std::string::npos && bs > 0 && path[bs - 1] == ':') {
        text = path.substr(0, bs + 1) + pattern;
      } else {
        text = JoinPath(bs == std::string::npos ? std::string() : path.substr(0, bs), pattern);
      }
      continue;
    }
    if (lastKey == kCtrlC || lastKey == kCr || lastKey == kEsc) {
      con_.CursorTo(1, returnRow);
      return;
    }
  }
}

// Returns kCr, kEsc or kUp to its caller, which is either the prompt or the list of the directory
// above. The result is emptied first, so leaving with ESC hands back an empty path.
int FileChooser::FileList(int row, const std::string& dir, const std::string& pattern, std::string& result) {
  result.clear();
  int firstRow = 0;
  drawn_ = false;

  std::vector<DirectoryEntry> entries;
  std::vector<Listed> list;
  if (dirs_.Read(dir, entries)) {
    size_t read = 0;
    for (const DirectoryEntry& e : entries) {
      ++read;
      // One progress dot for the 1st, 17th, 33rd entry and so on; entries beyond kMaxEntries are
      // still counted, though no longer kept.
      if (read % 16 == 1) con_.Write(".");
      if (list.size() >= kMaxEntries) continue;
      bool keep = false;
      if (e.kind == DirectoryEntry::Kind::kDirectory) {
        // Directories stay whatever the pattern, except "..", which must match it: "*.*" keeps it,
        // "*.SRC" does not.
        keep = MatchName(pattern, e.name) || e.name != "..";
      } else if (e.kind == DirectoryEntry::Kind::kFile) {
        keep = MatchName(pattern, e.name);
      }
      if (keep) list.push_back({e.name, e.kind == DirectoryEntry::Kind::kDirectory, {}});
    }
  }
  if (list.empty()) {
    con_.Write(kNoFile);
    return kCr;
  }
  for (Listed& l : list) l.text = ListText(l.name, l.isDir);
  // A blank sorts before "\", so files come ahead of sub-directories. The full name decides
  // between long names that are shortened to the same list text.
  std::sort(list.begin(), list.end(), [](const Listed& a, const Listed& b) {
    return a.text != b.text ? a.text < b.text : a.name < b.name;
  });

  // selection and firstRow live outside the loop, so coming back from a sub-directory shows the
  // same entry highlighted.
  int selection = 1;
  for (;;) {
    const unsigned long long kb = dirs_.FreeBytes(dir) / 1024;
    const std::string header = VisibleSjis(JoinPath(dir, pattern)) + " (" + std::to_string(kb) + "KB free)";
    const bool chosen = ListWindow(row, header, list, selection, firstRow);
    if (!chosen) return kEsc;
    const Listed& e = list[static_cast<size_t>(selection - 1)];
    if (!e.isDir) {
      result = JoinPath(dir, e.name);
      return kCr;
    }
    if (e.name[0] == '.') {
      result = CutBeforeLastBackslash(dir);
      return kUp;
    }
    con_.CursorTo(1, row);
    const int k = FileList(row, JoinPath(dir, e.name), pattern, result);
    // CR ends every level at once, also when the sub-directory had nothing to list. ESC and kUp
    // only leave the sub-list, and this one is shown again.
    if (k == kCr) return kCr;
    // The sub-list used the same screen rows, so the entries here have to be painted afresh.
    drawn_ = false;
  }
}

void FileChooser::ClearRows(int row, int rows) {
  con_.CursorTo(1, row);
  con_.Write("\r");
  con_.EraseEol();
  for (int i = 1; i < rows; ++i) {
    con_.LineEnd();
    con_.EraseEol();
  }
}

void FileChooser::DrawEntry(int row, const std::vector<Listed>& list, int i, int firstRow, bool selected) {
  // Entry numbers start at 1. Entry 27 with firstRow 2 lands on row + 1 + 5 - 2 = row + 4, at
  // column 2 + 16 * 1 = 18.
  const int r = row + 1 + (i - 1) / 5 - firstRow;
  if (r <= row || r > row + 5) return;
  con_.CursorTo(2 + 16 * ((i - 1) % 5), r);
  con_.Write(selected ? kWhiteReverse : kWhite);
  con_.Write(list[static_cast<size_t>(i - 1)].text);
  con_.Write(kWhite);
}

void FileChooser::DrawRows(int row, const std::vector<Listed>& list, int firstRow) {
  con_.CursorTo(1, row + 1);
  con_.Write(kWhite);
  size_t written = 0;
  // Each entry takes 1 + 13 + 2 = 16 columns, so five fill an 80-column line and no line ends are
  // written. DrawEntry's column step must stay equal to this width.
  for (size_t i = static_cast<size_t>(firstRow) * 5; i < list.size() && written < 25; ++i, ++written) {
    con_.Write(" ");
    con_.Write(list[i].text);
    con_.Write("  ");
  }
  if (written < 25) con_.EraseEol();
  drawn_ = true;
}

bool FileChooser::ListWindow(int row, const std::string& header, const std::vector<Listed>& list, int& selection,
                             int& firstRow) {
  const int count = static_cast<int>(list.size());
  // The frame: the header between dashes, the entry rows, dashes below.
  const int n = static_cast<int>(header.size());
  con_.CursorTo(1, row);
  // The two runs of dashes bring the line to 79 columns, like the bottom line: a header of 31
  // characters gets 22 on the left and 23 on the right. A header that leaves no room gets none.
  const int left = (76 - n) / 2, right = (76 - n + n % 2) / 2;
  con_.Write(" ");
  if (left > 0) con_.Write(std::string(static_cast<size_t>(left), '-'));
  con_.Write(" ");
  con_.Write(header);
  con_.Write(" ");
  if (right > 0) con_.Write(std::string(static_cast<size_t>(right), '-'));
  con_.LineEnd();
  const int rows = RowsOf(list.size(), 1);
  con_.Write("\r");
  con_.EraseEol();
  for (int i = 1; i < rows; ++i) {
    con_.LineEnd();
    con_.EraseEol();
  }
  con_.Write(" ");
  con_.Write(std::string(78, '-'));

  if (selection < 2 || selection > count) selection = 1;
  auto show = [&](int old) {
    // The old highlight has to go before firstRow changes, since DrawEntry places it by the
    // current scroll position. An old of 0 means that nothing is highlighted yet.
    if (old != 0) DrawEntry(row, list, old, firstRow, false);
    const int selRow = (selection - 1) / 5;
    bool moved = false;
    if (selRow < firstRow) {
      firstRow = selRow;
      moved = true;
    } else if (selRow > firstRow + 4) {
      // Scrolls just far enough: entry 31 is in row 6, so firstRow becomes 2 and the entry appears
      // in the last visible row.
      firstRow = selRow - 4;
      moved = true;
    }
    if (moved || !drawn_) DrawRows(row, list, firstRow);
    DrawEntry(row, list, selection, firstRow, true);
  };
  show(0);

  bool chosen = false;
  for (;;) {
    const int key = con_.GetKey();
    const int old = selection;
    if (key == kCr) {
      chosen = true;
      break;
    }
    if (key == kEsc) break;
    switch (key) {
      case kCtrlD:
      case kCtrlL:
        if (selection < count) ++selection;
        break;
      case kCtrlS:
      case kBs:
        if (selection > 1) --selection;
        break;
      case kCtrlX:
      case kLf:
        // Moves only when an entry stands directly below, so the highlight keeps its column.
        if (selection <= count - 5) selection += 5;
        break;
      case kCtrlE:
      case kCtrlK:
        if (selection > 5) selection -= 5;
        break;
      case kCtrlC:
        // Inside the list this key pages forward by 25 entries, stopping at the last; at the
        // prompt the same code ends the dialogue.
        selection = std::min(selection + 25, count);
        break;
      case kCtrlR:
        selection = std::max(selection - 25, 1);
        break;
      default: {
        const char k = static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
        auto matches = [&](int i) {
          const std::string& t = list[static_cast<size_t>(i - 1)].text;
          auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
          return up(t[0]) == k || ((t[0] == ' ' || t[0] == '\\') && up(t[1]) == k);
        };
        // Starting behind a selection that already matches lets a repeated letter step through its
        // entries. The search does not wrap, so at the last match the highlight stays.
        for (int i = matches(selection) ? selection + 1 : 1; i <= count; ++i) {
          if (matches(i)) {
            selection = i;
            break;
          }
        }
        break;
      }
    }
    if (selection != old) show(old);
  }
  // Two extra rows cover the header and the bottom line; the window is removed after ESC as well
  // as after CR.
  ClearRows(row, RowsOf(list.size(), 2));
  return chosen;
}

}  // namespace vm
