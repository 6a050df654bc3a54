// The glyph cache: glyphs found in the glyph files stay in memory in a
// one-plane form (the first plane row of each dot row), at most 192 of them,
// oldest first. Each block is charged to the memory budget at its original
// size (height x c + 13 bytes); when the cache is full or free memory runs
// under 16384 bytes the ten oldest are dropped before a new one is added.
//
// Failures go into the formatter's error text, passed by reference:
// "<name> : Not Exist" for a glyph found nowhere, "Err:Syntax#L" when memory
// is too short for even one cached glyph. Nothing is looked up while the
// error text is not empty.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "fonts/glyph_files.h"
#include "fonts/glyph_outlines.h"
#include "fonts/recent_glyphs.h"
#include "fonts/glyph_table.h"
#include "platform/memory_budget.h"

namespace vm {

struct CachedGlyph {
  uint8_t dirCode = 0;
  int width = 0;   // dots
  int height = 0;  // dots
  std::string name;           // upper case
  std::vector<uint8_t> dots;  // height rows of c bytes, leftmost dot in bit 7
  // The same glyph as a cache hit leaves it in the load buffer (header, four
  // equal plane rows a dot row, two closing zeros), built once when cached so
  // that a hit is one copy; the budget is charged for `dots` only.
  std::vector<uint8_t> loadImage;
  // The hash of the image as its file gave it (imageHashed: the image fitted
  // the load buffer), by which its face character is recognised.
  uint64_t imageHash = 0;
  bool imageHashed = false;
  // The face character it was made from, while it is unedited (null:
  // none); looked up the first time it is asked for (outlineLooked).
  std::shared_ptr<const GlyphOutline> outline;
  bool outlineLooked = false;
  size_t BlockBytes() const { return dots.size() + 13; }
};

class GlyphCache {
 public:
  static constexpr size_t kCapacity = 192;
  static constexpr size_t kEvictCount = 10;
  static constexpr size_t kLowMemory = 16384;
  static constexpr size_t kErrorMax = 32;

  GlyphCache(GlyphFiles& files, MemoryBudget& budget) : files_(files), budget_(budget) {}
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  GlyphFiles& Files() { return files_; }

  // Get glyph: the image of `name` in the directory of sizeCode, left in the
  // shared load buffer. From the cache (expanded to four equal plane rows),
  // else from the files (as stored) and then cached. False with the error
  // text set when it exists nowhere or memory is too short. memoryShort
  // receives the flag computed on a file load (false on a cache hit).
  bool GetGlyph(std::string_view name, int sizeCode, std::string& errorText, bool* memoryShort = nullptr);
  // The outline of the glyph the last GetGlyph got (glyph_outlines.h): null
  // for a glyph drawn by hand, edited, or of a face that is not there. Only
  // the vector PDF draws outlines, so they are looked up (OUTLINES read)
  // when first asked for, not when a glyph is loaded.
  std::shared_ptr<const GlyphOutline> LastOutline();
  // The warning about an outline face that is missing, once.
  std::vector<std::string> TakeOutlineWarnings() { return outlines_.TakeWarnings(); }

  // Width and height in dots of a glyph for layout; 0 when it is missing
  // (the error text then says so).
  int GlyphWidth(std::string_view name, int sizeCode, std::string& errorText);
  int GlyphHeight(std::string_view name, int sizeCode, std::string& errorText);

  // Hands every glyph kept now and later to `table` (null: to none), with
  // the directory codes of the size codes; with their outlines when
  // withOutlines (a job for the vector PDF).
  void ShareWith(GlyphTable* table, bool withOutlines = false);

  size_t Count() const { return entries_.size(); }
  const CachedGlyph& Entry(size_t i) const { return entries_[i]; }

 private:
  CachedGlyph* Lookup(int dirCode, const std::string& upperName);
  // The kept glyph of a name as it is asked for (any case), through the
  // recent lookups first.
  CachedGlyph* Find(int dirCode, std::string_view name);
  const std::shared_ptr<const GlyphOutline>& OutlineOf(CachedGlyph& g);
  void Expand(const CachedGlyph& g);
  void Evict();
  void Add(int dirCode, const std::string& upperName);

  GlyphFiles& files_;
  MemoryBudget& budget_;
  GlyphTable* shared_ = nullptr;
  bool sharedOutlines_ = false;
  GlyphOutlines outlines_;
  // The glyph the last GetGlyph got (null: none): its entry, or unkept_ for
  // one drawn without being kept. Eviction happens only in GetGlyph, before
  // this is set again.
  CachedGlyph* last_ = nullptr;
  CachedGlyph unkept_;
  std::deque<CachedGlyph> entries_;
  // Entries by directory code and name, as a document draws the same few
  // glyphs thousands of times. Deque elements stay in place when the ends
  // change, so the pointers hold until their entry is dropped.
  std::unordered_map<std::string, CachedGlyph*> byName_[256];  // by directory code
  // The recent lookups of short names; emptied whenever entries are
  // dropped.
  RecentGlyphs<CachedGlyph> recent_;
};

}  // namespace vm
