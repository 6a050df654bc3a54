/*
 * Keeps glyphs in one map behind a reader-writer lock: Add, Clear and SetDirCodes take it
 * exclusively, Find shares it, and a found glyph is held by a shared pointer that stays valid
 * after Clear.
 */
#include "fonts/glyph_table.h"

#include <mutex>

namespace vm {

// The code is one leading byte, so equal names in different directories get different keys; code 4
// with "I41" makes a four-byte key.
std::string GlyphTable::Key(int dirCode, const std::string& upperName) {
  std::string key(1, char(uint8_t(dirCode)));
  key += upperName;
  return key;
}

void GlyphTable::Add(int dirCode, const std::string& upperName, int width, int height,
                     const std::vector<uint8_t>& loadImage, std::shared_ptr<const GlyphOutline> outline) {
  auto g = std::make_shared<TableGlyph>();
  g->outline = std::move(outline);
  g->width = width;
  g->height = height;
  g->loadImage = loadImage;
  std::unique_lock<std::shared_mutex> lock(mutex_);
  glyphs_.emplace(Key(dirCode, upperName), std::move(g));
}

std::shared_ptr<const TableGlyph> GlyphTable::Find(int dirCode, const std::string& upperName) const {
  const std::string key = Key(dirCode, upperName);
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const auto it = glyphs_.find(key);
  return it == glyphs_.end() ? nullptr : it->second;
}

void GlyphTable::Clear() {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  glyphs_.clear();
}

void GlyphTable::SetDirCodes(const int (&codes)[kSizeCodes]) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  for (int i = 0; i < kSizeCodes; ++i) dirCodes_[i] = codes[i];
}

}  // namespace vm
