// The calculation macros of the document language and the way the table
// calculation plugs into the formatter:
//
//   calc(v,digits) @FP   the value in scientific form as a formula: 6.6666667*10^(-1)
//   calcp(v,digits)      the same; outside a calculation the plain scientific
//                        text in the printer's font
//   round(v,dec,width) @ROUND  fixed-point, right-aligned; roundp in the printer's font
//   @FR(v,w)             v / w as an exact fraction
//   @@(reference)        the text of a table cell
//   if(v,t1,t2) @IF      t1 when v > 0, else t2
//   @RANK(v,range,order) the rank of v among the cells (only while calculating)
//   @MID(t,start,count,mode)  a part of t (mode 1: bytes)
//   @NOW(part)           1 year, 2 month, 3 day, 4 weekday, 5 hour, 6 minute, 7 second
//
// Names with "@" compare in upper case. The result text is laid out into B
// of a kBoxSequence box with no text, so that inside a formula the evaluator reads
// the macro as its printed value.
//
// TableCalculation owns the calculation state and is installed into the
// formatter as its macro extension, its formula evaluator (the formula path
// of integer macro arguments) and its table-line listener.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "layout/macros.h"
#include "platform/clock.h"
#include "table/calc.h"

namespace vm {

class Formatter;

// The text a calculation macro prints and the mode it is laid out in.
struct CalcMacroResult {
  std::string text;
  int mode = kModeMath;
};

// The result of the calculation macro called in g (its name, in the case
// the document wrote it). False when the name is no calculation macro, or
// is "@RANK" outside a calculation (then an ordinary name).
bool CalcMacroText(Calc& calc, Clock& clock, const GroupState& g, CalcMacroResult& result);

// The scientific text "calc" makes of v with that many digits (at most 12;
// 1 or less: the mantissa rounded to an integer), before ExpText.
std::string CalcDigitsText(double v, int digits);

class TableCalculation : public MacroExtension, public FormulaEvaluator, public TableLineListener {
 public:
  explicit TableCalculation(Clock& clock) : clock_(clock) { state_.Reset(); }
  TableCalculation(const TableCalculation&) = delete;
  TableCalculation& operator=(const TableCalculation&) = delete;

  // Installs the calculation into a layout context and its formatter state:
  // evaluator, table-line listener, and macro extension in front of the one
  // installed before (which then gets every macro this one leaves).
  void Attach(LayoutContext& ctx);
  // The same for a whole formatter: behind its own page macros.
  void Attach(Formatter& formatter);

  // Macros this one does not lay out go here (the drawing macros' module).
  void SetNext(MacroExtension* next) { next_ = next; }

  CalcState& State() { return state_; }
  // The editor's "C:ClearCellCache" and every table line.
  void ClearCellCache() { state_.cache.Clear(); }

  bool LayoutMacro(LayoutContext& ctx, GroupState& g) override;
  bool EvalFormula(LayoutContext& ctx, std::string_view text, double& value) override;
  void TableLineRead() override { ClearCellCache(); }

  // When set, every text a calculation macro lays out is appended (the
  // benchmark and tests read what was printed).
  std::vector<std::string>* printed = nullptr;

 private:
  Clock& clock_;
  CalcState state_;
  MacroExtension* next_ = nullptr;
};

}  // namespace vm
