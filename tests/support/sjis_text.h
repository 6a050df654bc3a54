// Tests write their Japanese text in UTF-8; the program works in Shift-JIS.
#pragma once
#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace vm::test_support {

inline std::string Sj(std::string_view utf8) { return hostfs::Utf8ToSjis(utf8); }
inline std::string U8(std::string_view sjis) { return hostfs::SjisToUtf8(sjis); }

}  // namespace vm::test_support
