#include "util/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <vector>

namespace vm {

namespace {

struct Output {
  const PngByteSink* sink = nullptr;
  bool refused = false;
  std::string message;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  if (!out->refused && !(*out->sink)(data, size)) out->refused = true;
}

void FlushNothing(png_structp) {}

void Fail(png_structp png, png_const_charp message) {
  auto* out = static_cast<Output*>(png_get_error_ptr(png));
  out->message = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Kept apart, with nothing that has a destructor created after the setjmp.
bool Encode(const PngFormat& f, uint8_t* buffer, const PngRowSource& row, Output& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Fail, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteBytes, FlushNothing);
  if (f.compression >= 0) png_set_compression_level(png, f.compression);
  if (f.unfiltered) png_set_filter(png, 0, PNG_FILTER_NONE);
  if (f.runsOnly) png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth,
               f.colour == PngColour::kPalette ? PNG_COLOR_TYPE_PALETTE
               : f.colour == PngColour::kRgb   ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (f.colour == PngColour::kPalette) {
    png_color colours[256];
    const int n = f.paletteSize < 0 ? 0 : f.paletteSize > 256 ? 256 : f.paletteSize;
    for (int i = 0; i < n; ++i)
      colours[i] = png_color{f.paletteRgb[3 * i], f.paletteRgb[3 * i + 1], f.paletteRgb[3 * i + 2]};
    png_set_PLTE(png, info, colours, n);
  }
  if (f.dotsPerInch > 0) {
    const png_uint_32 ppm = png_uint_32(std::lround(f.dotsPerInch / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < f.height && !out.refused; ++y) png_write_row(png, const_cast<png_bytep>(row(y, buffer)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return !out.refused;
}

}  // namespace

bool EncodePng(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
               std::string* message) {
  std::vector<uint8_t> buffer(rowBytes);
  Output out;
  out.sink = &sink;
  const bool ok = Encode(format, buffer.data(), row, out);
  if (!ok && message) *message = out.message;
  return ok;
}

}  // namespace vm
