// Bit-image bands: headers, bit orders, extents, strips, and golden streams.
#include "printer/bands.h"

#include <gtest/gtest.h>

#include "printer/command_set.h"
#include "printer_test_util.h"

namespace vm {
namespace {

using testing::B;
using testing::HexDump;

// Sets single dots in a blank raster, runs a print operation into a memory port and checks the
// captured bytes. Most tests pass the stream to a small parser that cuts it into bands, so they
// can check column counts and single data bytes. Others compare the whole stream, its closing
// bytes or a stored golden file. A recording page selector shows which page an operation left
// selected.
constexpr int kRed = 2, kGreen = 1;

// The leftmost dot of a byte is its top bit: x = 100 gives byte 12 and mask 0x80 >> 4 = 0x08. The
// OR keeps dots already set in that byte.
void Dot(PageRaster& r, int page, int plane, int x, int y) { r.Row(page, plane, y)[x >> 3] |= uint8_t(0x80 >> (x & 7)); }

struct Selector : RasterPageSelector {
  // -1 is no page number, so a test can tell "never called" from "page 0 selected".
  int selected = -1;
  void SelectPage(int page) override { selected = page; }
};

// Splits a band stream after the pitch prefix: header, data, closing bytes.
struct Band {
  int columns = -1;
  std::string data;
};

// Reads the bands of a stream made by the band operations of a family.
std::vector<Band> Bands(const std::string& s, PrnFamily f) {
  // Bytes that start no header (pitch commands, CR LF) are stepped over one at a time. A band's
  // data is skipped as a whole, so dot bytes that happen to look like a header are not taken for
  // one.
  std::vector<Band> out;
  size_t i = 0;
  while (i < s.size()) {
    if (f != kPrnVP && s.compare(i, 2, "\x1bJ") == 0) {
      Band b;
      // Four decimal digits follow ESC J, so the data starts at offset 6, with three bytes for
      // each dot column.
      b.columns = std::stoi(s.substr(i + 2, 4));
      b.data = s.substr(i + 6, size_t(b.columns) * 3);
      // Advances by the bytes really taken: substr shortens the data of a cut-off stream, and a
      // test then sees too few bytes.
      i += 6 + b.data.size();
      out.push_back(b);
    } else if (f == kPrnVP && s.compare(i, 3, "\x1b*\x27") == 0) {
      Band b;
      // The count is low byte first: 44 and 1 give 44 + 256 = 300. Without the casts, a byte from
      // 0x80 up could be negative where char is signed.
      b.columns = uint8_t(s[i + 3]) + 256 * uint8_t(s[i + 4]);
      b.data = s.substr(i + 5, size_t(b.columns) * 3);
      i += 5 + b.data.size();
      out.push_back(b);
    } else {
      ++i;
    }
  }
  return out;
}

TEST(BandHeader, PerFamily) {
  EXPECT_EQ(BandHeader(300, kPrnVP), B({0x1B, '*', 39, 44, 1}));
  EXPECT_EQ(BandHeader(16, kPrnPR), "\x1bJ0016");
  EXPECT_EQ(BandHeader(1808, kPrnNM), "\x1bJ1808");
}

TEST(PrnImage, BlankBandStillPrintsSixteenColumns) {
  PageRaster r;
  for (PrnFamily f : {kPrnPR, kPrnNM, kPrnVP}) {
    MemoryPrinterPort port;
    PrnImage(port, r, 0, 23, 0, f);
    MemoryPrinterPort want;
    PrnPitch(want, 24, f);
    // A blank band counts as ending in byte column 0, and one more byte column is printed after
    // the last: (0 + 2) * 8 = 16 columns, 48 bytes.
    want.Write(BandHeader(16, f) + std::string(48, '\0'));
    PrnPitch(want, 24, f);
    want.Write("\r\n");
    EXPECT_EQ(HexDump(port.Bytes()), HexDump(want.Bytes())) << int(f);
  }
}

TEST(PrnImage, TrimsToTheLastNonEmptyByteColumn) {
  PageRaster r;
  Dot(r, 0, kRed, 100, 5);  // byte column 12
  MemoryPrinterPort port;
  PrnImage(port, r, 0, 23, 0, kPrnVP);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  // Last byte column 12, plus the extra one: (12 + 2) * 8 = 112.
  EXPECT_EQ(bands[0].columns, 112);
  // Dot column 100, row 5: first byte, bit 7 - 5.
  EXPECT_EQ(uint8_t(bands[0].data[100 * 3]), 0x04);
}

TEST(PrnImage, OtherPlanesAreNotPrinted) {
  PageRaster r;
  r.SetDot(0, 300, 3, 11);  // the text colour: blue, green and intensity
  MemoryPrinterPort port;
  PrnImage(port, r, 0, 23, 0, kPrnPR);
  const auto bands = Bands(port.Bytes(), kPrnPR);
  ASSERT_EQ(bands.size(), 1u);
  // 16 columns is the width of a blank band, so the other planes do not count for the extent
  // either.
  EXPECT_EQ(bands[0].columns, 16);
}

TEST(PrnImage, BitOrders) {
  struct Row {
    int row;
    int byte;
    uint8_t nec, escp;
  };
  // Row 13 falls in byte 13 / 8 = 1 at bit 5: NEC counts from the low bit (1 << 5 = 0x20), ESC/P
  // from the high bit (0x80 >> 5 = 0x04).
  const Row rows[] = {{0, 0, 0x01, 0x80}, {7, 0, 0x80, 0x01}, {8, 1, 0x01, 0x80}, {13, 1, 0x20, 0x04}, {23, 2, 0x80, 0x01}};
  for (const Row& row : rows) {
    PageRaster r;
    Dot(r, 0, kRed, 9, row.row);
    for (PrnFamily f : {kPrnPR, kPrnVP}) {
      MemoryPrinterPort port;
      PrnImage(port, r, 0, 23, 0, f);
      const auto bands = Bands(port.Bytes(), f);
      ASSERT_EQ(bands.size(), 1u);
      ASSERT_EQ(bands[0].columns, 24);
      for (int i = 0; i < 72; ++i) {
        const uint8_t want = i == 9 * 3 + row.byte ? (f == kPrnVP ? row.escp : row.nec) : 0;
        EXPECT_EQ(uint8_t(bands[0].data[size_t(i)]), want) << "row " << row.row << " byte " << i << " family " << int(f);
      }
    }
  }
}

TEST(PrnImage, PartialBandsAndClosingPitch) {
  PageRaster r;
  // A dot below the requested rows still widens the band but never prints.
  Dot(r, 0, kRed, 100, 15);
  Dot(r, 0, kRed, 3, 9);
  MemoryPrinterPort port;
  PrnImage(port, r, 0, 9, 0, kPrnVP);
  const std::string& s = port.Bytes();
  auto bands = Bands(s, kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 112);
  std::string data(112 * 3, '\0');
  data[3 * 3 + 1] = char(0x40);  // row 9: second byte, bit 6
  EXPECT_EQ(HexDump(bands[0].data), HexDump(data));
  EXPECT_EQ(s.substr(s.size() - 5), B({0x1B, '3', 10, '\r', '\n'}));

  struct Rows {
    int first, last, bands;
    std::string closing;
  };
  // 25 rows need a second band and close with the pitch of the one row left over; exactly 24 close
  // with a full band's pitch. The expected numbers fit three quarters of the row count, rounded
  // up: 24 gives 18, 10 gives 08, 1 gives 01. Rows 390-420 stop at 399, leaving 10, and the
  // reversed range 50-20 prints as a single row.
  for (const Rows& c : {Rows{0, 23, 1, "\x1bT18\r\n"}, Rows{0, 24, 2, "\x1bT01\r\n"}, Rows{0, 9, 1, "\x1bT08\r\n"},
                        Rows{390, 420, 1, "\x1bT08\r\n"}, Rows{50, 20, 1, "\x1bT01\r\n"}}) {
    MemoryPrinterPort p;
    PrnImage(p, r, c.first, c.last, 0, kPrnPR);
    EXPECT_EQ(Bands(p.Bytes(), kPrnPR).size(), size_t(c.bands)) << c.first << "-" << c.last;
    EXPECT_EQ(p.Bytes().substr(p.Bytes().size() - c.closing.size()), c.closing) << c.first << "-" << c.last;
  }
  // Two bands: CR LF between them at pitch 24.
  MemoryPrinterPort two;
  PrnImage(two, r, 0, 24, 0, kPrnVP);
  const std::string head = B({0x1B, '3', 24}) + BandHeader(112, kPrnVP);
  EXPECT_EQ(two.Bytes().substr(0, head.size()), head);
  // 336 is the first band's data, 112 columns of three bytes.
  EXPECT_EQ(two.Bytes().substr(head.size() + 336, 2), "\r\n");
}

TEST(PrnImage, FullWidthBandReadsByteColumn80FromPage1) {
  PageRaster r;
  Dot(r, 0, kRed, 639, 0);
  Dot(r, 1, kRed, 2, 0);
  MemoryPrinterPort port;
  Selector sel;
  PrnImage(port, r, 0, 23, 0, kPrnVP, &sel);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  // Byte column 79 is the last of the page, so (79 + 2) * 8 = 648 columns run eight past its edge.
  // Printed column 642 is therefore dot 2 of page 1.
  EXPECT_EQ(bands[0].columns, 648);
  EXPECT_EQ(uint8_t(bands[0].data[639 * 3]), 0x80);
  EXPECT_EQ(uint8_t(bands[0].data[642 * 3]), 0x80);
  EXPECT_EQ(sel.selected, 0);
}

TEST(PrnImage, PageOneAndInvalidPages) {
  PageRaster r;
  Dot(r, 1, kRed, 20, 0);
  MemoryPrinterPort port;
  PrnImage(port, r, 0, 0, 1, kPrnVP);
  ASSERT_EQ(Bands(port.Bytes(), kPrnVP).size(), 1u);
  EXPECT_EQ(Bands(port.Bytes(), kPrnVP)[0].columns, 32);
  MemoryPrinterPort none;
  PrnImage(none, r, 0, 23, 2, kPrnVP);
  PrnImage(none, r, 0, 23, -1, kPrnVP);
  // A refused page leaves out even the pitch command.
  EXPECT_EQ(none.Bytes(), "");
}

TEST(PrnStrips, AllEmptyPrintsEightColumnsOfStripA) {
  PageRaster r;
  MemoryPrinterPort port;
  // A strip is page, plane code, left and right edge. Plane codes are not the raster's plane
  // indexes: code 1 is the plane kRed (index 2), code 2 the plane kGreen (index 1). The empty
  // third strip is absent.
  PrnStrips(port, r, 0, 23, {0, 1, 0, 611}, {1, 1, 28, 639}, {}, kPrnVP);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 8);
}

TEST(PrnStrips, TwoStripLayout) {
  struct C {
    const char* name;
    int page, x;
    int columns;
  };
  // Extents end on whole bytes. Dot 630 gives 631, so A prints 632 columns, past its own right
  // edge because nothing follows it. On page 1, dot 24 gives 31, hence B's columns 28-31 after a
  // full A of 612; dot 23 gives 23, left of B's edge, so B is dropped and the blank A prints 8.
  for (const C& c : {C{"only page 0, to 630", 0, 630, 632}, C{"page 1 at 24", 1, 24, 612 + 4},
                     C{"page 1 at 23 is blank for B", 1, 23, 8}, C{"page 1 at 639", 1, 639, 612 + 612}}) {
    PageRaster r;
    Dot(r, c.page, kRed, c.x, 4);
    MemoryPrinterPort port;
    PrnStrips2(port, r, 0, 23, 0, 0, 611, 1, 28, 639, kPrnNM);
    const auto bands = Bands(port.Bytes(), kPrnNM);
    ASSERT_EQ(bands.size(), 1u) << c.name;
    EXPECT_EQ(bands[0].columns, c.columns) << c.name;
  }
  // Strip B's columns follow A's: page 1 dot 30 is printed column 612 + 2.
  PageRaster r;
  Dot(r, 1, kRed, 30, 0);
  Dot(r, 0, kRed, 611, 23);
  Dot(r, 0, kRed, 612, 0);  // beyond A's right edge: never printed
  MemoryPrinterPort port;
  PrnStrips2(port, r, 0, 23, 0, 0, 611, 1, 28, 639, kPrnNM);
  const auto bands = Bands(port.Bytes(), kPrnNM);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 616);
  EXPECT_EQ(uint8_t(bands[0].data[611 * 3 + 2]), 0x80);
  EXPECT_EQ(uint8_t(bands[0].data[614 * 3]), 0x01);
  for (int col : {612, 613, 615}) EXPECT_EQ(bands[0].data.substr(size_t(col) * 3, 3), std::string(3, '\0')) << col;
}

TEST(PrnStrips, ThreeStripLayout) {
  PageRaster r;
  Dot(r, 0, kGreen, 100, 2);  // middle strip
  Dot(r, 1, kRed, 40, 1);     // right strip
  MemoryPrinterPort port;
  PrnStrips(port, r, 0, 23, {0, 1, 0, 611}, {0, 2, 28, 611}, {1, 1, 28, 639}, kPrnVP);
  auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  // A strip with a printed one after it runs to its full right edge, even when blank: 612 for the
  // left, 611 - 28 + 1 = 584 for the middle. The last ends at its extent, 47 for dot 40.
  EXPECT_EQ(bands[0].columns, 612 + 584 + (47 - 28 + 1));
  EXPECT_EQ(uint8_t(bands[0].data[size_t(612 + 72) * 3]), 0x20);
  EXPECT_EQ(uint8_t(bands[0].data[size_t(612 + 584 + 12) * 3]), 0x40);

  // Without the right strip's content the middle one is trimmed.
  PageRaster m;
  Dot(m, 0, kGreen, 100, 2);
  MemoryPrinterPort p2;
  PrnStrips(p2, m, 0, 23, {0, 1, 0, 611}, {0, 2, 28, 611}, {1, 1, 28, 639}, kPrnVP);
  bands = Bands(p2.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 612 + (103 - 28 + 1));
}

TEST(PrnStrips, ClampsRowsAndEdges) {
  PageRaster r;
  Dot(r, 0, kRed, 5, 399);
  MemoryPrinterPort port;
  Selector sel;
  // Rows stop at 399, which leaves one row and a closing pitch of 1; the left edge -20 becomes 0.
  PrnStrips(port, r, 399, 500, {0, 1, -20, 900}, {}, {}, kPrnVP, &sel);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 8);
  EXPECT_EQ(uint8_t(bands[0].data[5 * 3]), 0x80);
  EXPECT_EQ(port.Bytes().substr(port.Bytes().size() - 5), B({0x1B, '3', 1, '\r', '\n'}));
  EXPECT_EQ(sel.selected, 0);
}

TEST(PrnStrips2, RejectsPagesAboveOneAndSettlesEdges) {
  PageRaster r;
  MemoryPrinterPort none;
  PrnStrips2(none, r, 0, 23, 0, 0, 611, 2, 28, 639, kPrnVP);
  EXPECT_EQ(none.Bytes(), "");
  // A left edge above its right edge is lowered to it: B is one column.
  Dot(r, 1, kRed, 639, 0);
  MemoryPrinterPort port;
  // The right edge 800 is first held to 639, then the left edge 700 comes down to meet it.
  PrnStrips2(port, r, 0, 23, 0, 0, 611, 1, 700, 800, kPrnVP);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].columns, 612 + 1);
  EXPECT_EQ(uint8_t(bands[0].data[612 * 3]), 0x80);
}

TEST(MoveRows, CopiesClearsAndSelectsTheTarget) {
  PageRaster r;
  Dot(r, 1, kRed, 10, 5);
  Dot(r, 1, kRed, 11, 6);
  Dot(r, 1, kRed, 12, 7);
  Selector sel;
  // Rows 5-6 go from page 1, code 1, to page 0, code 2, and are cleared at the source. GetDot
  // returns a colour with one bit per plane, so a moved dot reads 2 (index 1) and the unmoved one
  // in row 7 still reads 4 (index 2).
  MoveRows(r, 5, 6, 1, 1, 0, 2, &sel);
  EXPECT_EQ(r.GetDot(0, 10, 5), 2);
  EXPECT_EQ(r.GetDot(0, 11, 6), 2);
  EXPECT_EQ(r.GetDot(0, 12, 7), 0);
  EXPECT_EQ(r.GetDot(1, 10, 5), 0);
  EXPECT_EQ(r.GetDot(1, 12, 7), 4);
  EXPECT_EQ(sel.selected, 0);

  // Rows are held to the raster; an empty range changes nothing.
  MoveRows(r, 7, 1000, 1, 1, 0, 2, &sel);
  EXPECT_EQ(r.GetDot(0, 12, 7), 2);
  MoveRows(r, 9, 3, 0, 2, 1, 1, &sel);
  EXPECT_EQ(r.GetDot(0, 12, 7), 2);
  // The target page is selected even when the row range is empty.
  EXPECT_EQ(sel.selected, 1);
  // A plane moved onto itself keeps its dots.
  MoveRows(r, 0, 399, 0, 2, 0, 2);
  EXPECT_EQ(r.GetDot(0, 12, 7), 2);
}

// A small drawing printed by each operation for each family, kept as golden
// streams.
TEST(GoldenStreams, BandsOfEachFamily) {
  PageRaster r;
  for (int x = 0; x < 40; ++x) Dot(r, 0, kRed, x, 2);          // a rule
  for (int y = 0; y < 30; ++y) Dot(r, 0, kRed, 20, y);         // a stem through two bands
  for (int i = 0; i < 8; ++i) Dot(r, 0, kRed, 30 + i, 10 + i);  // a slant
  for (int x = 28; x < 36; ++x) Dot(r, 1, kRed, x, 3);         // strip B
  // Indexed by the family's enum value, so the order must follow the enum, or a stream is compared
  // with another family's golden file.
  const char* names[] = {"pr", "nm", "vp"};
  for (PrnFamily f : {kPrnPR, kPrnNM, kPrnVP}) {
    MemoryPrinterPort port;
    PrnImage(port, r, 0, 29, 0, f);
    PrnStrips2(port, r, 0, 5, 0, 0, 611, 1, 28, 639, f);
    std::string diff;
    EXPECT_TRUE(testing::MatchesGolden(std::string("bands_") + names[f] + ".hex", HexDump(port.Bytes()), diff))
        << diff;
  }
}

TEST(HiResRaster, OneWideRowAndNoSecondPage) {
  // fontedit's raster: 140-byte rows, a single page.
  std::vector<uint8_t> bits(size_t(140) * 750 * 4, 0);
  // The view points into the vector, which must stay alive and keep its size while the view is
  // used.
  RasterView v{bits.data(), 1120, 750, 140, 4, 1};
  v.Row(0, 2, 749)[139] = 0x01;
  MemoryPrinterPort port;
  // Rows stop at 749, the raster's last, so one band of 10 rows is printed.
  PrnImage(port, v, 740, 900, 0, kPrnVP);
  const auto bands = Bands(port.Bytes(), kPrnVP);
  ASSERT_EQ(bands.size(), 1u);
  // The extra byte column is still counted, although this raster has no page 1 to read it from.
  EXPECT_EQ(bands[0].columns, (139 + 2) * 8);
  EXPECT_EQ(uint8_t(bands[0].data[size_t(1119) * 3 + 1]), 0x40);  // row 9 of the band
}

}  // namespace
}  // namespace vm
