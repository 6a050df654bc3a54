/*
 * Renders a planar graphics page as terminal escape sequences and reads the probe replies that
 * tell which kind of picture the terminal shows. ParseTerminalReplies fills the struct from which
 * ResolveTermGraphics picks a kind, and that kind with the cell height fixes the band height for
 * the life of a TerminalPicture. Update compares the page with its copy of the plane bytes last
 * sent and hands the differing bands to SixelImage or KittyImage. The sixel path goes through
 * function pointers that are null until LoadSixel has bound them.
 */
#include "platform/terminal_picture.h"

#include <sixel/sixel.h>

#include <algorithm>
#include <cstring>

#include "platform/runtime_library.h"

// The libsixel functions this file calls, loaded with the first sixel
// picture (platform/runtime_library.h).
#define VM_SIXEL_FUNCTIONS(X)                                                                           \
  X(sixel_dither_new) X(sixel_dither_set_palette) X(sixel_dither_set_pixelformat) X(sixel_dither_unref) \
  X(sixel_encode) X(sixel_output_new) X(sixel_output_set_palette_type) X(sixel_output_unref)

namespace vm {

namespace {

// Pointers named as the functions, so that the calls below read as
// libsixel calls: inside this namespace they hide the library's
// declarations.
#define VM_SIXEL_POINTER(name) decltype(&::name) name = nullptr;
// The same list makes the null pointers here and the Bind calls in LoadSixel, so a function added
// to it is declared and bound together.
VM_SIXEL_FUNCTIONS(VM_SIXEL_POINTER)
#undef VM_SIXEL_POINTER

// False when libsixel cannot be loaded (no picture is shown then).
bool LoadSixel() {
  // The static runs the lambda once, so a failed load is remembered too and not tried again for
  // each band.
  static const bool loaded = [] {
    static RuntimeLibrary library("libsixel.so.1");
    std::string why;
    if (!library.Load(why)) return false;
#define VM_SIXEL_BIND(name) \
  if (!library.Bind(name, #name, why)) return false;
    VM_SIXEL_FUNCTIONS(VM_SIXEL_BIND)
#undef VM_SIXEL_BIND
    return true;
  }();
  return loaded;
}

// A control string's end: ESC "\" (or BEL, which some terminals use).
size_t StringEnd(std::string_view s, size_t from, size_t& after) {
  // An ESC as the last byte does not count as an end, since its backslash may still be coming. The
  // caller then sees npos, and after is left unset.
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\x07') {
      after = i + 1;
      return i;
    }
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') {
      after = i + 2;
      return i;
    }
  }
  return std::string_view::npos;
}

// Output callback for libsixel: priv is the string whose address SixelImage gave to
// sixel_output_new, and the encoder may call this many times for one image.
int SixelWrite(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
  return size;
}

void Base64(const uint8_t* p, size_t n, std::string& out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 2 < n; i += 3) {
    const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8 | p[i + 2];
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left over: the missing ones count as zero bits and "=" fills the group to
  // four characters, so the single byte FFh gives "/w==".
  if (i < n) {
    unsigned v = unsigned(p[i]) << 16;
    if (i + 1 < n) v |= unsigned(p[i + 1]) << 8;
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < n ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
}

}  // namespace

TerminalReplies ParseTerminalReplies(std::string_view s) {
  TerminalReplies r;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '\x1b' || i + 1 >= s.size()) {
      // Ordinary bytes, and an ESC with nothing after it, are kept as typed keys.
      r.rest += s[i++];
      continue;
    }
    if (s[i + 1] == '_' && i + 2 < s.size() && s[i + 2] == 'G') {
      size_t after = 0;
      const size_t end = StringEnd(s, i + 3, after);
      // An unfinished sequence ends the parse, and its bytes go neither into a reply nor into
      // rest.
      if (end == std::string_view::npos) break;  // not all there yet
      const std::string_view body = s.substr(i + 3, end - i - 3);
      const size_t semi = body.find(';');
      // The body of a good answer looks like "i=31;OK"; any other text after the semicolon is an
      // error message. The reply is consumed in both cases, so that it does not turn up as keys.
      if (semi != std::string_view::npos && body.substr(semi + 1, 2) == "OK") r.kitty = true;
      i = after;
      continue;
    }
    if (s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
      if (j >= s.size()) break;
      const std::string_view params = s.substr(i + 2, j - i - 2);
      const char fin = s[j];
      if (fin == 'c' && !params.empty() && params[0] == '?') {
        r.complete = true;
        // Starts past the "?" and compares whole fields: "?62;4" names sixel, while "?64" does
        // not.
        size_t k = 1;
        while (k < params.size()) {
          size_t e = params.find(';', k);
          if (e == std::string_view::npos) e = params.size();
          if (params.substr(k, e - k) == "4") r.sixel = true;
          k = e + 1;
        }
        i = j + 1;
        continue;
      }
      // The cell size comes height first: "6;20;10" gives height 20 and width 10. The 10000 limit
      // in the digit loops keeps the numbers from overflowing an int.
      if (fin == 't' && params.rfind("6;", 0) == 0) {
        int h = 0, w = 0;
        size_t k = 2;
        while (k < params.size() && params[k] >= '0' && params[k] <= '9' && h < 10000) h = h * 10 + (params[k++] - '0');
        if (k < params.size() && params[k] == ';') ++k;
        while (k < params.size() && params[k] >= '0' && params[k] <= '9' && w < 10000) w = w * 10 + (params[k++] - '0');
        r.cell_height = h;
        r.cell_width = w;
        i = j + 1;
        continue;
      }
    }
    // Some other sequence, such as a cursor key: only the ESC is taken here, and the following
    // rounds add the remaining bytes to rest in order.
    r.rest += s[i++];
  }
  return r;
}

TermGraphics ResolveTermGraphics(TermGraphics asked, const TerminalReplies& replies) {
  if (asked != TermGraphics::kAuto) return asked;
  if (replies.sixel) return TermGraphics::kSixel;
  if (replies.kitty) return TermGraphics::kKitty;
  return TermGraphics::kNone;
}

TerminalPicture::TerminalPicture(TermGraphics kind, int top_row, int cell_height)
    : kind_(kind), top_row_(top_row), band_(kind == TermGraphics::kSixel && cell_height > 0 ? cell_height : 16) {}

// Rounds up, so a partial band gets a row too: 400 dot rows in bands of 18 take 23 rows, the last
// with 4 dot rows.
int TerminalPicture::Rows(int page_height) const { return (page_height + band_ - 1) / band_; }

std::string TerminalPicture::SixelImage(const PlanarPage& page, const Palette16& palette, int first, int count) {
  std::vector<uint8_t> pixels(size_t(page.width) * size_t(count));
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < page.width; ++x) pixels[size_t(y) * size_t(page.width) + size_t(x)] = uint8_t(page.Dot(x, first + y));
  uint8_t pal[16 * 3];
  for (size_t i = 0; i < 16; ++i) {
    pal[i * 3] = palette[i].r;
    pal[i * 3 + 1] = palette[i].g;
    pal[i * 3 + 2] = palette[i].b;
  }
  std::string out;
  // Has to come before the first sixel_ call below, which goes through a pointer that this binds.
  if (!LoadSixel()) return out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, SixelWrite, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) {
    sixel_output_unref(output);
    return {};
  }
  sixel_dither_set_palette(dither, pal);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
  // The callback has been appending to out during the encoding, so a failure can leave part of an
  // image there; it is dropped.
  if (SIXEL_FAILED(sixel_encode(pixels.data(), page.width, count, 8, dither, output))) out.clear();
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return out;
}

std::string TerminalPicture::KittyImage(const PlanarPage& page, const Palette16& palette, int first, int count,
                                        int id) {
  std::vector<uint8_t> rgb(size_t(page.width) * size_t(count) * 3);
  uint8_t* o = rgb.data();
  for (int y = 0; y < count; ++y) {
    for (int x = 0; x < page.width; ++x) {
      // The mask keeps the index inside the 16 palette entries.
      const Rgb& c = palette[size_t(page.Dot(x, first + y) & 15)];
      *o++ = c.r;
      *o++ = c.g;
      *o++ = c.b;
    }
  }
  std::string data;
  Base64(rgb.data(), rgb.size(), data);
  std::string out;
  // The protocol allows at most 4096 base64 characters a command. A band of 640 x 16 dots is 30720
  // bytes, or 40960 characters, and goes out as 10 chunks, the last with m=0.
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      // Only the first chunk carries the image's keys. q=2 keeps the terminal from answering, as
      // answers would arrive among the typed keys, and C=1 leaves the cursor where it is.
      out += "a=T,q=2,C=1,f=24,s=" + std::to_string(page.width) + ",v=" + std::to_string(count) +
             ",i=" + std::to_string(id) + ",p=1,c=80,r=1,";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, std::min(kChunk, data.size() - std::min(at, data.size())));
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}

std::string TerminalPicture::Update(const PlanarPage& page, const Palette16& palette) {
  if (!page.Valid() || kind_ == TermGraphics::kNone || kind_ == TermGraphics::kAuto) return {};
  const size_t row_bytes = size_t(page.row_bytes);
  const size_t planes = size_t(page.planes);
  // A new palette resends every band even when no dot changed, because the colours are part of
  // each image sent.
  const bool all = !valid_ || shown_width_ != page.width || shown_height_ != page.height ||
                   !(shown_palette_ == palette) || shown_.size() != row_bytes * planes * size_t(page.height);
  // Gives shown_ the size of this page before the loops below index into it.
  if (all) shown_.assign(row_bytes * planes * size_t(page.height), 0);
  std::string out;
  const int bands = Rows(page.height);
  for (int b = 0; b < bands; ++b) {
    const int first = b * band_;
    const int count = std::min(band_, page.height - first);
    bool changed = all;
    // shown_ holds the planes one after another: with 80 bytes a row and 400 rows, row 2 of plane
    // 1 starts at (400 + 2) * 80 = 32160.
    for (int y = first; y < first + count && !changed; ++y)
      for (size_t p = 0; p < planes && !changed; ++p)
        changed = std::memcmp(page.Row(int(p), y), &shown_[(p * size_t(page.height) + size_t(y)) * row_bytes],
                              row_bytes) != 0;
    if (!changed) continue;
    for (int y = first; y < first + count; ++y)
      for (size_t p = 0; p < planes; ++p)
        std::memcpy(&shown_[(p * size_t(page.height) + size_t(y)) * row_bytes], page.Row(int(p), y), row_bytes);
    out += "\x1b[" + std::to_string(top_row_ + b) + ";1H";
    // The id depends only on the band, so a kitty image sent again replaces the earlier one of
    // that band instead of piling up.
    out += kind_ == TermGraphics::kSixel ? SixelImage(page, palette, first, count)
                                         : KittyImage(page, palette, first, count, 100 + b);
  }
  valid_ = true;
  shown_palette_ = palette;
  shown_width_ = page.width;
  shown_height_ = page.height;
  return out;
}

// Leaves valid_ as it is: Invalidate must follow if the same page is to be shown again, or Update
// finds nothing changed.
std::string TerminalPicture::Remove() const {
  if (kind_ == TermGraphics::kKitty) return "\x1b_Ga=d,q=2\x1b\\";
  return {};
}

}  // namespace vm
