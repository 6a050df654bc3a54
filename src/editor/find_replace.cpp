/*
 * Finds and replaces text in the buffer, with the text, replacement and options shared through
 * ed.find. The three commands save the cursor's place, run Find or Replace and end in Reposition,
 * which redraws the view. Replace loops on Find, which goes through the document line by line and
 * leaves the matching to FindInLine. Lines and columns count from 1, and Find begins just after
 * the column it is given.
 */
#include "editor/find_replace.h"

#include <algorithm>
#include <cstdlib>

#include "editor/edit_view.h"
#include "platform/interaction.h"
#include "platform/line_input.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr int kEsc = 0x1B;
constexpr size_t kTextMax = 127, kOptionsMax = 16, kOptionsEdit = 32;
constexpr int kSearchColumn = 55;

bool Has(std::string_view options, char c) { return options.find(c) != std::string_view::npos; }

// Edits a remembered text at the cursor; false when ESC ended the input.
bool EditRemembered(Console& con, std::string& text, size_t max) {
  // Works on a copy, so ESC leaves the remembered text as it was.
  std::string t = CutSJ(text, max);
  int last = 0;
  LineInput(con, t, last);
  if (last == kEsc) return false;
  text = CutSJ(t, max);
  return true;
}

bool AskOptions(EditorCore& ed, std::string_view prompt) {
  ed.con.Write(prompt);
  std::string o = ed.find.options;
  if (!EditRemembered(ed.con, o, kOptionsEdit)) return false;
  // Upper case lets the option tests look for capital letters alone.
  ed.find.options = CutSJ(UpperSJ(o), kOptionsMax);
  return true;
}

// Waits up to ms for a key; true when one is waiting.
bool KeyWithin(EditorCore& ed, int64_t ms) {
  const int64_t start = ed.clock.MonotonicMs();
  while (!ed.con.KeyWaiting()) {
    if (ed.clock.MonotonicMs() - start >= ms) return false;
    ed.clock.Sleep(1);
  }
  return true;
}

}  // namespace

// "N10W" loses its outer letters and gives 10; "5N3" keeps the N inside, so strtol stops early and
// the result is 1. A 0 is accepted and lets Replace make no replacement.
int ReplaceCount(std::string_view o) {
  size_t a = 0, b = o.size();
  while (a < b && static_cast<unsigned char>(o[a]) > '9') ++a;
  while (b > a && static_cast<unsigned char>(o[b - 1]) > '9') --b;
  const std::string digits(o.substr(a, b - a));
  if (digits.empty()) return 1;
  char* end = nullptr;
  const long n = std::strtol(digits.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || n < 0 || n > 32767) return 1;
  return static_cast<int>(n);
}

int FindInLine(std::string_view s, std::string_view text, int from, bool ignoreCase, bool wholeWord) {
  // Declared out here because s becomes a view of it. The search text is not raised, so with
  // ignoreCase the caller passes it in upper case already.
  std::string upper;
  if (ignoreCase) {
    upper = UpperSJ(s);
    s = upper;
  }
  const int len = static_cast<int>(s.size());
  while (from <= len) {
    // A search starts at a character's first byte.
    if (CharClass(s, from) == 2) ++from;
    const int p = PosStrFrom(text, s, from);
    if (p == 0) return 0;
    if (!wholeWord) return p;
    // Only single-byte characters can join a match to a longer word. For "cat" in "concat cat" the
    // match at 4 has an n before it, so the search goes on from 5 and returns 8.
    const bool wordBefore = p > 1 && CharClass(s, p - 1) == 0 && IsWordChar(static_cast<unsigned char>(s[p - 2]));
    const int after = p + static_cast<int>(text.size());
    const bool wordAfter = after <= len && CharClass(s, after) == 0 && IsWordChar(static_cast<unsigned char>(s[after - 1]));
    if (!wordBefore && !wordAfter) return p;
    from = p + 1;
  }
  return 0;
}

bool Find(EditorCore& ed, std::string text, int& line, int& column) {
  Console& con = ed.con;
  FindMemory& f = ed.find;
  if (text.empty()) {
    StatusMessage(con, 1, "Find : ");
    if (!EditRemembered(con, f.text, kTextMax)) {
      StatusMessage(con, 1, "");
      return f.found = false;
    }
    if (!AskOptions(ed, "  Option : ")) {
      StatusMessage(con, 1, "");
      return f.found = false;
    }
    if (Has(f.options, 'U')) f.text = UpperSJ(f.text);
    text = f.text;
  }
  const bool ignoreCase = Has(f.options, 'U');
  const bool wholeWord = Has(f.options, 'W');
  const int direction = Has(f.options, 'B') ? -1 : 1;
  if (ignoreCase) text = UpperSJ(text);
  StatusMessage(con, kSearchColumn, "Searching...");
  const TextBuffer& buf = ed.buf;
  int L = line, C = column, found = 0;
  std::string hay;
  while (L >= 1 && L <= buf.LineCount()) {
    const std::string& here = buf.Line(L);
    std::string_view s = here;
    if (text.size() > 1 && L < buf.LineCount()) {
      // The next line lends one byte less than the text has, so a match may run over but must
      // start in this line: "abcd" in "xxab" followed by "cdyy" searches "xxabcdy" and is found at
      // 3.
      hay.assign(here);
      hay.append(buf.Line(L + 1), 0, text.size() - 1);
      s = hay;
    }
    const int from = C < 0 ? 1 : C + 1;
    found = from <= static_cast<int>(s.size()) ? FindInLine(s, text, from, ignoreCase, wholeWord) : 0;
    if (found > 0) break;
    // A key typed meanwhile: ESC stops the search; another key stays for
    // later, so nothing typed is lost.
    if (con.KeyWaitingWhileBusy() && con.HeldKey() == kEsc) {
      con.ClearHeldKey();
      StatusMessage(con, kSearchColumn, std::string(15, ' '));
      StatusMessage(con, 1, "");
      return f.found = false;
    }
    C = 0;
    L += direction;
  }
  if (found > 0) {
    line = L;
    column = found;
  } else {
    StatusMessage(con, kSearchColumn, "Not found, Press any Key");
    con.GetKey();
  }
  StatusMessage(con, 1, "");
  return f.found = found > 0;
}

void Replace(EditorCore& ed, std::string text, std::string replacement) {
  Console& con = ed.con;
  FindMemory& f = ed.find;
  con.CursorTo(1, 1);
  con.EraseEol();
  if (text.empty()) {
    StatusMessage(con, 1, "Find : ");
    if (!EditRemembered(con, f.text, kTextMax)) return;
    text = f.text;
  }
  if (replacement.empty()) {
    con.Write(" Replace ");
    if (!EditRemembered(con, f.replacement, kTextMax)) return;
    if (!AskOptions(ed, " Option : ")) return;
    replacement = f.replacement;
    if (Has(f.options, 'U')) f.text = UpperSJ(f.text);
  }
  int count = ReplaceCount(f.options);
  const bool ask = !Has(f.options, 'N');
  EditCursor& c = ed.cur();
  int line = c.line, column = c.column;
  // A match that is declined uses up one of the count as well.
  while (count > 0) {
    if (!Find(ed, text, line, column)) break;
    Reposition(ed, line, column);
    int answer = 'y';
    if (ask) {
      StatusMessage(con, 1, "Replace (Y/N): ");
      // Until a key comes, the cursor changes every 400 ms between the prompt and the match.
      for (;;) {
        con.CursorTo(16, 1);
        if (KeyWithin(ed, 400)) break;
        PlaceCursor(ed);
        if (KeyWithin(ed, 400)) break;
      }
      answer = con.GetCommandKey();
      if (answer == kEsc) break;
    }
    if (answer == 'Y' || answer == 'y') {
      std::string s = ed.buf.Line(line);
      const size_t at = static_cast<size_t>(column - 1);
      s.replace(at, std::min(text.size(), s.size() - at), replacement);
      // A match across the line end takes the start of the next line too.
      const size_t spill = at + text.size() > ed.buf.Line(line).size() ? at + text.size() - ed.buf.Line(line).size() : 0;
      if (spill > 0) ed.buf.SetLine(line + 1, ed.buf.Line(line + 1).substr(spill));
      ed.buf.StoreLine(line, s);
      int after = column + static_cast<int>(replacement.size());
      int afterLine = line;
      // Past the line limit the end of the replacement belongs to the next line, LineCutPoint
      // bytes nearer its start.
      if (after > kLineMax) {
        after -= static_cast<int>(LineCutPoint(s));
        ++afterLine;
      }
      MoveTo(ed, afterLine, std::max(after, 1));
      const int row = line - ed.TopLine() + 2;
      // MoveTo may move just the cursor, so the changed line is drawn here.
      if (row >= 2 && row <= c.textRows) ShowLine(ed, line, c.firstColumn, row);
      PlaceCursor(ed);
      // The next search starts right after the replacement.
      line = c.line;
      // Find starts after the column given: with the cursor at 8 behind the replacement, 7 is
      // passed and the search begins at 8. Replacing "a" by "aa" therefore does not match its own
      // output.
      column = c.column - 1;
    } else {
      line = c.line;
      column = c.column;
    }
    --count;
  }
  ed.buf.saved = false;
  StatusMessage(con, 1, "");
}

void FindCommand(EditorCore& ed) {
  EditCursor& c = ed.cur();
  ed.prevLine = c.line;
  ed.prevColumn = c.column;
  ed.find.lastWasReplace = false;
  int line = c.line, column = c.column;
  if (Find(ed, "", line, column)) c.line = line, c.column = column;
  Reposition(ed, c.line, c.column);
}

void ReplaceCommand(EditorCore& ed) {
  EditCursor& c = ed.cur();
  ed.prevLine = c.line;
  ed.prevColumn = c.column;
  ed.find.lastWasReplace = true;
  Replace(ed, "", "");
  Reposition(ed, c.line, c.column);
}

void RepeatCommand(EditorCore& ed) {
  EditCursor& c = ed.cur();
  ed.prevLine = c.line;
  ed.prevColumn = c.column;
  // Uses the remembered texts, so nothing is asked unless one of them is empty.
  if (ed.find.lastWasReplace) {
    Replace(ed, ed.find.text, ed.find.replacement);
  } else {
    int line = c.line, column = c.column;
    if (Find(ed, ed.find.text, line, column)) c.line = line, c.column = column;
  }
  Reposition(ed, c.line, c.column);
}

}  // namespace vm
