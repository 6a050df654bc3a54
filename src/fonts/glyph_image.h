// The glyph image: how a glyph is stored in glyph files and how the graphics
// device takes and gives images.
//
//   offset 0   16 bits LE   width - 1
//   offset 2   16 bits LE   height - 1
//   offset 4   per dot row, from the top, the plane rows of c bytes each,
//              c = (width - 1) div 8 + 1, leftmost dot in bit 7; four plane
//              rows (colour values 8, 4, 2, 1) or, after ToThreePlanes,
//              three (4, 2, 1)
//   end - 2    two zero bytes
//
// Glyphs are loaded into one 2064-byte buffer, so nothing that announces a
// larger image is ever read, and the transforms work on a 64 x 64 matrix and
// leave anything larger alone. Every function here takes the capacity of the
// memory the image lives in and does nothing to an image that announces more.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "util/little_endian.h"

namespace vm {

constexpr size_t kLoadBufferBytes = 2064;
constexpr int kMatrixDots = 64;

using GlyphBuffer = std::array<uint8_t, kLoadBufferBytes>;


// Bytes of one plane row of an image `width` dots wide (width >= 1).
constexpr int PlaneRowBytes(int width) { return (width - 1) / 8 + 1; }

// Size in bytes of an image whose header holds widthM1 and heightM1, with
// `planes` plane rows per dot row. 64-bit so that any header value fits.
constexpr int64_t GlyphImageBytes(uint32_t widthM1, uint32_t heightM1, int planes = 4) {
  return int64_t(heightM1 + 1) * int64_t(widthM1 / 8 + 1) * planes + 6;
}

// Width and height in dots from the first four bytes of an image.
inline int ImageWidth(const uint8_t* image) { return ReadLe16(image) + 1; }
inline int ImageHeight(const uint8_t* image) { return ReadLe16(image + 2) + 1; }
// Size of the (four-plane) image that the header at `image` announces.
inline int64_t ImageBytes(const uint8_t* image) { return GlyphImageBytes(ReadLe16(image), ReadLe16(image + 2)); }

// Writes a header and zero data for a width x height four-plane image; false
// (nothing written) when it does not fit in capacity.
bool MakeBlankImage(uint8_t* image, size_t capacity, int width, int height);

// Turns or mirrors the image (codes 1-7, see the table in the .cpp); other
// codes, and images over 64 x 64, are left unchanged. The result has the
// shape in all four plane rows.
void Orient(uint8_t* image, size_t capacity, int code);

// Reduces the image: kind 0 quarter size, 1 half size, 2 half width,
// 3 half height. Halving n dots gives n div 2 + 1. Images over 64 x 64 and
// other kinds are left unchanged. The result has the shape in all four
// plane rows.
void Reduce(uint8_t* image, size_t capacity, int kind);

// Clears, in every dot row, the plane rows of the colour bits that colour c
// (0-15) lacks: colour 15 changes nothing, colour 0 clears the image.
void ColourImage(uint8_t* image, size_t capacity, int colour);

// Drops the plane row of value 8 from every dot row and closes up the data
// (the form the 8-colour screen takes); the header stays as it is.
void ToThreePlanes(uint8_t* image, size_t capacity);

}  // namespace vm
