// Tables in the document: finding a table, its rows and cells, and
// parsing references and ranges.
#include <algorithm>
#include <cstring>

#include "layout/eval_int.h"
#include "table/calc.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr size_t kCellLineMax = 128;
constexpr size_t kTableKeyMax = 16;

// Compares only once s is long enough, so a line shorter than the prefix gives false.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---- cell cache and state ----

bool CellCache::Find(std::string_view name, double& value, bool& blank) const {
  // The scan runs from the oldest entry, so if a name was added twice the first value is the one
  // found. value and blank are left untouched on a miss.
  for (size_t i = 0; i < used_; ++i) {
    const Entry& e = entries_[i];
    if (std::string_view(e.name, e.length) == name) {
      value = e.value;
      blank = e.blank;
      return true;
    }
  }
  return false;
}

void CellCache::Add(std::string_view name, double value, bool blank) {
  // A full cache drops the new entry instead of replacing an old one; later lookups of that name
  // simply miss.
  if (used_ >= kEntries) return;
  Entry& e = entries_[used_++];
  name = name.substr(0, kNameMax);
  std::memcpy(e.name, name.data(), name.size());
  e.length = static_cast<uint8_t>(name.size());
  e.value = value;
  e.blank = blank;
}

void CalcState::Reset() {
  calcError = false;
  blank = false;
  cache.Clear();
  active.clear();
  evalDepth = 0;
  work = 0;
  abort = false;
  runStop = false;
}

// Sets text and flag together and drops the old note. st.blank is not touched, so callers that
// need it set it themselves.
void Calc::Fail(std::string_view message) {
  ctx.state.SetError(message);
  ctx.state.errorNote.clear();
  st.calcError = true;
}

void Calc::ClearCalcErrors() {
  ClearErrors();
  st.blank = false;
}

void Calc::ClearErrors() {
  st.calcError = false;
  ctx.state.errorText.clear();
  // Goes back to runStop and not to false, so a stop of the whole run outlives the clearing of one
  // calculation's error.
  ctx.state.stopFlag = st.runStop;
}

void Calc::ResetCalc() {
  ctx.calculating = false;
  st.Reset();
}

void Calc::RestoreFailure(const FailState& s) {
  st.calcError = s.flag;
  st.blank = s.blank;
  ctx.state.stopFlag = s.stop;
  ctx.state.errorText = s.text;
}

// Joins the failure state saved before a step with the state after it. A failure of the step
// itself wins and keeps its own text; otherwise the saved failure, if there was one, is put back.
// With neither, nothing changes.
void Calc::MergeFailure(const FailState& outer) {
  if (StepFailed()) {
    st.calcError = true;
    return;
  }
  if (outer.flag || !outer.text.empty()) {
    st.calcError = outer.flag;
    ctx.state.errorText = outer.text;
    ctx.state.stopFlag = outer.stop;
  }
}

// ---- rows and cells ----

bool Calc::IsRowText(std::string_view line) const {
  if (line.empty() || line == "!Math") return false;
  if (StartsWith(line, "!English") || StartsWith(line, "!FMT")) return false;
  // Under level8Rule this line is no row; without it, it counts as one, and RowLine also ends the
  // table there.
  if (line == "!KeiEnd" && ctx.settings.level8Rule) return false;
  return true;
}

bool Calc::HoldsCells(int n) const {
  const DocumentLines* doc = ctx.document;
  if (!doc || n < 1 || n > doc->LineCount()) return false;
  const std::string_view line = doc->Line(n);
  if (!IsRowText(line) || line == "!Kei") return false;
  // The line after "!Kei" is its rule pattern, so it holds no cells even when it looks like a row.
  return !(n > 1 && doc->Line(n - 1) == "!Kei");
}

int Calc::FindTable(std::string& ref) {
  const DocumentLines* doc = ctx.document;
  const int colon = PosChar(':', ref);
  std::string key = "!Table";
  if (colon > 0) {
    // For "T1:B3" colon is 3: the key becomes "!Table T1" and ref is cut to "B3" for the caller.
    // "!Table " takes 7 of the 16 bytes, which leaves 9 for the name.
    key += ' ';
    key.append(ref, 0, static_cast<size_t>(colon - 1));
    key = CutSJ(key, kTableKeyMax);
    ref.erase(0, static_cast<size_t>(colon));
  }
  if (doc) {
    // Searches upwards from the current line, so the nearest table above wins. The minimum keeps
    // the start inside the document.
    for (int i = std::min(ctx.state.lineNo, doc->LineCount()); i >= 1; --i) {
      const std::string_view line = doc->Line(i);
      // A named table needs the whole line to equal the key; without a name any "!Table" line will
      // do, named or not.
      if (colon > 0 ? line == key : IsCommand("!Table", line)) {
        st.blank = false;
        return i;
      }
    }
  }
  Fail(key + calc_msg::kMissing);
  st.blank = true;
  return 0;
}

int Calc::RowLine(int tableLine, int row) {
  const DocumentLines* doc = ctx.document;
  if (doc && row >= 1) {
    const int last = doc->LineCount();
    const bool level8 = ctx.settings.level8Rule;
    int n = 0;
    for (int i = tableLine + 1; i <= last; ++i) {
      // "!Kei", its rule pattern and the line after them are one row.
      if (doc->Line(i) == "!Kei") {
        i += 2;
        if (i > last) break;
      }
      const std::string_view line = doc->Line(i);
      if (IsRowText(line)) ++n;
      if (n == row) return i;
      if ((line == "!KeiEnd" && !level8) || line == "!TableEnd") break;
    }
  }
  Fail(calc_msg::kBadTable);
  st.blank = true;
  ClearCellCache();
  return 0;
}

std::string Calc::CellText(int column, int line) {
  const DocumentLines* doc = ctx.document;
  std::string cell;
  if (doc && column >= 1 && line >= 1 && line <= doc->LineCount()) {
    const std::string_view raw = doc->Line(line);
    const bool noCells = raw == "'" || raw == "!Kei" || (line > 1 && doc->Line(line - 1) == "!Kei");
    if (!noCells) {
      std::string s = CutSJ(raw, kCellLineMax);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      // The first character leads the cells, as the bracket of an argument list.
      if (s.empty() || (s[0] != ' ' && s[0] != '!' && s[0] != '\'')) s.insert(s.begin(), ' ');
      // GetArg skips the character at position 1 and splits the rest at top-level "," or "|": "
      // 3,5|7" gives "5" for column 2. Separators inside brackets do not split, so a formula with
      // arguments stays in one cell.
      cell = GetArg(s, 1, column);
      cell.erase(std::remove(cell.begin(), cell.end(), ' '), cell.end());
      const int dollar = PosStr("${", cell);
      if (dollar > 0) {
        // PosStr counts from 1, so dollar + 1 is the position of the brace: in "ab${12}" it is 4,
        // and the cell becomes "12".
        cell = GetArg(cell, dollar + 1, 1);
      } else {
        const int brace = PosStr("{@", cell);
        if (brace > 0) {
          // Drops everything up to the brace, so that "@" is the leading character GetArg skips.
          // "{@A1+2}" becomes "@A1+2}", then "A1+2}"; as no bracket opened that list the closing
          // brace stays in the text, and pop_back removes it.
          const std::string after = cell.substr(static_cast<size_t>(brace));
          cell = GetArg(after, 1, 1);
          if (!cell.empty()) cell.pop_back();
        }
      }
      if (cell.size() > kCellLineMax) cell = CutSJ(cell, kCellLineMax);
    }
  }
  // Set on each call, also for a line without cells, so it describes the latest cell read.
  st.blank = cell.empty();
  return cell;
}

// ---- references ----

// One corner of a reference: the column from its letter, the row from the
// up to three characters after it, or the computed form letter "(" row
// [, column offset] ")". 1: found; 0: the row is beyond the table (line 0);
// -1: the row is no positive integer (col 1, line 0).
int Calc::RowCorner(std::string_view corner, int table, int& col, int& line) {
  // "A" is 65, so "C" gives column 3; characters below "A" are raised to column 1.
  col = corner.empty() ? 1 : std::max(1, static_cast<unsigned char>(corner[0]) - 64);
  const std::string_view rest = corner.empty() ? std::string_view() : corner.substr(1);
  int row = 0;
  if (!PlainInt(rest.substr(0, 3), &row)) {
    row = 0;
    if (!rest.empty() && rest[0] == '(') {
      row = EvalInt(ctx, GetArg(rest, 1, 1), 0);
      const int offset = EvalInt(ctx, GetArg(rest, 1, 2), 1);
      // Offset 1 keeps the letter's column: "A(2,3)" is row 2, column 1 + 3 - 1 = 3.
      col += offset - 1;
    }
  }
  if (row <= 0) {
    Fail(calc_msg::kBadNumber);
    ClearCellCache();
    line = 0;
    col = 1;
    return -1;
  }
  line = RowLine(table, row);
  return line != 0 ? 1 : 0;
}

bool Calc::ParseRef(std::string_view text, CellRect& rect) {
  rect = CellRect{};
  std::string ref(text);
  const int table = FindTable(ref);
  if (table == 0) return false;
  // Upper-cased only after FindTable has removed the table name, so that name must match in case
  // while column letters need not.
  ref = UpperSJ(ref);
  // A reference with nothing after the colon names just the table; it succeeds with the default
  // rectangle.
  if (ref.empty()) return true;
  const int dots = PosStr("..", ref);
  const std::string_view all(ref);
  const std::string_view first = dots > 0 ? all.substr(0, static_cast<size_t>(dots - 1)) : all;
  const int a = RowCorner(first, table, rect.col1, rect.line1);
  // Only a bad row number stops here. A row beyond the table (0) goes on, so the second corner is
  // still filled in before false is returned.
  if (a < 0) return false;
  if (dots == 0) {
    rect.col2 = rect.col1;
    rect.line2 = rect.line1;
    return a > 0;
  }
  // dots is 1-based and the pair takes two bytes: for "A1..B3" it is 3, the first corner is "A1"
  // and the second starts at index 4.
  const int b = RowCorner(all.substr(static_cast<size_t>(dots + 1)), table, rect.col2, rect.line2);
  if (b < 0) rect.line2 = 0;
  return a > 0 && b > 0;
}

std::string Calc::RefCell(std::string_view text, int& col, int& line) {
  // Both stay 0 when no cell is read, which tells that case from a cell that was read and is
  // empty.
  col = line = 0;
  CellRect r;
  // A reference that failed reads no cell.
  if (!ParseRef(text, r) || st.blank || r.col1 > r.col2) return std::string();
  // Of a range only the first corner is read: "A1..B3" gives the text of A1.
  col = r.col1;
  line = r.line1;
  return CellText(r.col1, r.line1);
}

std::string Calc::RefText(std::string_view text) {
  int col = 0, line = 0;
  return RefCell(text, col, line);
}

}  // namespace vm
