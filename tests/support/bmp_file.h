// Bitmap picture files (".BMP") as tests make them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vm::test_support {

// Little-endian fields of a byte string.
inline void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A bitmap file of 1, 4, 8 or 24 bits a dot: grey(col, row) with col and
// row from 0 and row 0 at the top; rows stored bottom first, each padded
// to 4 bytes.
inline std::string MakeBmp(int width, int height, int bits, const std::function<int(int, int)>& grey) {
  const size_t rowLen = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  std::string pixels;
  for (int r = height - 1; r >= 0; --r) {
    std::string row(rowLen, '\0');
    for (int c = 0; c < width; ++c) {
      const int v = grey(c, r);
      switch (bits) {
        case 1:
          if (v >= 128) row[size_t(c / 8)] = char(row[size_t(c / 8)] | (0x80 >> (c % 8)));
          break;
        case 4: row[size_t(c / 2)] = char(row[size_t(c / 2)] | ((v >> 4) << (c % 2 ? 0 : 4))); break;
        case 8: row[size_t(c)] = char(v); break;
        case 24:
          row[size_t(3 * c)] = char(v);
          row[size_t(3 * c + 1)] = char(v);
          row[size_t(3 * c + 2)] = char(v);
          break;
      }
    }
    pixels += row;
  }
  std::string f(54, '\0');
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(54 + pixels.size()));
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, uint32_t(width));
  Put32(f, 22, uint32_t(height));
  Put16(f, 26, 1);
  Put16(f, 28, uint32_t(bits));
  Put32(f, 34, uint32_t(pixels.size()));
  return f + pixels;
}

}  // namespace vm::test_support
