/*
 * Supplies character dot patterns from two sources that number characters by the same slots:
 * ShinonomePatterns draws a glyph with FreeType on first request and keeps it, TablePatterns
 * copies it out of a mapped file. WritePatternTable walks the slots, asks a source for each and
 * stores the rows with the path, size and time stamp of both fonts. OpenCharPatterns tries that
 * file first and falls back to the fonts when TablePatterns::Open refuses it. SlotOf and the
 * kTable constants tie writer and reader together, so after a change to either the table must be
 * written anew.
 */
#include "platform/char_patterns.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/freetype_library.h"
#include "platform/output_file.h"
#include "util/little_endian.h"
#include "util/visible_text.h"

namespace vm {

namespace {

constexpr int kKanjiCells = 94 * 94;
constexpr int kSlots = kKanjiCells + 256;

bool IsKanjiRequest(uint16_t code) {
  const int row = code >> 8, cell = code & 0xFF;
  return row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
}

// The slot of a request code (kanji cells, then the one-byte codes), -1
// for a code without one.
int SlotOf(uint16_t code) {
  // One-byte codes are tested first because their high bytes 29h and 2Ah also lie in the kanji row
  // range. 0041h and 2941h thus share slot 8836 + 65 = 8901.
  if (IsOneByteRequest(code)) return kKanjiCells + (code & 0xFF);
  if (IsKanjiRequest(code)) return ((code >> 8) - 0x21) * 94 + ((code & 0xFF) - 0x21);
  return -1;
}

// The request code of a slot.
uint16_t CodeOfSlot(int slot) {
  if (slot >= kKanjiCells) return uint16_t(slot - kKanjiCells);
  // Slot 1410 is row 15, cell 0 and gives 3021h. For the slots of rows 29h and 2Ah SlotOf does not
  // lead back here but to the one-byte slots.
  return uint16_t(((slot / 94 + 0x21) << 8) | (slot % 94 + 0x21));
}

// The pattern table's layout (char_patterns.h).
constexpr char kTableMagic[8] = {'V', 'M', 'C', 'P', 'A', 'T', '1', '\n'};
constexpr size_t kTablePathBytes = 232;
constexpr size_t kTableFontBytes = kTablePathBytes + 16;
constexpr size_t kTableHeaderBytes = 16 + 2 * kTableFontBytes;
constexpr size_t kTableFlagsAt = kTableHeaderBytes;
constexpr size_t kTableKanjiAt = kTableFlagsAt + kSlots;
constexpr size_t kTableOneByteAt = kTableKanjiAt + size_t(kKanjiCells) * 32;
// With 9604 bytes before the kanji patterns this comes to 296452. TablePatterns::Open takes no
// other file size, so its reads by slot stay inside the mapping.
constexpr size_t kTableBytes = kTableOneByteAt + 256 * 16;
static_assert(kTableHeaderBytes == 512, "the header is 512 bytes");

// What the table records of a font file: its path, size and time stamp
// (the file it names now must still have them).
struct FontStamp {
  uint64_t size = 0;
  int64_t seconds = 0;
};

bool StampOf(const std::string& path, FontStamp& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.size = uint64_t(st.st_size);
  out.seconds = int64_t(st.st_mtim.tv_sec);
  return true;
}

// A font field: the path, NUL-padded, then the file's size and the seconds
// of its time stamp (8 bytes each).
void PutFont(uint8_t* field, const std::string& path, const FontStamp& stamp) {
  // Copies no terminator and no padding: the field must be zeroed already and the path shorter
  // than kTablePathBytes, both seen to by WritePatternTable.
  std::memcpy(field, path.data(), path.size());
  WriteLe64(field + kTablePathBytes, stamp.size);
  WriteLe64(field + kTablePathBytes + 8, uint64_t(stamp.seconds));
}

bool SameFont(const uint8_t* field, const std::string& path) {
  if (path.size() >= kTablePathBytes || std::memcmp(field, path.data(), path.size()) != 0) return false;
  // The rest must be NUL, or a path that is merely the beginning of the recorded one would match.
  for (size_t i = path.size(); i < kTablePathBytes; ++i)
    if (field[i] != 0) return false;
  FontStamp now;
  return StampOf(path, now) && ReadLe64(field + kTablePathBytes) == now.size &&
         ReadLe64(field + kTablePathBytes + 8) == uint64_t(now.seconds);
}

}  // namespace

void BlankPattern(uint16_t code, CharPattern& out) {
  // Clears the full 34 bytes, since Render only sets dots and a one-byte pattern uses just the
  // first 18.
  out.fill(0);
  out[0] = 2;
  out[1] = IsOneByteRequest(code) ? 1 : 2;
}

struct ShinonomePatterns::Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool failed = false;  // tried and could not open: blank patterns
  int ascender = 14;
  ~Face() {
    // The face belongs to the library, so it goes first; FT_Done_FreeType would free it along with
    // the library.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

ShinonomePatterns::Paths ShinonomePatterns::PathsFromEnvironment() {
  Paths p{kDefaultKanjiFont, kDefaultOneByteFont};
  if (const char* v = std::getenv("VELMORA_KANJI_FONT"); v && *v) p.kanji = v;
  if (const char* v = std::getenv("VELMORA_ANK_FONT"); v && *v) p.oneByte = v;
  return p;
}

ShinonomePatterns::ShinonomePatterns(Paths paths, WarningSink warn)
    : paths_(std::move(paths)), warn_(std::move(warn)) {
  if (!warn_) warn_ = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
}

ShinonomePatterns::~ShinonomePatterns() = default;

ShinonomePatterns::Face* ShinonomePatterns::Open(bool kanji) {
  std::unique_ptr<Face>& slot = kanji ? kanji_ : oneByte_;
  // A Face that failed stays in its slot, so the font is tried once and the warning comes once.
  if (slot) return slot->failed ? nullptr : slot.get();
  slot = std::make_unique<Face>();
  Face& f = *slot;
  const std::string& path = kanji ? paths_.kanji : paths_.oneByte;
  bool ok = FT_Init_FreeType(&f.lib) == 0 && FT_New_Face(f.lib, path.c_str(), 0, &f.face) == 0;
  // Bitmap fonts: pick their one strike; the character map has no encoding
  // of its own, so the codes go through unchanged.
  ok = ok && f.face->num_fixed_sizes > 0 && FT_Select_Size(f.face, 0) == 0;
  ok = ok && f.face->num_charmaps > 0 && FT_Set_Charmap(f.face, f.face->charmaps[0]) == 0;
  if (!ok) {
    f.failed = true;
    warn_(std::string("velmora: cannot read the ") + (kanji ? "kanji" : "one-byte") + " character patterns \"" +
          VisibleUtf8(path) + "\" (set " + (kanji ? "VELMORA_KANJI_FONT" : "VELMORA_ANK_FONT") +
          "); those characters are drawn blank");
    return nullptr;
  }
  // FreeType gives this in 1/64 pixel units: 896 becomes 14.
  f.ascender = int(f.face->size->metrics.ascender >> 6);
  return &f;
}

bool ShinonomePatterns::Render(Face& f, uint32_t charCode, int widthUnits, CharPattern& out) {
  const FT_UInt gi = FT_Get_Char_Index(f.face, charCode);
  if (gi == 0) return false;
  if (FT_Load_Glyph(f.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot g = f.face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  const int cellW = widthUnits * 8;
  // bitmap_top counts rows up from the baseline: with ascender 14 and bitmap_top 12 the glyph
  // starts in row 2 of the cell.
  const int top = f.ascender - g->bitmap_top;
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = top + int(r);
    // Dots outside the cell are dropped here and, for x, below; without both tests the index into
    // out could leave the pattern.
    if (y < 0 || y >= 16) continue;
    const unsigned char* src = bm.buffer + int(r) * bm.pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = g->bitmap_left + int(c);
      if (x < 0 || x >= cellW) continue;
      bool on;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        on = (src[c >> 3] >> (7 - (c & 7))) & 1;
      else
        on = src[c] >= 128;
      // For a kanji dot at x 10, y 3 the byte is 2 + 3 * 2 + 1 = 9 and the bit 20h.
      if (on) out[size_t(2 + y * widthUnits + (x >> 3))] |= uint8_t(0x80 >> (x & 7));
    }
  }
  ++rendered_;
  return true;
}

bool ShinonomePatterns::GetPattern(uint16_t code, CharPattern& out) {
  const int slot = SlotOf(code);
  const bool kanji = slot >= 0 && slot < kKanjiCells;
  const uint32_t charCode = kanji ? code : code & 0xFFu;
  if (slot < 0) {
    BlankPattern(code, out);
    return false;
  }
  if (state_.empty()) {
    // Made with the first request: a print whose text all goes to the
    // printer as text never asks for a pattern.
    kept_.resize(kSlots);
    state_.assign(kSlots, 0);
  }
  uint8_t& state = state_[size_t(slot)];
  if (state == 0) {
    CharPattern& p = kept_[size_t(slot)];
    // Blank first: Render either fails before drawing or adds its dots to this. A failure is kept
    // as state 1 and is not tried again for this slot.
    BlankPattern(code, p);
    Face* f = Open(kanji);
    state = f && Render(*f, charCode, kanji ? 2 : 1, p) ? 2 : 1;
  }
  out = kept_[size_t(slot)];
  return state == 2;
}

std::unique_ptr<TablePatterns> TablePatterns::Open(const std::string& path, const ShinonomePatterns::Paths& fonts) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* map = MAP_FAILED;
  // The size is checked before mapping, because the header is read without further bounds tests.
  // The mapping stays valid after the descriptor is closed.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == kTableBytes)
    map = ::mmap(nullptr, kTableBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  const uint8_t* m = static_cast<const uint8_t*>(map);
  const bool whole = std::memcmp(m, kTableMagic, sizeof kTableMagic) == 0 &&
                     ReadLe32(m + 8) == uint32_t(kKanjiCells) && ReadLe32(m + 12) == 256;
  if (!whole || !SameFont(m + 16, fonts.kanji) || !SameFont(m + 16 + kTableFontBytes, fonts.oneByte)) {
    ::munmap(map, kTableBytes);
    return nullptr;
  }
  // The object now owns the mapping and its destructor releases it; the constructor is private,
  // which rules out make_unique.
  return std::unique_ptr<TablePatterns>(new TablePatterns(m, kTableBytes));
}

TablePatterns::~TablePatterns() { ::munmap(const_cast<uint8_t*>(map_), size_); }

bool TablePatterns::GetPattern(uint16_t code, CharPattern& out) {
  BlankPattern(code, out);
  const int slot = SlotOf(code);
  if (slot < 0 || map_[kTableFlagsAt + size_t(slot)] != 2) return false;
  if (slot < kKanjiCells)
    std::memcpy(out.data() + 2, map_ + kTableKanjiAt + size_t(slot) * 32, 32);
  else
    std::memcpy(out.data() + 2, map_ + kTableOneByteAt + size_t(slot - kKanjiCells) * 16, 16);
  return true;
}

bool WritePatternTable(CharPatternSource& source, const ShinonomePatterns::Paths& fonts, const std::string& path,
                       std::string& error) {
  if (fonts.kanji.size() >= kTablePathBytes || fonts.oneByte.size() >= kTablePathBytes) {
    error = "font paths of " + std::to_string(kTablePathBytes) + " bytes or more do not fit in the pattern table";
    return false;
  }
  // Stamps are taken before the patterns are asked for, so a font replaced with another size or
  // time while this runs yields a table that TablePatterns::Open refuses.
  FontStamp kanji, oneByte;
  if (!StampOf(fonts.kanji, kanji) || !StampOf(fonts.oneByte, oneByte)) {
    error = "the fonts \"" + VisibleUtf8(fonts.kanji) + "\" and \"" + VisibleUtf8(fonts.oneByte) + "\" are not both there";
    return false;
  }
  // The zero fill provides the NUL padding of the paths, and flag 0 and blank rows for the slots
  // skipped below.
  std::string t(kTableBytes, '\0');
  uint8_t* h = reinterpret_cast<uint8_t*>(&t[0]);
  std::memcpy(h, kTableMagic, sizeof kTableMagic);
  WriteLe32(h + 8, uint32_t(kKanjiCells));
  WriteLe32(h + 12, 256);
  PutFont(h + 16, fonts.kanji, kanji);
  PutFont(h + 16 + kTableFontBytes, fonts.oneByte, oneByte);
  for (int slot = 0; slot < kSlots; ++slot) {
    CharPattern p;
    if (!source.GetPattern(CodeOfSlot(slot), p)) continue;
    t[kTableFlagsAt + size_t(slot)] = 2;
    if (slot < kKanjiCells)
      std::memcpy(&t[kTableKanjiAt + size_t(slot) * 32], p.data() + 2, 32);
    else
      std::memcpy(&t[kTableOneByteAt + size_t(slot - kKanjiCells) * 16], p.data() + 2, 16);
  }
  return ReplaceFileContents(path, t, error);
}

std::unique_ptr<CharPatternSource> OpenCharPatterns(const std::string& homeDir, ShinonomePatterns::WarningSink warn) {
  ShinonomePatterns::Paths fonts = ShinonomePatterns::PathsFromEnvironment();
  if (!homeDir.empty()) {
    const std::string table = homeDir.back() == '/' ? homeDir + kPatternTableName : homeDir + "/" + kPatternTableName;
    if (std::unique_ptr<TablePatterns> t = TablePatterns::Open(table, fonts)) return t;
  }
  // No font is opened yet; that waits for the first GetPattern that needs it, and so does any
  // warning.
  return std::make_unique<ShinonomePatterns>(std::move(fonts), std::move(warn));
}

}  // namespace vm
