// Windows bitmap pictures on the page raster. A figure box may show a
// picture from a ".BMP" file: it is read row by row (the file holds the
// bottom row first), each row turned into grey levels without consulting
// the palette, adjusted and dithered into dots (dither.h), and put on the
// raster as a one-row image 640 dots wide, in white.
//
// Only what the program needs of the format is read: the 54 bytes of the
// file and information headers. A file that is not a bitmap of 1, 4, 8 or
// 24 bits, is wider than the limits, or whose rows do not fit the row
// buffer draws nothing; a file that ends early draws the rows it has.
// Nothing here trusts the header's sizes for an allocation: the only buffer
// is the fixed row buffer, charged to the memory budget while it lives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dither.h"

namespace vm {

class Drawing;
class MemoryBudget;

// Where the picture's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes; returns how many were read (fewer at the end).
  virtual size_t Read(uint8_t* out, size_t n) = 0;
  // Moves to an absolute offset; false when it cannot.
  virtual bool Seek(uint64_t offset) = 0;
};

class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* out, size_t n) override;
  bool Seek(uint64_t offset) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An open file (not owned; the caller closes it).
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* f) : f_(f) {}
  size_t Read(uint8_t* out, size_t n) override;
  bool Seek(uint64_t offset) override;

 private:
  std::FILE* f_;
};

// The header fields a picture is drawn from.
struct BmpHeader {
  static constexpr size_t kBytes = 54;

  uint32_t fileSize = 0;    // offset 2
  uint32_t dataOffset = 0;  // offset 10
  int32_t width = 0;        // offset 18
  int32_t height = 0;       // offset 22
  uint16_t bits = 0;        // offset 28
  uint32_t imageSize = 0;   // offset 34
  bool signature = false;   // "BM" at offset 0
};

// Reads the fields (little-endian) from 54 header bytes.
BmpHeader ParseBmpHeader(const uint8_t* bytes);

// Limits of the picture reader.
struct PictureLimits {
  static constexpr int kRowBuffer = 6000;   // bytes of the row buffer
  static constexpr int kMaxWidth = 6000;    // widths below this (1, 4, 8 bits)
  static constexpr int kMaxWidth24 = 2000;  // widths below this (24 bits)
  static constexpr int kImageWidth = 640;   // dots of the one-row line image
};

// Bytes read per row: for 24 bits the width x 3 rounded up to a multiple of
// 4; otherwise the image size divided by the height, or, when the image
// size field is 0, the file size less the pixel data offset divided by the
// height. -1 when the header gives no row length (no rows, or a pixel
// offset beyond the file size).
long long BmpRowLength(const BmpHeader& h);

// The grey level (0 black - 255 white) of pixel col (1-based) of a row of
// length bytes; -1 when the pixel's bytes lie beyond the row.
int BmpGrey(const uint8_t* row, size_t length, int bits, int col);

// What happened to a picture (tests and the fuzzer look at it; the program
// skips pictures silently).
enum class PictureResult {
  kDrawn,        // all rows to the end of the window were read
  kTruncated,    // a read failed: drawn up to the row reached
  kNotBitmap,    // no file, a short header, or no "BM"
  kBadBits,      // bits per pixel other than 1, 4, 8, 24
  kTooWide,      // width at or beyond the limit (or not positive)
  kNoMemory,     // not more than 6000 bytes free for the row buffer
  kBadRows,      // no row length, or one above the row buffer
};

// Which part of the picture goes where. A pixel at column col and row row
// (both from 1, rows from the top) lands on the screen dot
// ((col - a + X0) div e, (row - b + Y0) div e) of the current viewport.
struct PictureRequest {
  int X0 = 0, Y0 = 0;  // origin, screen dots times the divisor
  int a = 1;           // first column
  int b = 1;           // first row
  int c = 0;           // columns after the first
  int d = 0;           // rows after the first
  int e = 1;           // divisor (preview scale times the reduction)
  bool positive = true;
};

// Draws the picture from bytes on the drawing layer's device, in its
// current write mode, then resets the picture settings (in every case).
PictureResult DrawPicture(ByteSource& bytes, const PictureRequest& request, Drawing& drawing, MemoryBudget& budget,
                          PictureSettings& settings, PictureRandom& random);

// The same from a file named by a system text; a file that does not open
// is kNotBitmap.
PictureResult DrawPictureFile(std::string_view name, const PictureRequest& request, Drawing& drawing,
                              MemoryBudget& budget, PictureSettings& settings, PictureRandom& random);

}  // namespace vm
