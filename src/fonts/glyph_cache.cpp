/*
 * Answers a glyph request from memory when it can and from the glyph files otherwise, leaving the
 * image in the shared load buffer either way. A request goes through the recent lookups, then the
 * name map of its directory code; on a miss the files fill the buffer, old entries are dropped if
 * room is short, and the buffer is copied into a new entry. The deque owns the entries, while the
 * maps and the recent lookups only point into it, so both must let go of an entry when it is
 * dropped.
 */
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
  // With c = 3 and 24 rows this is 4 + 24 * 12 + 2 = 294 bytes; the zero fill supplies the two
  // closing bytes.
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

// A glyph's load image is a few hundred bytes: the library's copy, not an
// inlined string move that takes longer to start than to copy them.
__attribute__((noinline)) void CopyImage(uint8_t* to, const uint8_t* from, size_t n) { std::memcpy(to, from, n); }

}  // namespace

CachedGlyph* GlyphCache::Find(int dirCode, std::string_view name) {
  uint64_t packed = 0;
  if (!PackGlyphName(dirCode, name, packed)) return Lookup(dirCode, UpperSJ(name));
  if (CachedGlyph* g = recent_.Find(packed)) return g;
  CachedGlyph* g = Lookup(dirCode, UpperSJ(name));
  // Only hits are remembered: a name that is missing now may be added by the request that follows.
  if (g) recent_.Put(packed, g);
  return g;
}

CachedGlyph* GlyphCache::Lookup(int dirCode, const std::string& upperName) {
  if (dirCode < 0 || dirCode > 255) return nullptr;  // no entry has such a code
  const auto& names = byName_[dirCode];
  const auto it = names.find(upperName);
  return it == names.end() ? nullptr : it->second;
}

void GlyphCache::Expand(const CachedGlyph& g) {
  CopyImage(files_.Image(), g.loadImage.data(), std::min(g.loadImage.size(), kLoadBufferBytes));
}

void GlyphCache::Evict() {
  // The recent lookups hold bare pointers, so they are emptied before an entry goes.
  recent_.Clear();
  // With fewer than ten entries only the oldest goes: 7 leave 6, while 192 leave 182.
  const size_t n = entries_.size() < kEvictCount ? 1 : kEvictCount;
  for (size_t i = 0; i < n && !entries_.empty(); ++i) {
    const CachedGlyph& g = entries_.front();
    auto& names = byName_[g.dirCode];
    const auto it = names.find(g.name);
    // The map entry goes only if it points at this very glyph; g refers into the deque, so popping
    // comes last.
    if (it != names.end() && it->second == &g) names.erase(it);
    budget_.Give(g.BlockBytes());
    entries_.pop_front();
  }
}

const std::shared_ptr<const GlyphOutline>& GlyphCache::OutlineOf(CachedGlyph& g) {
  if (!g.outlineLooked) {
    // Set before the lookup, so that a null result is remembered too and not looked for again.
    g.outlineLooked = true;
    if (g.imageHashed)
      g.outline = outlines_.FindByHash(files_.PlaceOf(files_.DirFileName(g.dirCode, "OUTLINES")), g.name, g.imageHash);
  }
  return g.outline;
}

std::shared_ptr<const GlyphOutline> GlyphCache::LastOutline() {
  if (!last_) return nullptr;
  return OutlineOf(*last_);
}

void GlyphCache::Add(int dirCode, const std::string& upperName) {
  const uint8_t* img = files_.Image();
  CachedGlyph g;
  g.dirCode = uint8_t(dirCode);
  g.width = ImageWidth(img);
  g.height = ImageHeight(img);
  g.name = upperName;
  // The image as the file holds it: unchanged, it is its face's character.
  const int64_t bytes = ImageBytes(img);
  g.imageHashed = bytes <= int64_t(kLoadBufferBytes);
  if (g.imageHashed) g.imageHash = Fnv1a64(img, size_t(bytes));
  const size_t c = size_t(PlaneRowBytes(g.width));
  // A glyph that does not fit in the budget is drawn but not kept.
  if (!budget_.Take(size_t(g.height) * c + 13)) {
    // An unkept glyph has neither dots nor a load image, but its name and hash are enough for
    // LastOutline.
    unkept_ = std::move(g);
    last_ = &unkept_;
    return;
  }
  g.dots.resize(size_t(g.height) * c);
  // Dot row r starts at 4 + r * 4 * c in the image: with c = 3, row 2 is taken from byte 28.
  for (int r = 0; r < g.height; ++r) std::memcpy(g.dots.data() + size_t(r) * c, img + 4 + size_t(r) * c * 4, c);
  g.loadImage = LoadImageOf(g);
  entries_.push_back(std::move(g));
  CachedGlyph& added = entries_.back();
  last_ = &added;
  byName_[added.dirCode].emplace(added.name, &added);  // of equal keys the oldest is the one found
  if (shared_)
    shared_->Add(added.dirCode, added.name, added.width, added.height, added.loadImage,
                 sharedOutlines_ ? OutlineOf(added) : nullptr);
}

void GlyphCache::ShareWith(GlyphTable* table, bool withOutlines) {
  shared_ = table;
  sharedOutlines_ = table && withOutlines;
  if (!table) return;
  int codes[GlyphTable::kSizeCodes];
  for (int i = 0; i < GlyphTable::kSizeCodes; ++i) codes[i] = files_.DirCodeOfSize(i);
  table->SetDirCodes(codes);
  // Oldest first, as a lookup here finds them.
  for (CachedGlyph& g : entries_)
    table->Add(g.dirCode, g.name, g.width, g.height, g.loadImage, sharedOutlines_ ? OutlineOf(g) : nullptr);
}

bool GlyphCache::GetGlyph(std::string_view name, int sizeCode, std::string& errorText, bool* memoryShort) {
  if (memoryShort) *memoryShort = false;
  if (!errorText.empty()) return false;
  const int d = files_.DirCodeOfSize(sizeCode);
  if (CachedGlyph* g = Find(d, name)) {
    Expand(*g);
    last_ = g;
    return true;
  }
  // Cleared before the files are asked, so a failed request leaves no earlier glyph's outline and
  // no pointer to an entry Evict drops.
  last_ = nullptr;
  const std::string n = UpperSJ(name);
  const bool found = files_.FindGlyph(d, n);
  const bool shortOfMemory = entries_.size() >= kCapacity || budget_.LargestFree() < kLowMemory;
  if (memoryShort) *memoryShort = shortOfMemory;
  if (!found) {
    errorText = Cut(std::string(name) + " : Not Exist", kErrorMax);
    return false;
  }
  if (shortOfMemory) {
    // With no entries the capacity test can't be what held, so free memory is short and nothing
    // can be dropped to help.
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
  // A kept glyph answers without touching the load buffer or last_, even while an error text is
  // set; a miss changes both.
  if (const CachedGlyph* g = Find(files_.DirCodeOfSize(sizeCode), name)) return g->width;
  if (!GetGlyph(name, sizeCode, errorText)) return 0;
  return ImageWidth(files_.Image());
}

int GlyphCache::GlyphHeight(std::string_view name, int sizeCode, std::string& errorText) {
  if (const CachedGlyph* g = Find(files_.DirCodeOfSize(sizeCode), name)) return g->height;
  if (!GetGlyph(name, sizeCode, errorText)) return 0;
  return ImageHeight(files_.Image());
}

}  // namespace vm
