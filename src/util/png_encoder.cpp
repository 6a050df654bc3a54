#include "util/png_encoder.h"

#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace vm {

namespace {

struct Output {
  const PngByteSink* sink = nullptr;
  bool refused = false;
  std::string message;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  if (!out->refused && !(*out->sink)(data, size)) out->refused = true;
}

void FlushNothing(png_structp) {}

void Fail(png_structp png, png_const_charp message) {
  auto* out = static_cast<Output*>(png_get_error_ptr(png));
  out->message = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The image data of a runsOnly PNG as a zlib stream of our own: one
// deflate block with the fixed codes. Each row is its filter byte (0) and
// its bytes; a stretch that repeats the row above is a copy from one row
// back (a blank page, the height of a stroke), a byte repeated is a copy
// from one byte back (paper beside ink), anything else a literal. A copy
// from the row above may run on over the rows below, so a blank part of a
// page costs a few bits a row. The checksum is taken a row at a time, and
// a row like the one above costs no work for it.
// The two sums of the checksum over n bytes, modulo its base: of the
// bytes, and of each byte times the count of bytes from it to the end.
void RowSums(const uint8_t* p, size_t n, uint32_t& sum, uint32_t& weighted) {
  constexpr uint32_t kBase = 65521;
  uint64_t s1 = 0, s2 = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, in stretches short enough for 32-bit sums.
  const __m128i zero = _mm_setzero_si128();
  const __m128i wLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i wHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n - i >= 16) {
    const size_t blocks = std::min<size_t>((n - i) / 16, 256);
    __m128i sums = zero, prefix = zero, w = zero;
    for (size_t k = 0; k < blocks; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // Every block before this one counts sixteen times more for this one.
      prefix = _mm_add_epi64(prefix, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
      w = _mm_add_epi32(w, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), wLow));
      w = _mm_add_epi32(w, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), wHigh));
    }
    alignas(16) uint64_t s[2], pre[2];
    alignas(16) uint32_t ws[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(pre), prefix);
    _mm_store_si128(reinterpret_cast<__m128i*>(ws), w);
    const uint64_t m = blocks * 16;
    const uint64_t a = s[0] + s[1];
    const uint64_t b = 16 * (pre[0] + pre[1]) + uint64_t(ws[0]) + ws[1] + ws[2] + ws[3];
    s2 = (s2 + m * s1 + b) % kBase;
    s1 = (s1 + a) % kBase;
  }
#endif
  for (; i < n; ++i) {
    s1 += p[i];
    s2 += s1;
  }
  sum = uint32_t(s1 % kBase);
  weighted = uint32_t(s2 % kBase);
}

class RowDeflate {
 public:
  // Rows of rowBytes bytes; flip is XORed into every byte of them as they
  // are written. The stream goes into out; prev keeps the row before (both
  // the caller's, kept from one image to the next).
  RowDeflate(size_t rowBytes, uint8_t flip, std::vector<uint8_t>& out, std::vector<uint8_t>& prev)
      : n_(rowBytes), flip_(flip), prev_(prev), out_(out) {
    if (prev_.size() < n_) prev_.resize(n_);
    if (out_.size() < (size_t(1) << 16)) out_.resize(size_t(1) << 16);
    Put(0x78, 8);  // deflate, 32 KiB window
    Put(0x01, 8);  // the check bits of the header
    Put(1, 1);     // the final block
    Put(1, 2);     // fixed codes
    const size_t up = n_ + 1;
    if (up <= kWindow) {
      upOk_ = true;
      upCode_ = DistanceCode(uint32_t(up));
    }
  }

  // The next row, rowBytes bytes.
  void Row(const uint8_t* row) {
    const uint8_t* prev = havePrev_ ? prev_.data() : nullptr;
    const bool same = prev && std::memcmp(row, prev, n_) == 0;
    Checksum(row, same);
    if (same && up_ > 0) {
      // The row above again (blank paper, mostly), inside a copy of it.
      up_ += n_ + 1;
      return;
    }
    if (!upOk_) prev = nullptr;
    // The filter byte, 0: a copy from the row above goes on over it.
    if (up_ > 0 && prev) {
      ++up_;
    } else {
      EndUp();
      Literal(0);
    }
    size_t i = 0;
    while (i < n_) {
      if (up_ > 0) {
        const size_t m = Same(row + i, prev + i, n_ - i);
        up_ += m;
        i += m;
        if (i == n_) break;
        EndUp();
      }
      // A line of text is mostly bytes like neither the ones above nor the
      // next ones: eight at a time where no copy can start.
      while (i + 11 <= n_) {
        const int start = FirstCopyStart8(row + i, prev ? prev + i : nullptr);
        int k = 0;
        for (; k + 2 <= start; k += 2) {
          const Code& c0 = codes_.literal[uint8_t(row[i + k] ^ flip_)];
          const Code& c1 = codes_.literal[uint8_t(row[i + k + 1] ^ flip_)];
          Put(c0.bits | c1.bits << c0.n, c0.n + c1.n);
        }
        if (k < start) Literal(uint8_t(row[i + k] ^ flip_));
        i += size_t(start);
        if (start < 8) break;
      }
      const uint8_t b = row[i];
      // Most bytes of a line of text are like neither the one above nor
      // the next: two looks say so before anything is measured.
      const bool upMay = prev && i + 3 <= n_ && prev[i] == b && prev[i + 1] == row[i + 1] && prev[i + 2] == row[i + 2];
      const bool runMay = i + 3 < n_ && row[i + 1] == b && row[i + 2] == b && row[i + 3] == b;
      if (!upMay && !runMay) {
        Literal(uint8_t(b ^ flip_));
        ++i;
        continue;
      }
      const size_t upLen = upMay ? Same(row + i, prev + i, n_ - i) : 0;
      size_t run = 1;
      while (runMay && i + run < n_) {
        // How far b repeats, a word at a time.
        if (i + run + 8 <= n_) {
          uint64_t w;
          std::memcpy(&w, row + i + run, 8);
          if (w == 0x0101010101010101ull * b) {
            run += 8;
            continue;
          }
        }
        if (row[i + run] != b) break;
        ++run;
      }
      if (upLen >= 3 && upLen + 1 >= run) {
        up_ = upLen;
        i += upLen;
        if (i < n_) EndUp();
        continue;
      }
      if (run >= 4) {
        Literal(uint8_t(b ^ flip_));
        Copies(run - 1, kOneBack);
        i += run;
        continue;
      }
      Literal(uint8_t(b ^ flip_));
      ++i;
    }
    // Kept, as the caller's row may not outlive the call.
    std::memcpy(prev_.data(), row, n_);
    havePrev_ = true;
  }

  // Ends the stream; its length in the caller's buffer.
  size_t Finish() {
    EndUp();
    Put(0, 7);  // end of block
    if (used_ + 12 > out_.size()) out_.resize(used_ + 12);
    for (; fill_ > 0; fill_ = fill_ > 8 ? fill_ - 8 : 0) {
      out_[used_++] = uint8_t(acc_);
      acc_ >>= 8;
    }
    const uint32_t adler = s2_ << 16 | s1_;
    for (int k = 3; k >= 0; --k) out_[used_++] = uint8_t(adler >> (8 * k));
    return used_;
  }

 private:
  static constexpr uint32_t kBase = 65521;
  static constexpr size_t kWindow = 32768;

  // A fixed code with its extra bits, the first bit lowest.
  struct Code {
    uint32_t bits = 0;
    int n = 0;
  };
  struct Table {
    Code literal[256];
    Code length[259];  // a copy of 3..258 bytes, without its distance
  };
  static constexpr Code kOneBack = {0, 5};  // distance code 0: one byte back

  // The bytes from a and b that are alike, up to n.
  static size_t Same(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t k = 0;
    while (k + 8 <= n) {
      uint64_t x, y;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      if (x != y) return k + size_t(__builtin_clzll(x ^ y) / 8);
#else
      if (x != y) return k + size_t(__builtin_ctzll(x ^ y) / 8);
#endif
      k += 8;
    }
    while (k < n && a[k] == b[k]) ++k;
    return k;
  }

  static uint64_t Load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }

  // The first of the eight bytes from p (p[0..10] readable) at which a
  // copy may start, 8 for none: three bytes like the three above (up, when
  // given), or a byte repeated three times after it.
  static int FirstCopyStart8(const uint8_t* p, const uint8_t* up) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each zero byte of v.
    auto zeroBytes = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
    const uint64_t a = Load8(p), a1 = Load8(p + 1), a2 = Load8(p + 2), a3 = Load8(p + 3);
    uint64_t starts = zeroBytes((a ^ a1) | (a ^ a2) | (a ^ a3));
    if (up) starts |= zeroBytes((a ^ Load8(up)) | (a1 ^ Load8(up + 1)) | (a2 ^ Load8(up + 2)));
    if (!starts) return 8;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_clzll(starts) / 8;
#else
    return __builtin_ctzll(starts) / 8;
#endif
  }

  // The checksum over the row and its filter byte. A row the same as the
  // one above adds what that one added.
  void Checksum(const uint8_t* row, bool same) {
    const uint32_t len = uint32_t((n_ + 1) % kBase);
    if (!same) {
      uint32_t sum, weighted;
      RowSums(row, n_, sum, weighted);
      if (flip_) {
        // Each byte b written as 255 - b.
        const uint64_t n = n_;
        sum = uint32_t((255 * n % kBase + kBase - sum) % kBase);
        weighted = uint32_t((255 * (n * (n + 1) / 2 % kBase) % kBase + kBase - weighted) % kBase);
      }
      rowSum_ = sum;
      rowWeighted_ = weighted;
    }
    // The filter byte adds nothing itself; every byte after it counts once
    // more for it in the second sum.
    s2_ = uint32_t((uint64_t(s2_) + uint64_t(len) * s1_ + rowWeighted_) % kBase);
    s1_ = (s1_ + rowSum_) % kBase;
  }

  // n (at least 3) more bytes copied from dist back.
  void Copies(size_t n, Code dist) {
    const Table& t = codes_;
    while (n >= 3) {
      size_t len = n > 258 ? 258 : n;
      // Never leave one or two bytes that no copy can take.
      if (n - len == 1 || n - len == 2) len = n - 3;
      const Code& c = t.length[len];
      Put(c.bits | dist.bits << c.n, c.n + dist.n);
      n -= len;
    }
  }

  // Ends a copy from the row above.
  void EndUp() {
    if (up_ == 0) return;
    const size_t n = up_;
    up_ = 0;
    Copies(n, upCode_);  // it began with at least three bytes
  }

  void Literal(uint8_t v) {
    const Code& c = codes_.literal[v];
    Put(c.bits, c.n);
  }

  static uint32_t Reverse(uint32_t code, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
    return r;
  }

  // The fixed code of a distance of 1..32768 bytes with its extra bits.
  static Code DistanceCode(uint32_t d) {
    static constexpr uint32_t kBaseDist[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int k = 29;
    while (kBaseDist[k] > d) --k;
    const int extra = k < 4 ? 0 : k / 2 - 1;
    return Code{Reverse(uint32_t(k), 5) | (d - kBaseDist[k]) << 5, 5 + extra};
  }

  static const Table& Codes() {
    static const Table t = [] {
      Table t;
      for (uint32_t b = 0; b < 256; ++b)
        t.literal[b] = b < 144 ? Code{Reverse(0x30u + b, 8), 8} : Code{Reverse(0x190u + (b - 144u), 9), 9};
      static constexpr int kBaseLen[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
      static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      for (int len = 3; len <= 258; ++len) {
        int k = 28;
        while (kBaseLen[k] > len) --k;
        const int symbol = 257 + k;
        Code c = symbol < 280 ? Code{Reverse(uint32_t(symbol - 256), 7), 7}
                              : Code{Reverse(uint32_t(0xC0 + symbol - 280), 8), 8};
        c.bits |= uint32_t(len - kBaseLen[k]) << c.n;  // the extra bits
        c.n += kExtra[k];
        t.length[len] = c;
      }
      return t;
    }();
    return t;
  }

  // Bits, the first bit lowest, as deflate writes them (at most 32 at a
  // time: a length with its extra bits and a distance with its own).
  void Put(uint32_t bits, int n) {
    acc_ |= uint64_t(bits) << fill_;
    fill_ += n;
    if (fill_ >= 32) {
      if (used_ + 4 > out_.size()) out_.resize(out_.size() * 2 + 64);
      uint8_t* o = out_.data() + used_;
      o[0] = uint8_t(acc_);
      o[1] = uint8_t(acc_ >> 8);
      o[2] = uint8_t(acc_ >> 16);
      o[3] = uint8_t(acc_ >> 24);
      used_ += 4;
      acc_ >>= 32;
      fill_ -= 32;
    }
  }

  const Table& codes_ = Codes();
  size_t n_;
  uint8_t flip_;
  bool upOk_ = false;
  Code upCode_;
  std::vector<uint8_t>& prev_;  // the row before
  bool havePrev_ = false;
  size_t up_ = 0;  // bytes of the copy from the row above in progress
  std::vector<uint8_t>& out_;  // used_ bytes written so far
  size_t used_ = 0;
  uint64_t acc_ = 0;
  int fill_ = 0;
  uint32_t s1_ = 1, s2_ = 0;
  uint32_t rowSum_ = 0, rowWeighted_ = 0;
};

// Kept apart, with nothing that has a destructor created after the setjmp.
bool EncodeWithLibpng(const PngFormat& f, uint8_t* buffer, const PngRowSource& row, Output& out, size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Fail, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteBytes, FlushNothing);
  if (f.compression >= 0) png_set_compression_level(png, f.compression);
  if (f.unfiltered) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth,
               f.colour == PngColour::kPalette ? PNG_COLOR_TYPE_PALETTE
               : f.colour == PngColour::kRgb   ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (f.colour == PngColour::kPalette) {
    png_color colours[256];
    const int n = f.paletteSize < 0 ? 0 : f.paletteSize > 256 ? 256 : f.paletteSize;
    for (int i = 0; i < n; ++i)
      colours[i] = png_color{f.paletteRgb[3 * i], f.paletteRgb[3 * i + 1], f.paletteRgb[3 * i + 2]};
    png_set_PLTE(png, info, colours, n);
  }
  if (f.dotsPerInch > 0) {
    const png_uint_32 ppm = png_uint_32(std::lround(f.dotsPerInch / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  if (f.setBitsBlack) {
    for (int y = 0; y < f.height && !out.refused; ++y) {
      const uint8_t* r = row(y, buffer);
      for (size_t i = 0; i < rowBytes; ++i) buffer[i] = uint8_t(~r[i]);
      png_write_row(png, buffer);
    }
    png_write_end(png, info);
  } else {
    for (int y = 0; y < f.height && !out.refused; ++y) png_write_row(png, const_cast<png_bytep>(row(y, buffer)));
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  return !out.refused;
}

}  // namespace

namespace {

void PutBig32(std::vector<uint8_t>& v, uint32_t x) {
  for (int k = 3; k >= 0; --k) v.push_back(uint8_t(x >> (8 * k)));
}

// A chunk whose data are the bytes of v from `from` on, its length put
// before them (at from - 8, with its type) and its CRC after them.
void CloseChunk(std::vector<uint8_t>& v, size_t from) {
  const size_t n = v.size() - from;
  for (int k = 0; k < 4; ++k) v[from - 8 + size_t(k)] = uint8_t(n >> (8 * (3 - k)));
  PutBig32(v, uint32_t(crc32(0, v.data() + from - 4, uInt(n + 4))));
}

size_t OpenChunk(std::vector<uint8_t>& v, const char* type) {
  v.insert(v.end(), 4, 0);
  v.insert(v.end(), type, type + 4);
  return v.size();
}

}  // namespace

bool PngEncoder::Encode(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
                        std::string* message) {
  if (buffer_.size() < rowBytes) buffer_.resize(rowBytes);
  if (!format.runsOnly) {
    Output out;
    out.sink = &sink;
    const bool ok = EncodeWithLibpng(format, buffer_.data(), row, out, rowBytes);
    if (!ok && message) *message = out.message;
    return ok;
  }
  // The whole file made here: the signature, the header (and palette and
  // resolution) chunks, the image data as one chunk, the end.
  const int channels = format.colour == PngColour::kRgb ? 3 : 1;
  const int depth = format.bitDepth;
  const bool depthOk = format.colour == PngColour::kRgb ? depth == 8 : (depth == 1 || depth == 4 || depth == 8);
  if (format.width <= 0 || format.height <= 0 || !depthOk ||
      rowBytes != (size_t(format.width) * size_t(channels * depth) + 7) / 8) {
    if (message) *message = "the image has no size, or rows of another size than its width";
    return false;
  }
  RowDeflate z(rowBytes, format.setBitsBlack ? 0xFF : 0, stream_, prev_);
  for (int y = 0; y < format.height; ++y) z.Row(row(y, buffer_.data()));
  const size_t streamBytes = z.Finish();

  head_.clear();
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  head_.insert(head_.end(), kSignature, kSignature + 8);
  size_t at = OpenChunk(head_, "IHDR");
  PutBig32(head_, uint32_t(format.width));
  PutBig32(head_, uint32_t(format.height));
  head_.push_back(uint8_t(depth));
  head_.push_back(format.colour == PngColour::kPalette ? 3 : format.colour == PngColour::kRgb ? 2 : 0);
  head_.insert(head_.end(), 3, 0);  // deflate, the standard filters, no interlace
  CloseChunk(head_, at);
  if (format.colour == PngColour::kPalette) {
    at = OpenChunk(head_, "PLTE");
    const int n = format.paletteSize < 1 ? 1 : format.paletteSize > 256 ? 256 : format.paletteSize;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) head_.push_back(i < format.paletteSize ? format.paletteRgb[3 * i + c] : 0);
    CloseChunk(head_, at);
  }
  if (format.dotsPerInch > 0) {
    at = OpenChunk(head_, "pHYs");
    const uint32_t ppm = uint32_t(std::lround(format.dotsPerInch / 0.0254));
    PutBig32(head_, ppm);
    PutBig32(head_, ppm);
    head_.push_back(1);  // per metre
    CloseChunk(head_, at);
  }
  // The image data's chunk: its length and type here, its CRC after it.
  PutBig32(head_, uint32_t(streamBytes));
  head_.insert(head_.end(), {'I', 'D', 'A', 'T'});
  uLong crc = crc32(0, head_.data() + head_.size() - 4, 4);
  crc = crc32(crc, stream_.data(), uInt(streamBytes));
  uint8_t tail[16];
  for (int k = 0; k < 4; ++k) tail[k] = uint8_t(crc >> (8 * (3 - k)));
  static const uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::memcpy(tail + 4, kEnd, 12);
  return sink(head_.data(), head_.size()) && sink(stream_.data(), streamBytes) && sink(tail, sizeof tail);
}

bool EncodePng(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
               std::string* message) {
  PngEncoder encoder;
  return encoder.Encode(format, rowBytes, row, sink, message);
}

}  // namespace vm
