// What the formula layout works with: the settings it reads, the
// formatter's state it reports into (error text, stop flag), the glyph
// measures, the box pool, the document and function file for expansions,
// and the little state that changes while one line is laid out (depth
// counter, rotation, calculation flag).
//
// One LayoutContext serves a whole job; BeginLine() resets the per-line part.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/box.h"
#include "layout/document_lines.h"
#include "layout/format_state.h"
#include "layout/prepare_line.h"

namespace vm {

class DefinitionIndex;
class FunctionList;
class LayoutContext;
class MarkCollector;
struct GroupState;

// Layout modes.
enum LayoutMode : int {
  kModeMath = 0,     // single-byte characters from the italic ("I") glyphs
  kModeText = 1,     // letters from the upright ("T") glyphs; "/" is a character
  kModeEnglish = 2,  // running text in the printer's fonts; macros must be escaped
};

// Glyph sizes for layout. The glyph of a single-byte character c is "I"
// (or "T" for an upright letter) followed by c in two upper-case hex
// digits; a named glyph is a "$" symbol's name. A missing glyph answers
// false and leaves "<NAME> : Not Exist" in errorText; nothing is looked up
// while errorText is not empty.
class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;
  virtual bool CharGlyph(unsigned char c, bool upright, int sizeCode, int& width, int& height,
                         std::string& errorText) = 0;
  virtual bool NamedGlyph(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) = 0;
};

// The calculation macros ("calc", "@ROUND", ...) are laid out through this
// hook: the formatter's page macros ("round", "roundp") and the table
// calculation (table/calc_macros.h) install themselves here. A name no
// extension handles is laid out as an ordinary call.
class MacroExtension {
 public:
  virtual ~MacroExtension() = default;
  // Lays the call in g out into g.box and returns true, or returns false to
  // leave it to the ordinary call layout.
  virtual bool LayoutMacro(LayoutContext& ctx, GroupState& g) = 0;
};

// The formula path of EvalInt: lays the text out with the calculation flag
// on (math mode, SizeCode 1, position 0) and evaluates the tree. Returns
// false when the evaluation failed (EvalInt then gives its default).
class FormulaEvaluator {
 public:
  virtual ~FormulaEvaluator() = default;
  virtual bool EvalFormula(LayoutContext& ctx, std::string_view text, double& value) = 0;
};

namespace stack_guard {
// The lowest address of the current thread's stack, once found (0 before).
extern thread_local uintptr_t lowEnd;
// Finds it (and keeps it in lowEnd).
uintptr_t FindLowEnd();
}  // namespace stack_guard

// Stack left below the caller's frame on the current thread, in bytes.
// Inline: every layout step asks.
inline size_t StackBytesLeft() {
  uintptr_t low = stack_guard::lowEnd;
  if (low == 0) low = stack_guard::FindLowEnd();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > low ? here - low : 0;
}

class LayoutContext {
 public:
  // Layout levels open at once before "Err:Syntax#L".
  static constexpr int kMaxDepth = 79;
  // Expansion levels open at once before "Err:Syntax#L".
  static constexpr int kMaxExpansionDepth = 80;
  // Free heap below which a layout step gives "Mem.Over.".
  static constexpr size_t kHeapReserve = 4608;
  // Stack that must remain for a layout step. Our frames are larger than the
  // original's, and much larger under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr size_t kStackReserve = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr size_t kStackReserve = 512 * 1024;
#else
  static constexpr size_t kStackReserve = 96 * 1024;
#endif
#else
  static constexpr size_t kStackReserve = 96 * 1024;
#endif
  // Longest text LayoutText takes.
  static constexpr size_t kTextMax = 200;

  LayoutContext(const PageSettings& settings, FormatterState& state, GlyphMetrics& glyphs, BoxPool& pool)
      : settings(settings), state(state), glyphs(glyphs), pool(pool) {}

  const PageSettings& settings;
  FormatterState& state;  // error text, stop flag, modes, current line number
  GlyphMetrics& glyphs;
  BoxPool& pool;

  // Where definitions are looked up (null: none).
  const DocumentLines* document = nullptr;
  // A print job's sorted index of `document`, used for the look-ups when it
  // is of that document (null: the document is searched line by line).
  const DefinitionIndex* definitions = nullptr;
  const FunctionList* functions = nullptr;
  DictionaryHook* dictionary = nullptr;
  MacroExtension* extension = nullptr;
  FormulaEvaluator* evaluator = nullptr;
  // Where "contents" and "index" marks go (null: nowhere).
  MarkCollector* marks = nullptr;

  // An expression is being calculated (the CalcOn state): "*" leaves no
  // sign, nothing is measured, "@" names may be user functions.
  bool calculating = false;
  // Rotation code of the "rotft" being laid out (0 = none).
  int rotation = 0;
  // "refEW" / "norefEW": -1 follows the formatter's proportional mode,
  // 0 forces it off, 1 on.
  int proportional = -1;

  // Layout and macro levels open now, and the deepest this line reached.
  int depth = 0;
  int maxDepth = 0;

  void BeginLine() {
    depth = 0;
    maxDepth = 0;
    rotation = 0;
    proportional = -1;
  }

  bool Failed() const { return !state.errorText.empty(); }
  // Sets the error text (the first error of a line wins) and raises the
  // stop flag.
  void Fail(std::string_view message) {
    if (state.errorText.empty()) state.SetError(message);
    state.stopFlag = true;
  }
  bool StackLow() const { return StackBytesLeft() < kStackReserve; }

  // Proportional widths for single-byte characters in English mode.
  bool ProportionalOn() const {
    return proportional < 0 ? state.propMode : proportional > 0;
  }

  // What PrepareLine needs to prepare an expanded text (always math mode).
  PrepareContext Prepare() const {
    PrepareContext c = state.Prepare(dictionary);
    c.englishMode = false;
    return c;
  }
};

}  // namespace vm
