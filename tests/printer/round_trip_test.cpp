// What the printer layer sends, read back by the virtual printer: bands give
// back the raster's dots at the same places, text lands where PrnTab put it.
#include <gtest/gtest.h>

#include <random>

#include "printer/bands.h"
#include "printer/command_set.h"
#include "prnrender/stream_interpreter.h"

namespace vm {
namespace {

// Plane numbers for PageRaster::Row. A dot in plane 2 comes back from GetDot as bit 2, the value
// 4. PrnStrips does not take these numbers but the kPlaneCode constants.
constexpr int kRed = 2, kGreen = 1;

// Pages are copied, so they outlive the interpreter that Replay destroys on return.
struct Pages : prn::PageSink {
  std::vector<prn::PageImage> pages;
  bool TakePage(const prn::PageImage& p) override {
    pages.push_back(p);
    return true;
  }
};

// The cast is right only while both enums give the families the same numbers; changing one of them
// alone would make the streams be read as another family's.
prn::Family Render(PrnFamily f) { return static_cast<prn::Family>(f); }

std::vector<prn::PageImage> Replay(const std::string& stream, PrnFamily f, prn::Paper paper = prn::Paper::kA4) {
  Pages sink;
  prn::InterpreterOptions o;
  o.family = Render(f);
  o.paper = paper;
  // The interpreter keeps using the sink, so the sink is declared first and destroyed last. The
  // tests here send no form feed, so Finish has to close their one page before the pages are read.
  prn::StreamInterpreter in(o, sink);
  in.Feed(stream);
  EXPECT_TRUE(in.Finish());
  EXPECT_FALSE(in.HadProblems()) << (in.Problems().empty() ? "" : in.Problems()[0]);
  return sink.pages;
}

// The leftmost dot of a byte is its highest bit: x = 10 is byte 1, mask 0x20. Dots are only added,
// so calls can overlap.
void Dot(PageRaster& r, int page, int plane, int x, int y) { r.Row(page, plane, y)[x >> 3] |= uint8_t(0x80 >> (x & 7)); }

// Random dots in rows first..last of a plane, denser to the left.
void Scatter(PageRaster& r, int page, int plane, int first, int last, int maxX, unsigned seed) {
  // A fixed seed gives the same dots on every run, so a failure can be repeated.
  std::mt19937 rng(seed);
  for (int y = first; y <= last; ++y)
    for (int x = 0; x <= maxX; ++x)
      if (rng() % 7 == 0) Dot(r, page, plane, x, y);
}

class RoundTrip : public ::testing::TestWithParam<PrnFamily> {};

TEST_P(RoundTrip, PrnImageGivesBackEveryDot) {
  const PrnFamily f = GetParam();
  PageRaster r;
  Scatter(r, 0, kRed, 0, 60, 500, 7);
  // Colour 11 is binary 1011, without bit 2, so the dot must be missing from the print.
  r.SetDot(0, 600, 3, 11);  // text colour: not printed
  MemoryPrinterPort port;
  PrnPassStart(port, f);
  PrnFeed(port, 40, f);
  PrnImage(port, r, 0, 60, 0, f);
  PrnImage(port, r, 0, 60, 0, f);  // the same rows again, right below
  const auto pages = Replay(port.Bytes(), f);
  ASSERT_EQ(pages.size(), 1u);
  const prn::PageImage& p = pages[0];
  // PR feeds in 1/120 inch: 40 dots become 30/120 inch, exactly 40 dots.
  for (int copy = 0; copy < 2; ++copy) {
    // The copies are 61 rows high, so the second starts at 101. The loops below also check the
    // empty places, out to column 639.
    const int top = 40 + copy * 61;
    for (int y = 0; y <= 60; ++y)
      for (int x = 0; x < 640; ++x)
        ASSERT_EQ(p.Dot(x, top + y), (r.GetDot(0, x, y) & 4) != 0) << "copy " << copy << " at " << x << "," << y;
  }
  EXPECT_EQ(p.inkTop, 40);
  EXPECT_LE(p.inkBottom, 40 + 61 + 60);
}

TEST_P(RoundTrip, TwoStripsJoinWithoutGapOrOverlap) {
  const PrnFamily f = GetParam();
  // A line of 1224 dots as the formatter draws it: columns 0-639 on page 0,
  // the same line shifted 584 dots left on page 1.
  std::vector<std::vector<bool>> line(30, std::vector<bool>(1224));
  std::mt19937 rng(11);
  for (auto& row : line)
    for (size_t x = 0; x < row.size(); ++x) row[x] = rng() % 5 == 0;
  PageRaster r;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 1224; ++x) {
      if (!line[size_t(y)][size_t(x)]) continue;
      // Columns 584 to 639 are drawn on both pages, as the overlap from which the seam is chosen.
      if (x < 640) Dot(r, 0, kRed, x, y);
      if (x >= 584) Dot(r, 1, kRed, x - 584, y);
    }
  MemoryPrinterPort port;
  PrnPassStart(port, f);
  // Page 0 gives columns 0 to 611. Page 1 gives 28 to 639, which are 612 to 1223 of the line
  // because of the shift by 584, so the seam neither repeats nor skips a column.
  PrnStrips2(port, r, 0, 29, 0, 0, 611, 1, 28, 639, f);
  const auto pages = Replay(port.Bytes(), f, prn::Paper::kA3Y);
  ASSERT_EQ(pages.size(), 1u);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 1224; ++x) ASSERT_EQ(pages[0].Dot(x, y), line[size_t(y)][size_t(x)]) << x << "," << y;
  EXPECT_FALSE(pages[0].Dot(1224, 0));
}

TEST_P(RoundTrip, ThreeStripsJoinWithoutGapOrOverlap) {
  const PrnFamily f = GetParam();
  std::vector<std::vector<bool>> line(24, std::vector<bool>(1808));
  std::mt19937 rng(5);
  for (auto& row : line)
    for (size_t x = 0; x < row.size(); ++x) row[x] = rng() % 4 == 0;
  PageRaster r;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 1808; ++x) {
      if (!line[size_t(y)][size_t(x)]) continue;
      if (x < 640) Dot(r, 0, kRed, x, y);
      if (x >= 584 && x < 1224) Dot(r, 0, kGreen, x - 584, y);
      if (x >= 1168) Dot(r, 1, kRed, x - 1168, y);
    }
  MemoryPrinterPort port;
  // The middle strip adds 584 and the last 1168, so they cover 612 to 1195 and 1196 to 1807 of the
  // line. Two strips share page 0 and differ only in plane, so a mix-up of planes would show as
  // wrong dots.
  PrnStrips(port, r, 0, 23, {0, kPlaneCodeRed, 0, 611}, {0, kPlaneCodeGreen, 28, 611}, {1, kPlaneCodeRed, 28, 639}, f);
  const auto pages = Replay(port.Bytes(), f, prn::Paper::kA3Y);
  ASSERT_EQ(pages.size(), 1u);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 1808; ++x) ASSERT_EQ(pages[0].Dot(x, y), line[size_t(y)][size_t(x)]) << x << "," << y;
}

TEST_P(RoundTrip, TextAfterPrnTabLandsAtTheColumnAskedFor) {
  const PrnFamily f = GetParam();
  const int cell = f == kPrnPR ? 16 : 18;  // one margin column, 1/10 inch
  for (int margin : {0, 3}) {
    for (int x : {0, 1, 2, 100, 101, 599, 1000, 1279}) {
      MemoryPrinterPort port;
      PrnPassStart(port, f);
      PrnMargin(port, margin, f);
      PrnText(port, "\r", f);
      PrnTab(port, x, f);
      PrnText(port, "A", f);
      // The same position is asked for again after the A has moved the head, so both characters
      // land on one spot only if PrnTab counts from the margin and not from the head.
      PrnTab(port, x, f);
      PrnText(port, "\x88\x9f", f);
      const auto pages = Replay(port.Bytes(), f, prn::Paper::kA3Y);
      ASSERT_EQ(pages.size(), 1u);
      ASSERT_EQ(pages[0].chars.size(), 2u);
      EXPECT_FLOAT_EQ(pages[0].chars[0].x, float(margin * cell + x)) << "margin " << margin << " x " << x;
      EXPECT_EQ(pages[0].chars[0].code, U'A');
      EXPECT_FLOAT_EQ(pages[0].chars[1].x, float(margin * cell + x));
      EXPECT_EQ(pages[0].chars[1].code, U'\u4E9C');
      EXPECT_TRUE(pages[0].chars[1].fullWidth);
    }
  }
}

TEST_P(RoundTrip, EnlargedItemsAsTheFormatterSendsThem) {
  const PrnFamily f = GetParam();
  MemoryPrinterPort port;
  PrnPassStart(port, f);
  // A wide item, then a double-size one.
  PrnTab(port, 30, f);
  PrnWide(port, f);
  PrnText(port, "W", f);
  // Both calls are needed to end an enlargement in every family, as PrnNormal leaves the FS W mode
  // of ESC/P on.
  PrnNormal(port, f);
  PrnBigOff(port, f);
  PrnText(port, "n", f);
  PrnPitch(port, 24, f);
  PrnTab(port, 200, f);
  // The three switches must not multiply: the character is expected at twice the size each way,
  // not four times.
  PrnWide(port, f);
  PrnTall(port, f);
  PrnBig(port, f);
  PrnText(port, "\x88\x9f", f);
  PrnNormal(port, f);
  PrnBigOff(port, f);
  PrnText(port, "n", f);
  const auto pages = Replay(port.Bytes(), f);
  ASSERT_EQ(pages.size(), 1u);
  const auto& c = pages[0].chars;
  ASSERT_EQ(c.size(), 4u);
  const int half = f == kPrnPR ? 16 : 18;
  EXPECT_EQ(c[0].scaleX, 2);
  EXPECT_EQ(c[0].scaleY, 1);
  // The wide W takes two cells, so the n starts at 62 for PR and at 66 for the others.
  EXPECT_FLOAT_EQ(c[1].x, float(30 + 2 * half));
  EXPECT_EQ(c[1].scaleX, 1);
  EXPECT_EQ(c[2].scaleX, 2);
  EXPECT_EQ(c[2].scaleY, 2);
  EXPECT_FLOAT_EQ(c[2].x, 200.0f);
  EXPECT_EQ(c[3].scaleX, 1);
  EXPECT_EQ(c[3].scaleY, 1);
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::Values(kPrnPR, kPrnNM, kPrnVP),
                         [](const ::testing::TestParamInfo<PrnFamily>& i) {
                           // These names end the test names, and GoogleTest wants them unique and
                           // made of letters, digits or underscores.
                           return std::string(i.param == kPrnPR ? "PR" : i.param == kPrnNM ? "NM" : "VP");
                         });

}  // namespace
}  // namespace vm
