/*
 * Ties a stored glyph image back to the outline character it was rendered from. A lookup parses
 * the OUTLINES text at its path on first use, compares the recorded hash with the image's, checks
 * that the face opens in FreeType, and then builds a shared outline record. Parsed lines, face
 * checks and finished records stay in the object, so a later change on disk goes unnoticed by it.
 * The lookups fill these maps without locking.
 */
#include "fonts/glyph_outlines.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/freetype_library.h"

#ifndef VELMORA_DEJAVU_DIR
#define VELMORA_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace vm {

// The byte is XORed in before the multiplication, which wraps modulo 2^64; with n = 0 the result
// is the start value.
uint64_t Fnv1a64(const uint8_t* data, size_t n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
  return h;
}

namespace {

// A decimal integer with an optional sign, at most 9 digits.
bool ParseInt(std::string_view s, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // A lone sign or an empty word fails here, and nine digits at most (999999999) keep v within a
  // 32-bit int.
  if (i == s.size() || s.size() - i > 9) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = negative ? -v : v;
  return true;
}

// Takes no sign or "0x" prefix and leaves out untouched on failure. "1F" gives 1, then 1 << 4 | 15
// = 31. With maxDigits up to 16 no bits are shifted out.
bool ParseHex(std::string_view s, size_t maxDigits, uint64_t& out) {
  if (s.empty() || s.size() > maxDigits) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v << 4 | uint64_t(d);
  }
  out = v;
  return true;
}

// Counting '\r' as blank lets lines that end in CR LF parse like the others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

std::unordered_map<std::string, OutlineLine> ParseOutlines(std::string_view text) {
  // Read at the start of every run that loads a glyph: split by hand.
  std::unordered_map<std::string, OutlineLine> out;
  out.reserve(256);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // One slot more than the seven fields, so that a line with extra words reaches n = 8 and is
    // skipped rather than cut short.
    std::string_view w[8];
    size_t n = 0;
    for (size_t i = 0; i < line.size() && n < 8;) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      const size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      w[n++] = line.substr(start, i - start);
    }
    if (n != 7) continue;
    OutlineLine o;
    uint64_t cp = 0;
    if (w[0].size() > 8 || w[1].find('/') != std::string_view::npos || !ParseHex(w[2], 6, cp) || cp > 0x10FFFF ||
        !ParseInt(w[3], o.pixelSize) || o.pixelSize <= 0 || !ParseInt(w[4], o.penX) ||
        !ParseInt(w[5], o.baselineRow) || !ParseHex(w[6], 16, o.imageHash))
      continue;
    o.name = Upper(std::string(w[0]));
    o.faceFile = std::string(w[1]);
    o.codepoint = uint32_t(cp);
    // When a name occurs twice, the later valid line replaces the earlier one.
    out[o.name] = std::move(o);
  }
  return out;
}

GlyphOutlines::GlyphOutlines(std::string faceDir) : faceDir_(faceDir.empty() ? DefaultFaceDir() : std::move(faceDir)) {
  if (!faceDir_.empty() && faceDir_.back() != '/') faceDir_ += '/';
}

std::string GlyphOutlines::DefaultFaceDir() {
  if (const char* v = std::getenv("VELMORA_DEJAVU_DIR"); v && *v) return v;
  return VELMORA_DEJAVU_DIR;
}

// The answer is kept per face file, failures included, so FreeType is started at most once for
// each.
bool GlyphOutlines::FaceThere(const std::string& faceFile) {
  const auto it = faces_.find(faceFile);
  if (it != faces_.end()) return it->second;
  const std::string path = faceDir_ + faceFile;
  bool ok = false;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) {
    FT_Face face = nullptr;
    ok = FT_New_Face(lib, path.c_str(), 0, &face) == 0;
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  if (!ok && !warned_) {
    warned_ = true;
    warnings_.push_back("the face " + path + " cannot be read (VELMORA_DEJAVU_DIR): the glyphs made from it print as dots");
  }
  faces_[faceFile] = ok;
  return ok;
}

// The swap empties the list, but warned_ stays set, so later missing faces add no further warning.
std::vector<std::string> GlyphOutlines::TakeWarnings() {
  std::vector<std::string> out;
  out.swap(warnings_);
  return out;
}

std::shared_ptr<const GlyphOutline> GlyphOutlines::Find(const std::string& outlinesPath, const std::string& upperName,
                                                        const uint8_t* image, size_t size) {
  if (!image) return nullptr;
  return FindByHash(outlinesPath, upperName, Fnv1a64(image, size));
}

std::shared_ptr<const GlyphOutline> GlyphOutlines::FindByHash(const std::string& outlinesPath,
                                                              const std::string& upperName, uint64_t imageHash) {
  auto it = dirs_.find(outlinesPath);
  if (it == dirs_.end()) {
    Directory d;
    std::ifstream in(outlinesPath, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      d.lines = ParseOutlines(text.str());
    }
    // A file that does not open is stored as an empty directory, so it is not tried again.
    it = dirs_.emplace(outlinesPath, std::move(d)).first;
  }
  Directory& d = it->second;
  const auto line = d.lines.find(upperName);
  // The hash is compared before the face is looked for, so an edited glyph cannot cause a
  // missing-face warning.
  if (line == d.lines.end() || imageHash != line->second.imageHash) return nullptr;
  if (!FaceThere(line->second.faceFile)) return nullptr;
  // The slot starts out null and is filled once; later calls return the same shared object.
  std::shared_ptr<const GlyphOutline>& made = d.made[upperName];
  if (!made) {
    auto g = std::make_shared<GlyphOutline>();
    g->facePath = faceDir_ + line->second.faceFile;
    g->codepoint = line->second.codepoint;
    g->pixelSize = line->second.pixelSize;
    g->penX = line->second.penX;
    g->baselineRow = line->second.baselineRow;
    made = std::move(g);
  }
  return made;
}

}  // namespace vm
