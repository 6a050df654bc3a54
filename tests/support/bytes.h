// Byte strings written as lists of values, and the hex dump goldens of byte
// streams are kept in.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>

namespace vm::test_support {

// Bytes from a list of values: B({0x1B, 'J'}) + "0016".
inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(static_cast<unsigned char>(b)));
  return s;
}

// Hex dump with offsets, 16 bytes a line.
inline std::string HexDump(const std::string& bytes) {
  std::string out;
  char buf[24];
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(buf, sizeof buf, "%06zx:", i);
    out += buf;
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      std::snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(bytes[j]));
      out += buf;
    }
    out += '\n';
  }
  return out;
}

}  // namespace vm::test_support
