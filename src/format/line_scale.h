// How the end of a laid-out line is fitted: full-width justification
// stretches a paragraph line to the page width; adjust mode scales a long
// line so that it ends on the character grid. Both give a factor by which
// every x position and width of the line is multiplied (and rounded).
#pragma once
#include "config/settings.h"
#include "layout/format_state.h"

namespace vm {

// Full-width mode: a line at least PW - 8 * KW wide gets PW / width, which
// is remembered in st.stretchFactor; a shorter one gets the remembered
// factor (1 at the start of a job and after "!FullEnd").
double FullWidthFactor(FormatterState& st, const PageSettings& s, int width);

// Adjust mode: n = width / KW rounded (KW of the saved settings); n >= 16
// gives KW * n / width, fewer columns 1. Only for lines wider than 0.7 * PW
// (the caller's rule, see LineEndFactor). A width of 0 or less gives 1.
double AdjustFactor(const PageSettings& s, int width);

// The line-end rule as the line output applies it to a line of width dots:
// 1 inside a rule block or for a line containing "center("; full-width mode
// with a non-empty next line: FullWidthFactor; otherwise adjust mode and a
// line wider than 0.7 * PW: AdjustFactor; otherwise 1.
double LineEndFactor(FormatterState& st, const PageSettings& s, int width, bool hasCenter, bool nextLineEmpty);

}  // namespace vm
