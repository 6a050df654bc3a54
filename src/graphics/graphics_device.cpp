/*
 * Draws lines, curves, fills, images and text as bits in the planes of a raster page, bit p of a
 * colour going to plane p. Drawing calls do nothing until Open has succeeded; they turn viewport
 * coordinates into raster ones, offer line, curve and fill shapes to the recorder if one is set,
 * and otherwise work out the dots, clip them and write them to the active page. The rows written
 * are noted through Touch, which lets later clears skip rows that hold no dots. A setting that is
 * refused leaves the old one in place and puts an error in result_, where it waits for
 * GraphResult.
 */
#include "graphics/graphics_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "graphics/drawing_record.h"
#include "util/little_endian.h"
#include "util/sjis.h"

namespace vm {

namespace {

// sin(k degrees) x 16384, rounded, k = 0..90. A fixed table keeps every arc
// the same on every machine and library.
constexpr int16_t kSin[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,  3686,
    3964,  4240,  4516,  4790,  5063,  5334,  5604,  5872,  6138,  6402,  6664,  6924,  7182,  7438,
    7692,  7943,  8192,  8438,  8682,  8923,  9162,  9397,  9630,  9860,  10087, 10311, 10531, 10749,
    10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365, 12551, 12733, 12911, 13085, 13255, 13421,
    13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296,
    15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083, 16135, 16182, 16225, 16262,
    16294, 16322, 16344, 16362, 16374, 16382, 16384};

// The remainder of a negative number is negative in C++, so it is lifted by one turn: -90 gives
// 270. The result is 0..359, which SinTab relies on for its table index.
int NormDegrees(int a) {
  a %= 360;
  return a < 0 ? a + 360 : a;
}

// Folds the angle into the table's first quadrant by symmetry: 200 degrees falls in the third
// quarter and gives -kSin[20] = -5604.
int SinTab(int a) {
  a = NormDegrees(a);
  if (a <= 90) return kSin[a];
  if (a <= 180) return kSin[180 - a];
  if (a <= 270) return -kSin[a - 180];
  return -kSin[360 - a];
}
// The cosine is the sine 90 degrees further on. The angle is brought into one turn first so that
// adding 90 cannot overflow.
int CosTab(int a) { return SinTab(NormDegrees(a) + 90); }

// Indexed by line style; the user style takes its own pattern in LinePattern instead. The top bit
// belongs to the first dot of a line.
constexpr uint16_t kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xF1F8, 0xF8F8};

constexpr uint8_t kStandardFills[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slash
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // slash
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // backslash
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dot
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dot
};

// Radii are cut to these; the ellipse's decision values need 62 bits at
// 16383, a circle's stay small, and bracket arcs of tall flat brackets need
// circles of tens of thousands of dots.
constexpr int kMaxEllipseRadius = 16383;
constexpr int kMaxCircleRadius = 65535;
// With coordinates within 2^28, the products in FillPolygonAbs stay below 2^59 and fit in 64 bits.
constexpr int64_t kMaxFillCoord = int64_t(1) << 28;

// Plain division truncates toward zero, which would be one too high for negative values: -2 / 8
// must give -1 here, and -9 / 8 must give -2. PutImage needs this for images that start in the
// middle of a screen byte.
int FloorDiv(int a, int b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t FloorDiv64(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// Rounds up by flooring the negated value: 7 / 2 becomes -floor(-7 / 2) = 4.
int64_t CeilDiv64(int64_t a, int64_t b) { return -FloorDiv64(-a, b); }


// Combines source bits s with screen byte d under mask m. Bits outside m keep their value in each
// mode; for the and mode that takes s | ~m, since a zero source bit there would clear the dot.
void ApplyByte(uint8_t& d, uint8_t s, uint8_t m, int mode) {
  switch (mode) {
    case GraphicsDevice::kCopyPut: d = uint8_t((d & ~m) | (s & m)); break;
    case GraphicsDevice::kXorPut: d = uint8_t(d ^ (s & m)); break;
    case GraphicsDevice::kOrPut: d = uint8_t(d | (s & m)); break;
    case GraphicsDevice::kAndPut: d = uint8_t(d & (s | ~m)); break;
    case GraphicsDevice::kNotPut: d = uint8_t((d & ~m) | (~s & m)); break;
    default: break;
  }
}

// Where PutImage puts an image: its rows rFirst..rLast, from screen row
// firstRow down, into screen bytes b0..b1. Screen byte b takes the 8 image dots
// from dot b*8 - x: a whole-byte offset (byte0, which may be -1 when the
// first screen byte starts before the image) and a shift that are the same
// for every byte of the row.
struct ImagePlacement {
  int planes, c;      // planes and bytes of an image row
  int rFirst, rLast;  // image rows inside the clip
  int firstRow;       // screen row of image row rFirst
  int b0, b1, byte0, shift;
  uint8_t firstMask, lastMask;
  // Bit p stands for plane p, although the image stores its planes in the opposite order.
  unsigned planeMask;  // the planes written
};

// One write-mode operation on eight screen bytes at once; bytes whose mask
// is zero come out unchanged in every mode.
template <int Mode>
inline uint64_t ApplyWord(uint64_t d, uint64_t s, uint64_t m) {
  switch (Mode) {
    case GraphicsDevice::kCopyPut: return (d & ~m) | (s & m);
    case GraphicsDevice::kXorPut: return d ^ (s & m);
    case GraphicsDevice::kOrPut: return d | (s & m);
    case GraphicsDevice::kAndPut: return d & (s | ~m);
    case GraphicsDevice::kNotPut: return (d & ~m) | (~s & m);
    default: return d;
  }
}

// Eight bytes as one big-endian word (the first byte on top), so that a
// shift of the word moves dots the way they lie on the screen.
inline uint64_t LoadBe64(const uint8_t* p) {
  // The copy through memcpy allows any alignment. The byte swap gives big-endian order on a
  // little-endian host only, which is why PutImageRows tests the byte order before it works in
  // words.
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}
inline void StoreBe64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// The image rows into the raster. The write mode is a template argument so
// that the per-byte work is one operation; each image byte is read once and
// carried over to the next screen byte. A row that covers at most seven
// screen bytes (every glyph) is done as one word: eight image bytes loaded,
// shifted into place and applied to eight screen bytes under the first and
// last masks. Loads stay inside image..imageEnd, the bytes the image holds.
template <int Mode>
void PutImageRows(const RasterView& view, int page, const uint8_t* image, const uint8_t* imageEnd,
                  const ImagePlacement& p) {
  const size_t rowBytes = size_t(view.rowBytes);
  const int n = p.b1 - p.b0 + 1;
  // Shifting the loaded word left by up to 7 dots empties as many low bits, so only its top seven
  // bytes are sure to be whole. The test on b0 keeps the eight-byte load and store inside the
  // screen row.
  const bool wordRows = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && n <= 7 && p.b0 + 8 <= view.rowBytes;
  // The n screen bytes from the top of the word, under the first and last
  // masks. Dots the load brings from outside the row (the byte before it,
  // the next plane row) land only under zero mask bits.
  uint64_t dstMask = 0;
  if (wordRows) {
    // The bit position of the last of the n bytes: three bytes end at bit 40. The last mask is
    // combined with and, so that for n = 1, where both masks fall on the top byte, a dot must pass
    // both.
    const int last = 56 - 8 * (n - 1);
    dstMask = ~uint64_t(0) << last;
    dstMask = (dstMask & ~(uint64_t(0xFF) << 56)) | (uint64_t(p.firstMask) << 56);
    dstMask &= ~(uint64_t(0xFF) << last) | (uint64_t(p.lastMask) << last);
  }
  for (int j = 0; j < p.planes; ++j) {
    // Image rows hold their planes from the highest down: with four planes, j = 0 is plane 3. The
    // same reversal picks the mask bit and the screen plane.
    if (!((p.planeMask >> (p.planes - 1 - j)) & 1)) continue;
    uint8_t* row = view.Row(page, p.planes - 1 - j, p.firstRow);
    // After the 4-byte header each image row is `planes` runs of c bytes, so one stride leads to
    // the same plane of the next row.
    const uint8_t* src = image + 4 + (size_t(p.rFirst) * p.planes + j) * p.c;
    const ptrdiff_t stride = ptrdiff_t(p.planes) * p.c;
    int r = p.rFirst;
    if (wordRows) {
      // The rows whose eight-byte load stays inside the image: all but the
      // last one or two of the last plane.
      const ptrdiff_t avail = imageEnd - (src + p.byte0);
      // Rows whose load fits: one, plus one for each further stride. With 20 bytes available and a
      // stride of 8, (20 - 8) / 8 + 1 = 2, as a third load would need 24 bytes. A byte0 of -1 on
      // the first row reads the last header byte, still inside the image, and the mask drops it.
      const int wordEnd = avail < 8 ? r : int(std::min<ptrdiff_t>(p.rLast + 1, r + (avail - 8) / stride + 1));
      for (; r < wordEnd; ++r, row += rowBytes, src += stride) {
        const uint64_t v = LoadBe64(src + p.byte0) << p.shift;
        uint8_t* dst = row + p.b0;
        StoreBe64(dst, ApplyWord<Mode>(LoadBe64(dst), v, dstMask));
      }
    }
    // Takes over at the row where the word loop stopped, or does all rows when that loop was not
    // used; r, row and src carry on from there.
    for (; r <= p.rLast; ++r, row += rowBytes, src += stride) {
      unsigned hi = p.byte0 >= 0 ? src[p.byte0] : 0;
      int next = p.byte0 + 1;
      // Joins two neighbouring image bytes and cuts out the eight dots starting at the shift: 0x01
      // and 0x80 with shift 7 give 0xC0. Bytes beyond the row's end count as zero. Each call moves
      // on one byte, so the calls must go from left to right.
      auto bits = [&]() {
        const unsigned lo = next < p.c ? src[next] : 0;
        const uint8_t v = uint8_t(((hi << 8 | lo) << p.shift) >> 8);
        hi = lo;
        ++next;
        return v;
      };
      // With a single screen byte both edges fall in it, so the masks are joined; applying them
      // one after the other would write dots outside the clip.
      if (p.b0 == p.b1) {
        ApplyByte(row[p.b0], bits(), uint8_t(p.firstMask & p.lastMask), Mode);
        continue;
      }
      ApplyByte(row[p.b0], bits(), p.firstMask, Mode);
      for (int b = p.b0 + 1; b < p.b1; ++b) ApplyByte(row[b], bits(), 0xFF, Mode);
      ApplyByte(row[p.b1], bits(), p.lastMask, Mode);
    }
  }
}

// Each dot once: needed where a dot drawn twice would not stay as drawn
// once (the exclusive-or mode); the other modes set or clear it either way.
void SortUnique(std::vector<DevicePoint>& dots) {
  // Sorting puts equal dots next to each other, which std::unique needs. The order of the list is
  // lost, which does not matter to DrawDots.
  std::sort(dots.begin(), dots.end(), [](const DevicePoint& a, const DevicePoint& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  dots.erase(std::unique(dots.begin(), dots.end()), dots.end());
}

// The orientation steps of each direction code: 'T' transposes, 'F' flips
// the rows.
const char* OrientSteps(int code) {
  // Steps are applied from left to right to a dot's row and column. Codes 1, 3, 5 and 7 hold one
  // transposition and so swap a cell's width and height, which is why the text code treats these
  // as vertical.
  switch (code) {
    case 1: return "TF";
    case 2: return "TFTF";
    case 3: return "FT";
    case 4: return "TFT";
    case 5: return "T";
    case 6: return "F";
    case 7: return "FTF";
    default: return "";
  }
}

}  // namespace

GraphicsDevice::GraphicsDevice(PageRaster& raster)
    : raster_(&raster),
      zeroKnown_(raster.WriteAccesses() == 0),
      view_(raster.View()),
      drawn_(size_t(view_.pages)),
      drawnPlanes_(size_t(view_.pages)),
      detected_(kPc98) {
  // Read after the view was taken, so that whatever View() adds to the count is not mistaken for a
  // write by someone else.
  accessesSeen_ = raster.WriteAccesses();
  Reset();
}
GraphicsDevice::GraphicsDevice(HiResRaster& raster)
    : view_(raster.View()), drawn_(size_t(view_.pages)), drawnPlanes_(size_t(view_.pages)), detected_(kPc98HiRes) {
  Reset();
}
GraphicsDevice::GraphicsDevice() { Reset(); }

// ---- Start and stop ----

int GraphicsDevice::DetectGraph() const { return detected_; }

// An error is both returned and kept for GraphResult; success leaves an earlier error in result_
// untouched.
int GraphicsDevice::RegisterBuiltinDriver(int driver) {
  if (driver != kPc98 && driver != kPc98HiRes) return result_ = kGrInvalidDriver;
  registered_ = true;
  return kGrOk;
}

// A detected device is checked for first, then the driver, then the mode, and the first failure
// decides the code. kDetect is replaced by the detected driver beforehand, so it passes the driver
// test. Success puts the settings back to their defaults and clears each page, so nothing drawn or
// set before survives.
int GraphicsDevice::Open(int driver, int colours) {
  if (driver == kDetect) driver = detected_;
  if (detected_ < 0 || !view_.Valid()) return result_ = kGrNotDetected;
  if (driver != kPc98 && driver != kPc98HiRes) return result_ = kGrInvalidDriver;
  if (driver != detected_ || (colours != 8 && colours != 16)) return result_ = kGrInvalidMode;
  driver_ = driver;
  colours_ = colours;
  open_ = true;
  Reset();
  for (int page = 0; page < view_.pages; ++page) ClearWholePage(page);
  // From here on only the device's own drawing, which it notes, puts dots
  // on the raster (until someone else takes a way to write to it).
  if (raster_) {
    zeroKnown_ = true;
    accessesSeen_ = raster_->WriteAccesses();
  }
  result_ = kGrOk;
  return kGrOk;
}

void GraphicsDevice::Close() { open_ = false; }

// Reading the result also resets it, so a second call gives kGrOk unless something has failed in
// between. A caller that needs the code twice must keep it.
int GraphicsDevice::GraphResult() {
  const int r = result_;
  result_ = kGrOk;
  return r;
}

std::string GraphicsDevice::ErrorText(int code) {
  switch (code) {
    case kGrOk: return "No error";
    case kGrNoInitGraph: return "(BGI) graphics not installed";
    case kGrNotDetected: return "Graphics hardware not detected";
    case kGrInvalidDriver: return "Invalid device driver file";
    case kGrInvalidMode: return "Invalid graphics mode for selected driver";
    case kGrError: return "Graphics error";
    default: return "Graphics error (" + std::to_string(code) + ")";
  }
}

// Brings the drawing settings back to their defaults without touching any dots. The viewport must
// be set before UpdateClip, which copies the clip limits from it. The recorder, the pattern source
// and the plane mask are left as they are.
void GraphicsDevice::Reset() {
  activePage_ = visualPage_ = 0;
  vp_ = ViewportSettings{0, 0, view_.width - 1, view_.height - 1, true};
  UpdateClip();
  cpX_ = cpY_ = 0;
  colour_ = MaxColour();
  line_ = LineSettings{};
  writeMode_ = kCopyPut;
  fill_ = FillSettings{kSolidFill, MaxColour()};
  userPattern_.fill(0xFF);
  arc_ = ArcCoords{};
  text_ = TextSettings{};
  mx_ = dx_ = my_ = dy_ = 1;
}

// ---- Pages and viewport ----

void GraphicsDevice::SetActivePage(int page) {
  if (page < 0 || page >= view_.pages) {
    result_ = kGrError;
    return;
  }
  activePage_ = page;
}

void GraphicsDevice::SetVisualPage(int page) {
  if (page < 0 || page >= view_.pages) {
    result_ = kGrError;
    return;
  }
  visualPage_ = page;
}

void GraphicsDevice::ClearDevice() {
  if (!Ready()) return;
  ClearWholePage(activePage_);
  cpX_ = cpY_ = 0;
}

// True while the raster is known to be zero outside the rows in drawn_. Once someone else takes
// write access the counter moves past accessesSeen_, and the noted rows no longer tell where dots
// may be; clears then cover the whole page until Open sets the count anew.
bool GraphicsDevice::ZeroOutsideDrawn() const {
  return raster_ && zeroKnown_ && raster_->WriteAccesses() == accessesSeen_;
}

void GraphicsDevice::ClearWholePage(int page) {
  RowSpan& s = drawn_[size_t(page)];
  if (ZeroOutsideDrawn()) {
    // Only the rows drawn on hold dots: the others (of a new raster, never
    // touched at all) stay as they are.
    if (!s.Empty()) {
      const int first = std::max(s.first, 0), last = std::min(s.last, view_.height - 1);
      // The rows of a plane lie one after another in memory, so one memset covers the whole span.
      const size_t bytes = size_t(last - first + 1) * size_t(view_.rowBytes);
      for (int p = 0; p < view_.planes; ++p) std::memset(view_.Row(page, p, first), 0, bytes);
    }
  } else {
    for (int p = 0; p < view_.planes; ++p) std::memset(view_.Row(page, p, 0), 0, view_.PlaneBytes());
  }
  s = RowSpan{};
  drawnPlanes_[size_t(page)] = 0;
}

GraphicsDevice::RowSpan GraphicsDevice::DrawnRows(int page) const {
  return page >= 0 && size_t(page) < drawn_.size() ? drawn_[size_t(page)] : RowSpan{};
}

// Lets code that puts dots on the raster by itself report the rows it used. All planes are marked,
// since the caller does not say which ones it wrote, so ClearRows will go over each of them.
void GraphicsDevice::MarkDrawn(int page, int first, int last) {
  if (page < 0 || size_t(page) >= drawn_.size()) return;
  first = std::max(first, 0);
  last = std::min(last, view_.height - 1);
  if (first <= last) Touch(page, first, last, ~0u);
}

// Clears only where the wanted rows meet the drawn span, and only in planes that were drawn on.
// With rows 10..50 drawn, clearing 40..60 leaves 10..39; clearing 20..30 leaves the span at
// 10..50; clearing 0..99 moves both ends past each other, and the span becomes empty.
void GraphicsDevice::ClearRows(int page, int first, int last) {
  if (page < 0 || size_t(page) >= drawn_.size()) return;
  RowSpan& s = drawn_[size_t(page)];
  first = std::max({first, s.first, 0});
  last = std::min({last, s.last, view_.height - 1});
  if (first > last) return;
  const size_t bytes = size_t(last - first + 1) * size_t(view_.rowBytes);
  unsigned& planes = drawnPlanes_[size_t(page)];
  for (int p = 0; p < view_.planes; ++p)
    if ((planes >> p) & 1) std::memset(view_.Row(page, p, first), 0, bytes);
  // What is left drawn: the span less a cleared end (a hole in the middle
  // stays counted).
  if (last >= s.last) s.last = first - 1;
  if (first <= s.first) s.first = last + 1;
  if (s.Empty()) {
    s = RowSpan{};
    planes = 0;
  }
}

// Must run after each change of vp_, as the drawing code tests only clipL_..clipB_. With clipping
// off the limits are the whole raster rather than none, which still keeps writes inside its
// memory.
void GraphicsDevice::UpdateClip() {
  if (vp_.clip) {
    clipL_ = vp_.left, clipT_ = vp_.top, clipR_ = vp_.right, clipB_ = vp_.bottom;
  } else {
    clipL_ = 0, clipT_ = 0, clipR_ = view_.width - 1, clipB_ = view_.height - 1;
  }
}

// Refuses a viewport that is inside out or reaches beyond the screen and keeps the current one. A
// new viewport puts the current position at its top left corner, since positions count from there.
void GraphicsDevice::SetViewport(int left, int top, int right, int bottom, bool clip) {
  if (left < 0 || top < 0 || right > MaxX() || bottom > MaxY() || right < left || bottom < top) {
    result_ = kGrError;
    return;
  }
  vp_ = ViewportSettings{left, top, right, bottom, clip};
  UpdateClip();
  cpX_ = cpY_ = 0;
}

// The clip is narrowed to the viewport for the fill and put back after it, as it may be the whole
// raster when clipping is off. FillSpan copies zeros whatever the write mode is, so this clears
// even in the or mode.
void GraphicsDevice::ClearViewport() {
  if (!Ready()) return;
  const std::array<uint8_t, 8> none{};
  const int l = clipL_, t = clipT_, r = clipR_, b = clipB_;
  clipL_ = vp_.left, clipT_ = vp_.top, clipR_ = vp_.right, clipB_ = vp_.bottom;
  for (int y = vp_.top; y <= vp_.bottom; ++y) FillSpan(y, vp_.left, vp_.right, none, 0);
  clipL_ = l, clipT_ = t, clipR_ = r, clipB_ = b;
  cpX_ = cpY_ = 0;
}

// ---- Position, colours, styles ----

void GraphicsDevice::MoveTo(int x, int y) { cpX_ = x, cpY_ = y; }
// The sums are made in 64 bits, so a large step cannot overflow before Clamp30 limits it.
void GraphicsDevice::MoveRel(int dx, int dy) { cpX_ = Clamp30(int64_t(cpX_) + dx), cpY_ = Clamp30(int64_t(cpY_) + dy); }

void GraphicsDevice::SetColour(int colour) { colour_ = colour & 15; }

// The pattern is stored with any style, but LinePattern uses it for the user style only. Bad
// arguments change nothing, so style, pattern and thickness stay a matching set.
void GraphicsDevice::SetLineStyle(int style, uint16_t pattern, int thickness) {
  if (style < kSolidLine || style > kUserBitLine || (thickness != kNormWidth && thickness != kThickWidth)) {
    result_ = kGrError;
    return;
  }
  line_ = LineSettings{style, pattern, thickness};
}

uint16_t GraphicsDevice::LinePattern() const {
  return line_.style == kUserBitLine ? line_.pattern : kLinePatterns[line_.style];
}

void GraphicsDevice::SetWriteMode(int mode) {
  if (mode < kCopyPut || mode > kNotPut) {
    result_ = kGrError;
    return;
  }
  writeMode_ = mode;
}

// The user style may be chosen here too: it brings back the pattern last given to SetFillPattern,
// or a solid one if there was none since Reset.
void GraphicsDevice::SetFillStyle(int style, int colour) {
  if (style < kEmptyFill || style > kUserFill) {
    result_ = kGrError;
    return;
  }
  fill_ = FillSettings{style, colour & 15};
}

void GraphicsDevice::SetFillPattern(const uint8_t pattern[8], int colour) {
  std::copy(pattern, pattern + 8, userPattern_.begin());
  fill_ = FillSettings{kUserFill, colour & 15};
}

// Gives an empty pattern for the user style and for numbers out of range; the user's own pattern
// comes from CurrentFillPattern.
std::array<uint8_t, 8> GraphicsDevice::StandardFillPattern(int style) {
  std::array<uint8_t, 8> p{};
  if (style >= kEmptyFill && style < kUserFill) std::copy(kStandardFills[style], kStandardFills[style] + 8, p.begin());
  return p;
}

std::array<uint8_t, 8> GraphicsDevice::CurrentFillPattern() const {
  return fill_.style == kUserFill ? userPattern_ : StandardFillPattern(fill_.style);
}

// ---- Dots ----

void GraphicsDevice::Plot(int ax, int ay, int colour, int mode) {
  // Takes raster coordinates, not viewport ones. The clip test comes before any address is formed,
  // so dots off the raster never reach memory.
  if (!InClip(ax, ay)) return;
  Touch(activePage_, ay, ay);
  // The leftmost dot of a byte is its top bit: x = 10 is byte 1 under mask 0x20.
  const uint8_t m = uint8_t(0x80 >> (ax & 7));
  const int planes = WritePlanes();
  for (int p = 0; p < planes; ++p) {
    if (!Writes(p)) continue;
    uint8_t& b = view_.Row(activePage_, p, ay)[ax >> 3];
    const bool on = (colour >> p) & 1;
    switch (mode) {
      case kCopyPut: b = on ? uint8_t(b | m) : uint8_t(b & ~m); break;
      case kXorPut: if (on) b ^= m; break;
      case kOrPut: if (on) b |= m; break;
      case kAndPut: if (!on) b &= uint8_t(~m); break;
      case kNotPut: b = on ? uint8_t(b & ~m) : uint8_t(b | m); break;
      default: break;
    }
  }
}

// Reads by raster bounds and not by the clip, so dots outside the viewport can be read; beyond the
// raster the answer is 0. Bit p of the result comes from plane p, the way Plot stores it.
int GraphicsDevice::GetPixel(int x, int y) const {
  if (!view_.Valid()) return 0;
  const int64_t ax = int64_t(vp_.left) + x, ay = int64_t(vp_.top) + y;
  if (ax < 0 || ay < 0 || ax >= view_.width || ay >= view_.height) return 0;
  const uint8_t m = uint8_t(0x80 >> (ax & 7));
  int c = 0;
  for (int p = 0; p < WritePlanes(); ++p)
    if (view_.Row(activePage_, p, ay)[ax >> 3] & m) c |= 1 << p;
  return c;
}

// Copies the colour whatever the current write mode is.
void GraphicsDevice::PutPixel(int x, int y, int colour) {
  if (!Ready()) return;
  Plot(ScreenX(x), ScreenY(y), colour & 15, kCopyPut);
}

namespace {

// What a write mode does to the dots of one plane, given whether the
// colour has that plane's bit: every mode sets, clears, flips or keeps.
enum class PlaneOp { kKeep, kSet, kClear, kFlip };

// Settles mode and colour once per plane, so that the loops over dots need no switch. Colour 5 in
// the or mode sets planes 0 and 2 and keeps planes 1 and 3.
PlaneOp PlaneOpOf(int mode, bool on) {
  switch (mode) {
    case GraphicsDevice::kCopyPut: return on ? PlaneOp::kSet : PlaneOp::kClear;
    case GraphicsDevice::kXorPut: return on ? PlaneOp::kFlip : PlaneOp::kKeep;
    case GraphicsDevice::kOrPut: return on ? PlaneOp::kSet : PlaneOp::kKeep;
    case GraphicsDevice::kAndPut: return on ? PlaneOp::kKeep : PlaneOp::kClear;
    default: return on ? PlaneOp::kClear : PlaneOp::kSet;  // not
  }
}

// Writes without a bounds check: the dots must already be clipped to the raster. Under kFlip a dot
// listed twice ends up unchanged, so such lists must hold each dot once. The operation is a
// template argument to keep the choice out of the loop.
template <PlaneOp Op>
void ApplyDots(uint8_t* base, size_t rowBytes, const std::vector<DevicePoint>& dots) {
  for (const DevicePoint& d : dots) {
    uint8_t& b = base[size_t(d.y) * rowBytes + size_t(d.x >> 3)];
    const uint8_t m = uint8_t(0x80 >> (d.x & 7));
    if (Op == PlaneOp::kSet) b |= m;
    if (Op == PlaneOp::kClear) b &= uint8_t(~m);
    if (Op == PlaneOp::kFlip) b ^= m;
  }
}

// Dots x0..x1 of one row under a plane operation, a byte at a time.
void ApplySpan(uint8_t* row, int x0, int x1, PlaneOp op) {
  // Only the end bytes need partial masks. Dots 3..12 cover bytes 0 and 1 with masks 0x1F and
  // 0xF8; if both ends fall in one byte, both cuts apply to it.
  const int b0 = x0 >> 3, b1 = x1 >> 3;
  for (int b = b0; b <= b1; ++b) {
    uint8_t m = 0xFF;
    if (b == b0) m &= uint8_t(0xFF >> (x0 & 7));
    if (b == b1) m &= uint8_t(0xFF << (7 - (x1 & 7)));
    switch (op) {
      case PlaneOp::kSet: row[b] |= m; break;
      case PlaneOp::kClear: row[b] &= uint8_t(~m); break;
      case PlaneOp::kFlip: row[b] ^= m; break;
      case PlaneOp::kKeep: break;
    }
  }
}

}  // namespace

// The dots come clipped from LineDots and CurveDots. Each plane is gone
// over on its own, under the one operation the mode and colour give it.
void GraphicsDevice::DrawDots(std::vector<DevicePoint>& dots) {
  if (dots.empty()) return;
  // The dots come in no fixed order, so the range of rows to note is searched for.
  int top = dots[0].y, bottom = dots[0].y;
  for (const DevicePoint& d : dots) {
    top = std::min(top, d.y);
    bottom = std::max(bottom, d.y);
  }
  const size_t rowBytes = size_t(view_.rowBytes);
  const int planes = WritePlanes();
  for (int p = 0; p < planes; ++p) {
    if (!Writes(p)) continue;
    uint8_t* base = view_.Row(activePage_, p, 0);
    switch (PlaneOpOf(writeMode_, (colour_ >> p) & 1)) {
      case PlaneOp::kSet: ApplyDots<PlaneOp::kSet>(base, rowBytes, dots); break;
      case PlaneOp::kClear: ApplyDots<PlaneOp::kClear>(base, rowBytes, dots); break;
      case PlaneOp::kFlip: ApplyDots<PlaneOp::kFlip>(base, rowBytes, dots); break;
      case PlaneOp::kKeep: break;
    }
  }
  Touch(activePage_, top, bottom);
}

// A solid line along a row (and the rows above and below it when thick)
// is the same dots as LineDots gives, put a byte at a time.
bool GraphicsDevice::DrawRowLine(int ax1, int ax2, int ay, uint16_t pattern, int thickness) {
  // False means that nothing was done and the caller must use LineDots, as a patterned line needs
  // each dot decided by itself. True also covers a line wholly outside the clip, where there is
  // nothing left to draw.
  if (pattern != 0xFFFF) return false;
  const int x0 = std::max(std::min(ax1, ax2), clipL_), x1 = std::min(std::max(ax1, ax2), clipR_);
  if (x0 > x1) return true;
  const int reach = thickness == kThickWidth ? 1 : 0;
  // Worked out in 64 bits so that the extra row of a thick line cannot overflow near the ends of
  // the int range.
  const int y0 = int(std::max<int64_t>(int64_t(ay) - reach, clipT_));
  const int y1 = int(std::min<int64_t>(int64_t(ay) + reach, clipB_));
  if (y0 > y1) return true;
  const int planes = WritePlanes();
  for (int p = 0; p < planes; ++p) {
    if (!Writes(p)) continue;
    const PlaneOp op = PlaneOpOf(writeMode_, (colour_ >> p) & 1);
    for (int y = y0; y <= y1; ++y) ApplySpan(view_.Row(activePage_, p, y), x0, x1, op);
  }
  Touch(activePage_, y0, y1);
  return true;
}

// ---- Lines ----

void GraphicsDevice::LineDots(int ax1, int ay1, int ax2, int ay2, uint16_t pattern, int thickness,
                              std::vector<DevicePoint>& out) const {
  const int64_t adx = std::llabs(int64_t(ax2) - ax1), ady = std::llabs(int64_t(ay2) - ay1);
  // A line at exactly 45 degrees, and a single dot, count as x-major. DrawRowLine depends on this:
  // a thick dot spreads up and down in both methods.
  const bool xMajor = adx >= ady;
  auto one = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    // Walk along the major axis from the end with the smaller major
    // coordinate, so that the dots do not depend on the direction.
    int64_t a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    int64_t a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    const bool swapped = a2 < a1;
    if (swapped) std::swap(a1, a2), std::swap(b1, b2);
    const int64_t da = a2 - a1, db = std::llabs(b2 - b1);
    const int64_t sb = b2 >= b1 ? 1 : -1;
    const int64_t lo = xMajor ? clipL_ : clipT_, hi = xMajor ? clipR_ : clipB_;
    // Steps whose major coordinate is outside the clip are skipped in advance, so a long line
    // costs no more than its visible part. The minor coordinate is still tested dot by dot below.
    const int64_t kFirst = std::max<int64_t>(0, lo - a1), kLast = std::min<int64_t>(da, hi - a1);
    if (kFirst > kLast) return;
    // Minor offset at step k: floor((2 k db + da) / (2 da)), k db / da
    // rounded with halves away from the walk's start.
    const int64_t den = 2 * std::max<int64_t>(da, 1);
    // Starts the offset directly at the first visible step. For (0,0) to (4,2) the values (4k + 4)
    // / 8 give 0, 1, 1, 2, 2 for k = 0..4. The product can pass 64 bits for far-off ends, hence
    // the wide type; the loop then keeps quotient and remainder by addition.
    const __int128 num = __int128(2) * kFirst * db + da;
    int64_t q = int64_t(num / den), r = int64_t(num % den);
    for (int64_t k = kFirst; k <= kLast; ++k) {
      // The pattern counts from the caller's first point even when the walk runs backwards, and
      // includes clipped steps, so the dashes do not shift with the clip.
      const int64_t idx = swapped ? da - k : k;
      if (pattern & (0x8000u >> (idx & 15))) {
        const int64_t a = a1 + k, b = b1 + sb * q;
        const int64_t x = xMajor ? a : b, y = xMajor ? b : a;
        if (x >= clipL_ && x <= clipR_ && y >= clipT_ && y <= clipB_) out.push_back(DevicePoint{int(x), int(y)});
      }
      // Since db is at most da, the remainder passes the denominator at most once per step, and
      // the line moves at most one dot sideways.
      r += 2 * db;
      while (r >= den) r -= den, ++q;
    }
  };
  // A thick line is three copies one dot apart across the minor axis. They do not overlap, so a
  // single line needs no SortUnique even in the exclusive-or mode.
  if (thickness == kThickWidth) {
    for (int o = -1; o <= 1; ++o) {
      if (xMajor)
        one(ax1, int64_t(ay1) + o, ax2, int64_t(ay2) + o);
      else
        one(int64_t(ax1) + o, ay1, int64_t(ax2) + o, ay2);
    }
  } else {
    one(ax1, ay1, ax2, ay2);
  }
}

void GraphicsDevice::DrawLineAbs(int ax1, int ay1, int ax2, int ay2) {
  if (ay1 == ay2 && DrawRowLine(ax1, ax2, ay1, LinePattern(), line_.thickness)) return;
  // The list is a member kept between calls, so its memory is reused; its content is only valid
  // until the next line.
  scratch_.clear();
  LineDots(ax1, ay1, ax2, ay2, LinePattern(), line_.thickness, scratch_);
  DrawDots(scratch_);
}

// The caller sets kind and geometry, and this adds the current drawing state. False, from a
// missing recorder or a refusal, means that the caller must draw the dots itself.
bool GraphicsDevice::Offer(DrawShape& shape) const {
  if (!recorder_) return false;
  shape.colour = colour_;
  shape.writeMode = writeMode_;
  shape.page = activePage_;
  shape.linePattern = LinePattern();
  shape.thickness = line_.thickness;
  shape.fillColour = fill_.colour;
  shape.fillPattern = CurrentFillPattern();
  return recorder_->Record(shape);
}

namespace {

DrawShape ShapeOf(DrawShape::Kind kind, std::vector<DevicePoint> points) {
  DrawShape s;
  s.kind = kind;
  s.points = std::move(points);
  return s;
}

}  // namespace

void GraphicsDevice::Line(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  const int ax1 = ScreenX(x1), ay1 = ScreenY(y1), ax2 = ScreenX(x2), ay2 = ScreenY(y2);
  if (recorder_) {
    DrawShape s = ShapeOf(DrawShape::Kind::kLine, {{ax1, ay1}, {ax2, ay2}});
    if (Offer(s)) return;
  }
  DrawLineAbs(ax1, ay1, ax2, ay2);
}

void GraphicsDevice::LineTo(int x, int y) {
  if (Ready()) {
    const int ax1 = ScreenX(cpX_), ay1 = ScreenY(cpY_), ax2 = ScreenX(x), ay2 = ScreenY(y);
    DrawShape s;
    if (recorder_) s = ShapeOf(DrawShape::Kind::kLine, {{ax1, ay1}, {ax2, ay2}});
    if (!recorder_ || !Offer(s)) DrawLineAbs(ax1, ay1, ax2, ay2);
  }
  // The position moves even if the recorder took the line or the device is not ready, so that a
  // following LineTo starts at the right point. Line, in contrast, leaves the position alone.
  cpX_ = x, cpY_ = y;
}

void GraphicsDevice::LineRel(int dx, int dy) { LineTo(Clamp30(int64_t(cpX_) + dx), Clamp30(int64_t(cpY_) + dy)); }

void GraphicsDevice::Rectangle(int left, int top, int right, int bottom) {
  if (!Ready()) return;
  const int l = ScreenX(left), t = ScreenY(top), r = ScreenX(right), b = ScreenY(bottom);
  if (recorder_) {
    DrawShape s = ShapeOf(DrawShape::Kind::kRectangle, {{l, t}, {r, b}});
    if (Offer(s)) return;
  }
  // The four sides share their corner dots, so they are gathered in one list before drawing; drawn
  // one by one in the exclusive-or mode, the corners would be flipped back. The line pattern
  // starts anew at each corner.
  std::vector<DevicePoint> dots;
  const uint16_t pat = LinePattern();
  LineDots(l, t, r, t, pat, line_.thickness, dots);
  LineDots(r, t, r, b, pat, line_.thickness, dots);
  LineDots(r, b, l, b, pat, line_.thickness, dots);
  LineDots(l, b, l, t, pat, line_.thickness, dots);
  if (writeMode_ == kXorPut) SortUnique(dots);  // a dot flipped twice is flipped back
  DrawDots(dots);
}

void GraphicsDevice::DrawPoly(const std::vector<DevicePoint>& points) {
  if (!Ready() || points.empty()) return;
  if (recorder_) {
    std::vector<DevicePoint> abs;
    for (const DevicePoint& p : points) abs.push_back(DevicePoint{ScreenX(p.x), ScreenY(p.y)});
    // A single point is recorded as a line from the point to itself, matching the single dot that
    // is drawn for it below.
    if (abs.size() == 1) abs.push_back(abs[0]);
    DrawShape s = ShapeOf(DrawShape::Kind::kPolyline, std::move(abs));
    if (Offer(s)) return;
  }
  std::vector<DevicePoint> dots;
  const uint16_t pat = LinePattern();
  if (points.size() == 1) {
    LineDots(ScreenX(points[0].x), ScreenY(points[0].y), ScreenX(points[0].x), ScreenY(points[0].y), pat,
             line_.thickness, dots);
  }
  for (size_t i = 1; i < points.size(); ++i)
    LineDots(ScreenX(points[i - 1].x), ScreenY(points[i - 1].y), ScreenX(points[i].x), ScreenY(points[i].y), pat,
             line_.thickness, dots);
  if (writeMode_ == kXorPut) SortUnique(dots);  // a dot flipped twice is flipped back
  DrawDots(dots);
}

// ---- Curves ----

void GraphicsDevice::EllipseRing(int rx, int ry, std::vector<CurvePoint>& ring) {
  // Builds the closed outline as dots relative to the centre, starting at (rx, 0) and running
  // counterclockwise on the screen. One quadrant is worked out and then mirrored three times,
  // forwards and backwards in turn, so the order never jumps. ArcRange and the curve drawing
  // depend on this order: an arc is a run of neighbouring entries.
  ring.clear();
  // Dots of the first quadrant (y upwards), from 0 to 90 degrees.
  std::vector<CurvePoint> q;
  if (rx == 0 && ry == 0) {
    ring.push_back(CurvePoint{0, 0, true});
    return;
  }
  if (ry == 0) {
    for (int x = rx; x >= 0; --x) q.push_back(CurvePoint{x, 0, true});
  } else if (rx == ry) {
    // Midpoint circle: one octant from the top, mirrored about the diagonal.
    std::vector<CurvePoint> oct;
    // Here d tells whether the midpoint between the next two candidate dots lies inside the
    // circle. For radius 3 the octant is (0,3), (1,3), (2,2); mirrored and without a second (2,2),
    // the quadrant becomes (3,0), (3,1), (2,2), (1,3), (0,3).
    int x = 0, y = rx, d = 1 - rx;
    while (x <= y) {
      oct.push_back(CurvePoint{x, y, true});
      if (d < 0) {
        d += 2 * x + 3;
      } else {
        d += 2 * (x - y) + 5;
        --y;
      }
      ++x;
    }
    // A dot on the diagonal belongs to the flat half only, so that every
    // quadrant thickens it the same way.
    const bool diagonal = oct.back().x == oct.back().y;
    for (size_t i = 0; i < oct.size(); ++i)
      if (!(diagonal && i + 1 == oct.size())) q.push_back(CurvePoint{oct[i].y, oct[i].x, false});
    for (size_t i = oct.size(); i-- > 0;) q.push_back(oct[i]);
  } else {
    // Midpoint ellipse, decision values times 4 to stay in integers.
    const int64_t a2 = int64_t(rx) * rx, b2 = int64_t(ry) * ry;
    int64_t x = 0, y = ry;
    // These follow 2 b2 x and 2 a2 y, whose comparison tells where the slope passes 45 degrees. Up
    // to there the curve gets one dot per column and is marked flat, after it one dot per row;
    // stepping the wrong way would leave gaps.
    int64_t px = 0, py = 2 * a2 * y;
    std::vector<CurvePoint> down;  // from (0, ry) to (rx, 0)
    int64_t d1 = 4 * b2 - 4 * a2 * ry + a2;
    while (px < py) {
      down.push_back(CurvePoint{int(x), int(y), true});
      ++x;
      px += 2 * b2;
      if (d1 < 0) {
        d1 += 4 * (px + b2);
      } else {
        --y;
        py -= 2 * a2;
        d1 += 4 * (px - py + b2);
      }
    }
    // The second decision value is computed afresh at the point where the first part ended: four
    // times the ellipse equation at (x + 1/2, y - 1), which clears the fractions.
    int64_t d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
      down.push_back(CurvePoint{int(x), int(y), false});
      --y;
      py -= 2 * a2;
      if (d2 > 0) {
        d2 += 4 * (a2 - py);
      } else {
        ++x;
        px += 2 * b2;
        d2 += 4 * (px - py + a2);
      }
    }
    // A very flat ellipse can reach the axis before its tip.
    for (int64_t tx = down.back().x + 1; tx <= rx; ++tx) down.push_back(CurvePoint{int(tx), 0, true});
    for (size_t i = down.size(); i-- > 0;) q.push_back(down[i]);
  }
  // Neighbouring quadrants share the dot on the axis, and the shared one is dropped here. Radius 3
  // has five dots per quadrant, hence 16 in the ring and not 20.
  auto push = [&ring](int x, int y, bool flat) {
    if (!ring.empty() && ring.back().x == x && ring.back().y == y) return;
    ring.push_back(CurvePoint{x, y, flat});
  };
  // Screen y runs downwards: the first quadrant is the upper right one.
  for (const CurvePoint& p : q) push(p.x, -p.y, p.flatRun);
  for (size_t i = q.size(); i-- > 0;) push(-q[i].x, -q[i].y, q[i].flatRun);
  for (const CurvePoint& p : q) push(-p.x, p.y, p.flatRun);
  for (size_t i = q.size(); i-- > 0;) push(q[i].x, q[i].y, q[i].flatRun);
  while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) ring.pop_back();
}

// Turns two angles into the first and last ring index of an arc, which is then walked forwards,
// wrapping at the end of the ring. For a full curve, last is the dot just before first, so the
// walk meets each entry once.
void GraphicsDevice::ArcRange(const std::vector<CurvePoint>& ring, int rx, int ry, int startAngle, int endAngle,
                              size_t& first, size_t& last, bool& full) {
  const size_t n = ring.size();
  // Index of the dot whose direction from the centre is nearest to the
  // point of angle a (the smallest sine of the angle between them).
  auto nearest = [&](int a) -> size_t {
    int64_t vx, vy;
    if (rx == 0 || ry == 0 || rx == ry) {
      vx = CosTab(a), vy = -SinTab(a);
    } else {
      // For an ellipse the angle is the parameter of the curve and not the direction seen from the
      // centre: the point sought is (rx cos a, ry sin a). Sines are negated because screen y runs
      // downwards.
      vx = int64_t(rx) * CosTab(a), vy = -int64_t(ry) * SinTab(a);
    }
    size_t best = 0;
    bool have = false;
    __int128 bestC2 = 0, bestLen = 1;
    for (size_t i = 0; i < n; ++i) {
      const int64_t px = ring[i].x, py = ring[i].y;
      // The cross product is also small for the dot on the opposite side, so dots in the other
      // half plane are left out first.
      if (vx * px + vy * py <= 0) continue;
      const int64_t c = vx * py - vy * px;
      const __int128 c2 = __int128(c) * c, len = __int128(px * px + py * py);
      // Compares c2 / len crosswise and so stays in integers; the length of (vx, vy) is the same
      // for each dot and can be left out. On a tie the earlier dot stays.
      if (!have || c2 * bestLen < bestC2 * len) {
        have = true, best = i, bestC2 = c2, bestLen = len;
      }
    }
    return best;
  };
  const int64_t sweep = int64_t(endAngle) - startAngle;
  first = nearest(startAngle);
  if (sweep >= 360) {
    full = true;
    last = (first + n - 1) % n;
    return;
  }
  // An end angle below the start runs on through 0: from 300 to 60 the difference is -240, which
  // becomes a sweep of 120. Equal angles give a sweep of 0 and a single dot.
  const int d = NormDegrees(int(sweep % 360));
  last = nearest(NormDegrees(startAngle) + d);
  full = false;
  const size_t walk = (last + n - first) % n;
  // On a very small curve both ends of a long arc can fall on the same dot. Without this case it
  // would shrink to that one dot instead of going nearly all the way round.
  if (d > 180 && first == last) {
    full = true;
    last = (first + n - 1) % n;
  } else if (d < 180 && walk > n / 2 + 1) {
    last = first;  // tiny curves: a short arc never runs the long way round
  }
}

// Collects the clipped dots of an arc for the cases where they must be sorted or joined with other
// lines. A thick curve gets two more dots beside each one, above and below on flat stretches and
// left and right on steep ones, so that the width lies across the curve. These can coincide, so
// the list may hold repeats.
void GraphicsDevice::CurveDots(int cx, int cy, const std::vector<CurvePoint>& ring, size_t first, size_t last,
                               bool full, std::vector<DevicePoint>& out) const {
  const size_t n = ring.size();
  // The length of the walk with wrapping: in a ring of 16, from 14 to 2 is (2 + 16 - 14) % 16 + 1
  // = 5 dots.
  const size_t count = full ? n : (last + n - first) % n + 1;
  auto add = [&](int64_t x, int64_t y) {
    if (x >= clipL_ && x <= clipR_ && y >= clipT_ && y <= clipB_) out.push_back(DevicePoint{int(x), int(y)});
  };
  out.reserve(out.size() + count * (line_.thickness == kThickWidth ? 3 : 1));
  size_t at = n > 0 ? first % n : 0;
  for (size_t k = 0; k < count; ++k, at = at + 1 == n ? 0 : at + 1) {
    const CurvePoint& p = ring[at];
    const int64_t x = int64_t(cx) + p.x, y = int64_t(cy) + p.y;
    add(x, y);
    if (line_.thickness == kThickWidth) {
      if (p.flatRun)
        add(x, y - 1), add(x, y + 1);
      else
        add(x - 1, y), add(x + 1, y);
    }
  }
}

// Puts the same dots as CurveDots straight into the planes, without a list between. Thick curves
// can hit a dot twice, so DrawEllipseArc does not come here in the exclusive-or mode. CurveDots
// must be changed along with this, or the modes would draw different curves.
void GraphicsDevice::PlotCurve(int cx, int cy, const std::vector<CurvePoint>& ring, size_t first, size_t last,
                               bool full) {
  const size_t n = ring.size();
  const size_t count = full ? n : (last + n - first) % n + 1;
  const bool thick = line_.thickness == kThickWidth;
  const size_t rowBytes = size_t(view_.rowBytes);
  uint8_t* base[4];
  PlaneOp ops[4];
  int used = 0;
  for (int p = 0; p < WritePlanes(); ++p) {
    const PlaneOp op = PlaneOpOf(writeMode_, (colour_ >> p) & 1);
    // Planes that the mode and colour leave unchanged are dropped here, so the inner loop touches
    // only planes with work to do.
    if (!Writes(p) || op == PlaneOp::kKeep) continue;
    base[used] = view_.Row(activePage_, p, 0);
    ops[used++] = op;
  }
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  auto put = [&](int64_t x, int64_t y) {
    if (x < clipL_ || x > clipR_ || y < clipT_ || y > clipB_) return;
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    const size_t off = size_t(y) * rowBytes + size_t(x >> 3);
    const uint8_t m = uint8_t(0x80 >> (x & 7));
    for (int k = 0; k < used; ++k) {
      uint8_t& b = base[k][off];
      if (ops[k] == PlaneOp::kSet) b |= m;
      else if (ops[k] == PlaneOp::kClear) b &= uint8_t(~m);
      else b ^= m;
    }
  };
  size_t at = n > 0 ? first % n : 0;
  for (size_t k = 0; k < count; ++k, at = at + 1 == n ? 0 : at + 1) {
    const CurvePoint& p = ring[at];
    const int64_t x = int64_t(cx) + p.x, y = int64_t(cy) + p.y;
    put(x, y);
    if (thick) {
      if (p.flatRun)
        put(x, y - 1), put(x, y + 1);
      else
        put(x - 1, y), put(x + 1, y);
    }
  }
  // The limits cross when no dot passed the clip; then no rows are noted as drawn.
  if (top <= bottom) Touch(activePage_, int(top), int(bottom));
}

namespace {
// Bounds of the arc caches; past them they start afresh.
constexpr size_t kRingCacheMax = 64;
constexpr size_t kArcCacheMax = 4096;
}  // namespace

// The reference points into the cache. A later call that finds the cache full empties it, so a
// caller must not hold on to the ring across another call.
const std::vector<GraphicsDevice::CurvePoint>& GraphicsDevice::CachedRing(int rx, int ry) {
  const std::pair<int, int> key{rx, ry};
  auto it = rings_.find(key);
  if (it != rings_.end()) return it->second;
  if (rings_.size() >= kRingCacheMax) rings_.clear();
  std::vector<CurvePoint>& ring = rings_[key];
  EllipseRing(rx, ry, ring);
  return ring;
}

// Keeps the ends and bounding box of an arc relative to its centre, so that the same bracket or
// corner at another place needs no new search. The box covers the thin curve only; ArcReachesClip
// adds the extra dot of a thick one. The result is a copy and survives the emptying of the cache.
GraphicsDevice::ArcSpan GraphicsDevice::CachedArcRange(const std::vector<CurvePoint>& ring, int rx, int ry,
                                                       int startAngle, int endAngle) {
  const std::array<int, 4> key{rx, ry, startAngle, endAngle};
  auto it = arcSpans_.find(key);
  if (it != arcSpans_.end()) return it->second;
  if (arcSpans_.size() >= kArcCacheMax) arcSpans_.clear();
  ArcSpan span;
  ArcRange(ring, rx, ry, startAngle, endAngle, span.first, span.last, span.full);
  const size_t n = ring.size();
  const size_t count = span.full ? n : (span.last + n - span.first) % n + 1;
  span.left = span.right = ring[span.first].x;
  span.top = span.bottom = ring[span.first].y;
  for (size_t k = 0, at = span.first; k < count; ++k, at = at + 1 == n ? 0 : at + 1) {
    span.left = std::min(span.left, ring[at].x), span.right = std::max(span.right, ring[at].x);
    span.top = std::min(span.top, ring[at].y), span.bottom = std::max(span.bottom, ring[at].y);
  }
  arcSpans_[key] = span;
  return span;
}

// Tests the bounding box, not the dots: false proves that nothing would be drawn, while true may
// still be an arc whose dots all get clipped.
bool GraphicsDevice::ArcReachesClip(int cx, int cy, const ArcSpan& span) const {
  const int64_t t = line_.thickness == kThickWidth ? 1 : 0;
  return int64_t(cx) + span.left - t <= clipR_ && int64_t(cx) + span.right + t >= clipL_ &&
         int64_t(cy) + span.top - t <= clipB_ && int64_t(cy) + span.bottom + t >= clipT_;
}

// The common path of arcs, circles, ellipses and pie slices. The radii are taken without sign and
// cut, the ring and its span come from the caches, then the recorder has the first choice, and
// last the dots are drawn.
void GraphicsDevice::DrawEllipseArc(int x, int y, int startAngle, int endAngle, int rx, int ry, bool sector) {
  const int64_t arx = std::llabs(int64_t(rx)), ary = std::llabs(int64_t(ry));
  // The limit depends on whether the radii were equal before the cut: 70000 x 70000 becomes a
  // circle of 65535, while 70000 x 100 becomes 16383 x 100.
  const int64_t cap = arx == ary ? kMaxCircleRadius : kMaxEllipseRadius;
  rx = int(std::min(arx, cap));
  ry = int(std::min(ary, cap));
  const int cx = ScreenX(x), cy = ScreenY(y);
  const std::vector<CurvePoint>& ring = CachedRing(rx, ry);
  const ArcSpan span = CachedArcRange(ring, rx, ry, startAngle, endAngle);
  const size_t first = span.first, last = span.last;
  const bool full = span.full;
  auto rel = [](int v, int d) { return Clamp30(int64_t(v) + d); };
  // Stored before the recorder and the clip test can end the call, so the arc's end points are
  // known even when no dot is drawn.
  arc_ = ArcCoords{x, y, rel(x, ring[first].x), rel(y, ring[first].y), rel(x, ring[last].x), rel(y, ring[last].y)};
  if (recorder_) {
    DrawShape s = ShapeOf(sector ? DrawShape::Kind::kSector : DrawShape::Kind::kArc, {{cx, cy}});
    s.rx = rx, s.ry = ry, s.startAngle = startAngle, s.endAngle = endAngle;
    if (Offer(s)) return;
  }
  // An arc that cannot reach the clipping area has no dot to draw (a
  // bracket of a wide line drawn for the strips it is not on).
  if (!sector && !ArcReachesClip(cx, cy, span)) return;
  // In the other modes a dot put twice looks the same as a dot put once, so the list can be
  // skipped.
  if (!sector && writeMode_ != kXorPut) {
    PlotCurve(cx, cy, ring, first, last, full);
    return;
  }
  std::vector<DevicePoint>& dots = curveDots_;
  dots.clear();
  CurveDots(cx, cy, ring, first, last, full, dots);
  if (sector) {
    std::vector<DevicePoint> poly;
    const size_t n = ring.size();
    const size_t count = full ? n : (last + n - first) % n + 1;
    // A slice runs from the centre along the arc and back; a full turn is closed by the ring
    // itself and needs no centre point.
    if (!full) poly.push_back(DevicePoint{cx, cy});
    for (size_t k = 0; k < count; ++k) {
      const CurvePoint& p = ring[(first + k) % n];
      poly.push_back(DevicePoint{cx + p.x, cy + p.y});
    }
    // The fill comes first so that the outline, drawn at the end, lies on top of it.
    FillPolygonAbs(poly);
    LineDots(cx, cy, cx + ring[first].x, cy + ring[first].y, 0xFFFF, line_.thickness, dots);
    LineDots(cx, cy, cx + ring[last].x, cy + ring[last].y, 0xFFFF, line_.thickness, dots);
  }
  if (writeMode_ == kXorPut) SortUnique(dots);  // a dot flipped twice is flipped back
  DrawDots(dots);
}

void GraphicsDevice::Arc(int x, int y, int startAngle, int endAngle, int radius) {
  if (Ready()) DrawEllipseArc(x, y, startAngle, endAngle, radius, radius, false);
}

void GraphicsDevice::Circle(int x, int y, int radius) {
  // The sweep of 360 makes ArcRange treat the curve as full.
  if (Ready()) DrawEllipseArc(x, y, 0, 360, radius, radius, false);
}

void GraphicsDevice::Ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius) {
  if (Ready()) DrawEllipseArc(x, y, startAngle, endAngle, xRadius, yRadius, false);
}

void GraphicsDevice::Sector(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius) {
  if (Ready()) DrawEllipseArc(x, y, startAngle, endAngle, xRadius, yRadius, true);
}

void GraphicsDevice::PieSlice(int x, int y, int startAngle, int endAngle, int radius) {
  Sector(x, y, startAngle, endAngle, radius, radius);
}

// ---- Fills ----

void GraphicsDevice::FillSpan(int ay, int axl, int axr, const std::array<uint8_t, 8>& pattern, int colour) {
  // Fills copy the pattern whatever the write mode is: its zero bits, and the planes the colour
  // lacks, are cleared, so a fill also wipes what lay under it.
  if (ay < clipT_ || ay > clipB_) return;
  axl = std::max(axl, clipL_);
  axr = std::min(axr, clipR_);
  if (axl > axr) return;
  Touch(activePage_, ay, ay);
  // The pattern row follows the raster row and not the shape's top, so neighbouring fills join
  // without a seam.
  const uint8_t pat = pattern[size_t(ay & 7)];
  const int b0 = axl >> 3, b1 = axr >> 3;
  const uint8_t m0 = uint8_t(0xFF >> (axl & 7)), m1 = uint8_t(0xFF << (7 - (axr & 7)));
  for (int p = 0; p < WritePlanes(); ++p) {
    if (!Writes(p)) continue;
    uint8_t* row = view_.Row(activePage_, p, ay);
    const uint8_t v = (colour >> p) & 1 ? pat : 0;
    if (b0 == b1) {
      ApplyByte(row[b0], v, uint8_t(m0 & m1), kCopyPut);
      continue;
    }
    ApplyByte(row[b0], v, m0, kCopyPut);
    for (int b = b0 + 1; b < b1; ++b) row[b] = v;
    ApplyByte(row[b1], v, m1, kCopyPut);
  }
}

// Fills row by row between pairs of edge crossings, the even-odd rule, so an area enclosed twice
// stays unfilled. An edge counts from its upper end up to but not including its lower end: a
// corner between two edges is then counted once, level edges can be left out, and the lowest row
// is left to the outline.
void GraphicsDevice::FillPolygonAbs(const std::vector<DevicePoint>& pts) {
  struct Edge {
    int64_t xa, ya, xb, yb;  // ya < yb
  };
  std::vector<Edge> edges;
  const size_t n = pts.size();
  if (n < 2) return;
  auto clampc = [](int64_t v) { return std::max(-kMaxFillCoord, std::min(kMaxFillCoord, v)); };
  for (size_t i = 0; i < n; ++i) {
    const DevicePoint& p = pts[i];
    const DevicePoint& q = pts[(i + 1) % n];
    int64_t xa = clampc(p.x), ya = clampc(p.y), xb = clampc(q.x), yb = clampc(q.y);
    if (ya == yb) continue;
    if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
    edges.push_back(Edge{xa, ya, xb, yb});
  }
  if (edges.empty()) return;
  // Sorted by upper end, so that the row loop can take in edges with one index that moves forward.
  // The active list points into this vector, so it must not change after this.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ya < b.ya; });
  int64_t yTop = edges.front().ya, yEnd = edges.front().yb;
  for (const Edge& e : edges) yEnd = std::max(yEnd, e.yb);
  const int64_t yFirst = std::max<int64_t>(yTop, clipT_), yLast = std::min<int64_t>(yEnd - 1, clipB_);
  const std::array<uint8_t, 8> pattern = CurrentFillPattern();
  struct Cut {
    int64_t num, den;  // x = num / den, den > 0
  };
  std::vector<const Edge*> active;
  std::vector<Cut> cuts;
  size_t next = 0;
  for (int64_t y = yFirst; y <= yLast; ++y) {
    while (next < edges.size() && edges[next].ya <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yb <= y; }),
                 active.end());
    cuts.clear();
    for (const Edge* e : active) {
      const int64_t den = e->yb - e->ya;
      // The crossing is kept as an exact fraction: the edge (0,0)-(10,4) at y = 1 gives 10 / 4.
      cuts.push_back(Cut{e->xa * den + (y - e->ya) * (e->xb - e->xa), den});
    }
    // Compared crosswise, which keeps the order right because the denominators are positive; the
    // products can pass 64 bits.
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return __int128(a.num) * b.den < __int128(b.num) * a.den; });
    for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
      // Rounds inwards, so that only dots on or between the edges are filled: a crossing at 2.5
      // starts at 3 as a left end and stops at 2 as a right end. Two cuts with no whole dot
      // between them give xl > xr and are skipped.
      const int64_t xl = CeilDiv64(cuts[i].num, cuts[i].den), xr = FloorDiv64(cuts[i + 1].num, cuts[i + 1].den);
      if (xl > xr || xr < clipL_ || xl > clipR_) continue;
      FillSpan(int(y), int(std::max<int64_t>(xl, clipL_)), int(std::min<int64_t>(xr, clipR_)), pattern,
               fill_.colour);
    }
  }
}

void GraphicsDevice::FillPoly(const std::vector<DevicePoint>& points) {
  if (!Ready() || points.size() < 2) return;
  std::vector<DevicePoint> abs;
  abs.reserve(points.size());
  for (const DevicePoint& p : points) abs.push_back(DevicePoint{ScreenX(p.x), ScreenY(p.y)});
  if (recorder_) {
    DrawShape s = ShapeOf(DrawShape::Kind::kFillPoly, abs);
    if (Offer(s)) return;
  }
  // The fill uses copy mode and the outline after it the current write mode. The outline includes
  // the side from the last point back to the first, and it covers the bottom row that the fill
  // leaves out.
  FillPolygonAbs(abs);
  std::vector<DevicePoint> dots;
  const uint16_t pat = LinePattern();
  for (size_t i = 0; i < abs.size(); ++i) {
    const DevicePoint& a = abs[i];
    const DevicePoint& b = abs[(i + 1) % abs.size()];
    LineDots(a.x, a.y, b.x, b.y, pat, line_.thickness, dots);
  }
  if (writeMode_ == kXorPut) SortUnique(dots);  // a dot flipped twice is flipped back
  DrawDots(dots);
}

void GraphicsDevice::Bar(int left, int top, int right, int bottom) {
  if (!Ready()) return;
  // The corners may come in any order. They are sorted before the recorder sees them, so a
  // recorded bar has its top left corner first.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (recorder_) {
    DrawShape s = ShapeOf(DrawShape::Kind::kBar, {{ScreenX(left), ScreenY(top)}, {ScreenX(right), ScreenY(bottom)}});
    if (Offer(s)) return;
  }
  const std::array<uint8_t, 8> pattern = CurrentFillPattern();
  // Clipping here shortens the row loop; FillSpan would drop the same dots, but only after a call
  // for each row.
  const int64_t t = std::max<int64_t>(int64_t(vp_.top) + top, clipT_);
  const int64_t b = std::min<int64_t>(int64_t(vp_.top) + bottom, clipB_);
  const int64_t l = std::max<int64_t>(int64_t(vp_.left) + left, clipL_);
  const int64_t r = std::min<int64_t>(int64_t(vp_.left) + right, clipR_);
  if (l > r) return;
  for (int64_t y = t; y <= b; ++y) FillSpan(int(y), int(l), int(r), pattern, fill_.colour);
}

// ---- Images ----

size_t GraphicsDevice::ImageSize(int left, int top, int right, int bottom) const {
  // The bytes a caller must provide for GetImage: 16 x 16 dots in four planes take 16 * 4 * 2 + 6
  // = 134. This is two bytes more than the 4-byte header and the rows need, and PutImage does not
  // ask for them.
  const int64_t w = std::llabs(int64_t(right) - left) + 1, h = std::llabs(int64_t(bottom) - top) + 1;
  return size_t(h * WritePlanes() * ((w - 1) / 8 + 1) + 6);
}

// Saves a rectangle in the form PutImage reads: width - 1 and height - 1 as 16-bit values, then
// for each row its planes from the highest down. The 16-bit fields limit both sides to 65536 dots.
// False means that nothing was written.
bool GraphicsDevice::GetImage(int left, int top, int right, int bottom, uint8_t* image, size_t capacity) const {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int64_t w = int64_t(right) - left + 1, h = int64_t(bottom) - top + 1;
  if (w > 65536 || h > 65536 || image == nullptr) return false;
  const size_t need = ImageSize(left, top, right, bottom);
  if (capacity < need) return false;
  // The loop below only sets bits, so the memory must start at zero; dots beyond the raster then
  // read as colour 0.
  std::memset(image, 0, need);
  WriteLe16(image, uint16_t(w - 1));
  WriteLe16(image + 2, uint16_t(h - 1));
  const int planes = WritePlanes();
  const int c = int((w - 1) / 8 + 1);
  for (int r = 0; r < h; ++r) {
    const int64_t ay = int64_t(vp_.top) + top + r;
    if (ay < 0 || ay >= view_.height) continue;
    for (int j = 0; j < planes; ++j) {
      const int plane = planes - 1 - j;
      const uint8_t* src = view_.Row(activePage_, plane, int(ay));
      uint8_t* dst = image + 4 + (size_t(r) * planes + j) * c;
      // Goes dot by dot because the image starts its first byte at the rectangle's left edge,
      // which need not be a byte edge of the screen.
      for (int i = 0; i < w; ++i) {
        const int64_t ax = int64_t(vp_.left) + left + i;
        if (ax < 0 || ax >= view_.width) continue;
        if (src[ax >> 3] & (0x80 >> (ax & 7))) dst[i >> 3] |= uint8_t(0x80 >> (i & 7));
      }
    }
  }
  return true;
}

// False tells of unusable arguments or a device that is not ready; an image wholly outside the
// clip is a success with nothing to draw. The size is checked against the dimensions in the
// image's own header before any row is read.
bool GraphicsDevice::PutImage(int x, int y, const uint8_t* image, size_t size, int mode) {
  if (!Ready() || image == nullptr || size < 4 || mode < kCopyPut || mode > kNotPut) return false;
  const int w = ReadLe16(image) + 1, h = ReadLe16(image + 2) + 1;
  const int planes = WritePlanes();
  const int c = (w - 1) / 8 + 1;
  const size_t need = 4 + size_t(h) * size_t(planes) * size_t(c);
  if (size < need) return false;
  const int64_t ax0 = int64_t(vp_.left) + x, ay0 = int64_t(vp_.top) + y;
  const int64_t i0 = std::max<int64_t>(0, clipL_ - ax0), i1 = std::min<int64_t>(w - 1, clipR_ - ax0);
  if (i0 > i1) return true;
  const int xl = int(ax0 + i0), xr = int(ax0 + i1);
  const int64_t r0 = std::max<int64_t>(0, clipT_ - ay0), r1 = std::min<int64_t>(h - 1, clipB_ - ay0);
  if (r0 > r1) return true;
  ImagePlacement p;
  p.planes = planes;
  p.planeMask = planeMask_;
  p.c = c;
  p.rFirst = int(r0);
  p.rLast = int(r1);
  p.firstRow = int(ay0 + r0);
  p.b0 = xl >> 3;
  p.b1 = xr >> 3;
  // The image dot that falls on the first dot of screen byte b0, negative if the image starts
  // inside that byte. An unclipped image at x = 10 has b0 = 1 and s0 = -2, hence byte0 = -1 and
  // shift = 6, and the mask 0x3F spares the two dots before it.
  const int s0 = int(int64_t(p.b0) * 8 - ax0);
  p.byte0 = FloorDiv(s0, 8);
  p.shift = s0 - p.byte0 * 8;
  p.firstMask = uint8_t(0xFF >> (xl & 7));
  p.lastMask = uint8_t(0xFF << (7 - (xr & 7)));
  Touch(activePage_, p.firstRow, p.firstRow + (p.rLast - p.rFirst));
  switch (mode) {
    case kXorPut: PutImageRows<kXorPut>(view_, activePage_, image, image + need, p); break;
    case kOrPut: PutImageRows<kOrPut>(view_, activePage_, image, image + need, p); break;
    case kAndPut: PutImageRows<kAndPut>(view_, activePage_, image, image + need, p); break;
    case kNotPut: PutImageRows<kNotPut>(view_, activePage_, image, image + need, p); break;
    default: PutImageRows<kCopyPut>(view_, activePage_, image, image + need, p); break;
  }
  return true;
}

// ---- Text ----

void GraphicsDevice::SetTextJustify(int horiz, int vert) {
  if (horiz < 0 || horiz > 2 || vert < 0 || vert > 2) {
    result_ = kGrError;
    return;
  }
  text_.horiz = horiz, text_.vert = vert;
}

// A bad direction is refused, but a size out of range is cut to 1..10 without an error.
void GraphicsDevice::SetTextStyle(int font, int direction, int size) {
  if (direction < 0 || direction > 7) {
    result_ = kGrError;
    return;
  }
  text_.font = font;
  text_.direction = direction;
  text_.size = std::max(1, std::min(size, 10));
}

void GraphicsDevice::SetUserCharSize(int mx, int dx, int my, int dy) {
  // Zero is refused because the text code divides by dx and dy.
  if (mx < 1 || dx < 1 || my < 1 || dy < 1) {
    result_ = kGrError;
    return;
  }
  mx_ = mx, dx_ = dx, my_ = my, dy_ = dy;
}

void GraphicsDevice::GetUserCharSize(int& mx, int& dx, int& my, int& dy) const {
  mx = mx_, dx = dx_, my = my_, dy = dy_;
}

namespace {

struct TextChar {
  uint16_t code;
  int width;  // 16 or 8 dots before magnification
};

std::vector<TextChar> SplitText(std::string_view text) {
  std::vector<TextChar> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (IsLead(b)) {
      // The pair is complete only if a second byte follows; without this test the next line would
      // read past the text.
      if (i + 1 >= text.size()) break;  // a lone lead byte at the end is no character
      unsigned char t = static_cast<unsigned char>(text[i + 1]);
      SjisToJis(b, t);
      out.push_back(TextChar{uint16_t(b << 8 | t), 16});
      i += 2;
    } else {
      out.push_back(TextChar{b, 8});
      ++i;
    }
  }
  return out;
}

// The eight dots of a byte each twice, in sixteen.
uint16_t DoubledBits(uint8_t b) {
  // Each set bit k becomes two bits at 2k and 2k + 1, counted from the left: 0xA0 gives 0xCC00.
  uint16_t out = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (0x80 >> k)) out |= uint16_t(0xC000 >> (2 * k));
  return out;
}

}  // namespace

// Each character's width is truncated by itself, as DrawTextAbs does for its cells, so the sum
// matches what is drawn. At size 1 and a factor of 1/3, two 8-dot characters take 2 + 2 = 4 dots,
// not 5.
int GraphicsDevice::TextWidth(std::string_view text) const {
  int64_t w = 0;
  for (const TextChar& ch : SplitText(text)) w += int64_t(ch.width) * text_.size * mx_ / dx_;
  return int(std::min<int64_t>(w, 1 << 30));
}

int GraphicsDevice::TextHeight(std::string_view /*text*/) const {
  return int(std::min<int64_t>(int64_t(16) * text_.size * my_ / dy_, 1 << 30));
}

void GraphicsDevice::OutTextXY(int x, int y, std::string_view text) {
  if (!Ready()) return;
  const int dir = text_.direction;
  const bool vertical = dir == 1 || dir == 5 || dir == 3 || dir == 7;
  const int along = TextWidth(text), across = TextHeight(text);
  // For the vertical directions the text's length becomes the height of its box. The box must be
  // turned before justification shifts it, since DrawTextAbs expects its top left corner.
  const int bw = vertical ? across : along, bh = vertical ? along : across;
  int left = ScreenX(x), top = ScreenY(y);
  if (text_.horiz == kCenterText) left -= bw / 2;
  if (text_.horiz == kRightText) left -= bw;
  if (text_.vert == kCenterText) top -= bh / 2;
  if (text_.vert == kBottomText) top -= bh;
  DrawTextAbs(left, top, text);
}

void GraphicsDevice::OutText(std::string_view text) {
  OutTextXY(cpX_, cpY_, text);
  const int dir = text_.direction;
  const bool vertical = dir == 1 || dir == 5 || dir == 3 || dir == 7;
  // Only horizontal, left-justified text moves the position on, so that the next text continues
  // it; in the other cases the position stays.
  if (!vertical && text_.horiz == kLeftText) cpX_ = Clamp30(int64_t(cpX_) + TextWidth(text));
}

// Draws each character's pattern magnified by size * mx / dx across and size * my / dy down,
// turned by the steps of the direction code. Only set pattern dots are written, so the background
// shows through between them. Unturned text of simple widths takes a faster way by bytes, and the
// general loop must give the same dots.
void GraphicsDevice::DrawTextAbs(int ax, int ay, std::string_view text) {
  const int dir = text_.direction;
  const bool up = dir == 1 || dir == 5, down = dir == 3 || dir == 7;
  const char* steps = OrientSteps(dir);
  const int64_t sx = int64_t(text_.size) * mx_, sy = int64_t(text_.size) * my_;
  const int sh = int(int64_t(16) * sy / dy_);
  const std::vector<TextChar> chars = SplitText(text);
  const int total = TextWidth(text);
  int64_t offset = 0;  // along the writing direction
  // Each dot in copy mode, as Plot puts it; the rows drawn on are noted
  // once at the end.
  const size_t rowBytes = size_t(view_.rowBytes);
  const int planes = WritePlanes();
  uint8_t* base[4];
  bool on[4];
  for (int p = 0; p < planes; ++p) {
    base[p] = view_.Row(activePage_, p, 0);
    on[p] = (colour_ >> p) & 1;
  }
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  std::vector<int> columnOf;  // the pattern column of each dot column of a cell
  for (const TextChar& ch : chars) {
    const int sw = int(int64_t(ch.width) * sx / dx_);
    uint8_t pat[PatternSource::kPatternBytes] = {};
    bool have = patterns_ != nullptr && patterns_->GetPattern(ch.code, pat);
    const int rows = pat[0] * 8, patBytes = pat[1];
    // The pattern states its own size: pat[0] times 8 rows of pat[1] bytes, from pat + 2 on. A
    // size that would run beyond the buffer counts as no pattern.
    if (rows <= 0 || patBytes <= 0 || 2 + rows * patBytes > PatternSource::kPatternBytes) have = false;
    // Top left corner of this character's cell on the screen.
    int64_t cellX = ax, cellY = ay;
    // Upward text starts at the bottom of its box: with two cells of 16 dots, the first lies at ay
    // + 16 and the second at ay. Downward text advances from the top, horizontal text from the
    // left.
    if (up)
      cellY = int64_t(ay) + total - offset - sw;
    else if (down)
      cellY = int64_t(ay) + offset;
    else
      cellX = int64_t(ax) + offset;
    // Advanced before the skip below, so a character without a pattern leaves a gap of its width
    // instead of pulling the rest together.
    offset += sw;
    if (!have || sw <= 0 || sh <= 0) continue;
    if (steps[0] == '\0' && dx_ == 1 && (sx == 1 || sx == 2)) {
      // Unturned and one or two dots across a pattern dot: each dot row of
      // the cell is the pattern row (every bit doubled), put a byte at a
      // time under the clip; the same dots as the loop below.
      const int64_t uFirst = std::max<int64_t>(0, clipL_ - cellX), uLast = std::min<int64_t>(sw - 1, clipR_ - cellX);
      if (uFirst > uLast) continue;
      const int usable = std::min(std::min(patBytes, 2) * 8, ch.width);  // pattern columns drawn
      // The cell's column u is bit 63 - u of the word. A cell here is at most 32 dots wide, so a
      // whole row fits.
      uint64_t clip = ~uint64_t(0) >> uFirst;
      clip &= ~uint64_t(0) << (63 - uLast);
      for (int v = 0; v < sh; ++v) {
        // Maps a cell row back to its pattern row: at double height, rows 0 and 1 both give
        // pattern row 0.
        const int r = int(int64_t(v) * dy_ / sy);
        if (r >= rows || r >= 16) continue;
        const int64_t py = cellY + v;
        if (py < clipT_ || py > clipB_) continue;
        const uint8_t* row = pat + 2 + r * patBytes;
        uint64_t bits = uint64_t(row[0]) << 56 | (patBytes > 1 ? uint64_t(row[1]) << 48 : 0);
        // Drops pattern bits beyond the character's width before doubling, so that they cannot
        // spill into the next cell.
        bits &= ~(~uint64_t(0) >> usable);
        if (sx == 2) bits = uint64_t(DoubledBits(uint8_t(bits >> 56))) << 48 | uint64_t(DoubledBits(uint8_t(bits >> 48))) << 32;
        bits &= clip;
        if (bits == 0) continue;
        const int64_t x0 = cellX + uFirst, x1 = cellX + uLast;
        for (int64_t b = x0 >> 3; b <= x1 >> 3; ++b) {
          const int64_t off = b * 8 - cellX;  // the cell column of the byte's first dot, -7 .. 63
          const uint8_t m = uint8_t((off >= 0 ? bits << off : bits >> -off) >> 56);
          if (m == 0) continue;
          const size_t at = size_t(py) * rowBytes + size_t(b);
          for (int p = 0; p < planes; ++p)
            if (Writes(p)) base[p][at] = on[p] ? uint8_t(base[p][at] | m) : uint8_t(base[p][at] & ~m);
        }
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
      continue;
    }
    columnOf.resize(size_t(sw));
    // The pattern column for each cell column is the same in each row, so the divisions are done
    // once per character.
    for (int u = 0; u < sw; ++u) columnOf[size_t(u)] = int(int64_t(u) * dx_ / sx);
    for (int v = 0; v < sh; ++v) {
      const int r = int(int64_t(v) * dy_ / sy);
      if (r >= rows || r >= 16) continue;
      for (int u = 0; u < sw; ++u) {
        const int c = columnOf[size_t(u)];
        if (c >= patBytes * 8 || c >= ch.width) continue;
        if (!(pat[2 + r * patBytes + (c >> 3)] & (0x80 >> (c & 7)))) continue;
        // Turn the dot (v, u) of an sh x sw cell.
        int64_t R = v, C = u, H = sh, W = sw;
        // Follows one dot through the steps. In direction 1, the dot at row 0, column 0 of an
        // 8-dot-wide cell is transposed to itself, with the height now 8, and flipped to row 7, so
        // the character reads upwards. The height and width must be swapped with the dot, or the
        // flip would use the wrong side.
        for (const char* s = steps; *s; ++s) {
          if (*s == 'T') {
            std::swap(R, C);
            std::swap(H, W);
          } else {
            R = H - 1 - R;
          }
        }
        const int64_t px = cellX + C, py = cellY + R;
        if (px < clipL_ || px > clipR_ || py < clipT_ || py > clipB_) continue;
        const size_t off = size_t(py) * rowBytes + size_t(px >> 3);
        const uint8_t m = uint8_t(0x80 >> (px & 7));
        for (int p = 0; p < planes; ++p)
          if (Writes(p)) base[p][off] = on[p] ? uint8_t(base[p][off] | m) : uint8_t(base[p][off] & ~m);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
    }
  }
  // The rows are noted once for the whole text, and not at all if no dot passed the clip.
  if (top <= bottom) Touch(activePage_, int(top), int(bottom));
}

}  // namespace vm
