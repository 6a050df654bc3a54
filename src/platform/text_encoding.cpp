/*
 * Converts text files between the bytes on disk and the program's Shift-JIS, keeping enough about
 * the original to write it back alike. DecodeTextFile settles the encoding, then records
 * byte-order mark, line ends and unusual spellings in a TextForm, which EncodeTextFile needs to
 * reverse the work. Both convert one character at a time through CharConverter, a caching wrapper
 * around iconv, so that an error can name the exact line and character. ReadTextFile puts file
 * access and the environment's choice in front of the decoder, and ReadDataTextFile adds the error
 * report.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "platform/host_fs.h"

namespace vm {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Bytes A1h to DFh lie between the two ranges: they are half-width katakana, one byte each.
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4) and its code
// point; 0 when the bytes there are no UTF-8.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t n;
  // Limits for the second byte only. They are narrowed after E0h and F0h to refuse overlong forms,
  // after EDh to refuse surrogates and after F4h to stop at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0h and C1h are left out because they could only begin overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, so no byte past the end is
  // read.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char c = at(i + k);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
    // Each further byte adds six bits: E3h 80h 9Ch goes 3h, C0h, 301Ch.
    cp = (cp << 6) | (c & 0x3F);
  }
  return n;
}

// The reverse of Utf8Sequence: U+301C gives E3h 80h 9Ch. The value is not checked; the ones in
// TextForm::spellings come from Utf8Sequence.
std::string Utf8Of(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Line (1-based) of byte offset pos: line ends are CR, CR LF or a lone LF.
int LineAt(std::string_view s, size_t pos) {
  int line = 1;
  for (size_t i = 0; i < pos && i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // A CR LF pair is counted at its CR, and the LF is skipped by looking back one byte.
    if (b == kCR || (b == kLF && (i == 0 || static_cast<unsigned char>(s[i - 1]) != kCR))) ++line;
  }
  return line;
}

std::string CodePointName(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// One character at a time through iconv, each result remembered.
class CharConverter {
 public:
  CharConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~CharConverter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  CharConverter(const CharConverter&) = delete;
  CharConverter& operator=(const CharConverter&) = delete;

  // False when the character has no form in the target encoding.
  bool Convert(std::string_view in, uint32_t key, std::string& out) {
    // The key must stand for the same input bytes each time. One converter is therefore used with
    // code points only or with Shift-JIS codes only, never both.
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      std::string r;
      const bool ok = Run(in, r);
      // Failures are cached as well, as an empty string plus an entry in bad_, so a repeated bad
      // character does not go through iconv again.
      it = cache_.emplace(key, ok ? r : std::string()).first;
      if (!ok) bad_.insert(key);
    }
    if (bad_.count(key)) return false;
    out = it->second;
    return true;
  }

 private:
  bool Run(std::string_view in, std::string& out) {
    // iconv_open gives -1 when it does not know the pair of encodings; every conversion then
    // fails.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // Puts the descriptor back in its initial state, so that a failed character leaves nothing
    // behind for the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = buf;
    size_t room = sizeof buf;
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return false;
    // Flushes what iconv may still hold back for the character; without input it writes any
    // closing sequence.
    if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return false;
    out.assign(buf, static_cast<size_t>(dst - buf));
    return !out.empty();
  }

  iconv_t cd_;
  std::unordered_map<uint32_t, std::string> cache_;
  std::set<uint32_t> bad_;
};

bool HasCR(std::string_view s) { return s.find(static_cast<char>(kCR)) != std::string_view::npos; }
bool HasLF(std::string_view s) { return s.find(static_cast<char>(kLF)) != std::string_view::npos; }

// Each LF to CR LF (the text has no CR).
std::string LfToCrLf(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16 + 4);
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A whole text of well-formed UTF-8 with at least one multi-byte sequence.
bool LooksUtf8(std::string_view s) {
  // Plain ASCII gives false and is treated as Shift-JIS, which is harmless: its bytes are the same
  // in both encodings.
  bool multi = false;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp;
    const size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) return false;
    if (n > 1) multi = true;
    i += n;
  }
  return multi;
}

}  // namespace

// On false, out keeps its earlier value.
bool ParseEncodingChoice(std::string_view text, EncodingChoice& out) {
  const std::string t = Lower(text);
  if (t == "auto") {
    out = EncodingChoice::kAuto;
  } else if (t == "sjis" || t == "shift-jis" || t == "shift_jis" || t == "cp932") {
    out = EncodingChoice::kShiftJis;
  } else if (t == "utf-8" || t == "utf8") {
    out = EncodingChoice::kUtf8;
  } else {
    return false;
  }
  return true;
}

EncodingChoice EncodingChoiceFromEnvironment() {
  EncodingChoice c = EncodingChoice::kAuto;
  // An empty variable counts as unset.
  if (const char* v = std::getenv(kEncodingEnv); v != nullptr && *v) {
    if (!ParseEncodingChoice(v, c)) c = EncodingChoice::kAuto;
  }
  return c;
}

bool DecodeTextFile(std::string_view bytes, EncodingChoice choice, std::string& sjis, TextForm& form,
                    TextDecodeError& err) {
  form = TextForm{};
  err = TextDecodeError{};
  bool utf8 = false;
  if (choice == EncodingChoice::kUtf8) {
    utf8 = true;
  } else if (choice == EncodingChoice::kAuto) {
    utf8 = LooksUtf8(bytes);
  }
  std::string_view text = bytes;
  // The mark is taken off only for UTF-8, and before the conversion, so it never reaches the
  // Shift-JIS text; EncodeTextFile puts it back.
  if (utf8 && text.substr(0, kBom.size()) == kBom) {
    form.byteOrderMark = true;
    text.remove_prefix(kBom.size());
  }
  form.lfLineEnds = !HasCR(text) && HasLF(text);
  if (!utf8) {
    sjis = form.lfLineEnds ? LfToCrLf(text) : std::string(text);
    return true;
  }
  form.encoding = TextEncoding::kUtf8;

  CharConverter toSjis("CP932", "UTF-8");
  CharConverter back("UTF-8", "CP932");
  // Needed because CP932 can map two Unicode characters to one code, while the way back gives just
  // one of them.
  std::set<uint16_t> standard;  // codes met in their own spelling
  std::string out;
  out.reserve(text.size());
  std::string piece, again;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
      err.line = LineAt(text, i);
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(text[i]));
      err.message = std::string("the byte ") + hex + "h is no UTF-8";
      return false;
    }
    if (n == 1) {
      // lfLineEnds means there is no CR anywhere in the text, so this cannot double one.
      if (cp == kLF && form.lfLineEnds) out += '\r';
      out += static_cast<char>(cp);
      i += 1;
      continue;
    }
    const std::string_view ch = text.substr(i, n);
    if (!toSjis.Convert(ch, cp, piece)) {
      err.line = LineAt(text, i);
      err.message = "the character \"" + std::string(ch) + "\" (" + CodePointName(cp) + ") has no Shift-JIS form";
      return false;
    }
    out += piece;
    // Two bytes join with the lead byte on top, 81h 60h to 8160h; a single byte is its own code.
    // EncodeTextFile builds its lookup key the same way.
    uint16_t code = static_cast<uint8_t>(piece[0]);
    if (piece.size() == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(piece[1]));
    if (!standard.count(code)) {
      // Converts the code back and compares: U+301C becomes 8160h, which returns as U+FF5E, so the
      // spelling is noted.
      const bool same = back.Convert(piece, code, again) && again == ch;
      if (same) {
        standard.insert(code);
        // A code has room for one spelling. When a file uses both, the standard one wins,
        // whichever came first.
        form.spellings.erase(code);
      } else if (!form.spellings.count(code)) {
        form.spellings[code] = cp;
      }
    }
    i += n;
  }
  // The caller's text is replaced only here, so a failed decode leaves it untouched.
  sjis = std::move(out);
  return true;
}

bool EncodeTextFile(std::string_view sjis, const TextForm& form, std::string& bytes, TextDecodeError& err) {
  err = TextDecodeError{};
  bytes.clear();
  const bool utf8 = form.encoding == TextEncoding::kUtf8;
  // Shift-JIS with its line ends kept needs no change at all.
  if (!utf8 && !form.lfLineEnds) {
    bytes.assign(sjis);
    return true;
  }
  bytes.reserve(sjis.size() + sjis.size() / 2 + 4);
  if (utf8 && form.byteOrderMark) bytes += kBom;
  CharConverter toUtf8("UTF-8", "CP932");
  std::string piece;
  int line = 1;
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    // Only the full pair is a line end to rewrite. A lone CR or LF is copied as it stands, but
    // still counts as a line.
    if (b == kCR && i + 1 < sjis.size() && sjis[i + 1] == '\n') {
      bytes += form.lfLineEnds ? "\n" : "\r\n";
      i += 2;
      ++line;
      continue;
    }
    if (b == kCR || b == kLF) ++line;
    // Shift-JIS output can be copied byte by byte: a trail byte is 40h or higher, so it is never
    // mistaken for CR or LF.
    if (!utf8 || b < 0x80) {
      bytes += static_cast<char>(b);
      ++i;
      continue;
    }
    // A lead byte at the very end has no partner and is tried as a single byte.
    const size_t n = IsSjisLead(b) && i + 1 < sjis.size() ? 2 : 1;
    uint16_t code = b;
    if (n == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(sjis[i + 1]));
    // The file's own spellings come before iconv, or 8160h would be written as U+FF5E where the
    // file had U+301C.
    if (const auto sp = form.spellings.find(code); sp != form.spellings.end()) {
      bytes += Utf8Of(sp->second);
    } else if (toUtf8.Convert(sjis.substr(i, n), code, piece)) {
      bytes += piece;
    } else {
      // On failure, bytes holds the part converted before the fault.
      err.line = line;
      char hex[8];
      std::snprintf(hex, sizeof hex, n == 2 ? "%04X" : "%02X", static_cast<unsigned>(code));
      err.message = std::string("the Shift-JIS code ") + hex + "h has no UTF-8 form";
      return false;
    }
    i += n;
  }
  return true;
}

bool ReadTextFile(const std::string& hostPath, std::string& sjis, TextForm& form, TextDecodeError& err) {
  std::string bytes;
  err = TextDecodeError{};
  if (!hostfs::ReadHostFile(hostPath, bytes)) {
    // err.line stays 0 here, which tells a read failure from a decoding fault; those have lines
    // from 1 up.
    err.message = "cannot be read";
    return false;
  }
  return DecodeTextFile(bytes, EncodingChoiceFromEnvironment(), sjis, form, err);
}

bool ReadDataTextFile(const std::string& hostPath, std::string& sjis) {
  TextForm form;
  TextDecodeError err;
  if (ReadTextFile(hostPath, sjis, form, err)) return true;
  // A file that cannot be read is not reported here; the caller learns of it only by the false.
  if (err.line > 0) std::fprintf(stderr, "%s:%d: error: %s\n", hostPath.c_str(), err.line, err.message.c_str());
  return false;
}

}  // namespace vm
