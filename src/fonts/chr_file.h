// Single glyph files ("NAME.chr": one glyph image, see glyph_image.h) and the
// records of combined files ("FONT": a length byte, the name, one image), as
// the glyph editor reads and writes them and the glyph generator writes them.
//
// Writing never destroys what was there before: the bytes go into a new
// file beside the old one, which takes the old one's place only when
// everything was written and closed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

enum class ChrRead {
  kOk,
  kNotFound,   // the file does not open
  kReadError,  // shorter than its header announces, or larger than maxDots
};

// Reads the image of a glyph file; images wider or higher than maxDots dots
// are refused as read errors (a glyph file holds at most what its reader's
// buffer can take).
ChrRead ReadChrFile(const std::string& hostPath, std::vector<uint8_t>& image, int maxDots = 128);

enum class FileWrite {
  kOk,
  kCannotCreate,  // the new file could not be made
  kWriteError,    // writing, closing or putting it in place failed
};

// Writes bytes as the file hostPath, beside then in place.
FileWrite WriteFileReplacing(const std::string& hostPath, std::string_view bytes);

// Appends one record of a combined file: the name's length (at most 255
// bytes are kept), the name, the image as it is.
void AppendFontRecord(std::string& out, std::string_view name, const uint8_t* image, size_t size);

}  // namespace vm
