// Helpers for the printer tests: byte literals, hex dumps and golden files.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace vm::testing {

// Bytes from a mix of values: B({0x1B, 'J'}) + "0016".
inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(static_cast<unsigned char>(b)));
  return s;
}

// Hex dump with offsets, 16 bytes a line: the form goldens are kept in.
inline std::string HexDump(const std::string& bytes) {
  std::ostringstream out;
  char buf[24];
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(buf, sizeof buf, "%06zx:", i);
    out << buf;
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      std::snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(bytes[j]));
      out << buf;
    }
    out << '\n';
  }
  return out.str();
}

// Compares text with a golden file under the test folder's fixtures; with
// VELMORA_UPDATE_GOLDENS=1 in the environment the file is rewritten instead.
inline bool MatchesGolden(const std::string& name, const std::string& text, std::string& diff) {
  const std::string path = std::string(VELMORA_TEST_DIR) + "/fixtures/" + name;
  if (const char* u = std::getenv("VELMORA_UPDATE_GOLDENS"); u && std::string(u) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diff = "missing golden " + path + " (run with VELMORA_UPDATE_GOLDENS=1 to create it)";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string want = ss.str();
  if (want == text) return true;
  std::istringstream a(want), b(text);
  std::string la, lb;
  int line = 1;
  while (true) {
    const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    if (!ga && !gb) break;
    if (!ga || !gb || la != lb) {
      diff = path + " line " + std::to_string(line) + ":\n  want: " + (ga ? la : "<end>") + "\n  got:  " +
             (gb ? lb : "<end>");
      break;
    }
    ++line;
  }
  return false;
}

}  // namespace vm::testing
