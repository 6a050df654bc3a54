// Integer arguments of macros.
#pragma once
#include <string_view>

#include "layout/layout_context.h"

namespace vm {

// A number in the real syntax: optional blanks, optional sign, digits with
// an optional decimal point and fraction, an optional exponent "E"/"e" with
// optional sign, optional blanks. At least one digit.
bool IsNumberText(std::string_view text, double* value = nullptr);

// A plain integer: optional blanks, optional sign, digits, optional blanks.
bool PlainInt(std::string_view text, int* value = nullptr);

// EvalInt(text, default): an empty text (cut to 32 bytes) gives the default;
// a number gives that number rounded; any other text goes to the formula
// evaluator when one is installed (its failure gives the default), else the
// default. A magnitude of 30000 or more sets "Err: Overflow." and gives 30000.
int EvalInt(LayoutContext& ctx, std::string_view text, int dflt);

}  // namespace vm
