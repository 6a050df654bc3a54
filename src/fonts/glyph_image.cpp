#include "fonts/glyph_image.h"

#include <cstring>
#include <utility>

namespace vm {

namespace {

// The working matrix of the transforms: 64 dot rows, dot column j of a row
// in bit 63 - j. Everything outside the current width and height is kept
// clear, so transposing and halving never pull stray dots into the image.
struct Matrix {
  uint64_t row[kMatrixDots];
  int width;
  int height;
};

uint64_t WidthMask(int width) { return width >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> width); }

// Loads the first plane row of every dot row; false when the image is not a
// transformable one (over 64 x 64, or larger than its memory says).
bool Load(const uint8_t* image, size_t capacity, Matrix& m) {
  if (capacity < 6) return false;
  const int w = ImageWidth(image), h = ImageHeight(image);
  if (w > kMatrixDots || h > kMatrixDots) return false;
  if (ImageBytes(image) > int64_t(capacity)) return false;
  const int c = PlaneRowBytes(w);
  std::memset(m.row, 0, sizeof m.row);
  m.width = w;
  m.height = h;
  const uint64_t mask = WidthMask(w);
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = image + 4 + size_t(r) * c * 4;
    uint64_t bits = 0;
    for (int b = 0; b < c; ++b) bits |= uint64_t(src[b]) << (56 - 8 * b);
    m.row[r] = bits & mask;
  }
  return true;
}

// Writes the matrix back with its new size, the shape in all four plane
// rows. The result of a 64 x 64 matrix always fits in the load buffer; a
// smaller memory that cannot hold it keeps the old image.
void Store(const Matrix& m, uint8_t* image, size_t capacity) {
  const int c = PlaneRowBytes(m.width);
  if (GlyphImageBytes(uint32_t(m.width - 1), uint32_t(m.height - 1)) > int64_t(capacity)) return;
  WriteLe16(image, uint16_t(m.width - 1));
  WriteLe16(image + 2, uint16_t(m.height - 1));
  uint8_t* dst = image + 4;
  for (int r = 0; r < m.height; ++r) {
    uint8_t bytes[8];
    for (int b = 0; b < c; ++b) bytes[b] = uint8_t(m.row[r] >> (56 - 8 * b));
    for (int p = 0; p < 4; ++p) {
      std::memcpy(dst, bytes, size_t(c));
      dst += c;
    }
  }
  dst[0] = 0;
  dst[1] = 0;
}

// T: rows become columns (the classic 64 x 64 bit-matrix transpose by
// swapping ever smaller off-diagonal blocks).
void Transpose(Matrix& m) {
  uint64_t mask = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, mask ^= mask << j) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const uint64_t t = (m.row[k] ^ (m.row[k | j] >> j)) & mask;
      m.row[k] ^= t;
      m.row[k | j] ^= t << j;
    }
  }
  std::swap(m.width, m.height);
}

// F: dot row i and dot row height - 1 - i change places.
void Flip(Matrix& m) {
  for (int i = 0, j = m.height - 1; i < j; ++i, --j) std::swap(m.row[i], m.row[j]);
}

// H: dot row i := dot row 2i OR dot row 2i + 1 for i = 0 .. height div 2,
// which becomes the new last row; the rows after it are cleared.
void Halve(Matrix& m) {
  const int last = m.height / 2;
  for (int i = 0; i <= last; ++i) {
    const uint64_t a = 2 * i < kMatrixDots ? m.row[2 * i] : 0;
    const uint64_t b = 2 * i + 1 < kMatrixDots ? m.row[2 * i + 1] : 0;
    m.row[i] = a | b;
  }
  for (int i = last + 1; i < kMatrixDots; ++i) m.row[i] = 0;
  m.height = last + 1;
}

enum Step : char { kT = 'T', kF = 'F', kH = 'H' };

void Run(Matrix& m, const char* steps) {
  for (const char* s = steps; *s; ++s) {
    switch (*s) {
      case kT: Transpose(m); break;
      case kF: Flip(m); break;
      case kH: Halve(m); break;
    }
  }
}

}  // namespace

bool MakeBlankImage(uint8_t* image, size_t capacity, int width, int height) {
  if (width < 1 || height < 1 || width > 65536 || height > 65536) return false;
  const int64_t size = GlyphImageBytes(uint32_t(width - 1), uint32_t(height - 1));
  if (size > int64_t(capacity)) return false;
  WriteLe16(image, uint16_t(width - 1));
  WriteLe16(image + 2, uint16_t(height - 1));
  std::memset(image + 4, 0, size_t(size - 4));
  return true;
}

void Orient(uint8_t* image, size_t capacity, int code) {
  static const char* const kSteps[8] = {
      nullptr,
      "TF",    // 1: a quarter turn to the left
      "TFTF",  // 2: half turn
      "FT",    // 3: a quarter turn to the right
      "TFT",   // 4: mirror left to right
      "T",     // 5: mirror about the main diagonal
      "F",     // 6: mirror top to bottom
      "FTF",   // 7: mirror about the other diagonal
  };
  if (code < 1 || code > 7) return;
  Matrix m;
  if (!Load(image, capacity, m)) return;
  Run(m, kSteps[code]);
  Store(m, image, capacity);
}

void Reduce(uint8_t* image, size_t capacity, int kind) {
  static const char* const kSteps[4] = {
      "HHTHHT",  // 0: quarter size
      "HTHT",    // 1: half size
      "THT",     // 2: half width
      "H",       // 3: half height
  };
  if (kind < 0 || kind > 3) return;
  Matrix m;
  if (!Load(image, capacity, m)) return;
  Run(m, kSteps[kind]);
  Store(m, image, capacity);
}

void ColourImage(uint8_t* image, size_t capacity, int colour) {
  if (capacity < 6 || ImageBytes(image) > int64_t(capacity)) return;
  const int h = ImageHeight(image);
  const int c = PlaneRowBytes(ImageWidth(image));
  for (int r = 0; r < h; ++r) {
    uint8_t* row = image + 4 + size_t(r) * c * 4;
    for (int p = 0; p < 4; ++p) {
      const int bit = 8 >> p;  // plane rows carry the values 8, 4, 2, 1
      if (!(colour & bit)) std::memset(row + size_t(p) * c, 0, size_t(c));
    }
  }
}

void ToThreePlanes(uint8_t* image, size_t capacity) {
  if (capacity < 6 || ImageBytes(image) > int64_t(capacity)) return;
  const int h = ImageHeight(image);
  const size_t c = size_t(PlaneRowBytes(ImageWidth(image)));
  uint8_t* dst = image + 4;
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = image + 4 + size_t(r) * c * 4 + c;  // skip value 8
    std::memmove(dst, src, c * 3);
    dst += c * 3;
  }
  dst[0] = 0;
  dst[1] = 0;
}

}  // namespace vm
