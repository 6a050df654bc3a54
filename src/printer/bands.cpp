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

// Appends the column bytes of dot columns c0..c1 (0 = leftmost of the byte
// column) of a gathered byte column: three bytes a dot column, rows 0-7,
// 8-15, 16-23. Dot column c is bit 7-c of the row bytes, so after the
// transposition it is byte 7-c of each word.
void AppendDotColumns(const uint64_t words[3], int c0, int c1, std::string& out) {
  const size_t at = out.size();
  const int n = c1 - c0 + 1;
  out.resize(at + size_t(n) * 3);
  char* p = &out[at];
  if ((words[0] | words[1] | words[2]) == 0) {
    std::memset(p, 0, size_t(n) * 3);
    return;
  }
  const uint64_t t[3] = {Transpose8(words[0]), Transpose8(words[1]), Transpose8(words[2])};
  for (int c = c0; c <= c1; ++c) {
    const int shift = 8 * (7 - c);
    *p++ = char(uint8_t(t[0] >> shift));
    *p++ = char(uint8_t(t[1] >> shift));
    *p++ = char(uint8_t(t[2] >> shift));
  }
}

// The greatest column above `floor` holding a nonzero byte among the first
// n bytes of p, or floor; blank stretches are skipped a word at a time.
int LastNonzeroAbove(const uint8_t* p, int n, int floor) {
  int col = n;
  while (col - 8 > floor) {
    uint64_t w;
    std::memcpy(&w, p + col - 8, sizeof w);
    if (w) break;
    col -= 8;
  }
  for (--col; col > floor; --col) {
    if (p[col]) return col;
  }
  return floor;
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
  int best = 0;
  if (ValidPlane(r, page, plane)) {
    for (int i = 0; i < kBandRows; ++i) {
      const int row = firstRow + i;
      if (row < 0 || row >= r.height) continue;
      best = LastNonzeroAbove(r.Row(page, plane, row), r.rowBytes, best);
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
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + kBandRows * b;
    if (b > 0) PrnText(port, "\r\n", family);
    const int n = BandExtent(r, page, plane, r0) / 8;
    out = BandHeader((n + 2) * 8, family);
    const BandRows rows = LocateBand(r, page, plane, r0, last);
    for (int j = 0; j <= n + 1; ++j) {
      GatherColumn(rows, j, nec, words);
      AppendDotColumns(words, 0, 7, out);
    }
    port.Write(out);
  }
  CloseBands(port, first, last, family, selector);
}

namespace {

struct SettledStrip {
  int page = -1, plane = kRedPlane, left = 0, end = -1;
  int Columns() const { return std::max(0, end - left + 1); }
};

}  // namespace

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
  for (int band = 0; band < bands; ++band) {
    const int r0 = first + kBandRows * band;
    if (band > 0) PrnText(port, "\r\n", family);
    auto extent = [&](const BandStrip& s) {
      return s.page < 0 ? -1 : BandExtent(r, s.page, PlaneOfCode(s.planeCode), r0);
    };
    // Only the rightmost strip with content is trimmed to it; strips left of
    // it print their full width and empty strips right of it are dropped.
    int eA, eB, eC = extent(sc);
    if (eC >= sc.left && sc.page >= 0) {
      eB = sb.right;
      eA = sa.right;
    } else {
      eC = sc.left - 1;
      eB = extent(sb);
      if (eB >= sb.left && sb.page >= 0) {
        eA = sa.right;
      } else {
        eB = sb.left - 1;
        eA = extent(sa);
      }
    }
    SettledStrip parts[3] = {{sa.page, PlaneOfCode(sa.planeCode), sa.left, sa.page < 0 ? -1 : eA},
                             {sb.page, PlaneOfCode(sb.planeCode), sb.left, sb.page < 0 ? -1 : eB},
                             {sc.page, PlaneOfCode(sc.planeCode), sc.left, sc.page < 0 ? -1 : eC}};
    int columns = 0;
    for (const SettledStrip& s : parts) columns += s.Columns();
    out = BandHeader(columns, family);
    for (const SettledStrip& s : parts) {
      if (s.Columns() == 0) continue;
      const BandRows rows = LocateBand(r, s.page, s.plane, r0, last);
      for (int j = s.left / 8; j <= s.end / 8; ++j) {
        GatherColumn(rows, j, nec, words);
        const int x0 = std::max(s.left, j * 8), x1 = std::min(s.end, j * 8 + 7);
        AppendDotColumns(words, x0 - j * 8, x1 - j * 8, out);
      }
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
