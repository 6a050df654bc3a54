#include "graphics/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/output_file.h"

namespace vm {

namespace {

Palette MakePalette(bool analog) {
  Palette p{};
  for (int c = 0; c < 16; ++c) {
    const bool bright = c >= 8;
    uint8_t on = 0xFF;
    if (analog) on = bright ? 0xFF : 0x77;
    auto level = [&](int bit) { return uint8_t((c & bit) ? on : 0); };
    p[size_t(c)] = PaletteEntry{level(4), level(2), level(1)};
    if (analog && c == 8) p[8] = PaletteEntry{0x44, 0x44, 0x44};
  }
  return p;
}

struct Sink {
  std::vector<uint8_t>* out;
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// Writes rows of `rowBytes` bytes; row(y, buffer) fills one.
template <typename RowFn>
bool Encode(int width, int height, int bitDepth, int colourType, const Palette* palette, size_t rowBytes,
            RowFn row, std::vector<uint8_t>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> buffer(rowBytes);
  Sink sink{&out};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &sink, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) {
    png_color colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = png_color{(*palette)[i].r, (*palette)[i].g, (*palette)[i].b};
    png_set_PLTE(png, info, colours, 16);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    row(y, buffer.data());
    png_write_row(png, buffer.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool PageExists(const RasterView& r, int page) { return r.Valid() && page >= 0 && page < r.pages; }

}  // namespace

const Palette& Pc98Palette16() {
  static const Palette p = MakePalette(true);
  return p;
}

const Palette& Pc98Palette8() {
  static const Palette p = MakePalette(false);
  return p;
}

bool EncodePagePng(const RasterView& raster, int page, const Palette& palette, std::vector<uint8_t>& png) {
  if (!PageExists(raster, page)) return false;
  const size_t rowBytes = size_t(raster.width + 1) / 2;
  return Encode(raster.width, raster.height, 4, PNG_COLOR_TYPE_PALETTE, &palette, rowBytes,
                [&](int y, uint8_t* buf) {
                  std::memset(buf, 0, rowBytes);
                  for (int x = 0; x < raster.width; ++x) {
                    int c = 0;
                    for (int p = 0; p < raster.planes && p < 4; ++p)
                      if (raster.Row(page, p, y)[x >> 3] & (0x80 >> (x & 7))) c |= 1 << p;
                    buf[x >> 1] |= uint8_t(x & 1 ? c : c << 4);
                  }
                },
                png);
}

bool EncodePlanePng(const RasterView& raster, int page, int plane, std::vector<uint8_t>& png) {
  if (!PageExists(raster, page) || plane < 0 || plane >= raster.planes) return false;
  const size_t rowBytes = size_t(raster.width + 7) / 8;
  return Encode(raster.width, raster.height, 1, PNG_COLOR_TYPE_GRAY, nullptr, rowBytes,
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
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    rgb.clear();
    return false;
  }
  width = int(image.width);
  height = int(image.height);
  return true;
}

}  // namespace vm
