// The byte-wise band encoding against the dot-by-dot definition of a band:
// dot column x of a band is three bytes, bit (row % 8) of byte row / 8 on
// NEC and bit 7 - (row % 8) on ESC/P set when the dot is drawn. Random
// rasters of several densities, every family, partial last bands and the
// full-width band that reads its last byte column from page 1.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "printer/bands.h"
#include "printer/command_set.h"

namespace vm {
namespace {

constexpr int kRed = 2;

bool DotAt(const PageRaster& r, int page, int x, int y) {
  if (y < 0 || y >= PageRaster::kHeight || x < 0 || x >= PageRaster::kWidth) return false;
  return (r.Row(page, kRed, y)[x >> 3] >> (7 - (x & 7))) & 1;
}

// The greatest byte column with a nonzero byte in the 24 rows, dot by dot.
int ReferenceExtent(const PageRaster& r, int page, int firstRow) {
  int best = 0;
  for (int i = 0; i < 24; ++i) {
    const int y = firstRow + i;
    if (y < 0 || y >= PageRaster::kHeight) continue;
    for (int col = 0; col < PageRaster::kRowBytes; ++col)
      if (r.Row(page, kRed, y)[col]) best = std::max(best, col);
  }
  return best * 8 + 7;
}

// PrnImage built one dot at a time from the definition above.
std::string ReferenceImage(const PageRaster& r, int first, int last, int page, PrnFamily f) {
  MemoryPrinterPort port;
  const bool nec = f != kPrnVP;
  PrnPitch(port, 24, f);
  const int bands = (last - first) / 24 + 1;
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + 24 * b;
    if (b > 0) PrnText(port, "\r\n", f);
    const int n = ReferenceExtent(r, page, r0) / 8;
    std::string out = BandHeader((n + 2) * 8, f);
    for (int x = 0; x < (n + 2) * 8; ++x) {
      for (int g = 0; g < 3; ++g) {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) {
          const int y = r0 + g * 8 + i;
          if (y > last) continue;
          // Byte column 80 of a full-width band is column 0 of page 1.
          const bool dot = x >= PageRaster::kWidth ? DotAt(r, 1, x - PageRaster::kWidth, y) : DotAt(r, page, x, y);
          if (dot) v |= nec ? uint8_t(1u << i) : uint8_t(0x80u >> i);
        }
        out.push_back(char(v));
      }
    }
    port.Write(out);
  }
  int t = (last - first + 1) % 24;
  if (t == 0) t = 24;
  PrnPitch(port, t, f);
  port.Write("\r\n");
  return port.Bytes();
}

void Fill(PageRaster& r, std::mt19937& rng, int percent, int rightmostByte) {
  r.Clear();
  std::uniform_int_distribution<int> pct(0, 99), byte(0, 255);
  for (int page = 0; page < 2; ++page)
    for (int y = 0; y < PageRaster::kHeight; ++y)
      for (int col = 0; col <= rightmostByte; ++col)
        if (pct(rng) < percent) r.Row(page, kRed, y)[col] = uint8_t(byte(rng));
}

TEST(BandsBytewise, RandomRastersMatchTheDotDefinition) {
  std::mt19937 rng(8);
  PageRaster r;
  struct Case {
    int percent, rightmostByte, first, last, page;
  } cases[] = {
      {50, 79, 0, 47, 0},    // dense, full width: reads page 1 column 0
      {5, 79, 3, 40, 0},     // sparse, partial last band
      {30, 20, 100, 123, 1}, // trimmed band on page 1
      {0, 0, 0, 23, 0},      // blank
      {100, 63, 380, 399, 0},
  };
  for (const Case& c : cases) {
    Fill(r, rng, c.percent, c.rightmostByte);
    for (PrnFamily f : {kPrnVP, kPrnPR, kPrnNM}) {
      MemoryPrinterPort port;
      PrnImage(port, r, c.first, c.last, c.page, f);
      EXPECT_EQ(port.Bytes(), ReferenceImage(r, c.first, c.last, c.page, f))
          << c.percent << "% rows " << c.first << "-" << c.last << " family " << int(f);
    }
  }
}

TEST(BandsBytewise, ExtentFindsTheLastNonzeroByteInAnyRow) {
  std::mt19937 rng(3);
  PageRaster r;
  for (int col : {0, 1, 7, 8, 9, 40, 71, 72, 79}) {
    for (int rowInBand : {0, 11, 23}) {
      r.Clear();
      r.Row(0, kRed, 48 + rowInBand)[col] = uint8_t(1 + rng() % 255);
      r.Row(0, kRed, 50)[0] = 1;
      EXPECT_EQ(BandExtent(r.View(), 0, kRed, 48), ReferenceExtent(r, 0, 48)) << col << " " << rowInBand;
      EXPECT_EQ(BandExtent(r.View(), 0, kRed, 48), col * 8 + 7);
    }
  }
}

}  // namespace
}  // namespace vm
