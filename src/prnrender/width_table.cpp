/*
 * Writes, parses and derives the proportional widths of the codes 33 to 126, each kept at index
 * code minus 33. A file's text goes through the parser, while a font's unscaled advances come from
 * FreeType and are scaled to dots. Both fill the caller's table in place, so a failed call can
 * leave it changed.
 */
#include "prnrender/width_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/freetype_library.h"

namespace vm::prn {

std::string FormatWidthTable(const WidthTable& widths) {
  std::string out;
  for (int c = 33; c <= 126; ++c) {
    out.push_back(char(c));
    out.push_back(' ');
    out += std::to_string(widths[size_t(c - 33)]);
    out += "\r\n";
  }
  return out;
}

bool ParseWidthTable(std::string_view text, WidthTable& widths) {
  widths.fill(0);
  bool any = false;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < '!' || c > '~') {
      ++i;
      continue;
    }
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // No digit is added once v has reached 100000, so v stays below 1000000 and cannot overflow,
      // while the remaining digits are still consumed.
      if (v < 100000) v = v * 10 + (text[i] - '0');
      digits = true;
      ++i;
    }
    if (digits) {
      // Only the low byte is kept: an entry of 300 is stored as 44.
      widths[size_t(c - 33)] = uint8_t(v & 0xFF);
      any = true;
    }
    while (i < text.size() && text[i] != '\n') ++i;
  }
  return any;
}

bool LoadWidthTable(const std::string& hostPath, WidthTable& widths) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
  std::fclose(f);
  return ParseWidthTable(text, widths);
}

bool WidthsFromFont(const std::string& fontPath, int emDots, WidthTable& widths, std::string& error) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
    error = "cannot read the font " + fontPath;
    FT_Done_FreeType(lib);
    return false;
  }
  bool ok = face->units_per_EM > 0;
  for (int c = 33; c <= 126 && ok; ++c) {
    FT_Fixed adv = 0;
    const FT_UInt g = FT_Get_Char_Index(face, FT_ULong(c));
    if (g == 0 || FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) != 0) {
      error = "the font " + fontPath + " has no glyph for '" + std::string(1, char(c)) + "'";
      ok = false;
      break;
    }
    // Scales font units to dots: an advance of 1024 in an em of 2048 at 34 dots gives 17. The
    // clamp keeps the result within a byte and turns a zero advance into 1.
    long w = std::lround(double(adv) * emDots / face->units_per_EM);
    widths[size_t(c - 33)] = uint8_t(std::clamp(w, 1L, 255L));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return ok;
}

}  // namespace vm::prn
