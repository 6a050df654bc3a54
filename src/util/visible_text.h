// Texts from outside the program (document lines, file names, arguments,
// what a print command said) as they may be quoted in a message on standard
// error or on the text screen: every byte that would steer a terminal, ring
// its bell or swallow the byte after it is shown instead of sent.
//
//   00h-1Fh   "^@" ... "^_" (ESC is "^[", CR "^M", BEL "^G")
//   7Fh       "^?"
//   any other byte that is no character, "\xNN" (two upper-case hex digits)
//
// Everything else is left as it is, so ordinary Japanese and English text
// reads the same. A backslash or "^" of the text stays itself: the result is
// for reading, not for reading back.
#pragma once
#include <string>
#include <string_view>

namespace vm {

// Shift-JIS text: a lead byte with a trail byte (40h-7Eh, 80h-FCh) is one
// character and stays whole; a lead byte without one (at the end, or before
// any other byte) and the bytes 80h, A0h and F0h-FFh are shown as "\xNN".
// The result is Shift-JIS again, for the conversions that follow.
std::string VisibleSjis(std::string_view sjis);

// UTF-8 text (host file names, arguments, messages of other programs): the
// C1 controls U+0080-U+009F and every byte outside a well-formed sequence
// are shown as "\xNN", each of their bytes.
std::string VisibleUtf8(std::string_view utf8);

// True when the text needs nothing shown differently: VisibleSjis gives it
// back unchanged.
bool IsVisibleSjis(std::string_view sjis);

}  // namespace vm
