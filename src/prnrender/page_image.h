// What the virtual printer puts on one sheet: the dots of its bit images at
// the family's dot pitch, and the characters it set from its own fonts.
//
// The virtual printer knows the three printer families only by their stream
// (NEC PR, NEC NM, ESC/P), so it keeps its own small family and paper codes;
// their values match the system's printer family and paper codes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm::prn {

enum class Family : uint8_t { kPR = 0, kNM = 1, kVP = 2 };
enum class Paper : uint8_t { kA4 = 0, kA3Y = 1, kB5 = 2, kB4Y = 3, kB4T = 4 };

// All head positions are kept in 1/1440 inch, which holds the dots of both
// pitches (1/160 = 9 units, 1/180 = 8 units) and the 1/120 and 1/60 inch
// steps of the command sets exactly.
constexpr int kUnitsPerInch = 1440;

struct FamilyMetrics {
  int dpi;            // dots per inch of bit images and head positions
  int unitsPerDot;    // 1/1440 inch units per dot
  bool nec;           // NEC command set (else ESC/P)
  int halfCellDots;   // one-byte character cell at 10 characters per inch
  int kanjiCellDots;  // full-width character cell (ESC/P: with its default spacing)
};
const FamilyMetrics& MetricsOf(Family f);

// Full-width characters are 24 dots high and wide at every family's pitch.
constexpr int kCharDots = 24;

struct PaperSize {
  double widthMm, heightMm;
};
PaperSize SizeOf(Paper p);

// "PR", "NM", "VP" and "A4", "A3Y", "B5", "B4Y", "B4T" (case as written).
bool ParseFamily(std::string_view name, Family& f);
bool ParsePaper(std::string_view name, Paper& p);
const char* FamilyName(Family f);
const char* PaperName(Paper p);

// One character set by the printer.
struct PrintedChar {
  float x = 0, y = 0;        // dots: left and top of its cell
  float advance = 0;         // dots the head moved for it
  float glyphLeft = 0;       // dots from x to the left of its 24-dot body (full width)
  char32_t code = 0;         // Unicode
  uint8_t scaleX = 1, scaleY = 1;
  bool fullWidth = false;
  bool proportional = false;
  bool growsUp = false;      // a tall character that rises above the line
};

struct PageImage {
  int number = 0;            // 1-based
  Family family = Family::kVP;
  Paper paper = Paper::kA4;
  int dpi = 180;
  int widthDots = 0, heightDots = 0;
  double widthPt = 0, heightPt = 0;
  int stride = 0;            // bytes per dot row
  // Dot rows, leftmost dot in bit 7; empty while the page has no dots.
  std::vector<uint8_t> bits;
  int inkTop = -1, inkBottom = -1;  // rows that hold dots (inkTop < 0: none)
  std::vector<PrintedChar> chars;

  bool Dot(int x, int y) const {
    if (bits.empty() || x < 0 || y < 0 || x >= widthDots || y >= heightDots) return false;
    return (bits[size_t(y) * size_t(stride) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  bool HasInk() const { return inkTop >= 0; }
};

// Receives every finished page. Returns false when it cannot go on (a write
// failed); the interpreter then stops and reports the sink's error.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual bool TakePage(const PageImage& page) = 0;
  virtual std::string Error() const { return std::string(); }
};

// Told where each bit-image band starts: the sheet's number and the head's
// position (1/1440 inch from the paper's left edge and the sheet's top).
class BandListener {
 public:
  virtual ~BandListener() = default;
  virtual void BandStart(int sheet, int64_t xUnits, int64_t yUnits) = 0;
};

// Proportional widths of the one-byte codes 33..126 in dots (0 = none).
using WidthTable = std::array<uint8_t, 94>;

}  // namespace vm::prn
