#include "printer/bands.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printer/command_set.h"

namespace vm {

namespace {

constexpr int kBandRows = 24;
constexpr int kRedPlane = 2;
constexpr int kGreenPlane = 1;

bool ValidPlane(const RasterView& r, int page, int plane) {
  return r.Valid() && page >= 0 && page < r.pages && plane >= 0 && plane < r.planes;
}

// Eight bytes from p, byte 0 lowest.
uint64_t Load64Le(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// One round of the 8x8 byte transposition: swaps the blocks selected by
// `low` between words i and i + Step (a constant, so that the loop unrolls).
template <int Step>
inline void SwapBlocks(uint64_t m[8], uint64_t low, int shift) {
  for (int i = 0; i < 8; ++i) {
    if ((i / Step) % 2 != 0) continue;
    const uint64_t a = m[i], b = m[i + Step];
    m[i] = (a & low) | ((b & low) << shift);
    m[i + Step] = ((a >> shift) & low) | (b & ~low);
  }
}

// The last nonzero byte of a word read from memory (byte 0 first), or -1.
int LastNonzeroByte(uint64_t w) {
  for (int i = 7; i >= 0; --i) {
    uint8_t b;
    std::memcpy(&b, reinterpret_cast<const uint8_t*>(&w) + i, 1);
    if (b) return i;
  }
  return -1;
}

// The last nonzero byte (0 lowest) of a nonzero word.
inline int LastByteOf(uint64_t w) { return (63 - __builtin_clzll(w)) / 8; }

// Transposes an 8x8 bit matrix held as eight bytes: bit j of byte i moves
// to bit i of byte j (three rounds of swapping 1-, 2- and 4-bit blocks).
uint64_t Transpose8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Writes the column bytes of dot columns c0..c1 (0 = leftmost of the byte
// column) of a gathered byte column at p and returns the end: three bytes a
// dot column, rows 0-7, 8-15, 16-23. Dot column c is bit 7-c of the row
// bytes, so after the transposition it is byte 7-c of each word.
char* PutDotColumns(const uint64_t words[3], int c0, int c1, char* p) {
  if ((words[0] | words[1] | words[2]) == 0) {
    const size_t n = size_t(c1 - c0 + 1) * 3;
    std::memset(p, 0, n);
    return p + n;
  }
  const uint64_t t[3] = {Transpose8(words[0]), Transpose8(words[1]), Transpose8(words[2])};
  if (c0 == 0 && c1 == 7) {
    // The whole byte column, with fixed shifts.
    for (int c = 0; c < 8; ++c) {
      p[3 * c] = char(uint8_t(t[0] >> (56 - 8 * c)));
      p[3 * c + 1] = char(uint8_t(t[1] >> (56 - 8 * c)));
      p[3 * c + 2] = char(uint8_t(t[2] >> (56 - 8 * c)));
    }
    return p + 24;
  }
  for (int c = c0; c <= c1; ++c) {
    const int shift = 8 * (7 - c);
    *p++ = char(uint8_t(t[0] >> shift));
    *p++ = char(uint8_t(t[1] >> shift));
    *p++ = char(uint8_t(t[2] >> shift));
  }
  return p;
}

// Bit c of the result is set when byte c of w (0 lowest) is not zero.
inline unsigned NonzeroBytes(uint64_t w) {
  w |= w >> 4;
  w |= w >> 2;
  w |= w >> 1;
  // Bit 0 of each byte, gathered into the top byte without carries.
  return unsigned(((w & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// One plane over one band: where its rows are read from, which byte
// columns hold any dot, and its extent. Both come from one pass over the
// rows OR-ed together a word at a time: the rows up to the band's last
// requested row make the map of the columns that print anything, and the
// extent also counts the band's rows after that row (rows past the raster
// are blank). Most of a band is blank (printer text leaves no dots), and
// blank columns need neither gathering nor transposition.
//
// The rows of a band lie one after another in the plane: row i of the band
// (0-23) is read while it is one of the requested rows inside the raster,
// rows [in0_, in1_); every other row reads as blank. Byte column rowBytes
// (one past the row), which the band of a full-width line reaches, is read
// from column 0 of page 1.
//
// The byte columns are read left to right. Whole blocks of eight columns
// within the row are gathered at once: eight row words and a byte
// transposition per group of eight rows, instead of 64 byte reads. Other
// columns (the one past the row, a row end that is no whole block) are read
// one at a time.
class BandPlane {
 public:
  // Nothing is read until Load.
  BandPlane() = default;

  void Load(const RasterView& r, int page, int plane, int firstRow, int last, bool nec) {
    nec_ = nec;
    rowBytes_ = r.rowBytes;
    first_ = firstRow;
    plane_ = ValidPlane(r, page, plane) ? r.Row(page, plane, 0) : nullptr;
    wrap_ = r.pages > 1 && ValidPlane(r, 1, plane) ? r.Row(1, plane, 0) : nullptr;
    in0_ = std::clamp(-firstRow, 0, kBandRows);
    in1_ = std::clamp(std::min(last, r.height - 1) - firstRow + 1, in0_, kBandRows);
    // The band's rows after the last requested one count for the extent.
    const int past1 = std::clamp(r.height - firstRow, in1_, kBandRows);
    const int n = std::min(rowBytes_, kMaxRowBytes);
    const int words = (n + 7) / 8;
    uint64_t pastAny[kMaxRowBytes / 8 + 1];
    if (n == PageRaster::kRowBytes) {
      OrRows<PageRaster::kRowBytes / 8>(in0_, in1_, any_);
      OrRows<PageRaster::kRowBytes / 8>(in1_, past1, pastAny);
    } else {
      for (int k = 0; k < words; ++k) any_[k] = pastAny[k] = 0;
      if (plane_) {
        for (int i = in0_; i < in1_; ++i) OrRow(any_, Row(i), n);
        for (int i = in1_; i < past1; ++i) OrRow(pastAny, Row(i), n);
      }
    }
    int col = -1;
    for (int k = words; k-- > 0 && col < 0;)
      if (any_[k] | pastAny[k]) col = 8 * k + LastByteOf(any_[k] | pastAny[k]);
    extent_ = r.rowBytes > kMaxRowBytes ? BandExtent(r, page, plane, firstRow) : std::max(col, 0) * 8 + 7;
  }

  // The plane's extent over the band, as BandExtent gives it.
  int Extent() const { return extent_; }

  // Whether byte column `col` holds no dot in any requested row.
  bool Blank(int col) const {
    if (col >= 0 && col < rowBytes_ && col < kMaxRowBytes) return uint8_t(any_[col / 8] >> (8 * (col % 8))) == 0;
    uint64_t words[3];
    GatherColumn(col, words);
    return (words[0] | words[1] | words[2]) == 0;
  }

  // Writes dot columns x0..x1 of the band at out, three bytes a dot
  // column (rows 0-7, 8-15, 16-23), dot column x0 first. Blank columns are
  // left as they are: the caller's bytes start all zero.
  void PutDots(int x0, int x1, char* out) const {
    char dots[8 * 24];
    for (int j = x0 / 8; j <= x1 / 8;) {
      const int start = j - j % 8;
      if (start >= 0 && start + 8 <= rowBytes_ && start + 8 <= kMaxRowBytes) {
        // A block within the row: its columns from j to the end of the
        // block or of the range, those that hold a dot.
        const int end = std::min(x1 / 8, start + 7);
        const unsigned cols =
            NonzeroBytes(any_[start / 8]) & (0xFFu << (j - start)) & (0xFFu >> (start + 7 - end));
        if (cols != 0) {
          const int bx = 8 * start;
          if (bx >= x0 && bx + 63 <= x1) {
            BlockDots(start, cols, out + size_t(bx - x0) * 3);
          } else {
            BlockDots(start, cols, dots);
            for (unsigned m = cols; m != 0; m &= m - 1) {
              const int c = __builtin_ctz(m);
              const int d0 = std::max(x0, bx + 8 * c), d1 = std::min(x1, bx + 8 * c + 7);
              std::memcpy(out + size_t(d0 - x0) * 3, dots + size_t(d0 - bx) * 3, size_t(d1 - d0 + 1) * 3);
            }
          }
        }
        j = end + 1;
        continue;
      }
      if (!Blank(j)) {
        uint64_t words[3];
        GatherColumn(j, words);
        const int d0 = std::max(x0, 8 * j), d1 = std::min(x1, 8 * j + 7);
        PutDotColumns(words, d0 - 8 * j, d1 - 8 * j, out + size_t(d0 - x0) * 3);
      }
      ++j;
    }
  }

 private:
  // Row i of the band (one of the requested rows inside the raster).
  const uint8_t* Row(int i) const { return plane_ + size_t(first_ + i) * size_t(rowBytes_); }

  // The 24 row bytes of byte column `col`, packed eight rows to a word:
  // byte i of word g is row g*8+i (row g*8+7-i for ESC/P, whose top row
  // goes to bit 7), so that one transposition yields the printer's bytes.
  void GatherColumn(int col, uint64_t words[3]) const {
    const uint8_t* src = nullptr;
    int at = col;
    if (col >= 0 && col < rowBytes_) {
      src = plane_;
    } else if (col == rowBytes_) {
      src = wrap_;
      at = 0;
    }
    for (int g = 0; g < 3; ++g) {
      uint64_t w = 0;
      for (int i = 0; i < 8 && src; ++i) {
        const int row = g * 8 + i;
        const uint64_t v = row >= in0_ && row < in1_ ? src[size_t(first_ + row) * size_t(rowBytes_) + size_t(at)] : 0;
        w |= v << (8 * (nec_ ? i : 7 - i));
      }
      words[g] = w;
    }
  }

  // The dot columns of the byte columns start + c (c in 0-7, inside the
  // row) whose bit c is set in cols, at dst (dot column 0 of the block
  // first); the other columns of the block may be written as blank.
#if defined(__SSE2__)
  void BlockDots(int start, unsigned cols, char* dst) const {
    // Per group of eight rows, the eight row bytes of each column side by
    // side (row g*8+i in byte i, g*8+7-i for ESC/P, whose top row goes to
    // bit 7): two columns to a vector. The top bit of every byte is then
    // one dot of the columns, and doubling the bytes brings up the next.
    __m128i v[3][4];
    const bool whole = plane_ && in0_ == 0 && in1_ == kBandRows;
    const uint8_t* const top = whole ? Row(0) + start : nullptr;
    for (int g = 0; g < 3; ++g) {
      __m128i r[8];
      for (int i = 0; i < 8; ++i) {
        const int row = g * 8 + (nec_ ? i : 7 - i);
        if (whole) {
          r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + size_t(row) * size_t(rowBytes_)));
        } else {
          r[i] = plane_ && row >= in0_ && row < in1_
                     ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Row(row) + start))
                     : _mm_setzero_si128();
        }
      }
      const __m128i a = _mm_unpacklo_epi8(r[0], r[1]), b = _mm_unpacklo_epi8(r[2], r[3]);
      const __m128i c = _mm_unpacklo_epi8(r[4], r[5]), d = _mm_unpacklo_epi8(r[6], r[7]);
      const __m128i ab0 = _mm_unpacklo_epi16(a, b), ab1 = _mm_unpackhi_epi16(a, b);
      const __m128i cd0 = _mm_unpacklo_epi16(c, d), cd1 = _mm_unpackhi_epi16(c, d);
      v[g][0] = _mm_unpacklo_epi32(ab0, cd0);  // columns 0 and 1
      v[g][1] = _mm_unpackhi_epi32(ab0, cd0);  // 2 and 3
      v[g][2] = _mm_unpacklo_epi32(ab1, cd1);  // 4 and 5
      v[g][3] = _mm_unpackhi_epi32(ab1, cd1);  // 6 and 7
    }
    for (int pair = 0; pair < 4; ++pair) {
      if (((cols >> (2 * pair)) & 3u) == 0) continue;
      // The first two bytes of a dot column of each of the pair's columns
      // come from one vector, the third of both from another.
      __m128i first = _mm_unpacklo_epi64(v[0][pair], v[1][pair]);
      __m128i second = _mm_unpackhi_epi64(v[0][pair], v[1][pair]);
      __m128i last = v[2][pair];
      char* lo = dst + 48 * pair;  // the pair's first column; its second 24 bytes on
      for (int k = 0; k < 8; ++k) {
        const uint16_t f = uint16_t(_mm_movemask_epi8(first));
        const uint16_t n = uint16_t(_mm_movemask_epi8(second));
        const unsigned l = unsigned(_mm_movemask_epi8(last));
        std::memcpy(lo + 3 * k, &f, 2);
        lo[3 * k + 2] = char(l);
        std::memcpy(lo + 24 + 3 * k, &n, 2);
        lo[24 + 3 * k + 2] = char(l >> 8);
        first = _mm_add_epi8(first, first);
        second = _mm_add_epi8(second, second);
        last = _mm_add_epi8(last, last);
      }
    }
  }
#else
  void BlockDots(int start, unsigned cols, char* dst) const {
    uint64_t block[3][8];
    for (int g = 0; g < 3; ++g) {
      uint64_t* m = block[g];
      // Word i holds row g*8+i (g*8+7-i for ESC/P) of the eight columns;
      // after the transposition word k holds column start+k as
      // GatherColumn packs it.
      for (int i = 0; i < 8; ++i) {
        const int row = g * 8 + (nec_ ? i : 7 - i);
        m[i] = plane_ && row >= in0_ && row < in1_ ? Load64Le(Row(row) + start) : 0;
      }
      SwapBlocks<4>(m, 0x00000000FFFFFFFFull, 32);
      SwapBlocks<2>(m, 0x0000FFFF0000FFFFull, 16);
      SwapBlocks<1>(m, 0x00FF00FF00FF00FFull, 8);
    }
    for (unsigned m = cols; m != 0; m &= m - 1) {
      const int c = __builtin_ctz(m);
      const uint64_t words[3] = {block[0][c], block[1][c], block[2][c]};
      PutDotColumns(words, 0, 7, dst + 24 * c);
    }
  }
#endif

  // The n bytes of a row OR-ed into acc, byte column c in byte c % 8 of
  // word c / 8 (a row end that makes no whole word a byte at a time).
  static void OrRow(uint64_t* acc, const uint8_t* p, int n) {
    const int whole = n / 8;
    for (int k = 0; k < whole; ++k) acc[k] |= Load64Le(p + 8 * k);
    for (int c = whole * 8; c < n; ++c) acc[whole] |= uint64_t(p[c]) << (8 * (c % 8));
  }

  // Rows i0..i1-1 of the band OR-ed together, for rows of a fixed W words
  // (the page raster's): the words are summed in registers.
  template <int W>
  void OrRows(int i0, int i1, uint64_t* out) const {
    uint64_t acc[W] = {};
    if (plane_) {
      const uint8_t* p = plane_ + size_t(first_ + i0) * (8 * W);
      for (int i = i0; i < i1; ++i, p += 8 * W)
        for (int k = 0; k < W; ++k) acc[k] |= Load64Le(p + 8 * k);
    }
    for (int k = 0; k < W; ++k) out[k] = acc[k];
  }

  static constexpr int kMaxRowBytes = 256;
  const uint8_t* plane_ = nullptr;  // row 0 of the plane; none when it is not in the raster
  const uint8_t* wrap_ = nullptr;   // row 0 of page 1's same plane, for the column past the row
  int first_ = 0;                   // the band's first row
  int in0_ = 0, in1_ = 0;           // the band's rows that are read
  int rowBytes_ = 0;
  bool nec_ = false;
  int extent_ = 7;
  // The requested rows OR-ed together: byte column c in byte c % 8 (the
  // lowest first) of word c / 8.
  uint64_t any_[kMaxRowBytes / 8 + 1];
};

// The band's header followed by room for `columns` dot columns, all zero,
// in the port's room: a band is some thousand bytes, written in place
// rather than appended. The port's PutRoom() ends it.
char* StartBand(PrinterPort& port, int columns, PrnFamily family) {
  const std::string header = BandHeader(columns, family);
  char* p = port.Room(header.size() + size_t(std::max(columns, 0)) * 3);
  std::memcpy(p, header.data(), header.size());
  return p + header.size();
}

void CloseBands(PrinterPort& port, int first, int last, PrnFamily family, RasterPageSelector* selector) {
  int t = (last - first + 1) % kBandRows;
  if (t == 0) t = kBandRows;
  PrnPitch(port, t, family);
  port.Write("\r\n");
  if (selector) selector->SelectPage(0);
}

}  // namespace

int PlaneOfCode(int planeCode) { return planeCode == kPlaneCodeRed ? kRedPlane : kGreenPlane; }

std::string BandHeader(int columns, PrnFamily family) {
  columns = std::max(columns, 0);
  if (family != kPrnVP) return "\x1bJ" + NumberField(columns, 4);
  std::string h = "\x1b*";
  h.push_back(char(39));
  h.push_back(char(columns % 256));
  h.push_back(char((columns / 256) & 0xFF));
  return h;
}

int BandExtent(const RasterView& r, int page, int plane, int firstRow) {
  // The last byte column with a nonzero byte in any row is the last nonzero
  // byte of all the rows OR-ed together, found from the right a word at a
  // time (the bytes of a row that make no whole word first).
  int best = 0;
  if (ValidPlane(r, page, plane)) {
    const uint8_t* rows[kBandRows];
    int n = 0;
    for (int i = 0; i < kBandRows; ++i) {
      const int row = firstRow + i;
      if (row >= 0 && row < r.height) rows[n++] = r.Row(page, plane, row);
    }
    int col = r.rowBytes;
    bool found = false;
    while (col % 8 != 0 && !found) {
      --col;
      for (int i = 0; i < n && !found; ++i) found = rows[i][col] != 0;
    }
    if (found) {
      best = col;
    } else {
      for (; col >= 8; col -= 8) {
        uint64_t any = 0;
        for (int i = 0; i < n; ++i) {
          uint64_t w;
          std::memcpy(&w, rows[i] + col - 8, sizeof w);
          any |= w;
        }
        if (any) {
          best = col - 8 + LastNonzeroByte(any);
          break;
        }
      }
    }
  }
  return best * 8 + 7;
}

void PrnImage(PrinterPort& port, const RasterView& r, int first, int last, int page, PrnFamily family,
              RasterPageSelector* selector) {
  if (!r.Valid() || page < 0 || page >= r.pages) return;
  const int plane = std::min(kRedPlane, r.planes - 1);
  last = std::min(last, r.height - 1);
  if (first > last) first = last;
  const bool nec = family != kPrnVP;
  PrnPitch(port, kBandRows, family);
  const int bands = (last - first) / kBandRows + 1;
  BandPlane columns;
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + kBandRows * b;
    if (b > 0) PrnText(port, "\r\n", family);
    columns.Load(r, page, plane, r0, last, nec);
    const int n = columns.Extent() / 8;
    // The band starts all zero: blank columns are left as they are.
    char* const p = StartBand(port, (n + 2) * 8, family);
    columns.PutDots(0, (n + 2) * 8 - 1, p);
    port.PutRoom();
  }
  CloseBands(port, first, last, family, selector);
}

void PrnStrips(PrinterPort& port, const RasterView& r, int first, int last, const BandStrip& a, const BandStrip& b,
               const BandStrip& c, PrnFamily family, RasterPageSelector* selector) {
  if (!r.Valid()) return;
  first = std::max(first, 0);
  last = std::min(last, r.height - 1);
  first = std::min(first, last);
  auto clampStrip = [&](BandStrip s) {
    s.left = std::max(s.left, 0);
    s.right = std::min(s.right, r.width - 1);
    if (s.page < 0) s.left = s.right = 0;
    return s;
  };
  const BandStrip sa = clampStrip(a), sb = clampStrip(b), sc = clampStrip(c);
  const bool nec = family != kPrnVP;
  PrnPitch(port, kBandRows, family);
  const int bands = (last - first) / kBandRows + 1;
  const BandStrip* const strips[3] = {&sa, &sb, &sc};
  BandPlane planes[3];
  for (int band = 0; band < bands; ++band) {
    const int r0 = first + kBandRows * band;
    if (band > 0) PrnText(port, "\r\n", family);
    // The planes the strips read, each gone over once for the band: the
    // three-strip layout reads page 0's red plane for strip A and page 1's
    // for C, the two-strip layout page 0's and page 1's.
    bool loaded[3] = {false, false, false};
    auto planeOf = [&](int k) -> BandPlane& {
      const BandStrip& s = *strips[k];
      for (int i = 0; i < k; ++i)
        if (loaded[i] && strips[i]->page == s.page && PlaneOfCode(strips[i]->planeCode) == PlaneOfCode(s.planeCode))
          return planes[i];
      if (!loaded[k]) planes[k].Load(r, s.page, PlaneOfCode(s.planeCode), r0, last, nec);
      loaded[k] = true;
      return planes[k];
    };
    auto extent = [&](int k) { return strips[k]->page < 0 ? -1 : planeOf(k).Extent(); };
    // Only the rightmost strip with content is trimmed to it; strips left of
    // it print their full width and empty strips right of it are dropped.
    int eA, eB, eC = extent(2);
    if (eC >= sc.left && sc.page >= 0) {
      eB = sb.right;
      eA = sa.right;
    } else {
      eC = sc.left - 1;
      eB = extent(1);
      if (eB >= sb.left && sb.page >= 0) {
        eA = sa.right;
      } else {
        eB = sb.left - 1;
        eA = extent(0);
      }
    }
    const int ends[3] = {sa.page < 0 ? -1 : eA, sb.page < 0 ? -1 : eB, sc.page < 0 ? -1 : eC};
    int columns = 0;
    for (int k = 0; k < 3; ++k) columns += std::max(0, ends[k] - strips[k]->left + 1);
    // The band starts all zero: blank columns are only stepped over.
    char* p = StartBand(port, columns, family);
    for (int k = 0; k < 3; ++k) {
      const int left = strips[k]->left, end = ends[k];
      if (end < left) continue;
      planeOf(k).PutDots(left, end, p);
      p += size_t(end - left + 1) * 3;
    }
    port.PutRoom();
  }
  CloseBands(port, first, last, family, selector);
}

void PrnStrips2(PrinterPort& port, const RasterView& r, int first, int last, int pageA, int leftA, int rightA,
                int pageB, int leftB, int rightB, PrnFamily family, RasterPageSelector* selector) {
  if (pageA > 1 || pageB > 1) return;
  auto settle = [&](int& left, int& right) {
    left = std::max(left, 0);
    right = std::min(right, r.width - 1);
    if (left > right) left = right;
  };
  settle(leftA, rightA);
  settle(leftB, rightB);
  PrnStrips(port, r, first, last, BandStrip{pageA, kPlaneCodeRed, leftA, rightA},
            BandStrip{pageB, kPlaneCodeRed, leftB, rightB}, BandStrip{}, family, selector);
}

void MoveRows(const RasterView& r, int first, int last, int srcPage, int srcPlaneCode, int dstPage, int dstPlaneCode,
              RasterPageSelector* selector) {
  const int src = PlaneOfCode(srcPlaneCode), dst = PlaneOfCode(dstPlaneCode);
  if (!ValidPlane(r, srcPage, src) || !ValidPlane(r, dstPage, dst)) return;
  first = std::clamp(first, 0, r.height - 1);
  last = std::clamp(last, 0, r.height - 1);
  // Moving a plane onto itself must not clear it.
  if (first <= last && !(srcPage == dstPage && src == dst)) {
    for (int y = first; y <= last; ++y) {
      uint8_t* from = r.Row(srcPage, src, y);
      std::memcpy(r.Row(dstPage, dst, y), from, size_t(r.rowBytes));
      std::memset(from, 0, size_t(r.rowBytes));
    }
  }
  if (selector) selector->SelectPage(dstPage);
}

}  // namespace vm
