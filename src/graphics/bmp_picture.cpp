/*
 * Draws a bitmap as dots, one row at a time. DrawPictureFile opens the file and hands it to
 * DrawPicture, which runs Draw and then resets the settings whatever the result. Draw checks the
 * header and row length against the fixed buffer before it reads pixels, then takes those of the
 * requested window through BmpGrey, AdjustGrey and DitherDot into a LineImage, put on the device
 * once per screen row.
 */
#include "graphics/bmp_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "platform/host_fs.h"
#include "platform/memory_budget.h"
#include "util/little_endian.h"

namespace vm {

namespace {


// Division that rounds toward minus infinity, so that a dot just left of or
// above the viewport stays off it instead of landing on its edge.
inline long long FloorDiv(long long n, long long d) {
  // C++ division drops the fraction toward zero, so -1 / 2 gives 0; a remainder with unlike signs
  // takes it down to -1.
  long long q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// The one-row line image: 640 dots wide, every plane row the same, so a
// set dot is drawn in the highest colour.
class LineImage {
 public:
  static constexpr int kRowBytes = PictureLimits::kImageWidth / 8;

  explicit LineImage(int planes) : planes_(planes) {
    // Four bytes of width - 1 and height - 1, then 80 bytes per plane, then two closing bytes: 326
    // bytes for four planes.
    bytes_.assign(4 + size_t(planes) * kRowBytes + 2, 0);
    WriteLe16(bytes_.data(), uint16_t(PictureLimits::kImageWidth - 1));
    // Height - 1 = 0.
  }
  void Clear() { std::memset(bytes_.data() + 4, 0, size_t(planes_) * kRowBytes); }
  void Set(int x) {
    // The leftmost dot is the top bit: x = 10 sets 0x20 in byte 1 of each plane.
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < planes_; ++p) bytes_[4 + size_t(p) * kRowBytes + size_t(x >> 3)] |= mask;
  }
  const uint8_t* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }

 private:
  int planes_;
  std::vector<uint8_t> bytes_;
};

// Keeps the row buffer charged to the budget while the picture is drawn.
class BudgetHold {
 public:
  // held_ keeps the outcome, so that the destructor gives back only what was really taken.
  BudgetHold(MemoryBudget& budget, size_t n) : budget_(budget), n_(n) { held_ = budget_.Take(n_); }
  ~BudgetHold() {
    if (held_) budget_.Give(n_);
  }
  bool Held() const { return held_; }

 private:
  MemoryBudget& budget_;
  size_t n_;
  bool held_ = false;
};

PictureResult Draw(ByteSource& src, const PictureRequest& rq, Drawing& drawing, MemoryBudget& budget,
                   const PictureSettings& settings, PictureRandom& random) {
  uint8_t head[BmpHeader::kBytes];
  if (src.Read(head, sizeof head) != sizeof head) return PictureResult::kNotBitmap;
  const BmpHeader h = ParseBmpHeader(head);
  if (!h.signature) return PictureResult::kNotBitmap;
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24) return PictureResult::kBadBits;
  // At 24 bits the widest picture is 1999 pixels: 5997 bytes, padded to 6000, just fill the row
  // buffer.
  const int widthLimit = h.bits == 24 ? PictureLimits::kMaxWidth24 : PictureLimits::kMaxWidth;
  if (h.width <= 0 || h.width >= widthLimit) return PictureResult::kTooWide;
  if (budget.LargestFree() <= size_t(PictureLimits::kRowBuffer)) return PictureResult::kNoMemory;
  const long long rowLength = BmpRowLength(h);
  if (rowLength <= 0 || rowLength > PictureLimits::kRowBuffer) return PictureResult::kBadRows;

  const long long width = h.width, height = h.height;
  const long long e = std::max(rq.e, 1);
  const long long a = std::max(rq.a, 1);
  long long c = rq.c;
  // Column a + c is itself drawn: with width 100, a = 90 and c = 20, c becomes 10. A start beyond
  // the width makes c negative and the column loop does nothing.
  if (a + c > width) c = width - a;
  const long long b = std::max(rq.b, 1);
  long long d = rq.d;
  if (b + d > height) d = height - b;
  if (d > height) d = height;

  BudgetHold hold(budget, PictureLimits::kRowBuffer);
  if (!hold.Held()) return PictureResult::kNoMemory;
  std::array<uint8_t, PictureLimits::kRowBuffer> row{};
  if (!src.Seek(h.dataOffset)) return PictureResult::kTruncated;

  GraphicsDevice& device = drawing.Device();
  const ViewportSettings vp = device.GetViewport();
  const long long lastY = vp.bottom - vp.top;  // the viewport's height as the device counts it
  const long long lastX = PictureLimits::kImageWidth - 1;
  LineImage image(drawing.ColourMode() == 8 ? 3 : 4);

  for (long long r = height; r >= 1; --r) {
    // Read before the window tests: a skipped row still has to be consumed to reach the next one.
    if (src.Read(row.data(), size_t(rowLength)) != size_t(rowLength)) return PictureResult::kTruncated;
    // Only rows divisible by e are kept, so they land on successive screen rows: with e = 2, b = 1
    // and Y0 = 0, rows 2 and 4 go to 0 and 1.
    if (r < b || r > b + d || r % e != 0) continue;
    const long long yScreen = FloorDiv(r - b + rq.Y0, e);
    if (yScreen < 0 || yScreen > lastY) continue;
    image.Clear();
    // Columns are not thinned as rows are: with e = 2, a = 1 and X0 = 0, columns 1 and 2 both fall
    // on dot 0, which is set if either asks for it.
    for (long long col = a; col <= a + c; ++col) {
      const long long xScreen = FloorDiv(col - a + rq.X0, e);
      if (xScreen < 0) continue;
      if (xScreen > lastX) break;
      const int grey = BmpGrey(row.data(), size_t(rowLength), h.bits, int(col));
      if (grey < 0) break;
      const int v = AdjustGrey(grey, settings);
      if (DitherDot(v, int(xScreen), int(yScreen), settings, rq.positive, random)) image.Set(int(xScreen));
    }
    device.PutImage(0, int(yScreen), image.Data(), image.Size(), drawing.WriteMode());
  }
  return PictureResult::kDrawn;
}

}  // namespace

size_t MemoryByteSource::Read(uint8_t* out, size_t n) {
  const size_t k = pos_ < size_ ? std::min(n, size_ - pos_) : 0;
  if (k) std::memcpy(out, data_ + pos_, k);
  pos_ += k;
  return k;
}

bool MemoryByteSource::Seek(uint64_t offset) {
  // Seeking past the end is allowed (as on a file); reads there give nothing.
  pos_ = offset > size_ ? size_ : size_t(offset);
  return true;
}

size_t FileByteSource::Read(uint8_t* out, size_t n) { return std::fread(out, 1, n, f_); }

bool FileByteSource::Seek(uint64_t offset) {
  // fseek takes a long, which may have just 32 bits; a larger offset would not fit.
  if (offset > uint64_t(0x7FFFFFFF)) return false;
  return std::fseek(f_, long(offset), SEEK_SET) == 0;
}

BmpHeader ParseBmpHeader(const uint8_t* p) {
  BmpHeader h;
  h.signature = p[0] == 'B' && p[1] == 'M';
  h.fileSize = ReadLe32(p + 2);
  h.dataOffset = ReadLe32(p + 10);
  h.width = int32_t(ReadLe32(p + 18));
  h.height = int32_t(ReadLe32(p + 22));
  h.bits = ReadLe16(p + 28);
  h.imageSize = ReadLe32(p + 34);
  return h;
}

long long BmpRowLength(const BmpHeader& h) {
  // Width 5 gives 15 bytes, padded to 16; the header's size fields are not consulted.
  if (h.bits == 24) return h.width <= 0 ? -1 : ((long long)h.width * 3 + 3) / 4 * 4;
  if (h.height <= 0) return -1;
  if (h.imageSize != 0) return (long long)h.imageSize / h.height;
  if (h.fileSize < h.dataOffset) return -1;
  return ((long long)h.fileSize - h.dataOffset) / h.height;
}

int BmpGrey(const uint8_t* row, size_t length, int bits, int col) {
  if (col < 1) return -1;
  const size_t k = size_t(col - 1);
  switch (bits) {
    case 1:
      if (k >= size_t(PictureLimits::kRowBuffer) || k / 8 >= length) return -1;
      return (row[k / 8] & (0x80 >> (k % 8))) ? 255 : 0;
    case 4:
      if (k / 2 >= length) return -1;
      // The high half-byte is the left pixel. Times 16, the levels run from 0 to 240, so 255 is
      // not reached.
      return (k % 2 == 0 ? row[k / 2] >> 4 : row[k / 2] & 15) * 16;
    case 8:
      if (k >= length) return -1;
      return row[k];
    case 24:
      if (3 * k + 2 >= length) return -1;
      // The bytes come as blue, green, red, weighted 3, 3 and 2; the weights add up to 8, so three
      // bytes of 255 give 255.
      return (3 * (row[3 * k] + row[3 * k + 1]) + 2 * row[3 * k + 2]) / 8;
    default: return -1;
  }
}

PictureResult DrawPicture(ByteSource& bytes, const PictureRequest& request, Drawing& drawing, MemoryBudget& budget,
                          PictureSettings& settings, PictureRandom& random) {
  const PictureResult r = Draw(bytes, request, drawing, budget, settings, random);
  settings.Reset();
  return r;
}

PictureResult DrawPictureFile(std::string_view name, const PictureRequest& request, Drawing& drawing,
                              MemoryBudget& budget, PictureSettings& settings, PictureRandom& random) {
  std::FILE* f = hostfs::Open(name, "rb");
  if (!f) {
    // DrawPicture is not reached here, so its reset has to be made on this path too.
    settings.Reset();
    return PictureResult::kNotBitmap;
  }
  FileByteSource src(f);
  const PictureResult r = DrawPicture(src, request, drawing, budget, settings, random);
  std::fclose(f);
  return r;
}

}  // namespace vm
