// The character generator: the dot pattern of one character by request code.
//
// Request codes: high byte the JIS X 0208 row (21h-7Eh) and low byte the cell
// of a kanji, answered with a 16 x 16 pattern; for a one-byte character b
// (JIS X 0201: roman with the yen sign at 5Ch, half-width katakana at
// A1h-DFh) high byte 0, or 29h (b below 80h) or 2Ah (b of 80h and above),
// low byte b, answered with an 8 x 16 pattern. A code without a character
// gives a blank pattern of its size.
//
// Pattern layout (34 bytes at most): height in units of 8 dots (2), width in
// units of 8 dots (2 for a kanji, 1 for a one-byte character), then the rows
// from the top, each width-units bytes, leftmost dot in bit 7.
//
// ShinonomePatterns reads the Shinonome 16-dot bitmap fonts of Debian's
// xfonts-shinonome with FreeType:
//   kanji     $VELMORA_KANJI_FONT, else /usr/share/fonts/X11/misc/shnmk16.pcf.gz
//   one-byte  $VELMORA_ANK_FONT,   else /usr/share/fonts/X11/misc/shnm8x16r.pcf.gz
// Their character maps carry no encoding, so the JIS code (row x 256 + cell)
// or the one-byte code is the character code. Each pattern is rendered when
// first asked for and kept. A font that cannot be opened gives one warning
// (through the warning sink, stderr by default) and blank patterns.
//
// TablePatterns reads the same patterns from the pattern table "CHARPAT.DAT"
// of the home directory, which tools/patgen renders from those fonts at
// build time, so that a program start opens no font. The table (all
// integers little-endian):
//   0    8 bytes   "VMCPAT1\n"
//   8    4 bytes   kanji slots, 8836 (94 rows x 94 cells, row 21h first)
//   12   4 bytes   one-byte slots, 256
//   16   248 bytes the kanji font it was made from: its path (232 bytes,
//                  NUL-padded), its size and the seconds of its time stamp
//                  (8 bytes each)
//   264  248 bytes the one-byte font it was made from, the same way
//   512  one byte a slot, kanji slots then one-byte slots: 2 when the font
//        has the character, else 0 (its pattern is then blank)
//   9604 the kanji patterns, 32 bytes each, then the one-byte patterns,
//        16 bytes each: the rows of the pattern without its two size bytes
// OpenCharPatterns takes the table when it is whole and was made from the
// fonts in use as they are now (path, size and time stamp), and the fonts
// themselves otherwise.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

constexpr size_t kCharPatternBytes = 34;
using CharPattern = std::array<uint8_t, kCharPatternBytes>;

class CharPatternSource {
 public:
  virtual ~CharPatternSource() = default;
  // The pattern of a request code. Always written; false when the code has
  // no character (the pattern is then blank).
  virtual bool GetPattern(uint16_t code, CharPattern& out) = 0;
};

// A source that threads share: one request at a time reaches the source
// behind it (font renderers keep state between requests).
class SynchronizedPatterns : public CharPatternSource {
 public:
  explicit SynchronizedPatterns(CharPatternSource& source) : source_(source) {}
  bool GetPattern(uint16_t code, CharPattern& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_.GetPattern(code, out);
  }

 private:
  CharPatternSource& source_;
  std::mutex mutex_;
};

// True for a request code that stands for a one-byte character.
constexpr bool IsOneByteRequest(uint16_t code) {
  return (code >> 8) == 0 || (code >> 8) == 0x29 || (code >> 8) == 0x2A;
}

// A blank pattern of the size the request code asks for.
void BlankPattern(uint16_t code, CharPattern& out);

class ShinonomePatterns : public CharPatternSource {
 public:
  struct Paths {
    std::string kanji;
    std::string oneByte;
  };
  using WarningSink = std::function<void(const std::string&)>;

  static constexpr const char* kDefaultKanjiFont = "/usr/share/fonts/X11/misc/shnmk16.pcf.gz";
  static constexpr const char* kDefaultOneByteFont = "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz";

  // The default paths, each replaced by its environment variable when set
  // and not empty.
  static Paths PathsFromEnvironment();

  explicit ShinonomePatterns(Paths paths = PathsFromEnvironment(), WarningSink warn = nullptr);
  ~ShinonomePatterns() override;
  ShinonomePatterns(const ShinonomePatterns&) = delete;
  ShinonomePatterns& operator=(const ShinonomePatterns&) = delete;

  bool GetPattern(uint16_t code, CharPattern& out) override;

  // How many patterns were rendered from the fonts (for tests).
  int Rendered() const { return rendered_; }

 private:
  struct Face;
  bool Render(Face& face, uint32_t charCode, int widthUnits, CharPattern& out);
  Face* Open(bool kanji);

  Paths paths_;
  WarningSink warn_;
  std::unique_ptr<Face> kanji_, oneByte_;
  // Kept patterns: 94 x 94 kanji cells, then 256 one-byte codes.
  std::vector<CharPattern> kept_;
  std::vector<uint8_t> state_;  // 0 not asked yet, 1 blank, 2 has a character
  int rendered_ = 0;
};

constexpr const char* kPatternTableName = "CHARPAT.DAT";

// The pattern table, mapped read-only; pages of it are read as patterns
// are asked for.
class TablePatterns : public CharPatternSource {
 public:
  // The table at `path` when it is there, whole (its header and size) and
  // made from the files `fonts` names as they are now; null otherwise.
  static std::unique_ptr<TablePatterns> Open(const std::string& path, const ShinonomePatterns::Paths& fonts);
  ~TablePatterns() override;
  TablePatterns(const TablePatterns&) = delete;
  TablePatterns& operator=(const TablePatterns&) = delete;

  bool GetPattern(uint16_t code, CharPattern& out) override;

 private:
  TablePatterns(const uint8_t* map, size_t size) : map_(map), size_(size) {}
  const uint8_t* map_;
  size_t size_;
};

// Writes the table of every pattern `source` gives, recorded as made from
// `fonts`, beside `path` and then renamed over it. False with `error` set
// when it cannot.
bool WritePatternTable(CharPatternSource& source, const ShinonomePatterns::Paths& fonts, const std::string& path,
                       std::string& error);

// The character patterns of a program: the pattern table of `homeDir` when
// it serves the fonts of PathsFromEnvironment(), else those fonts
// (ShinonomePatterns, warning through `warn`).
std::unique_ptr<CharPatternSource> OpenCharPatterns(const std::string& homeDir,
                                                    ShinonomePatterns::WarningSink warn = nullptr);

}  // namespace vm
