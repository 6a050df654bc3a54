// Character codes of the printer streams as Unicode: JIS X 0208 pairs (the
// printers' kanji mode) and the one-byte codes (ASCII, half-width katakana).
#pragma once
#include <cstdint>
#include <string>

namespace vm::prn {

// Unicode of the JIS X 0208 pair row/cell (each 21h-7Eh), with the NEC and
// IBM extensions of the Windows code page; 0 when the pair has no character.
char32_t JisToUnicode(uint8_t row, uint8_t cell);

// Unicode of a one-byte code: 20h-7Eh as ASCII, A1h-DFh as half-width
// katakana; 0 for the others (they take a cell but show nothing).
char32_t OneByteToUnicode(uint8_t b);

// UTF-8 of one code point (empty for 0 and invalid values).
std::string Utf8Of(char32_t c);

}  // namespace vm::prn
