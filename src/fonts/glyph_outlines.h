// Where the generated glyphs came from. Beside each combined FONT file the
// glyph generator writes OUTLINES, one line per glyph it rendered from an
// outline face:
//
//   NAME FACE-FILE CODEPOINT(hex) PIXEL-SIZE PEN-X BASELINE-ROW IMAGE-HASH
//
// (PEN-X, BASELINE-ROW: the face's pen origin in the glyph's image, in dots
// from its left and top; IMAGE-HASH: the 64-bit FNV-1a hash, 16 hex digits,
// of the image bytes as FONT stores them). A loaded glyph counts as its
// face's character only while its image still hashes to the recorded
// value: a glyph edited with fontedit, or a user's own .chr in its place,
// is not. Faces are looked for in the DejaVu directory (VELMORA_DEJAVU_DIR
// in the environment, else the one the glyphs were built from); when a face
// is not there its glyphs stay images, and the first such face is reported
// (once) in the warnings a job's report takes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/drawing_record.h"

namespace vm {

// FNV-1a, 64 bits.
uint64_t Fnv1a64(const uint8_t* data, size_t n);

struct OutlineLine {
  std::string name;  // upper case
  std::string faceFile;
  uint32_t codepoint = 0;
  int pixelSize = 0, penX = 0, baselineRow = 0;
  uint64_t imageHash = 0;
};

// Reads the lines of an OUTLINES text; a line that does not have the seven
// fields in their forms is skipped.
std::unordered_map<std::string, OutlineLine> ParseOutlines(std::string_view text);

class GlyphOutlines {
 public:
  // faceDir: the directory of the face files (empty: DefaultFaceDir()).
  explicit GlyphOutlines(std::string faceDir = std::string());

  // $VELMORA_DEJAVU_DIR when set, else the directory the build took the
  // faces from.
  static std::string DefaultFaceDir();

  // The outline of glyph `upperName` of the directory whose OUTLINES file
  // is at outlinesPath (read once), when its stored image (`size` bytes at
  // `image`) is the one recorded and its face is there; null otherwise.
  std::shared_ptr<const GlyphOutline> Find(const std::string& outlinesPath, const std::string& upperName,
                                           const uint8_t* image, size_t size);
  // The same for a stored image whose Fnv1a64 is imageHash.
  std::shared_ptr<const GlyphOutline> FindByHash(const std::string& outlinesPath, const std::string& upperName,
                                                 uint64_t imageHash);

  // The warning about a missing face not yet taken (at most one a run).
  std::vector<std::string> TakeWarnings();

 private:
  struct Directory {
    std::unordered_map<std::string, OutlineLine> lines;
    std::unordered_map<std::string, std::shared_ptr<const GlyphOutline>> made;
  };
  bool FaceThere(const std::string& faceFile);

  std::string faceDir_;
  std::vector<std::string> warnings_;
  bool warned_ = false;
  std::map<std::string, Directory> dirs_;
  std::map<std::string, bool> faces_;  // face file: found
};

}  // namespace vm
