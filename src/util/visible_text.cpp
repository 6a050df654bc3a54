/*
 * Turns Shift-JIS or UTF-8 bytes into text that can be shown: whole characters are copied, control
 * bytes go through Caret and the rest through Hex. VisibleSjis tries to pair a lead byte with its
 * trail byte before it looks at single bytes, while VisibleUtf8 lets Utf8Length judge the sequence
 * and then steps over its length. IsVisibleSjis makes the same tests as VisibleSjis without
 * building a string, so the two must change together.
 */
#include "util/visible_text.h"

#include "util/sjis.h"

namespace vm {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void Caret(unsigned char b, std::string& out) {
  out += '^';
  // Adding 40h turns 00h into "@" and 1Bh into "[". 7Fh would become BFh, which is not ASCII, so
  // it gets "?".
  out += b == 0x7F ? '?' : static_cast<char>(b + 0x40);
}

void Hex(unsigned char b, std::string& out) {
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

bool IsTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A byte that is a character by itself: printable ASCII and half-width katakana.
bool IsSingle(unsigned char b) { return (b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF); }

// Length of the well-formed UTF-8 sequence at s[i] (0 when there is none).
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t n;
  char32_t min;
  char32_t cp;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values past 10FFFFh and surrogates: E0h 80h 80h decodes to 0, below
  // the 800h that a three-byte form must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string VisibleSjis(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (IsLead(b) && i + 1 < s.size() && IsTrail(static_cast<unsigned char>(s[i + 1]))) {
      out += s[i];
      out += s[++i];
    } else if (IsSingle(b)) {
      out += s[i];
    } else if (b < 0x20 || b == 0x7F) {
      Caret(b, out);
    } else {
      Hex(b, out);
    }
  }
  return out;
}

std::string VisibleUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8Length(s, i);
    // Steps over one byte only, so a valid character right after a broken lead byte is still
    // found.
    if (n == 0) {
      Hex(b, out);
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      Caret(b, out);
      // The length is 2 here, so s[i + 1] lies inside the text.
      ++i;
    } else if (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      Hex(b, out);  // a C1 control
      Hex(static_cast<unsigned char>(s[i + 1]), out);
      i += 2;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

bool IsVisibleSjis(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (IsLead(b) && i + 1 < s.size() && IsTrail(static_cast<unsigned char>(s[i + 1]))) {
      ++i;
    } else if (!IsSingle(b)) {
      return false;
    }
  }
  return true;
}

}  // namespace vm
