// Number and key scanners shared by the settings, command lines and options,
// and small number-to-text helpers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// The number scanner: the integer after key in line (blanks, ":" and "="
// skipped), or dflt when the key is absent or no valid integer follows.
int KeyInt(std::string_view key, std::string_view line, int dflt);

// The text-key reader: if key "=" occurs in line, line becomes its value
// (the text after the first key.size()+1 bytes, at most 40) and the result
// is true; otherwise line is unchanged and the result is false.
bool KeyText(std::string_view key, std::string& line);

// Hexadecimal digits (at most 8) to an integer; negative results give 0.
int32_t HexVal(std::string_view s);

// "'" + char stands for char, other pairs are two hex digits. At most 12 bytes out.
std::string DecodeCodes(std::string_view s);

// Decimal text of n, padded on the left with pad (if pad != 0) to width.
std::string IntText(int32_t n, int width, char pad);

inline int32_t MaxLong(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace vm
