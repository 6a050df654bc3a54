// The virtual printer's reading of hand-written NEC and ESC/P streams,
// checked dot for dot and position for position.
#include "prnrender/stream_interpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "../support/bytes.h"

namespace vm::prn {
namespace {

using test_support::B;

struct Pages : PageSink {
  std::vector<PageImage> pages;
  bool TakePage(const PageImage& p) override {
    pages.push_back(p);
    return true;
  }
};

struct Printed {
  std::vector<PageImage> pages;
  std::vector<std::string> problems;
  int64_t x = 0, y = 0;
};

Printed Render(const std::string& stream, Family f, Paper paper = Paper::kA4, const WidthTable* widths = nullptr) {
  Pages sink;
  InterpreterOptions o;
  o.family = f;
  o.paper = paper;
  if (widths) o.propWidths = *widths;
  StreamInterpreter in(o, sink);
  in.Feed(stream);
  Printed r;
  r.x = in.HeadX();
  r.y = in.HeadY();
  EXPECT_TRUE(in.Finish());
  r.pages = std::move(sink.pages);
  r.problems = in.Problems();
  return r;
}

// The dots of a rectangle of a page, one text line per row.
std::string Dots(const PageImage& p, int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) s.push_back(p.Dot(x, y) ? '#' : '.');
    s.push_back('\n');
  }
  return s;
}

int CountDots(const PageImage& p) {
  int n = 0;
  for (int y = 0; y < p.heightDots; ++y)
    for (int x = 0; x < p.widthDots; ++x) n += p.Dot(x, y);
  return n;
}

TEST(EscpImage, TwentyFourPinBandDotForDot) {
  // Three columns: top pin, pins 0 and 23, a byte of rows 8-15 = 0x81.
  const std::string s = B({0x1B, '*', 39, 3, 0, 0x80, 0, 0, 0x80, 0, 0x01, 0, 0x81, 0});
  const Printed r = Render(s, Family::kVP);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(r.problems.empty());
  const PageImage& p = r.pages[0];
  EXPECT_EQ(Dots(p, 0, 0, 4, 24),
            "##..\n"
            "....\n....\n....\n....\n....\n....\n....\n"
            "..#.\n"
            "....\n....\n....\n....\n....\n....\n"
            "..#.\n"
            "....\n....\n....\n....\n....\n....\n....\n"
            ".#..\n");
  EXPECT_EQ(CountDots(p), 5);
  EXPECT_EQ(r.x, 3 * 8);  // the head moved three dots
}

TEST(NecImage, BitZeroIsTheTopRow) {
  const std::string s = "\x1bJ0002" + B({0x01, 0, 0, 0, 0, 0x80});
  for (Family f : {Family::kPR, Family::kNM}) {
    const Printed r = Render(s, f);
    ASSERT_EQ(r.pages.size(), 1u);
    const PageImage& p = r.pages[0];
    EXPECT_TRUE(p.Dot(0, 0));
    EXPECT_TRUE(p.Dot(1, 23));
    EXPECT_EQ(CountDots(p), 2);
    EXPECT_EQ(r.x, 2 * MetricsOf(f).unitsPerDot);
  }
}

// Moves the head down by dots (a multiple of 4: PR feeds in 1/120 inch)
// and back to the left edge.
std::string FeedDots(Family f, int dots) {
  std::string s;
  while (dots > 0) {
    const int step = std::min(dots, 96);
    if (f == Family::kVP)
      s += B({0x1B, '3', uint8_t(step)}) + "\n";
    else if (f == Family::kNM)
      s += "\x1aG\x1bT" + std::to_string(step / 10) + std::to_string(step % 10) + "\r\n";
    else
      s += "\x1bT" + std::to_string(step * 3 / 4 / 10) + std::to_string(step * 3 / 4 % 10) + "\r\n";
    dots -= step;
  }
  return s;
}

// A 24-pin band at the head, x dots from the left edge.
std::string BandAt(Family f, int x, const std::string& columns) {
  const int n = int(columns.size() / 3);
  if (f == Family::kVP)
    return B({0x1B, '$', uint8_t(x / 3 % 256), uint8_t(x / 3 / 256), 0x1B, '\\', uint8_t(x % 3), 0, 0x1B, '*', 39,
              uint8_t(n % 256), uint8_t(n / 256)}) +
           columns;
  char head[32];
  std::snprintf(head, sizeof head, "\x1b" "F%04d\x1bJ%04d", x, n);
  return head + columns;
}

// A 24-pin band a dot a column lands dot for dot wherever it starts (any
// bit of a byte, a row off a band's boundary), is cut at the paper's right
// and bottom edges, and the sheet after it starts blank.
TEST(Image, TwentyFourPinBandsLandDotForDotAnywhere) {
  for (Family f : {Family::kVP, Family::kPR, Family::kNM}) {
    const PageImage blank = Render("\x0c", f).pages[0];
    std::vector<std::pair<int, int>> starts;
    for (int x = 90; x < 99; ++x) starts.push_back({x, (x % 3) * 4});
    starts.push_back({blank.widthDots - 13, 40});
    starts.push_back({200, (blank.heightDots - 12) / 4 * 4});
    const bool nec = f != Family::kVP;
    uint32_t seed = 1;
    for (auto [x0, y0] : starts) {
      SCOPED_TRACE(std::string(FamilyName(f)) + " at " + std::to_string(x0) + "," + std::to_string(y0));
      const int columns = 37;
      std::string data;
      for (int i = 0; i < columns * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        data.push_back(char(i % 7 == 3 ? 0 : seed >> 16));
      }
      const std::string dot = BandAt(f, 0, nec ? B({0x01, 0, 0}) : B({0x80, 0, 0}));
      const Printed r = Render(FeedDots(f, y0) + BandAt(f, x0, data) + "\x0c" + dot + "\x0c", f);
      ASSERT_EQ(r.pages.size(), 2u);
      const PageImage& p = r.pages[0];
      std::set<std::pair<int, int>> want, got;
      for (int c = 0; c < columns; ++c)
        for (int pin = 0; pin < 24; ++pin) {
          const uint8_t b = uint8_t(data[size_t(c * 3 + pin / 8)]);
          const bool set = (b >> (nec ? pin % 8 : 7 - pin % 8)) & 1;
          if (set && x0 + c < p.widthDots && y0 + pin < p.heightDots) want.insert({x0 + c, y0 + pin});
        }
      ASSERT_FALSE(want.empty());
      int top = p.heightDots, bottom = -1;
      for (size_t i = 0; i < p.bits.size(); ++i)  // the bits past the paper's width too
        for (int bit = 0; bit < 8 && p.bits[i]; ++bit)
          if ((p.bits[i] >> (7 - bit)) & 1) {
            const int y = int(i / size_t(p.stride)), x = int(i % size_t(p.stride)) * 8 + bit;
            got.insert({x, y});
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
      EXPECT_EQ(got, want);
      EXPECT_EQ(p.inkTop, top);
      EXPECT_EQ(p.inkBottom, bottom);
      EXPECT_EQ(CountDots(r.pages[1]), 1);
    }
  }
}

TEST(EscpImage, LowerDensitiesSpreadOverPrinterDots) {
  // ESC * 32: 24 pins, 60 columns an inch: each column is three dots wide.
  Printed r = Render(B({0x1B, '*', 32, 1, 0, 0x80, 0, 0}), Family::kVP);
  EXPECT_EQ(Dots(r.pages[0], 0, 0, 4, 2), "###.\n....\n");
  // ESC K: 8 pins, 60 a inch both ways: each pin is three dots high too.
  r = Render(B({0x1B, 'K', 1, 0, 0xC0}), Family::kVP);
  EXPECT_EQ(Dots(r.pages[0], 0, 0, 4, 7), "###.\n###.\n###.\n###.\n###.\n###.\n....\n");
  // ESC * 40: 360 columns an inch, two columns share one dot.
  r = Render(B({0x1B, '*', 40, 4, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}), Family::kVP);
  EXPECT_EQ(Dots(r.pages[0], 0, 0, 3, 1), "#.#\n");
  EXPECT_EQ(r.x, 4 * 4);
}

TEST(HeadMoves, EscpAbsoluteRelativeMarginAndFeeds) {
  const std::string col = B({0x1B, '*', 39, 1, 0, 0x80, 0, 0});
  const std::string s = B({0x1B, 'l', 2}) +            // margin 2 columns: 36 dots
                        B({0x1B, '$', 10, 0}) + col +   // 36 + 30
                        B({0x1B, '\\', 5, 0}) + col +   // 67 + 5
                        B({0x1B, '\\', 0xFE, 0xFF}) + col +  // 73 - 2
                        "\r" + col +                    // back to the margin
                        B({0x1B, '3', 30}) + "\n" + col +  // LF by 30 dots (returns the head)
                        B({0x1B, 'J', 7}) + col +       // feed 7 dots, head stays
                        B({0x1B, 'A', 2}) + "\r\n" + col;  // 2/60 inch = 6 dots
  const Printed r = Render(s, Family::kVP);
  ASSERT_EQ(r.pages.size(), 1u);
  const PageImage& p = r.pages[0];
  for (auto [x, y] : {std::pair{66, 0}, {72, 0}, {71, 0}, {36, 0}, {36, 30}, {37, 37}, {36, 43}})
    EXPECT_TRUE(p.Dot(x, y)) << x << "," << y;
  EXPECT_EQ(CountDots(p), 7);
}

TEST(HeadMoves, NecTabMarginAndPitchUnits) {
  const std::string col = "\x1bJ0001" + B({0x01, 0, 0});
  // PR: ESC T counts 1/120 inch: 18 = 24 dots at 1/160.
  std::string s = "\r\x1bL003" + col + "\x1b" "F0100" + col + "\x1bT18\r\n" + col;
  Printed r = Render(s, Family::kPR);
  EXPECT_TRUE(r.pages[0].Dot(48, 0));
  EXPECT_TRUE(r.pages[0].Dot(148, 0));
  EXPECT_TRUE(r.pages[0].Dot(48, 24));
  EXPECT_EQ(CountDots(r.pages[0]), 3);
  EXPECT_TRUE(r.problems.empty());
  // NM: SUB G makes it 1/180 inch.
  s = "\x1aQ\r\x1bL000\x1aG\x1bT24\r\n" + col + "\x1aG\x1bT05\r\n" + col;
  r = Render(s, Family::kNM);
  EXPECT_TRUE(r.pages[0].Dot(0, 24));
  EXPECT_TRUE(r.pages[0].Dot(0, 29));
  EXPECT_EQ(CountDots(r.pages[0]), 2);
  EXPECT_TRUE(r.problems.empty());
  // A pitch written with three digits keeps its third digit.
  s = "\x1aG\x1bT100\r\n" + col;
  r = Render(s, Family::kNM);
  EXPECT_TRUE(r.pages[0].Dot(0, 100));
  EXPECT_TRUE(r.pages[0].chars.empty());
}

TEST(Text, KanjiInAndOutWithJisCodes) {
  struct C {
    Family f;
    std::string s;
  };
  for (const C& c : {C{Family::kPR, "A\x1bK\x30\x21\x46\x7c\x1bH" "B"}, C{Family::kVP, "A\x1c&\x30\x21\x46\x7c\x1c.B"}}) {
    const Printed r = Render(c.s, c.f);
    ASSERT_EQ(r.pages.size(), 1u);
    const auto& ch = r.pages[0].chars;
    ASSERT_EQ(ch.size(), 4u);
    EXPECT_EQ(ch[0].code, U'A');
    EXPECT_EQ(ch[1].code, U'\u4E9C');  // 亜
    EXPECT_EQ(ch[2].code, U'\u65E5');  // 日
    EXPECT_EQ(ch[3].code, U'B');
    EXPECT_TRUE(ch[1].fullWidth);
    EXPECT_FALSE(ch[3].fullWidth);
    const FamilyMetrics& m = MetricsOf(c.f);
    EXPECT_FLOAT_EQ(ch[1].x, float(m.halfCellDots));
    EXPECT_FLOAT_EQ(ch[2].x, float(m.halfCellDots + m.kanjiCellDots));
    EXPECT_FLOAT_EQ(ch[3].x, float(m.halfCellDots + 2 * m.kanjiCellDots));
  }
}

TEST(Text, EscpKanjiSpacingAndOneByteCodes) {
  const Printed r = Render(B({0x1C, 'S', 2, 4}) + "\x1c&\x30\x21\x30\x21\x1c.\xb1\xf0Z", Family::kVP);
  const auto& ch = r.pages[0].chars;
  ASSERT_EQ(ch.size(), 4u);
  EXPECT_FLOAT_EQ(ch[0].glyphLeft, 2.0f);
  EXPECT_FLOAT_EQ(ch[1].x, 30.0f);
  EXPECT_EQ(ch[2].code, U'\uFF71');  // half-width katakana A
  EXPECT_FLOAT_EQ(ch[2].x, 60.0f);
  // F0h takes a cell and shows nothing.
  EXPECT_EQ(ch[3].code, U'Z');
  EXPECT_FLOAT_EQ(ch[3].x, 60.0f + 18 + 18);
}

TEST(Text, EnlargementSwitches) {
  // NEC: ESC e vertical horizontal.
  Printed r = Render("\x1b" "e12W\x1b" "e22X\x1b" "e11Y", Family::kNM);
  auto ch = r.pages[0].chars;
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_EQ(std::pair(int(ch[0].scaleX), int(ch[0].scaleY)), std::pair(2, 1));
  EXPECT_EQ(std::pair(int(ch[1].scaleX), int(ch[1].scaleY)), std::pair(2, 2));
  EXPECT_EQ(std::pair(int(ch[2].scaleX), int(ch[2].scaleY)), std::pair(1, 1));
  EXPECT_FLOAT_EQ(ch[1].x, 36.0f);
  EXPECT_FLOAT_EQ(ch[2].x, 72.0f);
  EXPECT_FALSE(ch[1].growsUp);
  // ESC/P: ESC W wide, ESC w tall (rising above the line), FS W both.
  r = Render(B({0x1B, 'W', 1}) + "a" + B({0x1B, 'w', 1}) + "b" + B({0x1B, 'W', 0, 0x1B, 'w', 0, 0x1C, 'W', 1}) +
                 "\x1c&\x30\x21\x1c." + B({0x1C, 'W', 0}) + "c",
             Family::kVP);
  ch = r.pages[0].chars;
  ASSERT_EQ(ch.size(), 4u);
  EXPECT_EQ(std::pair(int(ch[0].scaleX), int(ch[0].scaleY)), std::pair(2, 1));
  EXPECT_EQ(std::pair(int(ch[1].scaleX), int(ch[1].scaleY)), std::pair(2, 2));
  EXPECT_TRUE(ch[1].growsUp);
  EXPECT_EQ(std::pair(int(ch[2].scaleX), int(ch[2].scaleY)), std::pair(2, 2));
  EXPECT_FALSE(ch[2].growsUp);
  EXPECT_EQ(std::pair(int(ch[3].scaleX), int(ch[3].scaleY)), std::pair(1, 1));
  EXPECT_FLOAT_EQ(ch[3].x, 36.0f + 36 + 60);
}

TEST(Text, ProportionalWidths) {
  WidthTable w{};
  w['i' - 33] = 7;
  w['W' - 33] = 23;
  Printed r = Render("\x1bp1iWi x\x1bp0i", Family::kVP, Paper::kA4, &w);
  auto ch = r.pages[0].chars;
  ASSERT_EQ(ch.size(), 5u);
  EXPECT_FLOAT_EQ(ch[1].x, 7.0f);
  EXPECT_FLOAT_EQ(ch[2].x, 30.0f);
  EXPECT_TRUE(ch[2].proportional);
  // No width for the blank or x: the ten-per-inch cell.
  EXPECT_FLOAT_EQ(ch[3].x, 37.0f + 18);
  EXPECT_FALSE(ch[3].proportional);
  EXPECT_FLOAT_EQ(ch[4].x, 37.0f + 36);
  // NEC: ESC P on, ESC H off (ESC H also ends kanji mode).
  r = Render("\x1bPiW\x1bHi", Family::kPR, Paper::kA4, &w);
  ch = r.pages[0].chars;
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_FLOAT_EQ(ch[2].x, 30.0f);
  EXPECT_FALSE(ch[2].proportional);
}

TEST(Sheets, FormFeedsAndFeedingPastTheBottom) {
  Printed r = Render("a\x0c" "b\x0c", Family::kVP);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].number, 1);
  EXPECT_EQ(r.pages[1].chars.at(0).code, U'b');
  // An empty stream still gives one blank sheet; a trailing reset adds none.
  EXPECT_EQ(Render("", Family::kVP).pages.size(), 1u);
  EXPECT_EQ(Render("x\x0c\x1b@", Family::kVP).pages.size(), 1u);
  // B5 at 1/180 inch is 1821 dots high: the 20th feed of 96 dots (1920)
  // crosses the bottom; the dots land 99 dots down the second sheet.
  std::string s;
  for (int i = 0; i < 20; ++i) s += B({0x1B, '3', 96}) + "\r\n";
  s += B({0x1B, '*', 39, 1, 0, 0x80, 0, 0});
  r = Render(s, Family::kVP, Paper::kB5);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].heightDots, 1821);
  EXPECT_TRUE(r.pages[1].Dot(0, 1920 - 1821));
}

TEST(PaperSizes, DotsAtEachFamilysPitch) {
  EXPECT_EQ(Render("x", Family::kVP, Paper::kA4).pages[0].widthDots, 1488);
  EXPECT_EQ(Render("x", Family::kPR, Paper::kA4).pages[0].widthDots, 1323);
  EXPECT_EQ(Render("x", Family::kNM, Paper::kA3Y).pages[0].widthDots, 2976);
  EXPECT_EQ(Render("x", Family::kVP, Paper::kB4T).pages[0].heightDots, 2580);
  EXPECT_NEAR(Render("x", Family::kVP, Paper::kB4Y).pages[0].widthPt, 1031.8, 0.1);
}

TEST(BadInput, CutBandKeepsWhatArrived) {
  std::string s = B({0x1B, '*', 39, 100, 0});
  for (int i = 0; i < 10; ++i) s += B({0xFF, 0xFF, 0xFF});
  s += B({0xFF});
  const Printed r = Render(s, Family::kVP);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(CountDots(r.pages[0]), 10 * 24);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("ends inside the bit image of ESC *"), std::string::npos) << r.problems[0];
}

TEST(BadInput, HugeBandIsClippedAtThePaperEdgeAndItsDataConsumed) {
  std::string s = B({0x1B, '*', 39, 0x60, 0xEA});  // 60 000 columns
  s += std::string(60000 * 3, '\xff');
  s += "Q";
  const Printed r = Render(s, Family::kVP);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(CountDots(r.pages[0]), 1488 * 24);
  ASSERT_EQ(r.pages[0].chars.size(), 0u);  // "Q" is past the paper's edge
  EXPECT_EQ(r.x, (60000 + 18) * 8);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("60000 columns"), std::string::npos);
}

TEST(BadInput, UnknownCommandsAndBrokenFieldsAreSkippedNotMisread) {
  // ESC ~ is no command: it goes with its letter, "A" prints.
  Printed r = Render("\x1b~A", Family::kVP);
  ASSERT_EQ(r.pages[0].chars.size(), 1u);
  EXPECT_EQ(r.pages[0].chars[0].code, U'A');
  EXPECT_EQ(r.problems.size(), 1u);
  // A non-digit in an NEC field drops the command; the rest is text.
  r = Render("\x1b" "F12x4", Family::kPR);
  ASSERT_EQ(r.pages[0].chars.size(), 2u);
  EXPECT_FLOAT_EQ(r.pages[0].chars[0].x, 0.0f);
  EXPECT_EQ(r.problems.size(), 1u);
  // A stream cut inside a command is reported.
  r = Render("\x1b$\x05", Family::kVP);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("ESC $"), std::string::npos);
  // A broken kanji pair: the byte that broke it is read again.
  r = Render("\x1c&\x30\r\x1c.X", Family::kVP);
  ASSERT_EQ(r.pages[0].chars.size(), 1u);
  EXPECT_EQ(r.pages[0].chars[0].code, U'X');
  EXPECT_FLOAT_EQ(r.pages[0].chars[0].x, 0.0f);
  // Data of known but unshown commands is skipped by its length.
  r = Render(B({0x1B, '(', 'U', 3, 0, 'a', 'b', 'c'}) + "d" + B({0x1B, 'D', 8, 16, 0}) + "e", Family::kVP);
  ASSERT_EQ(r.pages[0].chars.size(), 2u);
  EXPECT_EQ(r.pages[0].chars[0].code, U'd');
  EXPECT_TRUE(r.problems.empty());
}

TEST(Feed, AnySlicingGivesTheSameResult) {
  const std::string s = "\x1c&\x30\x21\x1c." + B({0x1B, '*', 39, 2, 0, 1, 2, 3, 4, 5, 6, 0x1B, '3', 40}) + "\r\nok";
  const Printed whole = Render(s, Family::kVP);
  Pages sink;
  InterpreterOptions o;
  StreamInterpreter in(o, sink);
  for (char c : s) in.Feed(std::string_view(&c, 1));
  ASSERT_TRUE(in.Finish());
  ASSERT_EQ(sink.pages.size(), 1u);
  EXPECT_EQ(sink.pages[0].bits, whole.pages[0].bits);
  ASSERT_EQ(sink.pages[0].chars.size(), whole.pages[0].chars.size());
  EXPECT_FLOAT_EQ(sink.pages[0].chars.back().y, 40.0f);
}

TEST(Limits, PagesAndCharactersAreCapped) {
  Pages sink;
  InterpreterOptions o;
  o.maxPages = 3;
  o.maxCharsPerPage = 5;
  StreamInterpreter in(o, sink);
  in.Feed("abcdefgh\x0c\x0c\x0c\x0c\x0c\x0c");
  in.Finish();
  EXPECT_EQ(sink.pages.size(), 3u);
  EXPECT_EQ(sink.pages[0].chars.size(), 5u);
  EXPECT_EQ(in.Problems().size(), 2u);
}

}  // namespace
}  // namespace vm::prn
