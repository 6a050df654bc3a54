// A page rendered to gray levels (by pdftoppm -gray, or read back from a
// PNG), for tests that compare where two renderings put their ink.
// Header-only: every .cpp in a test folder becomes part of its executable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vm::test_support {

struct Gray {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  // Ink: a dot darker than mid-gray; none outside the page.
  bool Ink(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && At(x, y) < 128; }
};

// Reads a binary PGM as pdftoppm -gray writes it.
inline bool ReadPgm(const std::string& path, Gray& g) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxv = 0;
  in >> magic >> g.w >> g.h >> maxv;
  in.get();
  if (magic != "P5" || maxv != 255 || g.w <= 0 || g.h <= 0) return false;
  g.px.resize(size_t(g.w) * size_t(g.h));
  in.read(reinterpret_cast<char*>(g.px.data()), std::streamsize(g.px.size()));
  return bool(in);
}

}  // namespace vm::test_support
