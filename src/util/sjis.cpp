/*
 * Searches, classifies, upper-cases, converts and cuts Shift-JIS text held as bytes. The searches
 * and the upper-casing jump to candidate bytes first and only then ask a BoundaryTracker whether
 * one starts a character, since a trail byte can have the value of an ASCII letter. A tracker
 * lives for one call and must be asked about rising indexes.
 */
#include "util/sjis.h"

#include <cstring>

#include "util/sjis_scan.h"

namespace vm {

int CharClass(std::string_view s, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size()) return 0;
  const size_t k = static_cast<size_t>(pos) - 1;
  sjis_scan::BoundaryTracker t(s);
  if (!t.AtBoundary(k)) return 2;
  return IsLead(static_cast<unsigned char>(s[k])) ? 1 : 0;
}

int PosChar(unsigned char c, std::string_view s) {
  sjis_scan::BoundaryTracker t(s);
  const char* base = s.data();
  size_t from = 0;
  while (from < s.size()) {
    const void* hit = std::memchr(base + from, c, s.size() - from);
    if (hit == nullptr) return 0;
    const size_t k = static_cast<size_t>(static_cast<const char*>(hit) - base);
    if (t.AtBoundary(k)) return static_cast<int>(k) + 1;
    from = k + 1;
  }
  return 0;
}

int PosStrFrom(std::string_view pattern, std::string_view s, int from) {
  if (from < 1) from = 1;
  const size_t start = static_cast<size_t>(from) - 1;
  const size_t n = s.size();
  const size_t m = pattern.size();
  // start may equal n, so an empty pattern is also found just past the end.
  if (m == 0) return start <= n ? from : 0;
  if (start >= n || m > n - start) return 0;
  const char* base = s.data();
  const size_t last = n - m;  // last start at which the pattern still fits
  sjis_scan::BoundaryTracker t(s, start);
  size_t i = start;
  while (i <= last) {
    const void* hit = std::memchr(base + i, pattern[0], last - i + 1);
    if (hit == nullptr) return 0;
    const size_t k = static_cast<size_t>(static_cast<const char*>(hit) - base);
    // Candidates that fail the compare never reach the tracker, which is harmless: its known
    // boundary just stays further back.
    if (std::memcmp(base + k, pattern.data(), m) == 0 && t.AtBoundary(k)) return static_cast<int>(k) + 1;
    i = k + 1;
  }
  return 0;
}

int PosStr(std::string_view pattern, std::string_view s) { return PosStrFrom(pattern, s, 1); }

std::string UpperSJ(std::string_view s) {
  static constexpr sjis_scan::ByteSet kLower = sjis_scan::MakeSet("abcdefghijklmnopqrstuvwxyz");
  std::string out(s);
  sjis_scan::BoundaryTracker t(s);
  for (size_t k = sjis_scan::FindInSet(s, 0, kLower); k < s.size(); k = sjis_scan::FindInSet(s, k + 1, kLower)) {
    if (t.AtBoundary(k)) out[k] = static_cast<char>(s[k] - 'a' + 'A');
  }
  return out;
}

void SjisToJis(unsigned char& first, unsigned char& second) {
  // Only two-byte characters convert; ASCII and half-width katakana
  // (A0h-DFh) have no JIS X 0208 row of their own here.
  if (first <= 0x80 || (first >= 0xA0 && first <= 0xDF)) return;
  // Each lead byte covers two JIS rows and the second byte picks one: 82h A0h gives 24h 22h, 83h
  // 41h gives 25h 22h.
  int hi = first - (first <= 0x9F ? 0x70 : 0xB0);
  hi *= 2;
  int lo = second;
  if (lo < 0x9F) {
    hi -= 1;
    // 7Fh is no trail byte, so values above it drop one more: 7Eh gives 5Fh, 80h gives 60h.
    lo -= (lo > 0x7F) ? 0x20 : 0x1F;
  } else {
    lo -= 0x7E;
  }
  first = static_cast<unsigned char>(hi);
  second = static_cast<unsigned char>(lo);
}

}  // namespace vm

namespace vm {

std::string CutSJ(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  size_t i = 0;
  while (i < max) {
    const size_t next = i + (IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1);
    // With max 2, the bytes 41h 82h A0h stop at i = 1 and only 41h is kept.
    if (next > max) break;
    i = next;
  }
  return std::string(s.substr(0, i));
}

}  // namespace vm
