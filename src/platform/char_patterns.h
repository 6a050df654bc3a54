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

}  // namespace vm
