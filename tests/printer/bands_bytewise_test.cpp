// The byte-wise band encoding against the dot-by-dot definition of a band:
// dot column x of a band is three bytes, bit (row % 8) of byte row / 8 on
// NEC and bit 7 - (row % 8) on ESC/P set when the dot is drawn. Random
// rasters of several densities, every family, partial last bands and the
// full-width band that reads its last byte column from page 1.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printer/bands.h"
#include "printer/command_set.h"

namespace vm {
namespace {

constexpr int kRed = 2;
constexpr int kGreen = 1;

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

// PrnStrips one dot at a time: each strip's end settled from the extents
// (rows past the last requested row count for them but print blank), then
// dot columns left..end of each printed strip.
std::string ReferenceStrips(const PageRaster& r, int first, int last, const BandStrip (&s)[3], PrnFamily f) {
  MemoryPrinterPort port;
  const bool nec = f != kPrnVP;
  PrnPitch(port, 24, f);
  auto extentOf = [&](const BandStrip& st, int r0) {
    const int plane = st.planeCode == kPlaneCodeRed ? kRed : kGreen;
    int best = 0;
    for (int i = 0; i < 24; ++i) {
      const int y = r0 + i;
      if (y >= PageRaster::kHeight) continue;
      for (int col = 0; col < PageRaster::kRowBytes; ++col)
        if (r.Row(st.page, plane, y)[col]) best = std::max(best, col);
    }
    return best * 8 + 7;
  };
  const int bands = (last - first) / 24 + 1;
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + 24 * b;
    if (b > 0) PrnText(port, "\r\n", f);
    int end[3];
    const bool present[3] = {s[0].page >= 0, s[1].page >= 0, s[2].page >= 0};
    end[2] = present[2] ? extentOf(s[2], r0) : -1;
    if (present[2] && end[2] >= s[2].left) {
      end[1] = s[1].right;
      end[0] = s[0].right;
    } else {
      end[2] = s[2].left - 1;
      end[1] = present[1] ? extentOf(s[1], r0) : -1;
      if (present[1] && end[1] >= s[1].left) {
        end[0] = s[0].right;
      } else {
        end[1] = s[1].left - 1;
        end[0] = extentOf(s[0], r0);
      }
    }
    std::string data;
    int columns = 0;
    for (int k = 0; k < 3; ++k) {
      if (!present[k]) continue;
      const int plane = s[k].planeCode == kPlaneCodeRed ? kRed : kGreen;
      for (int x = s[k].left; x <= end[k]; ++x, ++columns) {
        for (int g = 0; g < 3; ++g) {
          uint8_t v = 0;
          for (int i = 0; i < 8; ++i) {
            const int y = r0 + g * 8 + i;
            if (y > last || x >= PageRaster::kWidth) continue;
            if ((r.Row(s[k].page, plane, y)[x >> 3] >> (7 - (x & 7))) & 1)
              v |= nec ? uint8_t(1u << i) : uint8_t(0x80u >> i);
          }
          data.push_back(char(v));
        }
      }
    }
    port.Write(BandHeader(columns, f) + data);
  }
  int t = (last - first + 1) % 24;
  if (t == 0) t = 24;
  PrnPitch(port, t, f);
  port.Write("\r\n");
  return port.Bytes();
}

// Random dots in the given byte columns of one plane of one page, in rows
// first..last.
void Scatter(PageRaster& r, std::mt19937& rng, int page, int plane, int percent, int col0, int col1, int first,
             int last) {
  std::uniform_int_distribution<int> pct(0, 99), byte(1, 255);
  for (int y = first; y <= last; ++y)
    for (int col = col0; col <= col1; ++col)
      if (pct(rng) < percent) r.Row(page, plane, y)[col] = uint8_t(byte(rng));
}

TEST(BandsBytewise, StripsMatchTheDotDefinition) {
  std::mt19937 rng(21);
  PageRaster r;
  const BandStrip two[3] = {{0, kPlaneCodeRed, 0, 611}, {1, kPlaneCodeRed, 28, 639}, {}};
  const BandStrip three[3] = {
      {0, kPlaneCodeRed, 0, 611}, {0, kPlaneCodeGreen, 28, 611}, {1, kPlaneCodeRed, 28, 639}};
  struct Dots {
    int page, plane, percent, col0, col1;
  };
  struct Case {
    const char* what;
    bool threeStrips;
    int first, last;
    std::vector<Dots> dots;
  } cases[] = {
      {"two strips, both drawn", false, 0, 47, {{0, kRed, 20, 0, 79}, {1, kRed, 20, 0, 50}}},
      {"two strips, only A", false, 10, 60, {{0, kRed, 10, 0, 78}}},
      {"two strips, B left of its edge", false, 0, 23, {{0, kRed, 30, 0, 40}, {1, kRed, 50, 0, 2}}},
      {"three strips, all drawn", true, 5, 76, {{0, kRed, 15, 0, 79}, {0, kGreen, 15, 0, 79}, {1, kRed, 5, 3, 30}}},
      {"three strips, C empty", true, 0, 47, {{0, kRed, 15, 0, 79}, {0, kGreen, 25, 4, 60}}},
      {"three strips, sparse", true, 200, 399, {{0, kRed, 1, 0, 79}, {0, kGreen, 1, 0, 79}, {1, kRed, 1, 0, 79}}},
      {"nothing drawn", true, 0, 23, {}},
  };
  for (const Case& c : cases) {
    r.Clear();
    for (const Dots& d : c.dots) Scatter(r, rng, d.page, d.plane, d.percent, d.col0, d.col1, c.first, c.last);
    // Dots below the last requested row: they lengthen the band's extent
    // but print as blank.
    if (c.last + 1 < PageRaster::kHeight) r.Row(1, kRed, c.last + 1)[70] = 0x81;
    const BandStrip(&s)[3] = c.threeStrips ? three : two;
    for (PrnFamily f : {kPrnVP, kPrnPR}) {
      MemoryPrinterPort port;
      PrnStrips(port, r, c.first, c.last, s[0], s[1], s[2], f);
      EXPECT_EQ(port.Bytes(), ReferenceStrips(r, c.first, c.last, s, f)) << c.what << ", family " << int(f);
    }
  }
}

}  // namespace
}  // namespace vm
