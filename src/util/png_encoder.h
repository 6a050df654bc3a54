// The one PNG encoder: rows in, PNG bytes out to a sink. The screen and
// glyph pictures (graphics/png_writer.h), the screenshots
// (platform/screen_shots.h) and the virtual printer's pages
// (prnrender/page_writers.h) all encode through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

enum class PngColour { kGray, kPalette, kRgb };

struct PngFormat {
  int width = 0, height = 0;
  int bitDepth = 8;                  // 1, 4 or 8 bits a sample
  PngColour colour = PngColour::kGray;  // grey levels, palette indices or RGB
  const uint8_t* paletteRgb = nullptr;  // paletteSize RGB triples
  int paletteSize = 0;
  int dotsPerInch = 0;               // stored as the physical size when above 0
  int compression = -1;              // zlib level 0-9; -1 libpng's default
  bool unfiltered = false;           // no row filters: cheaper on mostly blank pages
  bool runsOnly = false;             // rows unfiltered, deflated as copies of the row above,
                                     // runs of one byte and literals (fast; for pages of
                                     // mostly paper)
  bool setBitsBlack = false;         // 1-bit gray rows whose set bits are black (ink), as
                                     // a printed page keeps them: written inverted
};

// Row y of the image, rowBytes bytes: the row's address, either `buffer`
// (rowBytes bytes to fill) or bytes of the caller's own.
using PngRowSource = std::function<const uint8_t*(int y, uint8_t* buffer)>;
// Takes the next bytes of the file; false when it could not (the encoding
// stops and fails).
using PngByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// Encodes the rows. False when libpng failed (its message in *message, if
// given) or the sink refused bytes.
bool EncodePng(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
               std::string* message = nullptr);

// The same for many images in turn (the pages of a job): the buffers it
// needs are kept from one image to the next. A runsOnly image is written
// whole by the encoder itself, in three pieces to the sink.
class PngEncoder {
 public:
  bool Encode(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
              std::string* message = nullptr);

 private:
  std::vector<uint8_t> buffer_, prev_, stream_, head_;
};

}  // namespace vm
