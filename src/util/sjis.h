// Shift-JIS aware string operations. Text is bytes in std::string; positions
// count from 1 and 0 means "not found", as the rest of the system expects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// Lead byte of a two-byte character: 81h-9Fh or E0h-EFh.
constexpr bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

// 1 if position pos (1-based) holds a lead byte, 2 if it holds a trail byte,
// otherwise 0 (also for positions outside the string).
int CharClass(std::string_view s, int pos);

// First position of the single-byte character c outside two-byte characters; 0 if none.
int PosChar(unsigned char c, std::string_view s);

// First position of pattern starting at a character boundary; 0 if none.
// An empty pattern is found at 1.
int PosStr(std::string_view pattern, std::string_view s);

// Same search starting at position `from` (1-based, on a character boundary).
int PosStrFrom(std::string_view pattern, std::string_view s, int from);

// Upper-cases single-byte letters, leaves two-byte characters alone.
std::string UpperSJ(std::string_view s);

// Shift-JIS byte pair to JIS X 0208 pair; bytes <= 80h are returned unchanged.
void SjisToJis(unsigned char& first, unsigned char& second);

// Cuts a text to at most max bytes (the capacity of a short-string field).
inline std::string Cut(std::string_view s, size_t max) { return std::string(s.substr(0, max)); }

}  // namespace vm

namespace vm {

// Cuts a text to at most max bytes without splitting a two-byte character
// (a lead byte that would lose its trail byte is dropped too).
std::string CutSJ(std::string_view s, size_t max);

}  // namespace vm
