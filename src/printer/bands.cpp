#include "printer/bands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "printer/command_set.h"

namespace vm {

namespace {

constexpr int kBandRows = 24;
constexpr int kRedPlane = 2;
constexpr int kGreenPlane = 1;

bool ValidPlane(const RasterView& r, int page, int plane) {
  return r.Valid() && page >= 0 && page < r.pages && plane >= 0 && plane < r.planes;
}

// Where the 24 rows of a band are read from: one pointer per row, null for
// a row outside the raster or after the band's last row, and the same for
// byte column rowBytes (one past the row), which is read from column 0 of
// page 1, as the band of a full-width line reaches one byte past its row.
// Resolving the rows once per band keeps the bounds checks out of the
// per-column work.
struct BandRows {
  const uint8_t* row[kBandRows];
  const uint8_t* wrap[kBandRows];
  int rowBytes = 0;
};

BandRows LocateBand(const RasterView& r, int page, int plane, int firstRow, int last) {
  BandRows b;
  b.rowBytes = r.rowBytes;
  const bool valid = ValidPlane(r, page, plane);
  const bool wrapValid = r.pages > 1 && ValidPlane(r, 1, plane);
  for (int i = 0; i < kBandRows; ++i) {
    const int row = firstRow + i;
    const bool inside = row <= last && row >= 0 && row < r.height;
    b.row[i] = inside && valid ? r.Row(page, plane, row) : nullptr;
    b.wrap[i] = inside && wrapValid ? r.Row(1, plane, row) : nullptr;
  }
  return b;
}

// The 24 row bytes of byte column `col` of a band, packed eight rows to a
// word: byte i of word g is row g*8+i (row g*8+7-i for ESC/P, whose top row
// goes to bit 7), so that one transposition yields the printer's bytes.
void GatherColumn(const BandRows& b, int col, bool nec, uint64_t words[3]) {
  const uint8_t* const* src = nullptr;
  int at = col;
  if (col >= 0 && col < b.rowBytes) {
    src = b.row;
  } else if (col == b.rowBytes) {
    src = b.wrap;
    at = 0;
  }
  for (int g = 0; g < 3; ++g) {
    uint64_t w = 0;
    if (src) {
      for (int i = 0; i < 8; ++i) {
        const uint8_t* p = src[g * 8 + i];
        const uint64_t v = p ? p[at] : 0;
        w |= v << (8 * (nec ? i : 7 - i));
      }
    }
    words[g] = w;
  }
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

// One plane over one band: where its rows are read from, which byte
// columns hold any dot, and its extent. Both come from one pass over the
// rows OR-ed together a word at a time: the rows up to the band's last
// requested row make the map of the columns that print anything, and the
// extent also counts the band's rows after that row (rows past the raster
// are blank). Most of a band is blank (printer text leaves no dots), and
// blank columns need neither gathering nor transposition.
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
    rows_ = LocateBand(r, page, plane, firstRow, last);
    nec_ = nec;
    blockStart_ = -1;
    const int n = std::min(rows_.rowBytes, kMaxRowBytes);
    const int words = (n + 7) / 8;
    const uint8_t* in[kBandRows];
    const uint8_t* past[kBandRows];
    int nIn = 0, nPast = 0;
    for (const uint8_t* p : rows_.row)
      if (p) in[nIn++] = p;
    // The band's rows after the last requested one count for the extent.
    if (ValidPlane(r, page, plane)) {
      for (int row = std::max(firstRow, last + 1); row < firstRow + kBandRows && row < r.height; ++row)
        if (row >= 0) past[nPast++] = r.Row(page, plane, row);
    }
    uint64_t pastAny[kMaxRowBytes / 8 + 1];
    if (n == PageRaster::kRowBytes) {
      OrRows<PageRaster::kRowBytes / 8>(in, nIn, any_);
      OrRows<PageRaster::kRowBytes / 8>(past, nPast, pastAny);
    } else {
      for (int k = 0; k < words; ++k) any_[k] = pastAny[k] = 0;
      for (int i = 0; i < nIn; ++i) OrRow(any_, in[i], n);
      for (int i = 0; i < nPast; ++i) OrRow(pastAny, past[i], n);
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
    if (col >= 0 && col < rows_.rowBytes && col < kMaxRowBytes) return uint8_t(any_[col / 8] >> (8 * (col % 8))) == 0;
    uint64_t words[3];
    GatherColumn(rows_, col, nec_, words);
    return (words[0] | words[1] | words[2]) == 0;
  }

  // Whether the eight byte columns from `col`, a multiple of 8, are all
  // inside the row and blank.
  bool BlankBlock(int col) const {
    return col >= 0 && col + 8 <= rows_.rowBytes && col + 8 <= kMaxRowBytes && any_[col / 8] == 0;
  }

  void Get(int col, uint64_t words[3]) {
    const int start = col - col % 8;
    if (col < 0 || start + 8 > rows_.rowBytes) {
      GatherColumn(rows_, col, nec_, words);
      return;
    }
    if (start != blockStart_) LoadBlock(start);
    for (int g = 0; g < 3; ++g) words[g] = block_[g][col - start];
  }

 private:
  void LoadBlock(int start) {
    blockStart_ = start;
    for (int g = 0; g < 3; ++g) {
      uint64_t* m = block_[g];
      // Word i holds row g*8+i (g*8+7-i for ESC/P) of the eight columns;
      // after the transposition word k holds column start+k in the packing
      // GatherColumn makes.
      for (int i = 0; i < 8; ++i) {
        const uint8_t* p = rows_.row[g * 8 + (nec_ ? i : 7 - i)];
        m[i] = p ? Load64Le(p + start) : 0;
      }
      SwapBlocks<4>(m, 0x00000000FFFFFFFFull, 32);
      SwapBlocks<2>(m, 0x0000FFFF0000FFFFull, 16);
      SwapBlocks<1>(m, 0x00FF00FF00FF00FFull, 8);
    }
  }

  // The n bytes of a row OR-ed into acc, byte column c in byte c % 8 of
  // word c / 8 (a row end that makes no whole word a byte at a time).
  static void OrRow(uint64_t* acc, const uint8_t* p, int n) {
    const int whole = n / 8;
    for (int k = 0; k < whole; ++k) acc[k] |= Load64Le(p + 8 * k);
    for (int c = whole * 8; c < n; ++c) acc[whole] |= uint64_t(p[c]) << (8 * (c % 8));
  }

  // The same for rows of a fixed W words, the page raster's: the words
  // are summed in registers.
  template <int W>
  static void OrRows(const uint8_t* const* rows, int count, uint64_t* out) {
    uint64_t acc[W] = {};
    for (int i = 0; i < count; ++i)
      for (int k = 0; k < W; ++k) acc[k] |= Load64Le(rows[i] + 8 * k);
    for (int k = 0; k < W; ++k) out[k] = acc[k];
  }

  static constexpr int kMaxRowBytes = 256;
  BandRows rows_;
  bool nec_ = false;
  int blockStart_ = -1;
  int extent_ = 7;
  uint64_t block_[3][8];  // not read before LoadBlock
  // The requested rows OR-ed together: byte column c in byte c % 8 (the
  // lowest first) of word c / 8.
  uint64_t any_[kMaxRowBytes / 8 + 1];
};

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

// The band's header followed by room for `columns` dot columns; the bytes
// are written in place rather than appended, as a band is some thousand.
char* StartBand(std::string& out, int columns, PrnFamily family) {
  out = BandHeader(columns, family);
  const size_t header = out.size();
  out.resize(header + size_t(std::max(columns, 0)) * 3);
  return &out[0] + header;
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
  std::string out;
  uint64_t words[3];
  BandPlane columns;
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + kBandRows * b;
    if (b > 0) PrnText(port, "\r\n", family);
    columns.Load(r, page, plane, r0, last, nec);
    const int n = columns.Extent() / 8;
    // The band starts all zero: blank columns are left as they are.
    char* const p = StartBand(out, (n + 2) * 8, family);
    for (int j = 0; j <= n + 1;) {
      if (j % 8 == 0 && columns.BlankBlock(j)) {
        j += 8;
        continue;
      }
      if (!columns.Blank(j)) {
        columns.Get(j, words);
        PutDotColumns(words, 0, 7, p + 24 * j);
      }
      ++j;
    }
    port.Write(out);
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
  std::string out;
  uint64_t words[3];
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
    char* p = StartBand(out, columns, family);
    for (int k = 0; k < 3; ++k) {
      const int left = strips[k]->left, end = ends[k];
      if (end < left) continue;
      BandPlane& byteColumns = planeOf(k);
      for (int j = left / 8; j <= end / 8;) {
        if (j % 8 == 0 && byteColumns.BlankBlock(j)) {
          j += 8;
          continue;
        }
        if (!byteColumns.Blank(j)) {
          const int x0 = std::max(left, j * 8), x1 = std::min(end, j * 8 + 7);
          byteColumns.Get(j, words);
          PutDotColumns(words, x0 - j * 8, x1 - j * 8, p + size_t(x0 - left) * 3);
        }
        ++j;
      }
      p += size_t(end - left + 1) * 3;
    }
    port.Write(out);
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
