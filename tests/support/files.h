// Whole files in and out, and the fixtures stored beside a test folder.
// Header-only: every .cpp in a test folder becomes part of its executable.
#pragma once
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vm::test_support {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with bytes (directories are not made). False when the
// file could not be written.
inline bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// True when there is a file or directory at path (links followed).
inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// True when there is anything at path, a link that leads nowhere included.
inline bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

#ifdef VELMORA_TEST_DIR
// tests/<folder>/fixtures/<rel>.
inline std::string FixturePath(std::string_view rel) {
  return std::string(VELMORA_TEST_DIR) + "/fixtures/" + std::string(rel);
}
inline std::string ReadFixture(std::string_view rel) { return ReadFile(FixturePath(rel)); }
#endif

}  // namespace vm::test_support
