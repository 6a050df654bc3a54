// glyphgen: makes the formula glyphs of the program (one combined FONT file
// per size directory) from the DejaVu outline fonts, rendered by FreeType in
// monochrome with the fonts' own hinting.
//
//   glyphgen --fonts DIR --out DIR          writes OUT/Font12/FONT ... Font32/FONT
//   glyphgen --fonts DIR --out DIR --chr    also every glyph as OUT/FontNN/NAME.chr
//   glyphgen --fonts DIR --markdown         prints the list of glyph names
//   glyphgen --fonts DIR --dump NAME SIZE   prints one glyph as dots
//
// Beside each FONT goes OUTLINES, a text file that says where each glyph
// drawn from an outline came from, so that a page can set the glyph as text
// in its face instead of as dots. One line per such glyph:
//
//   NAME FACE-FILE CODEPOINT(hex) PIXEL-SIZE PEN-X BASELINE-ROW IMAGE-HASH
//
// PEN-X and BASELINE-ROW place the face's pen origin in the glyph's image
// (column of the origin, row of the first dot below the baseline, counted
// from the image's left and top, in dots; the pen may lie outside the
// image). IMAGE-HASH is the 64-bit FNV-1a hash (16 hex digits) of the
// glyph's image bytes as stored in FONT: a glyph whose image no longer has
// that hash has been edited and is no longer the face's. Glyphs drawn by
// hand have no line.
//
// The glyphs must fit the drawing rules of the formatter:
// - every letter, digit and sign of a size is one cell high (12, 16, 24, 32
//   dots) with one baseline row, so text drawn from glyphs lines up;
// - the brace pieces (BraUL ... BraLR) have their stems on columns 3 and 4,
//   where the bracket drawing joins them with two vertical lines, and are
//   8, 7 and 8 dots high (upper, middle, lower);
// - "intu" meets the thick stroke of the integral drawing at column 4 of its
//   row 11, "intl" at column 11 of its row 1, the stroke running four rows
//   per column; both are the same at every size since the drawing places
//   them by fixed offsets;
// - "sum", "prod" and "oint" are about one sixth taller than a letter and
//   start at its top;
// - the formatter puts the size's dots after every character, so a glyph is
//   as wide as its ink and the room it needs beyond them (see Spacing).
// Record names are written upper-cased (lookups upper-case the name), in
// the order of their glyph files' names ("NAME.chr", by bytes): the order in
// which fontedit's "=" combines a directory of those files, so that the
// combined file it makes of the files written by --chr is this one.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fonts/chr_file.h"

namespace {

// ---------------------------------------------------------------------------
// Dots

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> dots;  // w * h, 1 = ink
  Bitmap() = default;
  Bitmap(int width, int height) : w(width), h(height), dots(size_t(width) * size_t(height), 0) {}
  uint8_t& at(int x, int y) { return dots[size_t(y) * size_t(w) + size_t(x)]; }
  uint8_t get(int x, int y) const {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : dots[size_t(y) * size_t(w) + size_t(x)];
  }
  void set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = on ? 1 : 0;
  }
};

Bitmap FromArt(const std::vector<std::string>& rows) {
  Bitmap b(int(rows.at(0).size()), int(rows.size()));
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) b.at(x, y) = rows[size_t(y)][size_t(x)] == '#';
  return b;
}

Bitmap MirrorX(const Bitmap& s) {
  Bitmap b(s.w, s.h);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) b.at(x, y) = s.get(s.w - 1 - x, y);
  return b;
}

// ---------------------------------------------------------------------------
// Faces

enum FaceId { kSerifItalic, kSerif, kSans, kFaceCount };
const char* const kFaceFiles[kFaceCount] = {"DejaVuSerif-Italic.ttf", "DejaVuSerif.ttf", "DejaVuSans.ttf"};

FT_Library gLib;
FT_Face gFaces[kFaceCount];

[[noreturn]] void Fail(const std::string& m) {
  std::fprintf(stderr, "glyphgen: %s\n", m.c_str());
  std::exit(1);
}

void OpenFaces(const std::string& dir) {
  if (FT_Init_FreeType(&gLib)) Fail("cannot start FreeType");
  for (int i = 0; i < kFaceCount; ++i) {
    const std::string path = dir + "/" + kFaceFiles[i];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
      Fail("font file " + path +
           " is missing: install the Debian packages fonts-dejavu-core and fonts-dejavu-extra");
    std::fclose(f);
    if (FT_New_Face(gLib, path.c_str(), 0, &gFaces[i])) Fail("FreeType cannot read " + path);
  }
}

// ---------------------------------------------------------------------------
// Sizes

struct Size {
  const char* dir;  // directory name
  int cell;         // cell height = glyph height of letters
  int px;           // pixel size the fonts are rendered at
  int baseline;     // row of the first dot below the baseline
  int tall;         // ink height of sum, prod, oint
};
const Size kSizes[] = {
    {"Font12", 12, 11, 9, 14},
    {"Font16", 16, 15, 12, 19},
    {"Font24", 24, 24, 19, 28},
    {"Font32", 32, 33, 25, 37},
};

// One FreeType glyph rendered in monochrome: the ink, where it sits, and the
// advance.
struct Ink {
  Bitmap bm;
  int px = 0;    // pixel size rendered at
  int left = 0;  // of the ink, from the pen position
  int top = 0;   // rows of ink above the baseline
  int advance = 0;
};

bool HasChar(FaceId f, uint32_t cp) { return FT_Get_Char_Index(gFaces[f], cp) != 0; }

Ink RenderInk(FaceId f, uint32_t cp, int px) {
  FT_Face face = gFaces[f];
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px))) Fail("cannot set pixel size");
  const FT_UInt gi = FT_Get_Char_Index(face, cp);
  if (gi == 0) Fail("no glyph");
  if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO)) Fail("cannot load glyph");
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO)) Fail("cannot render glyph");
  const FT_GlyphSlot g = face->glyph;
  Ink ink;
  ink.bm = Bitmap(int(g->bitmap.width), int(g->bitmap.rows));
  for (int y = 0; y < ink.bm.h; ++y)
    for (int x = 0; x < ink.bm.w; ++x)
      ink.bm.at(x, y) = (g->bitmap.buffer[y * g->bitmap.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
  ink.left = g->bitmap_left;
  ink.top = g->bitmap_top;
  ink.advance = int((g->advance.x + 32) >> 6);
  ink.px = px;
  return ink;
}

// Ink bounds of a bitmap (empty: w = 0).
struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};
Box Bounds(const Bitmap& b) {
  Box r{b.w, b.h, -1, -1};
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.get(x, y)) {
        r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
      }
  if (r.x1 < 0) r = Box{0, 0, -1, -1};
  return r;
}

int gClipped = 0;

// A glyph's dots and, when they are a face's character, where that
// character's pen origin lies in them.
struct Placed {
  Bitmap bm;
  bool outline = false;
  FaceId face = kSerif;
  uint32_t cp = 0;
  int px = 0;
  int penX = 0;     // column of the pen origin
  int baseRow = 0;  // row of the first dot below the baseline
};

Placed FromInk(Bitmap bm, FaceId f, uint32_t cp, const Ink& ink, int penX, int baseRow) {
  Placed p;
  p.bm = std::move(bm);
  p.outline = true, p.face = f, p.cp = cp, p.px = ink.px, p.penX = penX, p.baseRow = baseRow;
  return p;
}

Placed Drawn(Bitmap bm) {
  Placed p;
  p.bm = std::move(bm);
  return p;
}

// A character in a cell of the size (rendered at the size's pixel size or
// at px): the cell's baseline, the advance as width (widened so that ink
// left or right of the advance stays inside; Make then cuts it to the
// glyph's width). Ink that would leave the cell at the bottom or the top is
// moved in.
Placed CellGlyph(FaceId f, uint32_t cp, const Size& s, const std::string& name, int px = 0) {
  const Ink ink = RenderInk(f, cp, px > 0 ? px : s.px);
  const int x0 = std::min(0, ink.left);
  const int x1 = std::max(ink.advance, ink.left + ink.bm.w);
  Bitmap b(std::max(1, x1 - x0), s.cell);
  int top = s.baseline - ink.top;
  if (top + ink.bm.h > s.cell) top = s.cell - ink.bm.h;
  if (top < 0) {
    // Taller than the cell (only the bar at 32 dots, by one row): the rows
    // below the cell are cut.
    if (ink.bm.h > s.cell + 1) {
      ++gClipped;
      std::fprintf(stderr, "glyphgen: %s %s: %d rows of ink do not fit in %d\n", s.dir, name.c_str(), ink.bm.h,
                   s.cell);
    }
    top = 0;
  }
  for (int y = 0; y < ink.bm.h; ++y)
    for (int x = 0; x < ink.bm.w; ++x)
      if (ink.bm.get(x, y)) b.set(ink.left - x0 + x, top + y);
  return FromInk(std::move(b), f, cp, ink, -x0, top + ink.top);
}

// A large operator: rendered at the pixel size whose ink is `height` rows
// (or the nearest below), ink from the top row, one dot of margin on either
// side.
Placed TallGlyph(FaceId f, uint32_t cp, int height) {
  Ink best;
  for (int px = height / 2; px <= height * 3; ++px) {
    Ink ink = RenderInk(f, cp, px);
    const Box bx = Bounds(ink.bm);
    if (bx.h() > height) break;
    best = ink;
    if (bx.h() == height) break;
  }
  const Box bx = Bounds(best.bm);
  Bitmap b(bx.w() + 2, height);
  for (int y = bx.y0; y <= bx.y1; ++y)
    for (int x = bx.x0; x <= bx.x1; ++x)
      if (best.bm.get(x, y)) b.set(x - bx.x0 + 1, y - bx.y0);
  return FromInk(std::move(b), f, cp, best, 1 - bx.x0 - best.left, best.top - bx.y0);
}

// ---------------------------------------------------------------------------
// Hand-made shapes

// Left brace pieces: stems on columns 3 and 4.
const std::vector<std::string> kBraUL = {
    ".....###", "....##..", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
};
const std::vector<std::string> kBraML = {
    "...##...", "..##....", ".##.....", "##......", ".##.....", "..##....", "...##...",
};
const std::vector<std::string> kBraLL = {
    "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "....##..", ".....###",
};

// Integral ends: the stroke meets intu at column 4 of row 11 and intl at
// column 11 of row 1, three dots wide, one column per four rows.
const std::vector<std::string> kIntU = {
    ".........###..",  //
    "........#####.",  //
    ".......###.###",  //
    "......###..###",  //
    "......###...#.",  //
    ".....###......",  //
    ".....###......",  //
    ".....###......",  //
    "....###.......",  //
    "....###.......",  //
    "....###.......",  //
    "...###........",  //
};
const std::vector<std::string> kIntL = {
    "..........###.",  //
    "..........###.",  //
    ".........###..",  //
    ".........###..",  //
    ".........###..",  //
    "........###...",  //
    "........###...",  //
    "........###...",  //
    ".#.....###....",  //
    "###...###.....",  //
    "###..###......",  //
    ".#####........",  //
    "..###.........",  //
    "..............",  //
};

// Pointer shapes of the figure editor, hot spot (1, 1).
const std::vector<std::string> kMsFig = {
    "................", ".#..............", ".##.............", ".#.#............",
    ".#..#...........", ".#...#..........", ".#....#.........", ".#.....#........",
    ".#......#.......", ".#.......#......", ".#....#####.....", ".#..#..#........",
    ".#.#.#..#.......", ".##..#..#.......", ".#....#..#......", "......####......",
};
const std::vector<std::string> kMsComFig = {
    "................", ".#..............", ".##.............", ".###............",
    ".####...........", ".#####..........", ".######.........", ".#######........",
    ".########.......", ".#########......", ".######.........", ".###.###........",
    ".##..###........", ".#....###.......", "......###.......", ".......#........",
};

// ---------------------------------------------------------------------------
// The glyph set

enum Kind { kCell, kTall, kHand };

struct Spec {
  std::string name;  // as documented; written upper-cased
  std::string meaning;
  Kind kind = kCell;
  uint32_t cp = 0;
  FaceId face = kSerif;
  const std::vector<std::string>* art = nullptr;
  bool mirror = false;
  bool onlyFont24 = false;
};

std::string Hex2(int c) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", c);
  return b;
}

std::vector<Spec> GlyphSet() {
  std::vector<Spec> v;
  auto cell = [&](std::string name, std::string meaning, uint32_t cp, FaceId f) {
    Spec s;
    s.name = std::move(name), s.meaning = std::move(meaning), s.cp = cp, s.face = f;
    v.push_back(s);
  };
  // Formula text: letters italic, digits and signs upright. The hyphen is
  // drawn as the minus sign and the apostrophe as the prime, as formulas
  // mean them.
  for (int c = 0x20; c <= 0x7E; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    uint32_t cp = uint32_t(c);
    if (c == '-') cp = 0x2212;
    if (c == '\'') cp = 0x2032;
    std::string what = c == ' ' ? "blank" : std::string("\"") + char(c) + "\"";
    if (c == '-') what = "\"-\" (minus sign)";
    if (c == '\'') what = "\"'\" (prime)";
    cell("I" + Hex2(c), what + (letter ? ", italic" : ""), cp, letter ? kSerifItalic : kSerif);
  }
  for (int c = 'A'; c <= 'z'; ++c) {
    if (c > 'Z' && c < 'a') continue;
    cell("T" + Hex2(c), std::string("\"") + char(c) + "\", upright", uint32_t(c), kSerif);
  }
  // Greek: small letters italic, capitals upright; a capital is "G" and the
  // letter's name, since names are upper-cased on lookup.
  const char* const greek[24] = {"alpha", "beta", "gamma",   "delta", "epsilon", "zeta", "eta",     "theta",
                                 "iota",  "kappa", "lambda", "mu",    "nu",      "xi",   "omicron", "pi",
                                 "rho",   "sigma", "tau",    "upsilon", "phi",   "chi",  "psi",     "omega"};
  for (int i = 0; i < 24; ++i) {
    const uint32_t small = 0x3B1 + uint32_t(i) + (i >= 17 ? 1 : 0);  // skips final sigma
    cell(greek[i], std::string("small ") + greek[i], small, kSerifItalic);
  }
  for (int i = 0; i < 24; ++i) {
    const uint32_t capital = 0x391 + uint32_t(i) + (i >= 17 ? 1 : 0);
    std::string n = std::string("G") + greek[i];
    std::string cap = greek[i];
    cap[0] = char(cap[0] - 'a' + 'A');
    cell(n, "capital " + cap, capital, kSerif);
  }
  struct Sym {
    const char* name;
    uint32_t cp;
    const char* meaning;
  };
  const Sym syms[] = {
      {"times", 0xD7, "multiplication sign"},
      {"dot", 0x22C5, "centre dot (product)"},
      {"pm", 0xB1, "plus-minus"},
      {"mp", 0x2213, "minus-plus"},
      {"div", 0xF7, "division sign"},
      {"leq", 0x2264, "less than or equal"},
      {"geq", 0x2265, "greater than or equal"},
      {"neq", 0x2260, "not equal"},
      {"approx", 0x2248, "approximately equal"},
      {"equiv", 0x2261, "identical to"},
      {"sim", 0x223C, "similar to"},
      {"propto", 0x221D, "proportional to"},
      {"infty", 0x221E, "infinity"},
      {"partial", 0x2202, "partial derivative"},
      {"nabla", 0x2207, "nabla"},
      {"in", 0x2208, "element of"},
      {"notin", 0x2209, "not an element of"},
      {"subset", 0x2282, "subset of"},
      {"supset", 0x2283, "superset of"},
      {"cup", 0x222A, "union"},
      {"cap", 0x2229, "intersection"},
      {"forall", 0x2200, "for all"},
      {"exists", 0x2203, "there exists"},
      {"larr", 0x2190, "arrow left"},
      {"rarr", 0x2192, "arrow right"},
      {"uarr", 0x2191, "arrow up"},
      {"darr", 0x2193, "arrow down"},
      {"lrarr", 0x2194, "arrow left and right"},
      {"dlarr", 0x21D0, "double arrow left"},
      {"drarr", 0x21D2, "double arrow right"},
      {"dlrarr", 0x21D4, "double arrow left and right"},
      {"implies", 0x27F9, "implies (long double arrow)"},
      {"iff", 0x27FA, "if and only if (long double arrow both ways)"},
      {"deg", 0xB0, "degree"},
      {"prime", 0x2032, "prime"},
      {"ldots", 0x2026, "dots on the baseline"},
      {"cdots", 0x22EF, "dots on the middle line"},
      {"angle", 0x2220, "angle"},
      {"perp", 0x22A5, "perpendicular"},
      {"parallel", 0x2225, "parallel"},
  };
  for (const Sym& s : syms) cell(s.name, s.meaning, s.cp, kSerif);

  auto tall = [&](std::string name, std::string meaning, uint32_t cp, FaceId f) {
    Spec s;
    s.name = std::move(name), s.meaning = std::move(meaning), s.kind = kTall, s.cp = cp, s.face = f;
    v.push_back(s);
  };
  tall("sum", "summation sign (the sum macro)", 0x2211, kSerif);
  tall("prod", "product sign", 0x220F, kSerif);
  tall("oint", "contour integral", 0x222E, kSerif);

  auto hand = [&](std::string name, std::string meaning, const std::vector<std::string>* art, bool mirror,
                  bool only24 = false) {
    Spec s;
    s.name = std::move(name), s.meaning = std::move(meaning), s.kind = kHand, s.art = art, s.mirror = mirror;
    s.onlyFont24 = only24;
    v.push_back(s);
  };
  hand("intu", "upper end of the integral sign (the int macro)", &kIntU, false);
  hand("intl", "lower end of the integral sign (the int macro)", &kIntL, false);
  hand("BraUL", "left brace, upper piece", &kBraUL, false);
  hand("BraML", "left brace, middle piece", &kBraML, false);
  hand("BraLL", "left brace, lower piece", &kBraLL, false);
  hand("BraUR", "right brace, upper piece", &kBraUL, true);
  hand("BraMR", "right brace, middle piece", &kBraML, true);
  hand("BraLR", "right brace, lower piece", &kBraLL, true);
  hand("MSFIG", "figure editor pointer (24-dot directory only)", &kMsFig, false, true);
  hand("MSCOMFIG", "figure editor pointer, solid (24-dot directory only)", &kMsComFig, false, true);
  return v;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The face a symbol is drawn from: the one asked for, else DejaVu Sans
// (which has the midline dots and the contour integral that Serif lacks).
FaceId Pick(const Spec& s) {
  for (FaceId f : {s.face, kSans})
    if (HasChar(f, s.cp)) return f;
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", unsigned(s.cp));
  Fail("no DejaVu font has " + std::string(b) + " for glyph " + s.name);
}

// ---------------------------------------------------------------------------
// Corrections at the smallest sizes, where hinting loses a shape.

// Symbols whose DejaVu Serif form breaks up at a size are taken from DejaVu
// Sans there.
bool SansAtSize(const std::string& name, const Size& s) {
  static const std::set<std::string> small = {"dlarr", "drarr", "dlrarr", "implies", "iff",   "larr",
                                              "rarr",  "lrarr", "uarr",   "darr",    "approx", "sim",
                                              "propto", "nabla", "partial", "infty", "angle"};
  return s.cell <= 16 && small.count(name) != 0;
}

// A w x h picture with bars from column x0 to x1 on the given rows.
std::vector<std::string> Bars(int w, int h, int x0, int x1, const std::vector<int>& rows) {
  std::vector<std::string> pic(size_t(h), std::string(size_t(w), '.'));
  for (int r : rows)
    for (int x = x0; x <= x1; ++x) pic[size_t(r)][size_t(x)] = '#';
  return pic;
}

// Shapes drawn by hand at 12 dots, where the hinted outlines have too few
// dots: the similarity sign becomes a dash and the centre dot a single dot.
const std::vector<std::string>* HandAtSize(const std::string& name, const Size& s) {
  static const std::vector<std::string> kSim12 = {
      ".........", ".........", ".........", ".........", ".........", "..###..#.",
      ".#..###..", ".........", ".........", ".........", ".........", ".........",
  };
  static const std::vector<std::string> kDot12 = {
      "....", "....", "....", "....", "....", ".##.", ".##.", "....", "....", "....", "....", "....",
  };
  // The hinted forms of "<" and ">" come out lumpy and the italic p gets a
  // stray dot at 12 dots.
  static const std::vector<std::string> kLess12 = {
      ".........", ".........", ".......#.", ".....##..", "...##....", ".##......",
      "...##....", ".....##..", ".......#.", ".........", ".........", ".........",
  };
  static const std::vector<std::string> kGreater12 = {
      ".........", ".........", ".#.......", "..##.....", "....##...", "......##.",
      "....##...", "..##.....", ".#.......", ".........", ".........", ".........",
  };
  static const std::vector<std::string> kItalicP12 = {
      ".......", ".......", ".......", ".##.##.", "..##..#", "..#...#",
      ".#....#", ".#...#.", ".####..", ".#.....", "###....", ".......",
  };
  // The identity sign loses a row of one of its three bars at 16 and 24.
  static const std::vector<std::string> kEquiv16 = Bars(13, 16, 2, 10, {4, 7, 10});
  static const std::vector<std::string> kEquiv24 = Bars(20, 24, 3, 17, {6, 7, 10, 11, 14, 15});
  if (name == "equiv" && s.cell == 16) return &kEquiv16;
  if (name == "equiv" && s.cell == 24) return &kEquiv24;
  if (s.cell != 12) return nullptr;
  if (name == "sim") return &kSim12;
  if (name == "dot") return &kDot12;
  if (name == "I3C") return &kLess12;
  if (name == "I3E") return &kGreater12;
  if (name == "I70") return &kItalicP12;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Spacing. The formatter sets the characters of a formula side by side, each
// advancing by its glyph's width plus `size` dots (4 at the normal size, 2 in
// scripts, 6 at 32 dots); those dots are the whole space between two letters.
// So a glyph's width is its ink and the side space it needs beyond that:
// letters and signs none (neighbours stand `size` dots apart, whatever their
// shape: an italic overhang is part of the ink and stays inside), digits all
// one width with the ink centred (tabular, so columns of numbers align)
// except the narrow "1", which gets a dot on either side, operators and
// relations room of their own on either side, a comma room after it.
// Brackets are their ink: the bracket drawing centres them in the places
// the layout gives them.

enum Spacing { kKeep, kTight, kDigit, kBinary, kRelation, kPunct };

Spacing SpacingOf(const Spec& spec) {
  if (spec.kind != kCell) return kKeep;
  static const std::set<std::string> binary = {"I2B", "I2D", "times", "dot", "pm", "mp", "div", "cup", "cap"};
  static const std::set<std::string> relation = {
      "I3D",  "I3C",  "I3E",   "I3A",    "leq",    "geq",     "neq",  "approx", "equiv",    "sim",
      "propto", "in", "notin", "subset", "supset", "larr",    "rarr", "uarr",   "darr",     "lrarr",
      "dlarr", "drarr", "dlrarr", "implies", "iff", "perp", "parallel"};
  const std::string& n = spec.name;
  if (n == "I20") return kKeep;
  if (n.size() == 3 && n[0] == 'I' && n[1] == '3' && n[2] >= '0' && n[2] <= '9') return kDigit;
  if (binary.count(n)) return kBinary;
  if (relation.count(n)) return kRelation;
  if (n == "I2C" || n == "I3B") return kPunct;
  return kTight;
}

// The side space of the digit one, which is as narrow as a letter i: given
// the width of the other digits it would stand in a hole.
int OneSide(const Size& s) { return s.cell >= 24 ? 1 : 0; }

// Side space in dots, by cell height (12, 16, 24, 32).
int SideSpace(Spacing sp, const Size& s) {
  const int k = s.cell <= 12 ? 0 : s.cell <= 16 ? 1 : s.cell <= 24 ? 2 : 3;
  static const int binary[4] = {0, 1, 2, 3};
  static const int relation[4] = {1, 1, 2, 3};
  static const int punct[4] = {0, 1, 2, 3};
  switch (sp) {
    case kBinary: return binary[k];
    case kRelation: return relation[k];
    case kPunct: return punct[k];
    default: return 0;
  }
}

// The dots of p cut to their ink's columns and given `left` and `right`
// blank columns (or, with width > 0, centred in that many columns); the pen
// of an outline glyph moves with the ink. A glyph without ink stays.
Placed Refit(Placed p, int left, int right, int width = 0) {
  const Box bx = Bounds(p.bm);
  if (bx.w() <= 0) return p;
  if (width > 0) {
    left = std::max(0, (width - bx.w()) / 2);
    right = std::max(0, width - bx.w() - left);
  }
  Bitmap b(bx.w() + left + right, p.bm.h);
  for (int y = 0; y < p.bm.h; ++y)
    for (int x = bx.x0; x <= bx.x1; ++x)
      if (p.bm.get(x, y)) b.set(x - bx.x0 + left, y);
  p.penX += left - bx.x0;
  p.bm = std::move(b);
  return p;
}

// The prime as a face draws it is a short tick, a dot at the small sizes:
// it is rendered larger until its stroke is about a quarter of the cell.
Placed PrimeGlyph(FaceId f, uint32_t cp, const Size& s, const std::string& name) {
  const int want = s.cell / 4 + 1;
  int px = s.px;
  for (; px < s.px * 3; ++px)
    if (Bounds(RenderInk(f, cp, px).bm).h() >= want) break;
  return CellGlyph(f, cp, s, name, px);
}

Placed MakeShape(const Spec& spec, const Size& size);

Placed Make(const Spec& spec, const Size& size) {
  Placed p = MakeShape(spec, size);
  const Spacing sp = SpacingOf(spec);
  if (sp == kKeep) return p;
  if (spec.name == "I31") return Refit(std::move(p), OneSide(size), OneSide(size));
  if (sp == kDigit) {
    // Tabular: the width of the widest digit's ink at this size.
    static std::map<int, int> widths;
    int& w = widths[size.cell];
    if (w == 0) {
      for (int c = '0'; c <= '9'; ++c) {
        if (c == '1') continue;
        Spec d = spec;
        d.name = "I3" + std::string(1, char(c));
        d.cp = uint32_t(c);
        w = std::max(w, Bounds(MakeShape(d, size).bm).w());
      }
    }
    return Refit(std::move(p), 0, 0, w);
  }
  const int side = SideSpace(sp, size);
  switch (sp) {
    case kPunct: return Refit(std::move(p), 0, side);
    default: return Refit(std::move(p), side, side);
  }
}

Placed MakeShape(const Spec& spec, const Size& size) {
  if (const std::vector<std::string>* art = HandAtSize(spec.name, size)) return Drawn(FromArt(*art));
  if (spec.kind == kCell && spec.cp == 0x2032) return PrimeGlyph(Pick(spec), spec.cp, size, spec.name);
  switch (spec.kind) {
    case kHand: {
      Bitmap b = FromArt(*spec.art);
      return Drawn(spec.mirror ? MirrorX(b) : b);
    }
    case kTall:
      return TallGlyph(Pick(spec), spec.cp, size.tall);
    case kCell:
      break;
  }
  FaceId f = Pick(spec);
  if (SansAtSize(spec.name, size) && HasChar(kSans, spec.cp)) f = kSans;
  return CellGlyph(f, spec.cp, size, spec.name);
}

// ---------------------------------------------------------------------------
// Output

void AppendImage(std::string& out, const Bitmap& b) {  // one glyph image
  const int c = (b.w - 1) / 8 + 1;
  auto le16 = [&](int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
  };
  le16(b.w - 1);
  le16(b.h - 1);
  for (int y = 0; y < b.h; ++y) {
    std::string row(size_t(c), '\0');
    for (int x = 0; x < b.w; ++x)
      if (b.get(x, y)) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
    for (int p = 0; p < 4; ++p) out += row;  // white: all four colour planes alike
  }
  le16(0);
}

void Dump(const Bitmap& b) {
  for (int y = 0; y < b.h; ++y) {
    std::string s;
    for (int x = 0; x < b.w; ++x) s += b.get(x, y) ? '#' : '.';
    std::printf("%s\n", s.c_str());
  }
}

void CheckNames(const std::vector<Spec>& set) {
  std::set<std::string> seen;
  for (const Spec& s : set) {
    if (s.name.size() > 8) Fail("glyph name longer than 8 characters: " + s.name);
    if (s.name.find_first_of("./\\:*?") != std::string::npos) Fail("glyph name unfit for a file name: " + s.name);
    if (!seen.insert(Upper(s.name)).second) Fail("two glyphs named " + Upper(s.name));
  }
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// An outline glyph's dots must be the face's rendering at its pen and
// baseline, dot for dot, for OUTLINES to place the face's character there.
// False when some of the face's dots were cut off (the bar at 32 dots loses
// a row): the image is then not the whole character and gets no line.
bool WholeOutline(const std::string& name, const Size& s, const Placed& p) {
  const Ink ink = RenderInk(p.face, p.cp, p.px);
  Bitmap expect(p.bm.w, p.bm.h);
  int outside = 0;
  for (int y = 0; y < ink.bm.h; ++y)
    for (int x = 0; x < ink.bm.w; ++x) {
      if (!ink.bm.get(x, y)) continue;
      const int ix = p.penX + ink.left + x, iy = p.baseRow - ink.top + y;
      if (ix < 0 || iy < 0 || ix >= p.bm.w || iy >= p.bm.h) ++outside;
      expect.set(ix, iy);
    }
  if (expect.dots != p.bm.dots)
    Fail(std::string(s.dir) + " " + name + ": the dots are not the face's at PEN-X and BASELINE-ROW");
  return outside == 0;
}

std::string OutlineLine(const std::string& name, const Placed& p, const std::string& image) {
  char b[200];
  std::snprintf(b, sizeof b, "%s %s %04X %d %d %d %016llx\n", name.c_str(), kFaceFiles[p.face], unsigned(p.cp), p.px,
                p.penX, p.baseRow, static_cast<unsigned long long>(Fnv1a64(image)));
  return b;
}

std::string Utf8(uint32_t cp) {
  std::string o;
  if (cp < 0x80) {
    o += char(cp);
  } else if (cp < 0x800) {
    o += char(0xC0 | (cp >> 6)), o += char(0x80 | (cp & 0x3F));
  } else {
    o += char(0xE0 | (cp >> 12)), o += char(0x80 | ((cp >> 6) & 0x3F)), o += char(0x80 | (cp & 0x3F));
  }
  return o;
}

// The named glyphs as a Markdown table (the "I" and "T" glyphs are a rule,
// not a list).
void Markdown(const std::vector<Spec>& set) {
  std::printf("| Write | Glyph | Meaning |\n|---|---|---|\n");
  for (const Spec& s : set) {
    const bool hex = s.name.size() == 3 && (s.name[0] == 'I' || s.name[0] == 'T') &&
                     std::isxdigit(static_cast<unsigned char>(s.name[1])) &&
                     std::isxdigit(static_cast<unsigned char>(s.name[2]));
    if (hex) continue;
    const std::string glyph = s.kind == kHand ? "(drawn)" : Utf8(s.cp);
    std::printf("| `$%s` | %s | %s |\n", s.name.c_str(), glyph.c_str(), s.meaning.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string fontsDir = "/usr/share/fonts/truetype/dejavu", outDir, dumpName;
  int dumpSize = 24;
  bool markdown = false, chr = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fonts" && i + 1 < argc) {
      fontsDir = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      outDir = argv[++i];
    } else if (a == "--chr") {
      chr = true;
    } else if (a == "--markdown") {
      markdown = true;
    } else if (a == "--dump" && i + 2 < argc) {
      dumpName = argv[++i];
      dumpSize = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: glyphgen [--fonts DIR] (--out DIR [--chr] | --markdown | --dump NAME SIZE)\n");
      return 2;
    }
  }
  const std::vector<Spec> set = GlyphSet();
  CheckNames(set);
  if (markdown) {
    Markdown(set);
    return 0;
  }
  OpenFaces(fontsDir);
  if (!dumpName.empty()) {
    for (const Size& s : kSizes) {
      if (s.cell != dumpSize) continue;
      for (const Spec& g : set)
        if (Upper(g.name) == Upper(dumpName)) {
          const Placed p = Make(g, s);
          const Bitmap& b = p.bm;
          std::printf("%s %s %dx%d\n", s.dir, g.name.c_str(), b.w, b.h);
          Dump(b);
          return 0;
        }
    }
    Fail("no glyph " + dumpName + " at size " + std::to_string(dumpSize));
  }
  if (outDir.empty()) Fail("no output directory (--out)");
  int total = 0;
  for (const Size& s : kSizes) {
    struct Out {
      std::string file, image, outline;
      bool operator<(const Out& o) const { return file < o.file; }
    };
    std::vector<Out> glyphs;
    for (const Spec& g : set) {
      if (g.onlyFont24 && s.cell != 24) continue;
      Placed p = Make(g, s);
      const Bitmap& b = p.bm;
      if (b.w > 64 || b.h > 64) Fail("glyph " + g.name + " larger than 64 x 64");
      if (p.outline && !WholeOutline(g.name, s, p)) p.outline = false;
      std::string image;
      AppendImage(image, b);
      const std::string name = Upper(g.name);
      glyphs.push_back({name + ".chr", image, p.outline ? OutlineLine(name, p, image) : std::string()});
    }
    std::sort(glyphs.begin(), glyphs.end());
    const std::string dir = outDir + "/" + s.dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Fail("cannot make " + dir + ": " + ec.message());
    std::string font, outlines;
    for (const auto& [file, image, outline] : glyphs) {
      outlines += outline;
      const std::string name = file.substr(0, file.size() - 4);
      vm::AppendFontRecord(font, name, reinterpret_cast<const uint8_t*>(image.data()), image.size());
      if (chr && !WriteFile(dir + "/" + file, image)) Fail("cannot write " + dir + "/" + file);
    }
    if (!WriteFile(dir + "/FONT", font)) Fail("cannot write " + dir + "/FONT");
    if (!WriteFile(dir + "/OUTLINES", outlines)) Fail("cannot write " + dir + "/OUTLINES");
    total += int(glyphs.size());
  }
  if (gClipped) Fail(std::to_string(gClipped) + " glyphs do not fit in their cells");
  // The glyph index holds 1000 entries for all directories together.
  if (total > 1000) Fail("more than 1000 glyphs in all: " + std::to_string(total));
  return 0;
}
