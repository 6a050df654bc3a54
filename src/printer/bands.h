// Bit-image bands from the page raster. Rows of the raster go to the printer
// as 24-dot bands: one dot column is three bytes (rows 0-7, 8-15, 16-23 of
// the band), the top row of each byte in bit 0 on NEC and in bit 7 on ESC/P.
// Bands are trimmed on the right to the drawn content. A line wider than one
// raster row is printed from up to three strips side by side.
//
// The operations read a RasterView (the page raster, or fontedit's
// high-resolution raster with its 140-byte rows and single page) and change
// it only in MoveRows.
#pragma once
#include <cstdint>

#include "config/prn_family.h"
#include "graphics/page_raster.h"
#include "platform/printer_port.h"

namespace vm {

// The graphics device's choice of the page that later drawing and raster
// reads go to; the band operations leave it on a fixed page.
class RasterPageSelector {
 public:
  virtual ~RasterPageSelector() = default;
  virtual void SelectPage(int page) = 0;
};

// Plane codes of the strip arguments: 1 is the red plane (colour bit 4),
// any other code the green plane (colour bit 2).
constexpr int kPlaneCodeRed = 1;
constexpr int kPlaneCodeGreen = 2;
// Plane index in the raster of a plane code.
int PlaneOfCode(int planeCode);

// A strip of a band: a negative page marks an absent strip.
struct BandStrip {
  int page = -1;
  int planeCode = kPlaneCodeRed;
  int left = 0;
  int right = 0;
};

// Number of dot columns of the header and the header itself.
std::string BandHeader(int columns, PrnFamily family);

// The greatest byte column holding a nonzero byte in any of the 24 rows from
// `firstRow`, times 8, plus 7 (7 when all are zero). Rows outside the raster
// count as blank.
int BandExtent(const RasterView& raster, int page, int plane, int firstRow);

// Prints rows first..last of the red plane of `page`.
void PrnImage(PrinterPort& port, const RasterView& raster, int first, int last, int page, PrnFamily family,
              RasterPageSelector* selector = nullptr);

// Prints rows first..last as bands made of strips a, b, c left to right;
// only the rightmost strip with content is trimmed, empty strips right of it
// are dropped.
void PrnStrips(PrinterPort& port, const RasterView& raster, int first, int last, const BandStrip& a,
               const BandStrip& b, const BandStrip& c, PrnFamily family, RasterPageSelector* selector = nullptr);

// The two-strip form: red plane for both strips, no third strip. Does nothing
// when either page is greater than 1; edges are held to the raster and a left
// edge above its right edge is lowered to it.
void PrnStrips2(PrinterPort& port, const RasterView& raster, int first, int last, int pageA, int leftA, int rightA,
                int pageB, int leftB, int rightB, PrnFamily family, RasterPageSelector* selector = nullptr);

// Copies rows first..last of one plane over the same rows of another and
// clears the source rows; the target page is selected afterwards.
void MoveRows(const RasterView& raster, int first, int last, int srcPage, int srcPlaneCode, int dstPage,
              int dstPlaneCode, RasterPageSelector* selector = nullptr);

// Shorthands for the page raster.
inline void PrnImage(PrinterPort& port, const PageRaster& raster, int first, int last, int page, PrnFamily family,
                     RasterPageSelector* selector = nullptr) {
  PrnImage(port, raster.View(), first, last, page, family, selector);
}
inline void PrnStrips(PrinterPort& port, const PageRaster& raster, int first, int last, const BandStrip& a,
                      const BandStrip& b, const BandStrip& c, PrnFamily family,
                      RasterPageSelector* selector = nullptr) {
  PrnStrips(port, raster.View(), first, last, a, b, c, family, selector);
}
inline void PrnStrips2(PrinterPort& port, const PageRaster& raster, int first, int last, int pageA, int leftA,
                       int rightA, int pageB, int leftB, int rightB, PrnFamily family,
                       RasterPageSelector* selector = nullptr) {
  PrnStrips2(port, raster.View(), first, last, pageA, leftA, rightA, pageB, leftB, rightB, family, selector);
}
inline void MoveRows(PageRaster& raster, int first, int last, int srcPage, int srcPlaneCode, int dstPage,
                     int dstPlaneCode, RasterPageSelector* selector = nullptr) {
  MoveRows(raster.View(), first, last, srcPage, srcPlaneCode, dstPage, dstPlaneCode, selector);
}

}  // namespace vm
