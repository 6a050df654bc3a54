// The table calculation: tables in the document, the expression evaluator
// that walks the formula layout's tree, and the function library.
//
// A table is a run of document lines after a table line ("!Table" or
// "!Table NAME") up to "!TableEnd"; each line is a row, split into cells at
// "," and "|" outside brackets. Formulas read cells by name (A1, C12,
// NAME:B2) and ranges (A1..C3). Nothing is stored: cells are read from the
// document lines in place and computed on demand, searched from the line
// being formatted.
//
// CalcState is the calculation's own state (flags, the 30-entry cell cache,
// the bookkeeping of one evaluation). Calc is the working handle of one
// call: the formatter's layout context (error text, settings, document,
// current line, the CalcOn flag) together with that state.
//
// Failures are the error text of the formatter (Shift-JIS messages below)
// plus the calc error flag; the failing step yields 0.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/box.h"
#include "layout/layout_context.h"

namespace vm {

// The calculation's messages, Shift-JIS.
namespace calc_msg {
// "数値かセル名の誤り": a bad number, word or cell reference; a domain error.
inline constexpr char kBadNumber[] = "\x90\x94\x92\x6C\x82\xA9\x83\x5A\x83\x8B\x96\xBC\x82\xCC\x8C\xEB\x82\xE8";
// "表かセル名の誤り": a row beyond the end of its table.
inline constexpr char kBadTable[] = "\x95\x5C\x82\xA9\x83\x5A\x83\x8B\x96\xBC\x82\xCC\x8C\xEB\x82\xE8";
// "オーバーフロー": a value too large (or not finite).
inline constexpr char kOverflow[] = "\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x74\x83\x8D\x81\x5B";
// "入力誤りか未入力": a name before brackets that is no function and failed.
inline constexpr char kBadInput[] = "\x93\xFC\x97\xCD\x8C\xEB\x82\xE8\x82\xA9\x96\xA2\x93\xFC\x97\xCD";
// "がない": follows the table line key when no such table line exists.
inline constexpr char kMissing[] = "\x82\xAA\x82\xC8\x82\xA2";
}  // namespace calc_msg

// A rectangle of cells: columns col1..col2 and document lines line1..line2.
// The default is the empty rectangle a failed parse leaves.
struct CellRect {
  int col1 = 2, line1 = 2, col2 = 1, line2 = 1;
};

// Remembered values of named cells: the name as the formula wrote it (upper
// case, at most 12 bytes) and its value. Entries are appended while fewer
// than 30 are in use and never replaced; a full cache only stops
// remembering.
class CellCache {
 public:
  static constexpr size_t kEntries = 30;
  static constexpr size_t kNameMax = 12;

  // The first entry of that name. blank: the cell was empty.
  bool Find(std::string_view name, double& value, bool& blank) const;
  void Add(std::string_view name, double value, bool blank);
  void Clear() { used_ = 0; }
  size_t Size() const { return used_; }

 private:
  struct Entry {
    char name[kNameMax] = {};
    uint8_t length = 0;
    bool blank = false;
    double value = 0;
  };
  std::array<Entry, kEntries> entries_{};
  size_t used_ = 0;
};

struct CalcState {
  // Cells being evaluated inside one another, at most; deeper chains fail.
  static constexpr size_t kMaxCellNesting = 1000;
  // Cell evaluations one formula may cause (a fan of references that the
  // cache cannot hold would otherwise take exponential time).
  static constexpr int64_t kWorkLimit = 100000;

  bool calcError = false;  // set with the error text by a failed step
  bool blank = false;      // the last cell read was empty, or its table was not found
  CellCache cache;

  // One evaluation run, from the outermost EvalText (or formula argument)
  // to its end.
  struct CellKey {
    int col = 0, line = 0;
  };
  std::vector<CellKey> active;  // the cells whose formulas are being evaluated
  int evalDepth = 0;            // evaluations open
  int64_t work = 0;             // cell evaluations of this run
  bool abort = false;           // circular, too deep or too much: the run fails
  // The formatter's stop flag when the run began: a layout failure inside a
  // cell raises the flag with its message, and clearing the message lowers
  // it again.
  bool runStop = false;

  // CalcOn off is the layout context's; ResetCalc clears the rest.
  void Reset();
};

class Calc {
 public:
  Calc(LayoutContext& ctx, CalcState& st) : ctx(ctx), st(st) {}

  LayoutContext& ctx;
  CalcState& st;

  // ---- the calculation state ----

  // The error text becomes message (cut to 32 bytes), calc error flag on.
  void Fail(std::string_view message);
  // Calc error flag off, error text empty, blank flag off.
  void ClearCalcErrors();
  // Calc error flag off, error text empty (the blank flag stays).
  void ClearErrors();
  void ClearCellCache() { st.cache.Clear(); }
  // CalcOn off, blank flag off, cell cache empty.
  void ResetCalc();
  // The step just taken failed: calc error flag or an error text.
  bool StepFailed() const { return st.calcError || !ctx.state.errorText.empty(); }

  // A failure state saved around an inner step.
  struct FailState {
    bool flag = false;
    bool blank = false;
    bool stop = false;
    std::string text;
  };
  FailState SaveFailure() const { return {st.calcError, st.blank, ctx.state.stopFlag, ctx.state.errorText}; }
  void RestoreFailure(const FailState& s);
  // After an inner step that began cleared: its own failure stands (and
  // keeps an outer one flagged); without one, the outer failure comes back.
  // The blank flag is the inner step's.
  void MergeFailure(const FailState& outer);

  // ---- tables ----

  // The line number of the table a reference names, or 0 with
  // "!Table NAMEがない". A leading "NAME:" is removed from ref; the table
  // line "!Table NAME" (key cut to 16 bytes) or, without a name, the nearest
  // table line is searched from the current line back to line 1.
  int FindTable(std::string& ref);
  // The document line of row `row` of the table at tableLine, or 0 with
  // "表かセル名の誤り" (blank flag on, cell cache emptied).
  int RowLine(int tableLine, int row);
  // The text of cell `column` of document line `line` (at most 128 bytes);
  // sets the blank flag exactly when it is empty.
  std::string CellText(int column, int line);
  // A reference or range to its rectangle. False when the table, a row or a
  // row number failed (the failure is in the calculation state; rect keeps
  // what was found, line numbers 0 where a row failed).
  bool ParseRef(std::string_view text, CellRect& rect);
  // The text of the cell a reference names, or empty.
  std::string RefText(std::string_view text);

  // The line counts as a row of a table (not empty, "!Math", "!English...",
  // "!FMT...", nor "!KeiEnd" at syntax level 8).
  bool IsRowText(std::string_view line) const;
  // Document line n holds cells of a row: a row text that is neither a
  // "!Kei" line nor the rule pattern after one.
  bool HoldsCells(int n) const;

  // ---- the evaluator ----

  // The value of a formula or number text (at most 200 bytes). Empty gives
  // dflt and touches nothing; "CalcOn" gives the CalcOn flag. Otherwise the
  // errors are cleared, one leading "=" removed, and a number is its value;
  // any other text is prepared and laid out with CalcOn on and its tree
  // evaluated. A failed evaluation gives dflt; a magnitude of 1e31 or more
  // gives "オーバーフロー" and 0.
  double EvalText(std::string_view text, double dflt);
  // The value of a tree laid out with CalcOn on. Values that are not
  // finite end as "オーバーフロー" and 0.
  double EvalTree(const Box* node);
  // x to the power y: "数値かセル名の誤り" for a negative base with a
  // fractional exponent, "オーバーフロー" when |ln x * y| >= 60.
  double Power(double x, double y);
  // The formula path of integer macro arguments: the text laid out with
  // CalcOn on (math mode, size 1, position 0) and evaluated. On a failure
  // the calculation state is as it was before and the result is false.
  bool EvalFormula(std::string_view text, double& value);
  // The formula of cell (col, line): EvalText(text, dflt), guarded against
  // references that lead back to the cell, too deep chains and too much
  // work; those make the whole evaluation fail with "数値かセル名の誤り".
  double EvalCell(int col, int line, std::string_view text, double dflt);

  // ---- the function library ----

  // The rank of x among the values of the cells of range (at most 16
  // bytes): 1 plus the number of values greater than x (order 0) or smaller
  // (any other order). Empty cells and cells whose formula fails take no
  // part. A range that does not parse gives 1.
  double Rank(double x, std::string_view range, int order);

  enum class FunctionKind { kNone, kUnary, kList };
  // The kind of an upper-case function name (ABS ... CHIPR) and its index.
  static FunctionKind FindFunction(std::string_view name, int& id);
  double Unary(int id, double x);
  // A list function over the bracket group of its call (null: no argument).
  double List(int id, const Box* group);

 private:
  double Node(const Box* b);
  double ByText(const Box* b);
  double Product(const Box* b);
  double CellName(const std::string& name);
  double Factorial(double x);
  void BeginRun();
  // The outermost evaluation of a run ends: a run that was stopped fails.
  double FinishRun(double v, double dflt);
  void Abort();
  // The cell a reference names and where it lies (col, line; 0 when none).
  std::string RefCell(std::string_view text, int& col, int& line);
  int RowCorner(std::string_view corner, int table, int& col, int& line);
};

// A node's text as the evaluator reads it: one leading "$", "@" or "&"
// removed, single-byte letters upper-cased.
std::string EvalWord(std::string_view text);

}  // namespace vm
