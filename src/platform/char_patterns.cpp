#include "platform/char_patterns.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/visible_text.h"

namespace vm {

namespace {

constexpr int kKanjiCells = 94 * 94;
constexpr int kSlots = kKanjiCells + 256;

bool IsKanjiRequest(uint16_t code) {
  const int row = code >> 8, cell = code & 0xFF;
  return row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
}

}  // namespace

void BlankPattern(uint16_t code, CharPattern& out) {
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
  const int top = f.ascender - g->bitmap_top;
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = top + int(r);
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
      if (on) out[size_t(2 + y * widthUnits + (x >> 3))] |= uint8_t(0x80 >> (x & 7));
    }
  }
  ++rendered_;
  return true;
}

bool ShinonomePatterns::GetPattern(uint16_t code, CharPattern& out) {
  int slot = -1;
  uint32_t charCode = 0;
  bool kanji = false;
  if (IsOneByteRequest(code)) {
    charCode = code & 0xFF;
    slot = kKanjiCells + int(charCode);
  } else if (IsKanjiRequest(code)) {
    kanji = true;
    charCode = code;
    slot = ((code >> 8) - 0x21) * 94 + ((code & 0xFF) - 0x21);
  }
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
    BlankPattern(code, p);
    Face* f = Open(kanji);
    state = f && Render(*f, charCode, kanji ? 2 : 1, p) ? 2 : 1;
  }
  out = kept_[size_t(slot)];
  return state == 2;
}

}  // namespace vm
