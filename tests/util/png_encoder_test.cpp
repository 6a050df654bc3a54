// The PNG encoder's own deflate (runsOnly): whatever the rows hold, libpng
// reads back the very pixels, for 1-bit and 8-bit rows, runs of every
// length around a copy's 258 bytes, rows of literals, rows like the row
// above in whole or in part (and rows too wide for a copy from one row
// back), and images long enough that the checksum wraps many times; rows
// whose set bits are ink come out black; palette and RGB images; sizes
// that cannot be written fail.
#include "util/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vm {
namespace {

// The gray levels of a PNG as libpng reads it (0 or 255 for 1-bit rows).
bool Decode(const std::vector<uint8_t>& file, int& w, int& h, std::vector<uint8_t>& gray) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = PNG_FORMAT_GRAY;
  w = int(image.width);
  h = int(image.height);
  gray.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr) != 0;
}

// The image data of a PNG file inflated by zlib (which checks their
// checksum): height rows of a filter byte and rowBytes bytes.
bool Inflate(const std::vector<uint8_t>& file, size_t rowBytes, int height, std::vector<uint8_t>& raw) {
  std::vector<uint8_t> data;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t n = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) data.insert(data.end(), &file[at + 8], &file[at + 8] + n);
    at += n + 12;
  }
  raw.assign((rowBytes + 1) * size_t(height), 0xAA);
  uLongf size = uLongf(raw.size());
  return uncompress(raw.data(), &size, data.data(), uLong(data.size())) == Z_OK && size == raw.size();
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rows, size_t rowBytes, int width, int height, int depth,
                            bool runs, bool setBitsBlack = false) {
  PngFormat f;
  f.width = width;
  f.height = height;
  f.bitDepth = depth;
  f.dotsPerInch = 180;
  f.unfiltered = true;
  f.compression = 1;
  f.runsOnly = runs;
  f.setBitsBlack = setBitsBlack;
  std::vector<uint8_t> file;
  std::string message;
  EXPECT_TRUE(EncodePng(
      f, rowBytes, [&](int y, uint8_t*) { return rows.data() + size_t(y) * rowBytes; },
      [&](const uint8_t* p, size_t n) {
        file.insert(file.end(), p, p + n);
        return true;
      },
      &message))
      << message;
  return file;
}

// Row y of a test image: runs of the lengths asked for, then noise. With
// repeat > 1, rows come in groups of that many alike, each but the first
// of a group with `changed` bytes changed here and there.
std::vector<uint8_t> Rows(size_t rowBytes, int height, const std::vector<size_t>& runs, uint32_t seed,
                          int repeat = 1, int changed = 0) {
  std::vector<uint8_t> rows(rowBytes * size_t(height));
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* r = rows.data() + size_t(y) * rowBytes;
    if (y % repeat != 0) {
      std::memcpy(r, r - rowBytes, rowBytes);
      for (int k = 0; k < changed; ++k) r[next() % rowBytes] ^= uint8_t(1 + next() % 255);
      continue;
    }
    size_t x = 0;
    for (size_t k = 0; k < runs.size() && x < rowBytes; ++k) {
      const uint8_t v = uint8_t(k % 2 ? 0x00 : 0xFF);
      for (size_t i = 0; i < runs[k] && x < rowBytes; ++i) r[x++] = v;
    }
    for (; x < rowBytes; ++x) r[x] = uint8_t(next());
  }
  return rows;
}

TEST(PngRuns, EveryImageReadsBackAsItWasWritten) {
  struct Case {
    const char* what;
    int width, height, depth;
    std::vector<size_t> runs;
    int repeat = 1, changed = 0;
  };
  const Case cases[] = {
      {"one dot", 1, 1, 8, {1}},
      {"paper only", 300, 40, 8, {300}},
      {"runs about a copy's length", 1600, 3, 8, {258, 259, 260, 261, 262, 3, 4, 2, 1, 516, 517}},
      {"noise", 97, 13, 8, {}},
      {"1-bit rows", 1488, 30, 1, {100, 20, 1, 1, 2}},
      {"long, the checksum wraps", 1200, 900, 8, {700, 5}},
      {"rows alike over many rows", 1488, 200, 1, {60, 3}, 90},
      {"rows alike but for a few bytes", 1488, 120, 1, {40, 2, 7}, 12, 3},
      {"narrow rows alike", 4, 50, 8, {}, 25, 1},
      {"short runs and repeats at every offset", 600, 24, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 3, 4, 1}, 3, 40},
      {"rows alike, wider than the window", 33000, 4, 8, {1000, 40000}, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t rowBytes = c.depth == 1 ? size_t(c.width + 7) / 8 : size_t(c.width);
    const std::vector<uint8_t> rows = Rows(rowBytes, c.height, c.runs, 7, c.repeat, c.changed);
    int w = 0, h = 0;
    std::vector<uint8_t> got, want;
    const std::vector<uint8_t> file = Encode(rows, rowBytes, c.width, c.height, c.depth, true);
    ASSERT_TRUE(Decode(file, w, h, got));
    ASSERT_TRUE(Decode(Encode(rows, rowBytes, c.width, c.height, c.depth, false), w, h, want));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(got, want);
    // zlib itself inflates the image data, its checksum checked: each row
    // its filter byte 0 and its bytes.
    std::vector<uint8_t> raw;
    ASSERT_TRUE(Inflate(file, rowBytes, c.height, raw));
    for (int y = 0; y < c.height; ++y) {
      ASSERT_EQ(raw[size_t(y) * (rowBytes + 1)], 0) << "row " << y;
      ASSERT_EQ(std::memcmp(&raw[size_t(y) * (rowBytes + 1) + 1], &rows[size_t(y) * rowBytes], rowBytes), 0)
          << "row " << y;
    }
  }
}

// A printed page's rows (a set bit ink) come out as black on white, by
// either way of deflating them; a row of any width, its last byte part
// padding.
TEST(PngRuns, SetBitsAreBlackWhenAsked) {
  for (int width : {1488, 1323, 9}) {
    SCOPED_TRACE(width);
    const size_t rowBytes = size_t(width + 7) / 8;
    const std::vector<uint8_t> rows = Rows(rowBytes, 40, {0, 30, 1, 1, 3, 260}, 11);
    int w = 0, h = 0;
    std::vector<uint8_t> plain, runs, zlib;
    ASSERT_TRUE(Decode(Encode(rows, rowBytes, width, 40, 1, false), w, h, plain));
    ASSERT_TRUE(Decode(Encode(rows, rowBytes, width, 40, 1, true, true), w, h, runs));
    ASSERT_TRUE(Decode(Encode(rows, rowBytes, width, 40, 1, false, true), w, h, zlib));
    for (uint8_t& v : plain) v = uint8_t(255 - v);
    EXPECT_EQ(runs, plain);
    EXPECT_EQ(zlib, plain);
  }
}

// Colour images and images that cannot be made: the encoder's own file
// reads back as libpng's does, and a size the rows do not have fails.
TEST(PngRuns, PaletteAndRgbImagesAndBadSizes) {
  static const uint8_t kPalette[] = {0, 0, 0, 255, 255, 255, 200, 30, 40, 10, 220, 90};
  struct Case {
    const char* what;
    PngColour colour;
    int depth, width;
    size_t rowBytes;
  };
  const Case cases[] = {{"palette, 4 bits", PngColour::kPalette, 4, 99, 50},
                        {"palette, 8 bits", PngColour::kPalette, 8, 40, 40},
                        {"RGB", PngColour::kRgb, 8, 33, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> rows = Rows(c.rowBytes, 20, {7, 3, 12}, 5, 4, 2);
    if (c.colour == PngColour::kPalette)
      for (uint8_t& v : rows) v &= c.depth == 4 ? 0x33 : 0x03;  // indices 0-3
    std::vector<std::vector<uint8_t>> decoded;
    for (bool runs : {true, false}) {
      PngFormat f;
      f.width = c.width;
      f.height = 20;
      f.bitDepth = c.depth;
      f.colour = c.colour;
      f.paletteRgb = kPalette;
      f.paletteSize = 4;
      f.dotsPerInch = 96;
      f.runsOnly = runs;
      std::vector<uint8_t> file;
      ASSERT_TRUE(EncodePng(
          f, c.rowBytes, [&](int y, uint8_t*) { return rows.data() + size_t(y) * c.rowBytes; },
          [&](const uint8_t* p, size_t n) {
            file.insert(file.end(), p, p + n);
            return true;
          }));
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
      image.format = PNG_FORMAT_RGB;
      std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
      ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
      EXPECT_EQ(int(image.width), c.width);
      decoded.push_back(rgb);
    }
    EXPECT_EQ(decoded[0], decoded[1]);
  }
  PngFormat f;
  f.width = 100;
  f.height = 3;
  f.bitDepth = 1;
  f.runsOnly = true;
  const std::vector<uint8_t> row(20);
  std::string message;
  int written = 0;
  auto sink = [&](const uint8_t*, size_t) { return ++written > 0; };
  EXPECT_FALSE(EncodePng(f, 20, [&](int, uint8_t*) { return row.data(); }, sink, &message)) << "13 bytes a row";
  EXPECT_FALSE(message.empty());
  f.height = 0;
  EXPECT_FALSE(EncodePng(f, 13, [&](int, uint8_t*) { return row.data(); }, sink, &message));
  EXPECT_EQ(written, 0);
}

TEST(PngRuns, APageOfPaperTakesAFewBytesARow) {
  const size_t rowBytes = 1488;
  const std::vector<uint8_t> rows(rowBytes * 2000, 0xFF);
  EXPECT_LT(Encode(rows, rowBytes, 1488, 2000, 8, true).size(), 2000u * 16);
}

}  // namespace
}  // namespace vm
