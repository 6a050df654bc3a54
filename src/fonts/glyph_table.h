// The glyphs a print job has loaded, for drawing on other threads. The glyph
// cache stays the one place that reads the glyph files, charges memory and
// drops old glyphs; it also hands every glyph it keeps to a table it shares,
// where the glyph stays unchanged until the table goes. Threads that draw
// find glyphs there and leave a glyph that is not there to the thread that
// owns the cache.
#pragma once
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/drawing_record.h"

namespace vm {

struct TableGlyph {
  int width = 0;
  int height = 0;
  // The glyph as a cache hit leaves it in the load buffer.
  std::vector<uint8_t> loadImage;
  std::shared_ptr<const GlyphOutline> outline;  // its face character, when unedited
};

class GlyphTable {
 public:
  // The first glyph given for a directory code and upper-case name stays.
  void Add(int dirCode, const std::string& upperName, int width, int height, const std::vector<uint8_t>& loadImage,
           std::shared_ptr<const GlyphOutline> outline = nullptr);
  // Forgets every glyph (no thread may be reading the table).
  void Clear();
  // Null when the glyph has not been added.
  std::shared_ptr<const TableGlyph> Find(int dirCode, const std::string& upperName) const;

  // The directory code of each size code, as the glyph files choose it.
  static constexpr int kSizeCodes = 16;
  void SetDirCodes(const int (&codes)[kSizeCodes]);
  int DirCodeOfSize(int sizeCode) const { return dirCodes_[sizeCode >= 0 && sizeCode < kSizeCodes ? sizeCode : 4]; }

 private:
  static std::string Key(int dirCode, const std::string& upperName);
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const TableGlyph>> glyphs_;
  int dirCodes_[kSizeCodes] = {};
};

}  // namespace vm
