// File-name helpers on the system's own (DOS-style, Shift-JIS) names.
#pragma once
#include <string>
#include <string_view>

namespace vm {

// name cut at its first "/" and then its first "."; if anything is left,
// that + "." + ext, otherwise dflt.
std::string MakeFileName(std::string_view name, std::string_view ext, std::string_view dflt);

// The upper-cased directory of a program path, ending in "\".
std::string HomeDir(std::string_view programPath);

}  // namespace vm
