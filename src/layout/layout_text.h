// The formula layout: one text becomes a tree of positioned boxes. The text
// is treated as an expression: SplitPosition finds the operator that binds
// weakest, the two sides are laid out recursively and combined by the
// operator (side by side, as a fraction, a superscript, limits, ...).
// Bracket groups and macro calls go to the macro interpreter (macros.h).
// Layout only measures: nothing here touches a raster.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/box.h"
#include "layout/layout_context.h"

namespace vm {

// The split point of a text (1-based; 0 = none): the position of lowest
// priority below 4096, where every open bracket adds 512:
//   "_" 2; blank , < = > | 4; + - 8; * \ 16; / 32 (16 below syntax level 4);
//   ^ 64; # 128; a double-byte character 128 after a closing bracket, else
//   512; ( [ { the new depth x 512; ) ] } 1 at the inner depth; any other
//   character 256 after a closing bracket, else 8192.
// Of equal priorities the later position wins, except for "#", "^" and
// double-byte characters, where the first one stays.
int SplitPosition(std::string_view t, const PageSettings& settings);

// The split points of the prefixes of a text, from one split search of the
// whole text: the positions that became the best split as the search went
// from left to right. The split of the prefix of length n is the last of
// them at or before n (0 when there is none), since the search of the
// prefix sees the same characters in the same order: the left parts of a
// text, split again and again (the words of a line, a chain of sums), need
// no search of their own.
struct SplitPrefixes {
  using Position = uint8_t;
  const Position* at = nullptr;
  int count = 0;

  // The split of the prefix of length n; `left` (when given) gets the split
  // points of that split's left part.
  int Split(size_t n, SplitPrefixes* left = nullptr) const;
};

// SplitPosition(t), also writing the split points of t's prefixes to `at`
// (room for t.size() of them; t at most 255 bytes) and their number to
// `count`.
int SplitPosition(std::string_view t, const PageSettings& settings, SplitPrefixes::Position* at, int& count);

// Lays text out (at most 200 bytes are taken) into the box in slot,
// allocating one when the slot is empty, with its left edge at x and its
// top at y. On an error (the error text set, or set already: "Mem.Over.",
// "Err:Syntax#L", a missing glyph, ...) the stop flag is raised and nothing
// more is laid out; the slot then may stay empty. Returns the slot's box.
Box* LayoutText(LayoutContext& ctx, std::string_view text, int mode, int size, int x, int y, Box*& slot);

// The same into a box that exists (laying a rewritten text out in place of
// the text it replaces).
inline void LayoutInPlace(LayoutContext& ctx, std::string_view text, int mode, int size, int x, int y, Box* box) {
  Box* b = box;
  LayoutText(ctx, text, mode, size, x, y, b);
}

// The text is one "(" group from its first to its last byte.
bool IsParenGroup(std::string_view t);
// t without its outer parentheses when it is one "(" group.
std::string_view StripParens(std::string_view t);

// The inside of the group opened at t[m] (1-based): up to its match, or to
// the end of the text when it has none.
std::string_view GroupInside(std::string_view t, int m);

// Half-size of a SizeCode (limits, indices, scripts).
inline int HalfSize(int size) { return size / 2; }

// Rounded to the nearest integer, halves away from zero. (v + 0.5 is at
// least 0.5 on each side, so cutting its fraction off rounds it down.)
inline int RoundHalfAway(double v) { return v < 0 ? -static_cast<int>(-v + 0.5) : static_cast<int>(v + 0.5); }

}  // namespace vm
