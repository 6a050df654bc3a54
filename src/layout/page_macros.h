// The page-number macros "round" and "roundp" of heads and feet, for when
// no calculation module lays them out. A module installed with SetNext
// comes first; these only take what it leaves. (The other macros the
// formatter writes into lines, "diag" for blank lines and cell diagonals,
// "PrnCtrl", "contents", "index" and "data", are drawing macros: the macro
// interpreter lays them out with LayoutDrawingMacro.)
#pragma once
#include <string>

#include "layout/layout_context.h"
#include "layout/macros.h"

namespace vm {

class PageMacros : public MacroExtension {
 public:
  void SetNext(MacroExtension* next) { next_ = next; }
  bool LayoutMacro(LayoutContext& ctx, GroupState& g) override;

  // The value of a "round" argument without an evaluator: a number, a page
  // setting by name ("PG", "LI", ...), else the installed formula
  // evaluator, else 0.
  static double Value(LayoutContext& ctx, std::string_view text);
  // Fixed-point text: decimals (0-10) after the point, right-aligned in
  // width (0-20) blanks; a wider number is not cut.
  static std::string FixedText(double value, int decimals, int width);

 private:
  MacroExtension* next_ = nullptr;
};

}  // namespace vm
