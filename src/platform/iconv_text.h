// Whole-text conversion through an open iconv descriptor, shared by the
// host file names and the locale conversions.
#pragma once
#include <iconv.h>

#include <string>
#include <string_view>

namespace vm {

// Converts in with cd (reset first). A byte that starts no convertible
// sequence (or a lone lead byte at the end) becomes "?" and clears ok.
std::string IconvText(iconv_t cd, std::string_view in, bool& ok);

}  // namespace vm
