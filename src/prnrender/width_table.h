// The proportional width table "EWIDTH.DAT": one line per one-byte code
// 33..126, the character, a blank and its advance in dots (for example
// "A 17"). The virtual printer sets proportional text with these widths,
// and the formatter reads the same file, so both agree on every line.
#pragma once
#include <string>
#include <string_view>

#include "prnrender/page_image.h"

namespace vm::prn {

inline constexpr const char* kWidthTableName = "EWIDTH.DAT";

// The file's text, CR LF line ends.
std::string FormatWidthTable(const WidthTable& widths);

// Reads a table written in that form the way the settings reader does: a
// byte outside "!".."~" is skipped, a byte inside starts an entry whose
// integer follows after blanks, and the rest of its line is skipped. Returns
// false when no entry was found.
bool ParseWidthTable(std::string_view text, WidthTable& widths);
// The same from a file (host path); false when it cannot be read or holds
// no entry.
bool LoadWidthTable(const std::string& hostPath, WidthTable& widths);

// Advances of the printable ASCII characters of a font at a body of emDots
// dots, rounded (at least 1). False, with a reason, when the font cannot be
// read.
bool WidthsFromFont(const std::string& fontPath, int emDots, WidthTable& widths, std::string& error);

}  // namespace vm::prn
