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

// One byte of a plane; rows and columns outside the raster read as blank.
uint8_t PlaneByte(const RasterView& r, int page, int plane, int row, int col) {
  if (!ValidPlane(r, page, plane) || row < 0 || row >= r.height || col < 0 || col >= r.rowBytes) return 0;
  return r.Row(page, plane, row)[col];
}

// The 24 row bytes of byte column `col` of a band; rows after `last` read
// as 0. Byte column rowBytes (one past the row) is read from column 0 of
// page 1, as the band of a full-width line reaches one byte past its row.
void GatherColumn(const RasterView& r, int page, int plane, int firstRow, int last, int col, uint8_t rows[kBandRows]) {
  for (int i = 0; i < kBandRows; ++i) {
    const int row = firstRow + i;
    if (row > last) {
      rows[i] = 0;
    } else if (col == r.rowBytes) {
      rows[i] = r.pages > 1 ? PlaneByte(r, 1, plane, row, 0) : 0;
    } else {
      rows[i] = PlaneByte(r, page, plane, row, col);
    }
  }
}

// The three column bytes of dot column c (0 = leftmost) of a gathered byte
// column, appended to out.
void AppendDotColumn(const uint8_t rows[kBandRows], int c, bool nec, std::string& out) {
  for (int g = 0; g < 3; ++g) {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
      if ((rows[g * 8 + i] >> (7 - c)) & 1) v |= nec ? uint8_t(1u << i) : uint8_t(0x80u >> i);
    }
    out.push_back(char(v));
  }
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
      const uint8_t* p = r.Row(page, plane, row);
      for (int col = r.rowBytes - 1; col > best; --col) {
        if (p[col]) {
          best = col;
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
  uint8_t rows[kBandRows];
  for (int b = 0; b < bands; ++b) {
    const int r0 = first + kBandRows * b;
    if (b > 0) PrnText(port, "\r\n", family);
    const int n = BandExtent(r, page, plane, r0) / 8;
    out = BandHeader((n + 2) * 8, family);
    for (int j = 0; j <= n + 1; ++j) {
      GatherColumn(r, page, plane, r0, last, j, rows);
      for (int c = 0; c < 8; ++c) AppendDotColumn(rows, c, nec, out);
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
  uint8_t rows[kBandRows];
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
      for (int j = s.left / 8; j <= s.end / 8; ++j) {
        GatherColumn(r, s.page, s.plane, r0, last, j, rows);
        const int x0 = std::max(s.left, j * 8), x1 = std::min(s.end, j * 8 + 7);
        for (int x = x0; x <= x1; ++x) AppendDotColumn(rows, x - j * 8, nec, out);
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
