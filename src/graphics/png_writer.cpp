/*
 * Turns rasters made of bit planes into PNG bytes, and PNG bytes back into RGB rows. Both encoders
 * check the page and then hand a row-filling lambda to one shared template, which gathers the
 * encoder's output in a vector. The functions that write files encode to memory first, so a failed
 * encode does not reach the disk. Decoding is separate and uses libpng's simplified read calls.
 */
#include "graphics/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/output_file.h"

#include "util/png_encoder.h"

namespace vm {

namespace {

// Colour bits 4, 2 and 1 switch red, green and blue. In analog mode colour 1 is {0, 0, 0x77} and
// colour 9 is {0, 0, 0xFF}. In digital mode bit 8 changes nothing, so 8-15 repeat 0-7.
Palette MakePalette(bool analog) {
  Palette p{};
  for (int c = 0; c < 16; ++c) {
    const bool bright = c >= 8;
    uint8_t on = 0xFF;
    if (analog) on = bright ? 0xFF : 0x77;
    auto level = [&](int bit) { return uint8_t((c & bit) ? on : 0); };
    p[size_t(c)] = PaletteEntry{level(4), level(2), level(1)};
    // Colour 8 has none of the three colour bits set and would come out black like colour 0, so
    // its grey is set by hand.
    if (analog && c == 8) p[8] = PaletteEntry{0x44, 0x44, 0x44};
  }
  return p;
}

// Writes rows of `rowBytes` bytes; row(y, buffer) fills one.
template <typename RowFn>
bool Encode(int width, int height, int bitDepth, const Palette* palette, size_t rowBytes, RowFn row,
            std::vector<uint8_t>& out) {
  out.clear();
  PngFormat f;
  f.width = width;
  f.height = height;
  f.bitDepth = bitDepth;
  // Declared outside the if so that the bytes are still alive when EncodePng reads the format.
  uint8_t rgb[16 * 3];
  if (palette != nullptr) {
    for (size_t i = 0; i < 16; ++i) {
      rgb[3 * i] = (*palette)[i].r;
      rgb[3 * i + 1] = (*palette)[i].g;
      rgb[3 * i + 2] = (*palette)[i].b;
    }
    f.colour = PngColour::kPalette;
    f.paletteRgb = rgb;
    f.paletteSize = 16;
  }
  const bool ok = EncodePng(
      f, rowBytes,
      [&](int y, uint8_t* buffer) -> const uint8_t* {
        row(y, buffer);
        return buffer;
      },
      [&](const uint8_t* data, size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
      });
  // Part of the picture may already be in out when the encoder fails; an empty vector is what
  // WritePngFile refuses.
  if (!ok) out.clear();
  return ok;
}

bool PageExists(const RasterView& r, int page) { return r.Valid() && page >= 0 && page < r.pages; }

}  // namespace

const Palette& Pc98Palette16() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Palette p = MakePalette(true);
  return p;
}

const Palette& Pc98Palette8() {
  static const Palette p = MakePalette(false);
  return p;
}

bool EncodePagePng(const RasterView& raster, int page, const Palette& palette, std::vector<uint8_t>& png) {
  // This return comes before Encode, so png keeps its old contents here, while a failure inside
  // Encode leaves it empty.
  if (!PageExists(raster, page)) return false;
  // Two dots share a byte, rounded up: a width of 5 takes 3 bytes.
  const size_t rowBytes = size_t(raster.width + 1) / 2;
  return Encode(raster.width, raster.height, 4, &palette, rowBytes,
                [&](int y, uint8_t* buf) {
                  // The dots are ORed in below, so bits left from an earlier row would show
                  // through.
                  std::memset(buf, 0, rowBytes);
                  for (int x = 0; x < raster.width; ++x) {
                    int c = 0;
                    // Planes past the fourth are left out, because a colour must fit in 4 bits.
                    for (int p = 0; p < raster.planes && p < 4; ++p)
                      if (raster.Row(page, p, y)[x >> 3] & (0x80 >> (x & 7))) c |= 1 << p;
                    // The even dot takes the high half: colour 5 at x 0 and colour 3 at x 1 give
                    // 0x53.
                    buf[x >> 1] |= uint8_t(x & 1 ? c : c << 4);
                  }
                },
                png);
}

bool EncodePlanePng(const RasterView& raster, int page, int plane, std::vector<uint8_t>& png) {
  if (!PageExists(raster, page) || plane < 0 || plane >= raster.planes) return false;
  const size_t rowBytes = size_t(raster.width + 7) / 8;
  return Encode(raster.width, raster.height, 1, nullptr, rowBytes,
                [&](int y, uint8_t* buf) {
                  const uint8_t* src = raster.Row(page, plane, y);
                  for (size_t i = 0; i < rowBytes; ++i) buf[i] = uint8_t(~src[i]);  // grey 0 is black
                },
                png);
}

bool WritePngFile(const std::string& hostPath, const std::vector<uint8_t>& png) {
  if (png.empty()) return false;
  std::string error;
  return ReplaceFileContents(hostPath, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
}

bool WritePagePng(const std::string& hostPath, const RasterView& raster, int page, const Palette& palette) {
  std::vector<uint8_t> png;
  return EncodePagePng(raster, page, palette, png) && WritePngFile(hostPath, png);
}

bool WritePlanePng(const std::string& hostPath, const RasterView& raster, int page, int plane) {
  std::vector<uint8_t> png;
  return EncodePlanePng(raster, page, plane, png) && WritePngFile(hostPath, png);
}

bool DecodePngRgb(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  image.format = PNG_FORMAT_RGB;
  // The format must be set before this, as the size depends on it: 10 by 4 dots in RGB take 120
  // bytes.
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    rgb.clear();
    return false;
  }
  // The sizes are stored only after a full read, so a failure leaves the caller's width and height
  // unchanged.
  width = int(image.width);
  height = int(image.height);
  return true;
}

}  // namespace vm
