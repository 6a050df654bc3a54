// The virtual printer's own character fonts: IPA Mincho for everything the
// printer sets at its fixed pitches, IPA P Mincho (the same design with
// proportional advances) for proportional one-byte text.
#pragma once
#include <string>

namespace vm::prn {

// The installed font files; empty when none is found. $VELMORA_PRINTER_FONT
// and $VELMORA_PRINTER_PFONT name other files.
std::string FixedFontPath();
std::string ProportionalFontPath();

}  // namespace vm::prn
