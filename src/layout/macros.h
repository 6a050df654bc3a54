// The macro interpreter: what a bracket means when the layout splits a text
// at one. A bracket group with stretchable brackets, a subscript, a brace
// escape, one of the built-in macros, a user function, or a name followed by
// a bracketed expression (an ordinary call).
#pragma once
#include <string_view>

#include "layout/box.h"
#include "layout/layout_context.h"

namespace vm {

// One call of the interpreter: the text t being laid out, the bracket at
// t[m] (1-based), and where and how the box under construction is laid out.
struct GroupState {
  std::string_view t;
  int m = 0;
  int mode = kModeMath;
  int size = 4;
  int x = 0;
  int y = 0;
  int H = 24;          // glyph height of size
  Box* box = nullptr;  // the box under construction (kBoxSequence, no children yet)

  std::string_view Name() const { return t.substr(0, size_t(m - 1)); }
  char Bracket() const { return t[size_t(m - 1)]; }
  // The argument list from the bracket at m (GetArg).
  std::string Arg(int n) const;
  // The whole inside of the group (to its match or the end of the text).
  std::string_view Inside() const;
};

// The built-in macros by name.
enum class MacroId {
  kNone,
  kEnglish, kRefEW, kNoRefEW, kUpright, kBra, kMat, kSqrt, kSum, kInt, kPar, kHi, kAdj,
  kBai, kBai4, kB32, kB16, kRotft, kBox, kAns, kSpc, kRight, kCenter, kGx, kWid, kPxy, kPut,
  // Drawing and device macros (macros_draw.h), and calculation macros: the
  // latter through the MacroExtension hook, else as ordinary calls.
  kDrawing, kCalculation,
};

// The built-in macro of a call name (names beginning with "@" other than
// "@" itself compare in upper case).
MacroId FindMacro(std::string_view name);

// Called by LayoutText for a split at a bracket (English mode: at "{" with
// text before it). Counts as one level of the depth counter.
void LayoutGroup(LayoutContext& ctx, GroupState& g);

// The ordinary layout of a name followed by a bracket group: A = the name,
// B = the group after it; y = B's core top; height = the larger of B's core
// height + 1 and H + 2; the text stays empty (the evaluator reads it as a
// call).
void LayoutOrdinaryCall(LayoutContext& ctx, GroupState& g);

}  // namespace vm
