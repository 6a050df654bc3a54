#include "fonts/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "util/sjis.h"

namespace vm {

GlyphCache::~GlyphCache() {
  for (const CachedGlyph& g : entries_) budget_.Give(g.BlockBytes());
}

namespace {

// The load-buffer form of a one-plane glyph.
std::vector<uint8_t> LoadImageOf(const CachedGlyph& g) {
  const size_t c = size_t(PlaneRowBytes(g.width));
  std::vector<uint8_t> out(4 + size_t(g.height) * 4 * c + 2, 0);
  WriteLe16(out.data(), uint16_t(g.width - 1));
  WriteLe16(out.data() + 2, uint16_t(g.height - 1));
  uint8_t* dst = out.data() + 4;
  for (int r = 0; r < g.height; ++r) {
    const uint8_t* src = g.dots.data() + size_t(r) * c;
    for (int p = 0; p < 4; ++p, dst += c) std::memcpy(dst, src, c);
  }
  return out;
}

}  // namespace

const CachedGlyph* GlyphCache::Lookup(int dirCode, const std::string& upperName) const {
  if (dirCode < 0 || dirCode > 255) return nullptr;  // no entry has such a code
  const auto& names = byName_[dirCode];
  const auto it = names.find(upperName);
  return it == names.end() ? nullptr : it->second;
}

void GlyphCache::Expand(const CachedGlyph& g) {
  std::memcpy(files_.Image(), g.loadImage.data(), std::min(g.loadImage.size(), kLoadBufferBytes));
}

void GlyphCache::Evict() {
  const size_t n = entries_.size() < kEvictCount ? 1 : kEvictCount;
  for (size_t i = 0; i < n && !entries_.empty(); ++i) {
    const CachedGlyph& g = entries_.front();
    auto& names = byName_[g.dirCode];
    const auto it = names.find(g.name);
    if (it != names.end() && it->second == &g) names.erase(it);
    budget_.Give(g.BlockBytes());
    entries_.pop_front();
  }
}

void GlyphCache::Add(int dirCode, const std::string& upperName) {
  const uint8_t* img = files_.Image();
  // The image as the file holds it: unchanged, it is its face's character.
  const int64_t bytes = ImageBytes(img);
  lastOutline_ = bytes <= int64_t(kLoadBufferBytes)
                     ? outlines_.Find(files_.PlaceOf(files_.DirFileName(dirCode, "OUTLINES")), upperName, img,
                                      size_t(bytes))
                     : nullptr;
  CachedGlyph g;
  g.dirCode = uint8_t(dirCode);
  g.width = ImageWidth(img);
  g.height = ImageHeight(img);
  g.name = upperName;
  const size_t c = size_t(PlaneRowBytes(g.width));
  // A glyph that does not fit in the budget is drawn but not kept.
  if (!budget_.Take(size_t(g.height) * c + 13)) return;
  g.dots.resize(size_t(g.height) * c);
  for (int r = 0; r < g.height; ++r) std::memcpy(g.dots.data() + size_t(r) * c, img + 4 + size_t(r) * c * 4, c);
  g.loadImage = LoadImageOf(g);
  g.outline = lastOutline_;
  entries_.push_back(std::move(g));
  const CachedGlyph& added = entries_.back();
  byName_[added.dirCode].emplace(added.name, &added);  // of equal keys the oldest is the one found
  if (shared_) shared_->Add(added.dirCode, added.name, added.width, added.height, added.loadImage, added.outline);
}

void GlyphCache::ShareWith(GlyphTable* table) {
  shared_ = table;
  if (!table) return;
  int codes[GlyphTable::kSizeCodes];
  for (int i = 0; i < GlyphTable::kSizeCodes; ++i) codes[i] = files_.DirCodeOfSize(i);
  table->SetDirCodes(codes);
  // Oldest first, as a lookup here finds them.
  for (const CachedGlyph& g : entries_) table->Add(g.dirCode, g.name, g.width, g.height, g.loadImage, g.outline);
}

bool GlyphCache::GetGlyph(std::string_view name, int sizeCode, std::string& errorText, bool* memoryShort) {
  if (memoryShort) *memoryShort = false;
  if (!errorText.empty()) return false;
  const int d = files_.DirCodeOfSize(sizeCode);
  const std::string n = UpperSJ(name);
  if (const CachedGlyph* g = Lookup(d, n)) {
    Expand(*g);
    lastOutline_ = g->outline;
    return true;
  }
  lastOutline_.reset();
  const bool found = files_.FindGlyph(d, n);
  const bool shortOfMemory = entries_.size() >= kCapacity || budget_.LargestFree() < kLowMemory;
  if (memoryShort) *memoryShort = shortOfMemory;
  if (!found) {
    errorText = Cut(std::string(name) + " : Not Exist", kErrorMax);
    return false;
  }
  if (shortOfMemory) {
    if (entries_.empty()) {
      errorText = "Err:Syntax#L";
      return false;
    }
    Evict();
  }
  Add(d, n);
  return true;
}

int GlyphCache::GlyphWidth(std::string_view name, int sizeCode, std::string& errorText) {
  if (const CachedGlyph* g = Lookup(files_.DirCodeOfSize(sizeCode), UpperSJ(name))) return g->width;
  if (!GetGlyph(name, sizeCode, errorText)) return 0;
  return ImageWidth(files_.Image());
}

int GlyphCache::GlyphHeight(std::string_view name, int sizeCode, std::string& errorText) {
  if (const CachedGlyph* g = Lookup(files_.DirCodeOfSize(sizeCode), UpperSJ(name))) return g->height;
  if (!GetGlyph(name, sizeCode, errorText)) return 0;
  return ImageHeight(files_.Image());
}

}  // namespace vm
