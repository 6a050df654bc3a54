/*
 * Draws every glyph of four size directories, with its name under it, onto one canvas and saves
 * that as a PNG. WriteGlyphSheet walks kDirs in order; for each directory it reads the FONT
 * records and the single .chr files, then lays them out as framed cells in rows. A running y
 * carries the position from one block to the next, and the canvas grows downwards as dots are set
 * below its last row. SampleText and Assembled add a trial line from the FONT records alone.
 * Colours are kept as one byte per dot until WritePng splits them into four planes.
 */
#include "fonts/glyph_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fonts/glyph_files.h"
#include "graphics/png_writer.h"
#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr int kSheetWidth = 1280;
constexpr int kMargin = 12;
constexpr int kGap = 10;
constexpr int kNameHeight = 16;

// Each value is both a palette index and the set of planes the dot goes into, so a new ink must
// stay within 0 to 15 and needs its colour in WritePng.
enum Ink : uint8_t { kPaper = 0, kDots = 15, kFrame = 7, kTitle = 1, kNote = 4, kGuide = 2 };

// A colour per dot, packed into planes for the PNG writer at the end.
class Canvas {
 public:
  explicit Canvas(int width) : w_(width) {}
  int Height() const { return h_; }
  // The width never changes, so resize only appends blank rows and the dots already set keep their
  // places.
  void Grow(int height) {
    if (height > h_) {
      h_ = height;
      dots_.resize(size_t(w_) * size_t(h_), kPaper);
    }
  }
  void Set(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= w_) return;
    Grow(y + 1);
    dots_[size_t(y) * size_t(w_) + size_t(x)] = c;
  }
  void Box(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  // The shape (first plane row) of a GlyphImage, each dot m x m.
  void Glyph(int x, int y, const uint8_t* image, int m, uint8_t c) {
    const int w = ImageWidth(image), h = ImageHeight(image), cb = PlaneRowBytes(w);
    // After the 4-byte header each dot row takes four plane rows of cb bytes, leftmost dot in the
    // top bit: with cb = 2, row 3 starts at byte 4 + 3 * 2 * 4 = 28.
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col)
        if ((image[4 + size_t(r) * cb * 4 + col / 8] >> (7 - col % 8)) & 1)
          for (int dy = 0; dy < m; ++dy)
            for (int dx = 0; dx < m; ++dx) Set(x + col * m + dx, y + r * m + dy, c);
  }
  // A line with the drawing device's thickening: three dots across, side by
  // side for a steep line, one above another for a flat one.
  void ThickLine(int x1, int y1, int x2, int y2, int m, uint8_t c) {
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Bresenham's line: err weighs the two axes, and one pass may step both. From (0,0) to (4,2)
    // err starts at 2 and the dots are (0,0), (1,1), (2,1), (3,2), (4,2).
    int err = dx + dy, x = x1, y = y1;
    for (;;) {
      for (int k = -1; k <= 1; ++k) Dot(steep ? x + k : x, steep ? y : y + k, m, c);
      if (x == x2 && y == y2) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  void VLine(int x, int y0, int y1, int m, uint8_t c) {
    for (int y = y0; y <= y1; ++y) Dot(x, y, m, c);
  }
  // x and y count glyph dots from the origin: with origin (100, 50) and m = 2, dot (3, 1) fills
  // columns 106-107 and rows 52-53.
  void Dot(int x, int y, int m, uint8_t c) {
    for (int dy = 0; dy < m; ++dy)
      for (int dx = 0; dx < m; ++dx) Set(ox_ + x * m + dx, oy_ + y * m + dy, c);
  }
  // Origin of the magnified drawing of Dot, VLine and ThickLine.
  void Origin(int x, int y) { ox_ = x, oy_ = y; }

  bool WritePng(const std::string& path) const {
    const int rowBytes = (w_ + 7) / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * size_t(h_) * 4, 0);
    RasterView v{bits.data(), w_, h_, rowBytes, 4, 1};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const uint8_t c = dots_[size_t(y) * size_t(w_) + size_t(x)];
        // Bit p of the colour goes to plane p: kNote (4) sets plane 2 only, and x = 10 is mask
        // 0x20 of byte 1.
        for (int p = 0; p < 4; ++p)
          if ((c >> p) & 1) v.Row(0, p, y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    Palette pal{};
    for (PaletteEntry& e : pal) e = {128, 128, 128};
    pal[kPaper] = {255, 255, 255};
    pal[kDots] = {0, 0, 0};
    pal[kFrame] = {214, 214, 214};
    pal[kTitle] = {20, 40, 150};
    pal[kNote] = {190, 20, 20};
    pal[kGuide] = {120, 190, 120};
    return WritePagePng(path, v, 0, pal);
  }

 private:
  int w_, h_ = 0;
  int ox_ = 0, oy_ = 0;
  std::vector<uint8_t> dots_;
};

// Text in the character patterns; returns the width drawn.
int Text(Canvas& cv, CharPatternSource& patterns, int x, int y, std::string_view s, uint8_t c) {
  const int x0 = x;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(s[i]);
    uint16_t code = a;
    if (IsLead(a) && i + 1 < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[++i]);
      SjisToJis(a, b);
      code = uint16_t(a << 8 | b);
    }
    CharPattern p;
    patterns.GetPattern(code, p);
    // p[1] is the width in bytes and the rows start at byte 2: with wu = 2, row 3, column 10 is
    // bit 5 of byte 9.
    const int wu = p[1];
    for (int r = 0; r < 16; ++r)
      for (int col = 0; col < 8 * wu; ++col)
        if ((p[size_t(2 + r * wu + col / 8)] >> (7 - col % 8)) & 1) cv.Set(x + col, y + r, c);
    x += 8 * wu;
  }
  return x - x0;
}

struct SizeDir {
  const char* dir;
  const char* use;
  int sizeCode;  // the size the drawing rules below are applied with
  int cell;
};
const SizeDir kDirs[] = {
    {"Font12", "size codes 0 and 1", 1, 12},
    {"Font16", "size codes 2 and 3", 2, 16},
    {"Font24", "size codes 4, 5, 7 and 8 (and 6 when there is no Font32)", 4, 24},
    {"Font32", "size code 6", 6, 32},
};

// Compares names in upper case and returns the first match, or null. The pointer leads into recs,
// so it holds only while recs is left unchanged.
const FontRecord* Find(const std::vector<FontRecord>& recs, const char* name) {
  const std::string n = UpperSJ(name);
  for (const FontRecord& r : recs)
    if (UpperSJ(r.name) == n) return &r;
  return nullptr;
}

// A line of text set from the "I" (or "T") glyphs side by side, each
// followed by the size's blank dots as the formatter sets them.
int SampleText(Canvas& cv, const std::vector<FontRecord>& recs, int x, int y, std::string_view s, char set, int m,
               const SizeDir& d) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char ch : s) {
    std::string name(1, set);
    name += kHex[ch >> 4];
    name += kHex[ch & 15];
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    // Only letters are looked up in the T set: with set 'T', 'e' gives "T65" but a blank gives
    // "I20".
    const FontRecord* r = Find(recs, (letter || set == 'I') ? name.c_str() : ("I" + name.substr(1)).c_str());
    if (!r) continue;
    cv.Glyph(x, y, r->image.data(), m, kDots);
    // A glyph 12 dots wide at size code 4 and m = 2 moves x by (12 + 4) * 2 = 32; a missing glyph
    // moves it by nothing.
    x += (ImageWidth(r->image.data()) + d.sizeCode) * m;
  }
  return x;
}

// The brace and the integral put together as the formatter draws them, so
// that the joins can be checked by eye.
int Assembled(Canvas& cv, const std::vector<FontRecord>& recs, int x, int y, const SizeDir& d, int m) {
  const int s = d.sizeCode;
  const FontRecord *ul = Find(recs, "BraUL"), *ml = Find(recs, "BraML"), *ll = Find(recs, "BraLL");
  const FontRecord *ur = Find(recs, "BraUR"), *mr = Find(recs, "BraMR"), *lr = Find(recs, "BraLR");
  const FontRecord *iu = Find(recs, "intu"), *il = Find(recs, "intl");
  int right = x;
  if (ul && ml && ll && ur && mr && lr) {
    // "{" and "}" around nothing, three letters high.
    const int height = std::max(3 * d.cell, 6 * s + 8), width = 4 * s + 8 + 4 * d.cell;
    // For size code 4 and 24-dot cells height is 72 and width 120, so M = 36 and R = 116: the
    // middle piece starts at row 33 and the lower one at row 64.
    const int M = height / 2, R = width - 2 * s + 4;
    cv.Origin(x, y);
    cv.Glyph(x + 2 * m, y, ul->image.data(), m, kDots);
    cv.Glyph(x + 2 * m, y + (M - 3) * m, ml->image.data(), m, kDots);
    cv.Glyph(x + 2 * m, y + (height - 8) * m, ll->image.data(), m, kDots);
    const int ulh = ImageHeight(ul->image.data());
    // The guide strokes bridge the pieces, in that example over rows ulh to 33 and 39 to 64.
    // Columns 5 and 6 are 3 and 4 inside the piece, as are R - 5 and R - 4 on the right.
    for (int lx : {5, 6}) cv.VLine(lx, ulh, M - 3, m, kGuide), cv.VLine(lx, M + 3, height - 8, m, kGuide);
    cv.Glyph(x + (R - 8) * m, y, ur->image.data(), m, kDots);
    cv.Glyph(x + (R - 8) * m, y + (M - 3) * m, mr->image.data(), m, kDots);
    cv.Glyph(x + (R - 8) * m, y + (height - 8) * m, lr->image.data(), m, kDots);
    const int urh = ImageHeight(ur->image.data());
    for (int lx : {R - 5, R - 4}) cv.VLine(lx, urh, M - 3, m, kGuide), cv.VLine(lx, M + 3, height - 8, m, kGuide);
    right = x + (width + 8) * m;
  }
  if (iu && il) {
    for (int k : {2, 3}) {  // the smallest integral, and one a letter taller
      const int h = k * d.cell;
      const int ix = right;
      // ThickLine draws from the origin, which must move along with each integral. With 24-dot
      // cells and k = 2, h is 48 and the stroke runs from (11, 35) up to (17, 11).
      cv.Origin(ix, y);
      cv.Glyph(ix + (h / 4 + 1) * m, y, iu->image.data(), m, kDots);
      cv.Glyph(ix, y + (h - 14) * m, il->image.data(), m, kDots);
      cv.ThickLine(11, h - 13, h / 4 + 5, 11, m, kGuide);
      right = ix + (h / 4 + 1 + ImageWidth(iu->image.data()) + 8) * m;
    }
  }
  return right;
}

// The single glyph files of a size directory, sorted by name, as records
// named "NAME.chr"; files that do not hold a whole image are left out.
std::vector<FontRecord> SingleFiles(const std::string& hostDir) {
  namespace fs = std::filesystem;
  std::vector<FontRecord> out;
  std::error_code ec;
  // A directory that is missing or cannot be read just ends the loop, leaving what was found so
  // far.
  for (fs::directory_iterator it(hostDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() < 5 || UpperSJ(file.substr(file.size() - 4)) != ".CHR") continue;
    std::string bytes;
    // The header must be there before ImageBytes reads the size from it; bytes after the image are
    // dropped below.
    if (!hostfs::ReadHostFile(it->path().string(), bytes) || bytes.size() < 4) continue;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t size = ImageBytes(p);
    if (size > int64_t(kLoadBufferBytes) || size > int64_t(bytes.size())) continue;
    FontRecord r;
    r.name = hostfs::Utf8ToSjis(file);
    r.image.assign(p, p + size);
    out.push_back(std::move(r));
  }
  std::sort(out.begin(), out.end(), [](const FontRecord& a, const FontRecord& b) { return a.name < b.name; });
  return out;
}

}  // namespace

bool WriteGlyphSheet(const std::string& homeDir, const std::string& fontSetting, CharPatternSource& patterns,
                     const std::string& pngHostPath, std::string& error, const GlyphSheetOptions& options) {
  const std::string fontPath = GlyphBase(homeDir, fontSetting);
  const int m = std::clamp(options.magnify, 1, 8);
  Canvas cv(kSheetWidth);
  int y = kMargin;
  int read = 0;
  Text(cv, patterns, kMargin, y, "Velmora glyph sheet: write $name in a formula (names are not case-sensitive)", kTitle);
  y += kNameHeight + kGap;
  for (const SizeDir& d : kDirs) {
    const std::string dosName = fontPath + d.dir + "\\FONT";
    std::string bytes;
    std::vector<FontRecord> recs;
    std::string why;
    const bool have = hostfs::ReadHostFile(hostfs::ResolveIn(homeDir, dosName), bytes);
    const bool whole = have && ScanFontRecords(bytes, recs, &why);
    std::vector<FontRecord> singles = SingleFiles(hostfs::ResolveIn(homeDir, fontPath + d.dir));
    // A damaged FONT counts too; read stays 0 only if no directory gives a FONT or a single glyph
    // file.
    if (have || !singles.empty()) ++read;
    std::string title = std::string(d.dir) + ": " + d.use + ", " + std::to_string(recs.size()) + " glyphs in FONT";
    if (!singles.empty()) title += ", " + std::to_string(singles.size()) + " single glyph files";
    Text(cv, patterns, kMargin, y, title, kTitle);
    y += kNameHeight + 4;
    if (!have || !whole) {
      Text(cv, patterns, kMargin, y, have ? dosName + ": " + why : dosName + " is missing", kNote);
      y += kNameHeight + 4;
    }
    // Cells in rows: the glyph in a frame, its name under it; the glyphs of
    // single glyph files last.
    std::vector<FontRecord> cells = recs;
    cells.insert(cells.end(), singles.begin(), singles.end());
    int x = kMargin, rowHeight = 0;
    for (const FontRecord& r : cells) {
      const int gw = ImageWidth(r.image.data()) * m, gh = ImageHeight(r.image.data()) * m;
      // A name needs 8 dots a byte, so at m = 1 a 12-dot glyph named BraUL gets max(14, 40) + 10 =
      // 50 dots.
      const int cellW = std::max(gw + 2, 8 * int(r.name.size())) + kGap;
      // A cell too wide for the sheet stays where it is when it is first in its row, since a new
      // row would not help.
      if (x + cellW > kSheetWidth - kMargin && x > kMargin) {
        x = kMargin;
        y += rowHeight + kNameHeight + kGap;
        rowHeight = 0;
      }
      cv.Box(x, y, x + gw + 1, y + gh + 1, kFrame);
      cv.Glyph(x + 1, y + 1, r.image.data(), m, kDots);
      rowHeight = std::max(rowHeight, gh + 2);
      Text(cv, patterns, x, y + gh + 3, r.name.empty() ? std::string("\"\"") : r.name, kDots);
      x += cellW;
    }
    // The loop moves y only when a row breaks, so the last row is closed here.
    if (!cells.empty()) y += rowHeight + kNameHeight + kGap;
    if (options.samples && !recs.empty()) {
      int sx = SampleText(cv, recs, kMargin, y, "f(x)=ax^2+bx+c, Fg'(y) ", 'I', m, d);
      sx = SampleText(cv, recs, sx, y, "Text sin cos", 'T', m, d);
      Assembled(cv, recs, sx + kGap * 2, y, d, m);
      y += 3 * d.cell * m + kGap * 2;  // the assembled brace is three letters high
    }
    y += kGap;
  }
  cv.Grow(y + kMargin);
  if (read == 0) {
    error = "no glyph files under \"" + fontPath + "\"";
    return false;
  }
  if (!cv.WritePng(pngHostPath)) {
    error = "cannot write " + pngHostPath;
    return false;
  }
  return true;
}

}  // namespace vm
