// The few macros that the formatter itself writes into lines, for when no
// drawing or calculation module lays them out: "diag" (a blank line is
// "diag(0)", a cell diagonal in a rule block), "round" and "roundp" (the
// page numbers of heads and feet), "PrnCtrl" (printer codes), "contents",
// "index" and "data". A module installed with SetNext comes first; these
// only take what it leaves.
#pragma once
#include <string>

#include "format/draw_tree.h"
#include "format/layout_context.h"
#include "format/macros.h"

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

// Draws the diagonals of "diag" boxes (style in the box's text) and lets
// an installed module draw everything else first.
class PageMacroDraw : public DrawExtension {
 public:
  void SetNext(DrawExtension* next) { next_ = next; }
  bool DrawBox(DrawContext& dc, int mode, int size, const Box& b) override;

 private:
  DrawExtension* next_ = nullptr;
};

}  // namespace vm
