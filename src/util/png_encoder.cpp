#include "util/png_encoder.h"

#include <png.h>
#include <zlib.h>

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
// deflate block with the fixed codes, each byte a literal unless it
// repeats the byte before it (a copy from one byte back, up to 258 at a
// time). A page of paper is mostly such runs, which cost a few bits per
// 258 bytes and no work per byte; the checksum of a run is computed at once.
class RunDeflate {
 public:
  // flip: XORed into every byte as it is written.
  explicit RunDeflate(uint8_t flip = 0) : flip_(flip) {
    out_.resize(1 << 16);
    Put(0x78, 8);  // deflate, 32 KiB window
    Put(0x01, 8);  // the check bits of the header
    Put(1, 1);     // the final block
    Put(1, 2);     // fixed codes
  }

  // The bytes of the image in order (a row's filter byte, then the row).
  void Add(const uint8_t* p, size_t n) {
    size_t i = 0;
    const Table& codes = Codes();
    while (i < n) {
      const uint8_t b = p[i];
      if (i + 1 == n || p[i + 1] != b) {
        // A byte unlike the next: a literal (most of a line of text).
        const uint8_t v = b ^ flip_;
        s1_ += v;
        s2_ += s1_;
        if (++unreduced_ >= 4096) Reduce();
        Put(codes.literal[v].bits, codes.literal[v].n);
        ++i;
        continue;
      }
      size_t run = 1;
      const uint64_t same = 0x0101010101010101ull * b;
      // Long runs (paper) are compared a block at a time.
      if (i + run + kBlock <= n) {
        uint64_t w;
        std::memcpy(&w, p + i + run, 8);
        if (w == same) {
          if (blockOf_ != b) {
            std::memset(block_, b, kBlock);
            blockOf_ = b;
          }
          while (i + run + kBlock <= n && std::memcmp(p + i + run, block_, kBlock) == 0) run += kBlock;
        }
      }
      while (i + run + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i + run, 8);
        if (w != same) break;
        run += 8;
      }
      while (i + run < n && p[i + run] == b) ++run;
      Run(uint8_t(b ^ flip_), run);
      i += run;
    }
  }

  // Ends the stream; its bytes.
  std::vector<uint8_t>& Finish() {
    Put(0, 7);  // end of block
    out_.resize(used_);
    for (; fill_ > 0; fill_ -= 8) {
      out_.push_back(uint8_t(acc_));
      acc_ >>= 8;
    }
    fill_ = 0;
    const uint32_t adler = uint32_t((s2_ % kBase) << 16 | (s1_ % kBase));
    for (int k = 3; k >= 0; --k) out_.push_back(uint8_t(adler >> (8 * k)));
    return out_;
  }

 private:
  static constexpr uint32_t kBase = 65521;

  // The byte b, n times: a literal, then copies of the byte before it.
  void Run(uint8_t b, size_t n) {
    // The checksum after n bytes b: s1 grows by n*b, s2 by n*s1 + b*n(n+1)/2
    // (taken modulo kBase every few thousand bytes, as the sums stay far
    // below 2^64 until then; runs are at most a row long).
    s2_ += n * s1_ + uint64_t(b) * (n * (n + 1) / 2);
    s1_ += n * b;
    unreduced_ += n;
    if (unreduced_ >= 4096) Reduce();
    const Code& lit = Codes().literal[b];
    Put(lit.bits, lit.n);
    size_t left = n - 1;
    while (left >= 3) {
      size_t len = left > 258 ? 258 : left;
      // Never leave one or two bytes that no copy can take.
      if (left - len == 1 || left - len == 2) len = left - 3;
      const Code& c = Codes().copy[len];
      Put(c.bits, c.n);
      left -= len;
    }
    while (left-- > 0) Put(lit.bits, lit.n);
  }

  void Reduce() {
    s1_ %= kBase;
    s2_ %= kBase;
    unreduced_ = 0;
  }

  // A fixed code with its extra bits, the first bit lowest.
  struct Code {
    uint32_t bits = 0;
    int n = 0;
  };
  struct Table {
    Code literal[256];
    Code copy[259];  // a copy of 3..258 bytes from one byte back
  };

  static uint32_t Reverse(uint32_t code, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
    return r;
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
        c.n += 5;  // distance code 0 (one byte back): five zero bits
        t.copy[len] = c;
      }
      return t;
    }();
    return t;
  }

  // Bits, the first bit lowest, as deflate writes them.
  // (Four bytes at a time: a code and its extra bits are at most 18 bits.)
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

  static constexpr size_t kBlock = 128;
  uint8_t flip_ = 0;
  uint8_t block_[kBlock];
  int blockOf_ = -1;  // the byte block_ holds
  std::vector<uint8_t> out_;  // used_ bytes written so far (until Finish)
  size_t used_ = 0;
  uint64_t acc_ = 0;
  int fill_ = 0;
  uint64_t s1_ = 1, s2_ = 0;
  size_t unreduced_ = 0;
};

// Kept apart, with nothing that has a destructor created after the setjmp.
bool Encode(const PngFormat& f, uint8_t* buffer, const PngRowSource& row, Output& out, size_t rowBytes,
            std::vector<uint8_t>* runData) {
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
  if (f.runsOnly) png_set_compression_strategy(png, Z_RLE);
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
  if (runData) {
    // The image data made beforehand, as one chunk.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), runData->data(), runData->size());
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  } else if (f.setBitsBlack) {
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

bool EncodePng(const PngFormat& format, size_t rowBytes, const PngRowSource& row, const PngByteSink& sink,
               std::string* message) {
  std::vector<uint8_t> buffer(rowBytes);
  Output out;
  out.sink = &sink;
  std::vector<uint8_t> runData;
  if (format.runsOnly) {
    const uint8_t flip = format.setBitsBlack ? 0xFF : 0;
    RunDeflate z(flip);
    const uint8_t none = flip;  // the filter byte of every row (0), before the flip
    for (int y = 0; y < format.height; ++y) {
      z.Add(&none, 1);
      z.Add(row(y, buffer.data()), rowBytes);
    }
    runData.swap(z.Finish());
  }
  const bool ok = Encode(format, buffer.data(), row, out, rowBytes, format.runsOnly ? &runData : nullptr);
  if (!ok && message) *message = out.message;
  return ok;
}

}  // namespace vm
